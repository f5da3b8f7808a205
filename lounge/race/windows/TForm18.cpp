#include "lounge/race/windows/TForm18.h"

namespace lounge {

TForm18::TForm18(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Replay View"))
{
    setObjectName(QStringLiteral("Form18"));
    resize(460, 340);
}

}  // namespace lounge
