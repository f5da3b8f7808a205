/*
 * Owns every lounge window as a raw pointer in m_order, which is filled in creation order and
 * deleted in reverse. make<>() builds each window and records it. Most windows receive the whole
 * collection. The credits window also receives its title, and TForm7 and TForm12 receive only the
 * host adapter. MainWindowHost answers those two windows by forwarding each call to Form1, so it
 * works only once create() has set Form1.
 */
#include "lounge/windows/LoungeWindows.h"

#include "lounge/windows/TForm1.h"
#include "lounge/race/windows/TForm10.h"
#include "lounge/race/windows/TForm11.h"
#include "lounge/sharedwindows/TForm12.h"
#include "lounge/windows/TForm13.h"
#include "lounge/windows/TForm15.h"
#include "lounge/windows/TForm16.h"
#include "lounge/windows/TForm17.h"
#include "lounge/race/windows/TForm18.h"
#include "lounge/windows/TForm19.h"
#include "lounge/windows/TForm2.h"
#include "lounge/windows/TForm20.h"
#include "lounge/windows/TForm21.h"
#include "lounge/windows/TForm3.h"
#include "lounge/windows/TForm4.h"
#include "lounge/windows/TForm5.h"
#include "lounge/windows/TForm6.h"
#include "lounge/sharedwindows/TForm7.h"
#include "lounge/race/windows/TForm8.h"
#include "lounge/windows/TForm9.h"
#include "lounge/sharedwindows/LoungeHost.h"
#include "platform/Registry.h"

#include <QTextEdit>

#include <algorithm>

namespace lounge {

namespace {

// raceden's main window behind the interface of the shared windows.
class MainWindowHost : public LoungeHost {
public:
    // Holds the collection rather than Form1 itself, so every call reads the Form1 pointer as it
    // is at that moment.
    explicit MainWindowHost(LoungeWindows& windows) : m_windows(windows) {}
    void writeSocket(const std::string& message) override { m_windows.Form1->writeSocket(message); }
    void logout() override { m_windows.Form1->session().logout({}); }
    void sendmess(const std::string& text) override { m_windows.Form1->sendmess(text); }
    std::string startFolder() const override { return m_windows.Form1->state.startFolder; }
    QTextEdit* chatBox() const override { return m_windows.Form1->RichEdit1; }

private:
    LoungeWindows& m_windows;
};

}  // namespace

// The host is built here, before any window exists. That is possible because it stores only a
// reference to this object.
LoungeWindows::LoungeWindows(platform::Registry* registry)
    : m_registry(registry), m_host(std::make_unique<MainWindowHost>(*this)) {}

LoungeWindows::~LoungeWindows()
{
    // The main window goes last: the dialogs reach its state until they are gone.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
        delete *it;
}

platform::Registry& LoungeWindows::registry() const
{
    // A null registry means the process-wide instance, looked up again on every call.
    return m_registry ? *m_registry : platform::Registry::instance();
}

template <typename Form>
Form* LoungeWindows::make()
{
    // Recording the window in m_order is what puts it in all() and in the destructor's reverse
    // deletion.
    auto* form = new Form(*this);
    m_order.push_back(form);
    return form;
}

template <>
TForm15* LoungeWindows::make<TForm15>()
{
    // The credits window is given its title here, instead of through the generic path.
    auto* form = new TForm15(*this, QStringLiteral("Credits"));
    m_order.push_back(form);
    return form;
}

template <>
TForm7* LoungeWindows::make<TForm7>()
{
    // TForm7 and TForm12 see the main window only through the LoungeHost interface.
    auto* form = new TForm7(*m_host);
    m_order.push_back(form);
    return form;
}

template <>
TForm12* LoungeWindows::make<TForm12>()
{
    auto* form = new TForm12(*m_host);
    m_order.push_back(form);
    return form;
}

void LoungeWindows::create()
{
    // Once any window exists a second call returns at once, so each window is created only one
    // time.
    if (!m_order.empty())
        return;
    // This order fixes all(), and therefore the order in which windows are searched by name. It
    // also fixes deletion: Form9 is deleted first and Form1 last.
    Form1 = make<TForm1>();
    Form2 = make<TForm2>();
    Form4 = make<TForm4>();
    Form5 = make<TForm5>();
    Form7 = make<TForm7>();
    Form8 = make<TForm8>();
    Form6 = make<TForm6>();
    Form10 = make<TForm10>();
    Form11 = make<TForm11>();
    Form12 = make<TForm12>();
    Form13 = make<TForm13>();
    Form15 = make<TForm15>();
    Form16 = make<TForm16>();
    Form17 = make<TForm17>();
    Form18 = make<TForm18>();
    Form19 = make<TForm19>();
    Form20 = make<TForm20>();
    Form21 = make<TForm21>();
    Form3 = make<TForm3>();
    Form9 = make<TForm9>();
}

std::vector<QWidget*> LoungeWindows::skinned() const
{
    // The list order is its own and does not follow creation order. Null entries are removed, so
    // before create() the result is empty.
    std::vector<QWidget*> windows{Form1, Form5, Form9, Form17, Form18, Form8, Form20, Form2, Form21};
    windows.erase(std::remove(windows.begin(), windows.end(), nullptr), windows.end());
    return windows;
}

}  // namespace lounge
