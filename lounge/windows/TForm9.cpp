#include "lounge/windows/TForm9.h"

namespace lounge {

TForm9::TForm9(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Reset Server"))
{
    setObjectName(QStringLiteral("Form9"));
    resize(460, 340);
}

}  // namespace lounge
