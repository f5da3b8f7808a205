/*
 * Holds the info-answer handler, which shows known texts over the main window.
 */
#include "lounge/windows/TForm6.h"

#include "lounge/InfoMessages.h"
#include "lounge/windows/LoungeWindows.h"
#include "lounge/windows/TForm1.h"
#include "platform/qt/MessageBoxes.h"

namespace lounge {

TForm6::TForm6(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form6"));
    setModal(true);
}

void TForm6::infomess(const std::string& payload)
{
    TForm1& main = *m_windows.Form1;
    if (const std::optional<std::string> text = infoText(payload))
        platform::messageBoxes().information(&main, *text);
    // The front call is dropped even when the code is unknown and no box appears, so the queue
    // moves on either way.
    main.state.webCalls.pop();
    main.inetcall();
}

}  // namespace lounge
