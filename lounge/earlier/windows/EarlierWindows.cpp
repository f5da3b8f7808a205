/*
 * Creates raceden2's windows in a fixed order, records each in m_order and deletes them in
 * reverse. The TForm1Host adapter is made right after Form1 because the later dialogs take it.
 * TForm10, the capture, is not a window: m_capture owns it and it is handed to Form11. create then
 * fills the main window's dialog hooks with lambdas into the windows made here. The destructor
 * detaches the capture from Form11 before freeing it.
 */
#include "lounge/earlier/windows/EarlierWindows.h"

#include "lounge/earlier/windows/TForm1.h"
#include "lounge/earlier/windows/TForm10.h"
#include "lounge/earlier/windows/TForm11.h"
#include "lounge/earlier/windows/TForm1Host.h"
#include "lounge/earlier/windows/TForm2.h"
#include "lounge/earlier/windows/TForm3.h"
#include "lounge/earlier/windows/TForm4.h"
#include "lounge/earlier/windows/TForm5.h"
#include "lounge/earlier/windows/TForm8.h"
#include "lounge/earlier/windows/TForm9.h"
#include "lounge/sharedwindows/TForm12.h"
#include "lounge/sharedwindows/TForm7.h"

namespace lounge::earlier {

namespace {

// raceden2's idle question, spelt as this client has always shown it.
constexpr const char* kIdleQuestion = "You Have been idle for some time";

}  // namespace

EarlierWindows::EarlierWindows(platform::Registry* registry) : m_registry(registry) {}

EarlierWindows::~EarlierWindows()
{
    // The capture first: it reports on the main window's state.
    if (Form11)
        Form11->setCapture(nullptr);
    m_capture.reset();
    // Later windows first: each may refer to the ones made before it.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
        delete *it;
}

template <typename Form, typename... Arguments>
Form* EarlierWindows::make(Arguments&&... arguments)
{
    // Every form made here goes into m_order, and the destructor walks that list backwards to
    // delete it.
    auto* form = new Form(std::forward<Arguments>(arguments)...);
    m_order.push_back(form);
    return form;
}

void EarlierWindows::create()
{
    // m_registry may be null, in which case TForm1::registry falls back to the process-wide store.
    Form1 = make<TForm1>(m_registry);
    m_host = std::make_unique<TForm1Host>(*Form1);
    Form2 = make<TForm2>(*m_host);
    Form4 = make<TForm4>();
    Form3 = make<TForm3>();
    Form5 = make<TForm5>(*m_host);
    Form7 = make<TForm7>(*m_host, kIdleQuestion);
    Form8 = make<TForm8>(*m_host);
    // The Options window takes the Find Game window, so Form4 must already exist.
    Form9 = make<TForm9>(*m_host, *Form4);
    m_capture = std::make_unique<TForm10>(Form1->state, Form1->earlier.capture,
                                          [this](const std::string& message) { m_host->writeSocket(message); });
    Form10 = m_capture.get();
    Form11 = make<TForm11>(*m_host);
    // Form11 reaches the capture through this pointer, which the destructor clears before
    // resetting m_capture.
    Form11->setCapture(Form10);
    Form12 = make<TForm12>(*m_host);
    m_raceHost = std::make_unique<RaceHostWindow>(*Form11);

    // Each hook captures this and calls a window made above, so the hooks are valid only while
    // this object and its windows live.
    TForm1::Dialogs& dialogs = Form1->dialogs;
    dialogs.raceDetails = [this](const RaceDetailsSetup& setup) { Form2->racescreen(setup); };
    dialogs.tracksets = [this](const std::vector<std::string>& items) { Form2->tracklist(items); };
    dialogs.suspended = [this] { Form3->exec(); };
    dialogs.registration = [this] { Form5->exec(); };
    dialogs.changePassword = [this] { Form8->exec(); };
    dialogs.options = [this] { Form9->exec(); };
    dialogs.serverBoxes = [this] { return Form9->serverBoxes(); };
    dialogs.idleCheck = [this] { Form7->sleeper(); };
    dialogs.chatMenu = [this](const QPoint& at) { Form12->popUpAt(at); };
    // A plain pointer: m_raceHost keeps ownership.
    dialogs.raceHost = m_raceHost.get();
}

}  // namespace lounge::earlier
