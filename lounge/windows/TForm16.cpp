/*
 * Constructs an empty modal dialog that keeps the shared window set.
 */
#include "lounge/windows/TForm16.h"

namespace lounge {

TForm16::TForm16(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form16"));
    setModal(true);
}

}  // namespace lounge
