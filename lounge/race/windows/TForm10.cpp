/*
 * Sets up an empty modal dialog named Form10 that keeps the shared windows reference.
 */
#include "lounge/race/windows/TForm10.h"

namespace lounge {

TForm10::TForm10(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form10"));
    setModal(true);
}

}  // namespace lounge
