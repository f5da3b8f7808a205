#include "lounge/windows/TForm5.h"

#include "lounge/windows/Skin.h"

namespace lounge {

TForm5::TForm5(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Registration"));
    setModal(true);
    makeTitledPanel(this, 420, 300);
}

}  // namespace lounge
