// Every way out of each of the twenty windows (its Cancel or Close control, Esc, the
// window manager's close box) takes one path: the same state afterwards and the same
// messages to the lounge server. Run against the lounge test server, logged in.
#include "LoungeFixture.h"

#include "lounge/RaceMode.h"
#include "lounge/race/windows/TForm10.h"
#include "lounge/race/windows/TForm11.h"
#include "lounge/race/windows/TForm18.h"
#include "lounge/race/windows/TForm8.h"
#include "lounge/sharedwindows/TForm12.h"
#include "lounge/windows/TForm13.h"
#include "lounge/windows/TForm15.h"
#include "lounge/windows/TForm16.h"
#include "lounge/windows/TForm19.h"
#include "lounge/windows/TForm3.h"
#include "lounge/windows/TForm4.h"
#include "lounge/windows/TForm6.h"
#include "lounge/windows/TForm2.h"
#include "lounge/windows/TForm20.h"
#include "lounge/windows/TForm21.h"
#include "lounge/windows/TForm5.h"
#include "lounge/sharedwindows/TForm7.h"
#include "lounge/windows/TForm9.h"
#include "tests/peers/sockets/LoungePeer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QDialog>
#include <QListWidget>
#include <QTcpSocket>
#include <QTimer>
#include <QWindow>
#include <functional>

using namespace lounge;
using lounge::testing::Lounge;
using peers::LoungePeer;

namespace {

enum class Way { Control, Escape, CloseBox };

const char* wayName(Way way)
{
    return way == Way::Control ? "control" : way == Way::Escape ? "Esc" : "close box";
}

// One table entry per window; leaveBy skips any step whose std::function is empty, so a row of
// four empty fields only shows the window and closes it by each way.
struct Row {
    // Also picks extra checks: rows whose name starts with "Form11" or "Form17" get a further
    // match on their control result, so these prefixes must stay.
    const char* name;
    // Resolved anew on every run, because each leaveBy call builds a new lounge and with it new
    // windows.
    std::function<QWidget*(LoungeWindows&)> window;
    // Sets the window's starting state; empty: nothing to set.
    std::function<void(LoungeWindows&)> prepare;
    // Opens the window as the program does and returns once it is closed again; empty:
    // exec() for a dialog.
    std::function<void(LoungeWindows&)> open;
    // Its own Cancel or Close control; empty: the window has none and close() hides it.
    std::function<void(LoungeWindows&)> control;
    // What the way out leaves behind, beyond visibility and the messages sent.
    std::function<std::string(LoungeWindows&)> state;
};

// Gives "1" or "0" so descriptions from different ways compare as plain strings.
std::string flag(bool on)
{
    return on ? "1" : "0";
}

std::string text(const QLineEdit* edit)
{
    return platform::fromQString(edit->text());
}

// Stores a pointer to member rather than a window, so rows can be built before any lounge exists
// and read from whichever LoungeWindows a run has just created.
template <typename Form>
std::function<QWidget*(LoungeWindows&)> pick(Form* LoungeWindows::*member)
{
    return [member](LoungeWindows& windows) -> QWidget* { return windows.*member; };
}

}  // namespace

// Every row is run three times, each time in a lounge and test server of its own, so one way out
// cannot leave state for the next.
class ClosingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWayOutTakesOnePath();
    void escapeDoesNotCloseTheLounge();

private:
    void startLounge();
    std::string leaveBy(const Row& row, Way way);
    // Waits until everything the client wrote so far has reached the server.
    void settle();

    // Valid for the whole run; initTestCase hands it to keepProcessInTemp before any test starts a
    // lounge.
    QTemporaryDir m_process;
    std::unique_ptr<Lounge> m_lounge;
    std::unique_ptr<LoungePeer> m_peer;
};

void ClosingTest::initTestCase()
{
    QVERIFY(m_process.isValid());
    lounge::testing::keepProcessInTemp(m_process);
}

