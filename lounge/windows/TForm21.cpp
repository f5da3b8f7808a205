#include "lounge/windows/TForm21.h"

namespace lounge {

TForm21::TForm21(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Change"))
{
    setObjectName(QStringLiteral("Form21"));
    resize(460, 340);
}

}  // namespace lounge
