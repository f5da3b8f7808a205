#include "lounge/earlier/windows/EarlierRaceSide.h"

#include "lounge/earlier/windows/TForm1.h"
#include "platform/qt/MessageBoxes.h"

#include <QTimer>

namespace lounge::earlier {

void EarlierRaceSide::write(const std::string& message)
{
    m_form.writeSocket(message);
}

void EarlierRaceSide::systemLine(const std::string& text)
{
    m_form.sendmess(text);
}

void EarlierRaceSide::messageBox(const std::string& text)
{
    platform::messageBoxes().information(&m_form, text);
}

void EarlierRaceSide::hideLounge()
{
    // Timer2 only asks the keep-alive, which keeps its own time on the platform clock.
    m_form.Timer2->start();
    m_form.hide();
}

void EarlierRaceSide::showLounge()
{
    m_form.show();
    m_form.Timer2->stop();
}

}  // namespace lounge::earlier
