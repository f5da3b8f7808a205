#include "lounge/earlier/windows/EarlierWindows.h"

#include "lounge/earlier/windows/EarlierHost.h"
#include "lounge/earlier/windows/TForm1.h"
#include "lounge/sharedwindows/TForm12.h"
#include "lounge/sharedwindows/TForm7.h"

namespace lounge::earlier {

EarlierWindows::EarlierWindows(platform::Registry* registry) : m_registry(registry) {}

EarlierWindows::~EarlierWindows()
{
    // Later windows first: each may refer to the ones made before it.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
        delete *it;
}

void EarlierWindows::create()
{
    Form1 = new TForm1(m_registry);
    m_order.push_back(Form1);
    m_host = std::make_unique<EarlierHost>(*Form1);
    Form7 = new TForm7(*m_host);
    m_order.push_back(Form7);
    Form12 = new TForm12(*m_host);
    m_order.push_back(Form12);

    TForm1::Dialogs& dialogs = Form1->dialogs;
    dialogs.idleCheck = [this] { Form7->sleeper(); };
    dialogs.chatMenu = [this](const QPoint& at) { Form12->popUpAt(at); };
}

}  // namespace lounge::earlier
