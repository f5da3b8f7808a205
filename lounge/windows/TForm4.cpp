/*
 * Builds a plain modal dialog titled Find Game that keeps only the window set.
 */
#include "lounge/windows/TForm4.h"

namespace lounge {

TForm4::TForm4(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Find Game"));
    setModal(true);
}

}  // namespace lounge
