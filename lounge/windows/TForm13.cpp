/*
 * Constructs an empty modal dialog that keeps the shared window set.
 */
#include "lounge/windows/TForm13.h"

namespace lounge {

TForm13::TForm13(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form13"));
    setModal(true);
}

}  // namespace lounge
