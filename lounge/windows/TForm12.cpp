/*
 * Constructs the chat menu as a borderless modal dialog that keeps the shared window set.
 */
#include "lounge/windows/TForm12.h"

namespace lounge {

TForm12::TForm12(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form12"));
    setWindowFlag(Qt::FramelessWindowHint);
    setModal(true);
}

}  // namespace lounge