void ClosingTest::startLounge()
{
    // Destroys the previous lounge while its old server still exists; the next line then replaces
    // that server.
    m_lounge.reset();
    m_peer = std::make_unique<LoungePeer>();
    peers::LoungeScript script;
    script.users = {"bob"};
    script.tracksets = {"default"};
    m_peer->setScript(script);
    QVERIFY(m_peer->start());
    m_lounge = std::make_unique<Lounge>();
    m_lounge->registerInstallFolder();
    // Manual list mode with a single entry on the peer's port, so the login goes to the loopback
    // test server.
    Lounge::writeSettings(m_lounge->installDir, {{SettingsLine::ServerListMode, kServerModeManual}});
    Lounge::writeServers(m_lounge->installDir / kManualServerFileName,
                         {{"AX - Test Lounge", "127.0.0.1", std::to_string(m_peer->port()), "U"}});
    m_lounge->startUp();
    TForm1& form1 = m_lounge->form1();
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    form1.Edit5->setText(QStringLiteral("ann"));
    form1.Edit1->setText(QStringLiteral("pw"));
    form1.DsFancyButton1->click();
    QTRY_VERIFY(form1.state.loggedIn);
    QTRY_VERIFY(m_peer->waitForCode("~1~", 1, std::chrono::milliseconds(0)));
    // Two names are expected: the script's one user and the logged-in "ann".
    QTRY_COMPARE(form1.ListBox1->count(), 2);
}

void ClosingTest::settle()
{
    TForm1& form1 = m_lounge->form1();
    // A way out that dropped the connection leaves nothing to wait for.
    if (form1.ClientSocket1->state() != QAbstractSocket::ConnectedState)
        return;
    // Counting earlier markers makes the wait target this one marker, not one sent by an earlier
    // settle.
    const std::size_t marks = m_peer->receivedWithCode("~N~").size();
    form1.writeSocket("~N~");
    // The socket keeps order, so once this marker arrives everything written before it has too.
    QVERIFY(m_peer->waitForCode("~N~", marks + 1, std::chrono::milliseconds(5000)));
}

// Opens the row's window in a fresh, logged-in lounge, leaves it by the way, and
// describes what follows: the window's visibility, its state and the codes sent.
std::string ClosingTest::leaveBy(const Row& row, Way way)
{
    startLounge();
    LoungeWindows& windows = *m_lounge->windows;
    QWidget* window = row.window(windows);
    if (row.prepare)
        row.prepare(windows);
    // Settling before taking sentBefore keeps the login's and prepare's messages out of the
    // compared codes.
    settle();
    const std::size_t sentBefore = m_peer->received().size();
    bool left = false;
    bool forced = false;

    // For modal windows this runs from a zero timer inside the modal loop; a failed QVERIFY
    // returns early and leaves left false.
    auto leave = [&] {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();  // what the window does once shown (its activation)
        switch (way) {
        case Way::Control:
            if (row.control)
                row.control(windows);
            else
                window->close();
            break;
        case Way::Escape: {
            QWidget* focus = QApplication::focusWidget();
            // Esc goes to the focused child if it lies inside the window, such as a line edit
            // holding focus, otherwise to the window itself.
            QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, Qt::Key_Escape);
            break;
        }
        case Way::CloseBox: {
            // The window manager's close box: a spontaneous close event to the window.
            QCloseEvent close;
            // Marked spontaneous so the window sees the same kind of close event the system sends.
            QSpontaneKeyEvent::setSpontaneous(&close);
            // Sent to the window handle, not the widget, so it enters where a platform close
            // would.
            QApplication::sendEvent(window->windowHandle(), &close);
            break;
        }
        }
        left = true;
    };
    // A way that leaves the window open must not hang the test in its modal loop.
    QTimer guard;
    guard.setSingleShot(true);
    // Hiding ends a modal loop that the way out left running; forced then shows up as "kept open
    // 1" in the description.
    QObject::connect(&guard, &QTimer::timeout, window, [window, &forced] {
        forced = true;
        window->hide();
    });

    if (row.open) {
        // Queued so leave runs once open has entered its loop; open returns only after the window
        // is closed again.
        QTimer::singleShot(0, window, leave);
        guard.start(5000);
        row.open(windows);
    } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
        QTimer::singleShot(0, window, leave);
        guard.start(5000);
        dialog->exec();
    } else {
        // A plain window has no loop to wait in, so leave runs at once.
        window->show();
        leave();
    }
    if (!left)
        return "never left";
    guard.stop();
    // Read before settle so the visibility is the one right after leaving.
    const bool stillOpen = window->isVisible();
    settle();
    std::string codes;
    const auto received = m_peer->received();
    // Skips the ~N~ markers from settle and writes code plus payload followed by a space, e.g.
    // "~A~Opening ~X~ ".
    for (std::size_t i = sentBefore; i < received.size(); ++i)
        if (received[i].code != "~N~")
            codes += received[i].code + received[i].payload + " ";
    TForm1& form1 = m_lounge->form1();
    // The whole string is compared between ways, so every field must be deterministic for a given
    // row.
    return std::string("open ") + flag(stillOpen) + " kept open " + flag(forced) +
           " lounge " + flag(form1.isVisible()) + " loggedIn " + flag(form1.state.loggedIn) + " sent [" + codes + "] " +
           (row.state ? row.state(windows) : std::string());
}

