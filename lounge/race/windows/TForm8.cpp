#include "lounge/race/windows/TForm8.h"

#include "lounge/windows/Skin.h"

namespace lounge {

TForm8::TForm8(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("AX History"));
    setModal(true);
    makeTitledPanel(this, 420, 300);
}

}  // namespace lounge
