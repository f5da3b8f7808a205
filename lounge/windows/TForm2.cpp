#include "lounge/windows/TForm2.h"

#include "lounge/windows/Skin.h"

namespace lounge {

TForm2::TForm2(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Race Details"));
    setModal(true);
    makeTitledPanel(this, 420, 300);
}

}  // namespace lounge
