/*
 * Builds the modal "Race Details" dialog as a titled skin panel of 420 by 300.
 */
#include "lounge/TForm2.h"

#include "lounge/Skin.h"

namespace lounge {

TForm2::TForm2(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Race Details"));
    setModal(true);
    makeTitledPanel(this, 420, 300);
}

}  // namespace lounge