void ClosingTest::everyWayOutTakesOnePath()
{
    // The Form2, Form5, Form21 and Form9 rows type text first, so their descriptions show whether
    // each way out keeps the text the same.
    const std::vector<Row> rows = {
        {"Form2 Race Details", pick(&LoungeWindows::Form2),
         [](LoungeWindows& w) { w.Form2->Edit2->setText(QStringLiteral("changed")); }, {},
         [](LoungeWindows& w) { w.Form2->DsFancyButton2Click(); },
         [](LoungeWindows& w) { return "raceStarted " + flag(w.Form1->state.raceStarted); }},
        {"Form4 Find Game", pick(&LoungeWindows::Form4), {}, {}, {}, {}},
        {"Form5 Registration", pick(&LoungeWindows::Form5),
         [](LoungeWindows& w) {
             w.Form5->Edit1->setText(QStringLiteral("newbie"));
             w.Form5->Edit2->setText(QStringLiteral("newbie@example.org"));
         },
         {}, [](LoungeWindows& w) { w.Form5->DsFancyButton2Click(); },
         [](LoungeWindows& w) { return "boxes " + text(w.Form5->Edit1) + "|" + text(w.Form5->Edit2); }},
        {"Form7 Auto Logout", pick(&LoungeWindows::Form7), {},
         [](LoungeWindows& w) {
             // Showing happens inside sleeper; the test waits here until the chosen way out has
             // hidden the window again.
             w.Form7->sleeper();
             QTRY_VERIFY(!w.Form7->isVisible());
         },
         [](LoungeWindows& w) { w.Form7->Button2Click(); },
         [](LoungeWindows& w) { return "timer " + flag(w.Form7->Timer1->isActive()); }},
        {"Form8 AX History", pick(&LoungeWindows::Form8), {}, {},
         [](LoungeWindows& w) { w.Form8->DsFancyButton3Click(); }, {}},
        {"Form6", pick(&LoungeWindows::Form6), {}, {}, {}, {}},
        {"Form10", pick(&LoungeWindows::Form10), {}, {}, {}, {}},
        {"Form11 Suspended For Racing", pick(&LoungeWindows::Form11),
         [](LoungeWindows& w) {
             // Set so that hostRace below has a created race to suspend for and shows the race
             // window.
             w.Form1->state.createdRace = true;
             w.Form1->state.scanGame = "AX";
         },
         [](LoungeWindows& w) { w.Form1->raceMode().hostRace(); },
         [](LoungeWindows& w) { w.Form11->FormClose(); },
         [](LoungeWindows& w) {
             const MainState& state = w.Form1->state;
             // Compares createdRace, raceStatus, the race window's poll, the lounge's keep-alive
             // timer and the racing flag after leaving.
             return "createdRace " + flag(state.createdRace) + " raceStatus '" + state.raceStatus + "' poll " +
                    flag(w.Form11->Timer1->isActive()) + " keepAlive " + flag(w.Form1->Timer2->isActive()) +
                    " racing " + flag(w.Form1->raceMode().racing());
         }},
        {"Form12 chat menu", pick(&LoungeWindows::Form12), {},
         [](LoungeWindows& w) { w.Form12->popUpAt(QPoint(10, 10)); },
         [](LoungeWindows& w) { w.Form12->Label2Click(); }, {}},
        {"Form13", pick(&LoungeWindows::Form13), {}, {}, {}, {}},
        {"Form15", pick(&LoungeWindows::Form15), {}, {}, {}, {}},
        {"Form16", pick(&LoungeWindows::Form16), {}, {}, {}, {}},
        {"Form17 Options", pick(&LoungeWindows::Form17),
         [](LoungeWindows& w) {
             // Switching the mode in the box empties the server list until Save or Cancel.
             QTimer::singleShot(0, w.Form17, [&w] {
                 // Queued by prepare so the change happens after exec has shown Options; the
                 // handler is then called directly.
                 w.Form17->ComboBox1->setCurrentText(QStringLiteral("Automatic"));
                 w.Form17->ComboBox1Change();
             });
         },
         {}, [](LoungeWindows& w) { w.Form17->DsFancyButton10Click(); },
         [](LoungeWindows& w) {
             // After Cancel the description should read the Manual mode and the test server as
             // first entry, as checked below.
             return "mode " + platform::fromQString(w.Form17->ComboBox1->currentText()) + " first server '" +
                    w.Form1->state.servers.slot(0).name + "'";
         }},
        {"Form18 Replay View", pick(&LoungeWindows::Form18), {}, {},
         [](LoungeWindows& w) { w.Form18->DsFancyButton3Click(); }, {}},
        {"Form19", pick(&LoungeWindows::Form19), {}, {}, {}, {}},
        {"Form20 Credits", pick(&LoungeWindows::Form20), {}, {},
         [](LoungeWindows& w) { w.Form20->DsFancyButton1Click(); }, {}},
        {"Form21 Change", pick(&LoungeWindows::Form21),
         [](LoungeWindows& w) {
             w.Form21->Edit1->setText(QStringLiteral("one"));
             w.Form21->Edit3->setText(QStringLiteral("a@example.org"));
         },
         {}, [](LoungeWindows& w) { w.Form21->DsFancyButton2Click(); },
         [](LoungeWindows& w) {
             return "boxes " + text(w.Form21->Edit1) + "|" + text(w.Form21->Edit2) + "|" + text(w.Form21->Edit3) + "|" +
                    text(w.Form21->Edit4);
         }},
        {"Form3 Donate", pick(&LoungeWindows::Form3), {}, {}, {}, {}},
        {"Form9 Reset Server", pick(&LoungeWindows::Form9),
         [](LoungeWindows& w) { w.Form9->Edit1->setText(QStringLiteral("~Z~bob")); }, {},
         [](LoungeWindows& w) { w.Form9->DsFancyButton2Click(); },
         [](LoungeWindows& w) { return "box " + text(w.Form9->Edit1); }},
        {"Form1 main window", pick(&LoungeWindows::Form1), {}, {},
         [](LoungeWindows& w) { w.Form1->DsFancyButton8Click(); }, {}},
    };
    // Adding or removing a row must update this count.
    QCOMPARE(rows.size(), std::size_t(20));

    for (const Row& row : rows) {
        const std::string byControl = leaveBy(row, Way::Control);
        // rfind at position 0 is a prefix test: the window's own control must leave it hidden.
        QVERIFY2(byControl.rfind("open 0", 0) == 0, (std::string(row.name) + ": " + byControl).c_str());
        // The race window's close ends the poll and the race before "~X~" goes out; Options'
        // Cancel brings back the saved mode and its server list.
        if (std::string(row.name).starts_with("Form11"))
            QVERIFY2(byControl.find("sent [~A~Opening ~X~ ] createdRace 0 raceStatus '' poll 0") != std::string::npos,
                     byControl.c_str());
        if (std::string(row.name).starts_with("Form17"))
            QVERIFY2(byControl.find("mode Manual first server 'AX - Test Lounge'") != std::string::npos,
                     byControl.c_str());
        for (Way way : {Way::Escape, Way::CloseBox}) {
            // Compares against the current lounge's Form1, since row.window resolves in whatever
            // lounge ran last.
            if (row.window(*m_lounge->windows) == m_lounge->windows->Form1 && way == Way::Escape)
                continue;  // Esc is no way out of the lounge itself (see below)
            const std::string other = leaveBy(row, way);
            // Escape and the close box must give exactly the string the control gave, including
            // the codes sent and the forced flag.
            QVERIFY2(other == byControl, (std::string(row.name) + " by " + wayName(way) + ": " + other +
                                          "\n  by its control: " + byControl).c_str());
        }
    }
}

// Covers the pair skipped in the table: Esc on the main window keeps it shown and logged in.
void ClosingTest::escapeDoesNotCloseTheLounge()
{
    startLounge();
    TForm1& form1 = m_lounge->form1();
    QTest::keyClick(&form1, Qt::Key_Escape);
    QVERIFY(form1.isVisible());
    QVERIFY(form1.state.loggedIn);
}

QTEST_MAIN(ClosingTest)
#include "tst_closing.moc"
