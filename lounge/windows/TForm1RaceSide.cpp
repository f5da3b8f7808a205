/*
 * Passes race mode's and the race monitor's requests on to the main window TForm1. Writes go
 * through its writeSocket, lines and sounds through sendmess and makesound, and boxes open over
 * it. Hiding the lounge starts Timer2 before hiding the form, and showing it again stops Timer2
 * after showing, so between those calls the timer runs only while the lounge is hidden. The Create
 * and Join buttons are always switched together.
 */
#include "lounge/windows/TForm1RaceSide.h"

#include "lounge/windows/TForm1.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/MessageBoxes.h"

#include <QTcpSocket>
#include <QTimer>

namespace lounge {

void TForm1RaceSide::write(const std::string& message)
{
    m_form.writeSocket(message);
}

void TForm1RaceSide::makesound(const std::string& name)
{
    m_form.makesound(name);
}

void TForm1RaceSide::systemLine(const std::string& text)
{
    m_form.sendmess(text);
}

void TForm1RaceSide::messageBox(const std::string& text)
{
    platform::messageBoxes().information(&m_form, text);
}

void TForm1RaceSide::hideLounge()
{
    // Timer2 only asks the keep-alive, which keeps its own time on the platform clock.
    m_form.Timer2->start();
    m_form.hide();
}

void TForm1RaceSide::showLounge()
{
    m_form.show();
    m_form.Timer2->stop();
}

void TForm1RaceSide::setCreateAndJoinEnabled(bool on)
{
    m_form.DsFancyButton2->setEnabled(on);
    m_form.DsFancyButton5->setEnabled(on);
}

}  // namespace lounge
