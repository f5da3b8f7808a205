#include "lounge/windows/TForm6.h"

namespace lounge {

TForm6::TForm6(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form6"));
    setModal(true);
}

}  // namespace lounge
