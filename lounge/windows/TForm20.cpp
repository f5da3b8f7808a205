#include "lounge/windows/TForm20.h"

namespace lounge {

TForm20::TForm20(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Credits"))
{
    setObjectName(QStringLiteral("Form20"));
    resize(460, 340);
}

}  // namespace lounge
