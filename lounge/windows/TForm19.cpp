/*
 * Builds the modal dialog Form19, which keeps only the window set it belongs to.
 */
#include "lounge/windows/TForm19.h"

namespace lounge {

TForm19::TForm19(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form19"));
    setModal(true);
}

}  // namespace lounge
