#include "lounge/race/windows/TForm11.h"

#include "lounge/windows/Skin.h"

namespace lounge {

TForm11::TForm11(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Suspended For Racing"));
    setModal(true);
    makeTitledPanel(this, 420, 300);
}

}  // namespace lounge
