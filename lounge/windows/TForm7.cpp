/*
 * Builds the modal Auto Logout dialog as a titled panel of 420 by 300, keeping the window set.
 */
#include "lounge/windows/TForm7.h"

#include "lounge/windows/Skin.h"

namespace lounge {

TForm7::TForm7(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Auto Logout"));
    setModal(true);
    makeTitledPanel(this, 420, 300);
}

}  // namespace lounge
