// raceden2's main window against a lounge peer on 127.0.0.1: start-up from its settings
// file, login, Create and Join without a scan, "~F~", "~9~" "Suspend", "~D~" and "~K~",
// the account request on a bad port, the chat line and the manual host box. Start
// folder, registry store, hosts file and game folder are the test's own.
#include "lounge/LoungeSession.h"
#include "lounge/RaceWindow.h"
#include "lounge/earlier/EarlierProfile.h"
#include "lounge/earlier/windows/EarlierWindows.h"
#include "lounge/earlier/windows/TForm1.h"
#include "lounge/demo/DemoGameFiles.h"
#include "lounge/tests/TestTexts.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/WindowsFolder.h"
#include "platform/qt/Application.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/Sound.h"
#include "platform/qt/tests/WindowTexts.h"
#include "tests/peers/sockets/LoungePeer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;
using lounge::earlier::EarlierWindows;
using lounge::earlier::TForm1;
using peers::LoungePeer;

namespace QTest {
// Lets QCOMPARE print both sides when std::string values differ; qstrdup returns a new[] copy,
// which QTest frees after printing it.
inline char* toString(const std::string& text)
{
    return qstrdup(text.c_str());
}
}  // namespace QTest

namespace {

// Field separator of the lounge payloads, used both to build the lines the peer sends and to spell
// out the payloads the tests expect. For example, "0" + S + "0" is the Join payload for the first
// listed race.
const std::string S = peers::kLoungeSeparator;

// A race host window that runs a step while "shown".
class StandInRaceHost : public lounge::RaceWindow {
public:
    // Counts each showing, then runs whileShown inside the call, so a test can act while the form
    // waits on what it takes to be an open race host window. When whileShown is empty, only the
    // count changes.
    void runModal() override
    {
        ++shown;
        if (whileShown)
            whileShown();
    }
    // Keeps every line handed over, in order and whole, including its "~P~" code, which is why the
    // race host test compares full protocol lines.
    void joiner(const std::string& text) override { roster.push_back(text); }
    void stopPolling() override {}
    // Step run inside runModal; init clears it by assigning a fresh object.
    std::function<void()> whileShown;
    int shown = 0;
    std::vector<std::string> roster;
};

}  // namespace

// Each test slot runs on its own folder tree, registry store, peer and message-box recorder, all
// built by init and torn down by cleanup. startUp must run before any m_form use, and logIn after
// it. A test that expects the login to succeed must first call writeSettings with the peer's port.
class EarlierLoungeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void freshStartShowsTheFourDefaultServers();
    void loginSendsItsVersionAndNoScan();
    void createAndJoinWithoutAScan();
    void joinRefused();
    void suspendLogsInAgainOnlyAfterAGameStart();
    void raceHostSendsTwoBackMessages();
    void redirectStartsTheGameWithTheCarSet();
    void requestOnABadPortThenLogin();
    void chatLinePastedIsFilteredWhole();
    void focusingTheManualHostBoxDoesNothing();
    void serverChoiceTakesTheSavedLogin();
    void whisperPlaysTheStartFoldersSound();
    void scanReportsToTheChatOnly();
    void screenshotLoggedIn();

private:
    // rdnpath7.set in the start folder: lines as given, the rest empty.
    void writeSettings(const std::map<int, std::string>& lines);
    void startUp();
    void logIn(const std::string& name = "ann", const std::string& password = "secret");
    bool chatHas(const std::string& line) const;

    // Lives across all slots. It holds the process registry and the drive C folder set in
    // initTestCase, plus one subfolder per slot.
    QTemporaryDir m_dir;
    fs::path m_root;
    QString m_oldCwd;
    std::unique_ptr<platform::Registry> m_registry;
    std::unique_ptr<LoungePeer> m_peer;
    std::unique_ptr<EarlierWindows> m_windows;
    // Owned by m_windows; valid only from startUp until cleanup resets m_windows.
    TForm1* m_form = nullptr;
    platform::RecordingMessageBoxes m_boxes;
    // While alive, message boxes go to m_boxes instead of the screen, so tests can assert that
    // none appeared.
    std::unique_ptr<platform::ScopedMessageBoxes> m_boxesGuard;
    StandInRaceHost m_raceHost;
    int m_suspendedShown = 0;
    int m_raceDetailsShown = 0;
};

void EarlierLoungeTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before any platform object is built. The scan test relies on drive C mapping here:
    // "C:\Program Files\raceden\" resolves under m_dir/drive_c.
    qputenv("PLATFORM_REGISTRY", (m_dir.path() + "/process-registry.reg").toLocal8Bit());
    qputenv("PLATFORM_DRIVE_C", (m_dir.path() + "/drive_c").toLocal8Bit());
    // Saved because init moves the current folder into each slot's start folder, and cleanup must
    // move it back.
    m_oldCwd = QDir::currentPath();
}

void EarlierLoungeTest::init()
{
    // Named after the running slot, so files written by one test are never seen by another inside
    // the shared temporary folder.
    m_root = fs::path(m_dir.path().toStdString()) / QTest::currentTestFunction();
    fs::create_directories(m_root / "start");
    fs::create_directories(m_root / "windows");
    fs::create_directories(m_root / "game");
    // The start folder becomes the current folder because rdnpath7.set and rdn.wav are looked up
    // there.
    QVERIFY(QDir::setCurrent(QString::fromStdString((m_root / "start").string())));
    m_registry = std::make_unique<platform::Registry>(m_root / "registry.reg");
    // The hosts file of race mode: the Windows folder's, which is the test's own.
    m_registry->setString(platform::kWindowsKey, platform::kSystemRootValue, (m_root / "windows").string());
    // Installed before any window exists, so a box shown during start-up is recorded too.
    m_boxesGuard = std::make_unique<platform::ScopedMessageBoxes>(m_boxes);

    m_peer = std::make_unique<LoungePeer>();
    // One other user and one open race. logIn waits for at least two users (ann plus bob) and
    // exactly one race row, so changing this script changes what logIn accepts.
    peers::LoungeScript script;
    script.users = {"bob"};
    script.races = {{"1", "bob", "x", "Fun", "Stock CD Off", "Open", "Coast", "40", "19:30"}};
    m_peer->setScript(script);
    // The peer must be listening before tests call port() for the settings file.
    QVERIFY(m_peer->start());
    // Clears whileShown, shown and roster left over from the previous slot.
    m_raceHost = {};
    m_suspendedShown = 0;
    m_raceDetailsShown = 0;
}

void EarlierLoungeTest::cleanup()
{
    // The windows go first, while the peer still runs and the box recorder is still installed, so
    // their teardown neither hits a dead socket nor shows a real box.
    m_windows.reset();
    m_peer.reset();
    m_boxesGuard.reset();
    m_boxes.boxes.clear();
    QDir::setCurrent(m_oldCwd);
}

void EarlierLoungeTest::writeSettings(const std::map<int, std::string>& lines)
{
    // Binary mode keeps each "\r\n" as written. Exactly 21 lines are written, and keys outside
    // 0..20 are ignored. For example, {11: host, 12: port} gives eleven empty lines, the host, the
    // port, then eight empty lines.
    std::ofstream out(m_root / "start" / "rdnpath7.set", std::ios::binary);
    for (int line = 0; line < 21; ++line) {
        const auto found = lines.find(line);
        out << (found == lines.end() ? std::string() : found->second) << "\r\n";
    }
}

void EarlierLoungeTest::startUp()
{
    // Built on this slot's registry store; create() makes the forms, and Form1 is the lounge
    // window under test.
    m_windows = std::make_unique<EarlierWindows>(m_registry.get());
    m_windows->create();
    m_form = m_windows->Form1;
    m_form->dialogs.suspended = [this] { ++m_suspendedShown; };
    m_form->dialogs.raceDetails = [this](const lounge::RaceDetailsSetup&) { ++m_raceDetailsShown; };
    m_form->dialogs.raceHost = &m_raceHost;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // Start-up finishes asynchronously after the window is exposed; it reads the settings file and
    // fills the server list.
    QTRY_VERIFY(m_form->startedUp());
}

void EarlierLoungeTest::logIn(const std::string& name, const std::string& password)
{
    // Edit5 takes the name and Edit1 the password; Button1 logs in.
    m_form->Edit5->setText(QString::fromStdString(name));
    m_form->Edit1->setText(QString::fromStdString(password));
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);
    // The loggedIn state alone is not enough: later checks need the user list and race list the
    // peer sends back.
    QTRY_VERIFY(m_form->state.loggedIn);
    // The user list (emptied by every logout) comes with the server's answer.
    QTRY_VERIFY(m_form->ListBox1->count() >= 2);
    // Exactly the one race in the peer's script.
    QTRY_COMPARE(m_form->ListView1->topLevelItemCount(), 1);
}

bool EarlierLoungeTest::chatHas(const std::string& line) const
{
    // Matches whole chat lines only, so "Connected as ann" would not match a longer line that
    // starts with it.
    return m_form->RichEdit1->toPlainText().split('\n').contains(QString::fromLatin1(line.c_str()));
}

void EarlierLoungeTest::freshStartShowsTheFourDefaultServers()
{
    // No settings file is written, so the form falls back to its four built-in servers and leaves
    // the fifth slot empty.
    startUp();
    QCOMPARE(m_form->ComboBox2->count(), 4);
    const char* names[] = {"AX - Primary", "TZ - Primary", "AX - Backup", "TZ - Backup"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(m_form->ComboBox2->itemText(i), QString::fromLatin1(names[i]));
        QCOMPARE(m_form->state.servers.slot(i).name, std::string(names[i]));
        QVERIFY(!m_form->state.servers.slot(i).host.empty());
    }
    QCOMPARE(m_form->ComboBox2->currentText(), QStringLiteral("AX - Primary"));
    // Edit2 shows the game selector of the chosen server, not the server name.
    QCOMPARE(m_form->Edit2->text(), QStringLiteral("AX"));
    QCOMPARE(m_form->state.servers.slot(0).port, std::string("5445"));
    QVERIFY(m_form->state.servers.slot(4).name.empty());
    QVERIFY(chatHas(lounge::earlier::kServersLoadedLine));
    QVERIFY(m_form->Button1->isEnabled());
    QVERIFY(m_form->Button9->isEnabled());
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Team [KV] Raceden Hall - v2beta7.5f"));
}

void EarlierLoungeTest::loginSendsItsVersionAndNoScan()
{
    writeSettings({{11, "127.0.0.1"}, {12, std::to_string(m_peer->port())}});
    startUp();
    logIn();
    // The first two messages are "~M~" and then the three-field "~1~" login. loungetest::undigits
    // turns the sent password field back into the typed text.
    QTRY_VERIFY(m_peer->received().size() >= 2);
    const auto received = m_peer->received();
    QCOMPARE(received[0].code, std::string("~M~"));
    QCOMPARE(received[1].code, std::string("~1~"));
    const auto fields = LoungePeer::fields(received[1].payload);
    QCOMPARE(fields.size(), std::size_t(3));
    QCOMPARE(fields[0], std::string("ann"));
    QCOMPARE(loungetest::undigits(fields[1]), std::string("secret"));
    QCOMPARE(fields[2], std::string("v2beta7.5"));
    // Gives a late scan report time to arrive, so the empty check below means none was sent at
    // all.
    QTest::qWait(100);
    QVERIFY(m_peer->receivedWithCode("~2~").empty());  // no scan report
    QVERIFY(chatHas("Connected as ann"));
    QVERIFY(m_form->CheckBox1->isChecked());
    QVERIFY(!m_form->ComboBox2->isEnabled());
    QVERIFY(!m_form->Button1->isEnabled());
    QVERIFY(m_form->Button2->isEnabled());  // Create on without a scan
    QVERIFY(!m_form->Button9->isEnabled());
    QCOMPARE(m_form->state.installFolder, std::string("C:\\Program Files\\raceden\\"));
}

void EarlierLoungeTest::createAndJoinWithoutAScan()
{
    writeSettings({{11, "127.0.0.1"}, {12, std::to_string(m_peer->port())}});
    startUp();
    logIn();
    // No scan was run, yet Create and Join both work below.
    QVERIFY(!m_form->state.scanOk);
    QTest::mouseClick(m_form->Button2, Qt::LeftButton);
    QCOMPARE(m_raceDetailsShown, 1);
    // Selecting the only race row is what enables Join (Button5).
    m_form->ListView1->topLevelItem(0)->setSelected(true);
    QVERIFY(m_form->Button5->isEnabled());
    QTest::mouseClick(m_form->Button5, Qt::LeftButton);
    QTRY_COMPARE(m_peer->receivedWithCode("~J~").size(), std::size_t(1));
    QCOMPARE(m_peer->receivedWithCode("~J~")[0].payload, "0" + S + "0");
    QVERIFY(chatHas("Contacting Server please wait........"));
    QVERIFY(m_boxes.boxes.empty());
}

void EarlierLoungeTest::joinRefused()
{
    writeSettings({{11, "127.0.0.1"}, {12, std::to_string(m_peer->port())}});
    startUp();
    logIn();
    // Disabled by hand so the test can show that "~F~" turns Create back on.
    m_form->Button2->setEnabled(false);
    m_peer->sendToAll("~F~");
    QTRY_VERIFY(chatHas("Unable to Join Race"));
    QVERIFY(chatHas("Connection Resumed"));
    QVERIFY(m_form->Button2->isEnabled());
    QVERIFY(!m_form->Button1->isEnabled());
}

void EarlierLoungeTest::suspendLogsInAgainOnlyAfterAGameStart()
{
    writeSettings({{11, "127.0.0.1"}, {12, std::to_string(m_peer->port())}});
    startUp();
    logIn();
    // No game started: the login ends and stays ended.
    m_peer->sendToAll("~9~Suspend");
    QTRY_COMPARE(m_suspendedShown, 1);
    QTRY_COMPARE(m_peer->connections(), 0);
    QVERIFY(!m_form->state.loggedIn);
    QVERIFY(chatHas("Disconnected as ann"));
    QVERIFY(m_form->isVisible());
    QTest::qWait(100);
    QCOMPARE(m_peer->receivedWithCode("~1~").size(), std::size_t(1));

    // A game had been started: a new login follows the suspended screen.
    logIn();
    QTRY_COMPARE(m_peer->receivedWithCode("~1~").size(), std::size_t(2));  // the peer has the connection
    // Set by hand to stand for a started game; the re-login must clear it again.
    m_form->state.raceStarted = true;
    m_peer->sendToAll("~9~Suspend");
    QTRY_COMPARE(m_suspendedShown, 2);
    QTRY_COMPARE(m_peer->receivedWithCode("~1~").size(), std::size_t(3));
    QTRY_VERIFY(m_form->state.loggedIn);
    QVERIFY(!m_form->state.raceStarted);
    QVERIFY(m_boxes.boxes.empty());

    // "GO" with no game to start: the start was tried, so the lounge logs in again too.
    std::ofstream(m_root / "windows" / "hosts") << "127.0.0.1 localhost\n";
    QTRY_COMPARE(m_peer->connections(), 1);
    // Typed keys enable GO, while setText alone does not.
    QTest::keyClicks(m_form->Edit7, QStringLiteral("10.0.0.7"));
    QTest::mouseClick(m_form->Button3, Qt::LeftButton);
    QTRY_COMPARE(m_peer->receivedWithCode("~9~").size(), std::size_t(1));
    // GO marks the race started even though no game program is configured, so the next suspend
    // logs in again.
    QVERIFY(m_form->state.raceStarted);
    m_peer->sendToAll("~9~Suspend");
    QTRY_COMPARE(m_suspendedShown, 3);
    QTRY_COMPARE(m_peer->receivedWithCode("~1~").size(), std::size_t(4));
    QTRY_VERIFY(m_form->state.loggedIn);
    QVERIFY(!m_form->state.raceStarted);
}

void EarlierLoungeTest::raceHostSendsTwoBackMessages()
{
    writeSettings({{11, "127.0.0.1"}, {12, std::to_string(m_peer->port())}});
    startUp();
    logIn();
    bool hiddenWhileShown = false;
    // Runs inside runModal. QTRY_COMPARE spins the event loop, so the form keeps reading the
    // socket while it is hidden. Both "~P~" lines arrive in one send and must come out as two
    // roster entries.
    m_raceHost.whileShown = [this, &hiddenWhileShown] {
        hiddenWhileShown = !m_form->isVisible();
        // A roster line read while hidden reaches the race host window.
        m_peer->sendToAll("~P~1.2.3.4" + S + "bob~P~5.6.7.8" + S + "cy");
        QTRY_COMPARE(m_raceHost.roster.size(), std::size_t(2));
    };
    m_peer->sendToAll("~D~");
    QTRY_COMPARE(m_raceHost.shown, 1);
    QVERIFY(hiddenWhileShown);
    QCOMPARE(m_raceHost.roster[0], "~P~1.2.3.4" + S + "bob");
    QCOMPARE(m_raceHost.roster[1], "~P~5.6.7.8" + S + "cy");
    // Only after the race host window returns are the two "~X~" messages sent and the form shown
    // again.
    QTRY_COMPARE(m_peer->receivedWithCode("~X~").size(), std::size_t(2));
    QVERIFY(m_form->isVisible());
    QVERIFY(!m_form->state.raceStarted);
}

void EarlierLoungeTest::redirectStartsTheGameWithTheCarSet()
{
    // The game-2 folder holds the car-set mixer, so the start is the mixer's with the
    // race's car set; both are copies of the tests' fake program.
    const fs::path mixer = m_root / "game" / "VTR TZ Mixer" / "mixer.exe";
    fs::create_directories(mixer.parent_path());
    fs::copy_file(FAKE_PROGRAM_PATH, mixer);
    const fs::path log = m_root / "game.log";
    // The fake program writes its arguments, one per line, to this log; it is unset later so other
    // starts in this process do not write here.
    qputenv("FAKE_PROGRAM_LOG", QByteArray::fromStdString(log.string()));
    const fs::path hosts = m_root / "windows" / "hosts";
    std::ofstream(hosts) << "127.0.0.1 localhost\n";
    writeSettings({{0, (m_root / "game" / "apexline.exe").string()},
                   {1, (m_root / "game").string()},
                   {11, "127.0.0.1"},
                   {12, std::to_string(m_peer->port())}});
    startUp();
    QVERIFY(m_form->state.mixerPresent);
    logIn();
    m_peer->sendToAll("~K~10.1.2.3" + S + "Ep_Set");
    QTRY_VERIFY(m_form->state.gamePid > 0);
    // Waits for the program to exit, so its log is complete before it is read.
    QVERIFY(platform::waitForExit(m_form->state.gamePid, 20000));
    // The redirect appends a marker line and an address line after the existing content.
    QCOMPARE(loungetest::slurp(hosts), std::string("127.0.0.1 localhost\n#raceden setup\n10.1.2.3 raceden\n"));
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    QCOMPARE(lines.size(), std::size_t(6));
    // Only the three argument lines are pinned; the other three lines of the log are not checked
    // here.
    QCOMPARE(lines[2], std::string("arg1=load:Ep_Set"));
    QCOMPARE(lines[3], std::string("arg2=cars:ep"));
    QCOMPARE(lines[4], std::string("arg3=start"));
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_raceHost.shown, 0);
    qunsetenv("FAKE_PROGRAM_LOG");

    // A refused address changes nothing.
    m_peer->sendToAll("~K~10.1.2.3\nevil.example 6.6.6.6" + S + "Ep_Set");
    QTRY_VERIFY(m_form->RichEdit1->toPlainText().contains(QStringLiteral("Race host address refused")));
    QCOMPARE(loungetest::slurp(hosts), std::string("127.0.0.1 localhost\n#raceden setup\n10.1.2.3 raceden\n"));

    // Logout takes the redirect back.
    QTest::mouseClick(m_form->Button6, Qt::LeftButton);
    // Logout removes both added lines and restores the earlier content exactly.
    QCOMPARE(loungetest::slurp(hosts), std::string("127.0.0.1 localhost\n"));
}

void EarlierLoungeTest::requestOnABadPortThenLogin()
{
    writeSettings({{11, "127.0.0.1"}, {12, std::to_string(m_peer->port())}, {15, "127.0.0.1"}, {16, "65x"}});
    startUp();
    m_form->ComboBox2->setCurrentIndex(1);
    // The change handler is called by hand after each programmatic index change.
    m_form->ComboBox2Change();
    m_form->Edit5->setText(QStringLiteral("ann"));
    // Button13 sends the account request. On the bad port it fails at once: an error line,
    // connectMode back to 0, no stored payload and no box.
    QTest::mouseClick(m_form->Button13, Qt::LeftButton);
    QVERIFY(chatHas(lounge::kErrorConnectingLine));
    QCOMPARE(m_form->state.connectMode, 0);
    QVERIFY(m_form->state.accountPayload.empty());
    QVERIFY(m_boxes.boxes.empty());

    m_form->ComboBox2->setCurrentIndex(0);
    m_form->ComboBox2Change();
    logIn();
    // The failed request leaves nothing pending, so the later login sends no "~Y~" or "~U~".
    QVERIFY(m_peer->receivedWithCode("~Y~").empty());
    QVERIFY(m_peer->receivedWithCode("~U~").empty());
    QCOMPARE(m_peer->receivedWithCode("~1~").size(), std::size_t(1));
}

void EarlierLoungeTest::chatLinePastedIsFilteredWhole()
{
    writeSettings({{10, "12ABEF"}, {11, "127.0.0.1"}, {12, std::to_string(m_peer->port())}});
    startUp();
    logIn();
    // Typed: no "~" at all.
    QTest::keyClicks(m_form->Edit3, QStringLiteral("a~b"));
    QCOMPARE(m_form->Edit3->text(), QStringLiteral("ab"));
    // Pasted: filtered when sent.
    m_form->Edit3->setText(QString::fromLatin1("x~~3~y\xAC" "z"));
    QTest::keyClick(m_form->Edit3, Qt::Key_Return);
    QTRY_COMPARE(m_peer->receivedWithCode("~2~").size(), std::size_t(1));
    QCOMPARE(m_peer->receivedWithCode("~2~")[0].payload, "ann:  x3yz" + S + "12ABEF");
    QVERIFY(m_form->Edit3->text().isEmpty());
}

void EarlierLoungeTest::focusingTheManualHostBoxDoesNothing()
{
    writeSettings({{11, "127.0.0.1"}, {12, std::to_string(m_peer->port())}});
    const fs::path hosts = m_root / "windows" / "hosts";
    std::ofstream(hosts) << "127.0.0.1 localhost\n";
    startUp();
    logIn();
    m_form->Edit7->setText(QStringLiteral("10.0.0.7"));
    // Focus alone neither sends "~9~" nor touches the hosts file; the wait gives any such reaction
    // time to show.
    m_form->Edit7->setFocus();
    QApplication::processEvents();
    QTest::qWait(100);
    QVERIFY(m_peer->receivedWithCode("~9~").empty());
    QCOMPARE(loungetest::slurp(hosts), std::string("127.0.0.1 localhost\n"));
    // Typing enables "GO"; "GO" redirects and sends "~9~".
    m_form->Edit7->clear();
    QTest::keyClicks(m_form->Edit7, QStringLiteral("10.0.0.7"));
    QVERIFY(m_form->Button3->isEnabled());
    QTest::mouseClick(m_form->Button3, Qt::LeftButton);
    QTRY_COMPARE(m_peer->receivedWithCode("~9~").size(), std::size_t(1));
    QCOMPARE(loungetest::slurp(hosts), std::string("127.0.0.1 localhost\n#raceden setup\n10.0.0.7 raceden\n"));
}

void EarlierLoungeTest::serverChoiceTakesTheSavedLogin()
{
    // Saved names for both games: "Register" is off from the start.
    writeSettings({{6, "ann"}, {7, "bdf"}, {8, "[KV]Tz"}, {9, "tgfvjz"}});
    startUp();
    QCOMPARE(m_form->Edit5->text(), QStringLiteral("ann"));
    QCOMPARE(m_form->Edit1->text(), QStringLiteral("abc"));
    QVERIFY(!m_form->Button9->isEnabled());
    struct Case {
        int index;
        const char* selector;
        const char* name;
        const char* password;
    };
    // The game selector of the chosen server picks the saved login: the AX backup server brings
    // back the AX name.
    for (const Case& c : {Case{1, "TZ", "[KV]Tz", "secret"}, Case{2, "AX", "ann", "abc"}}) {
        m_form->ComboBox2->setCurrentIndex(c.index);
        m_form->ComboBox2Change();
        QCOMPARE(m_form->state.gameSelector, std::string(c.selector));
        QCOMPARE(m_form->Edit2->text(), QString::fromLatin1(c.selector));
        QCOMPARE(m_form->Edit5->text(), QString::fromLatin1(c.name));
        QCOMPARE(m_form->Edit1->text(), QString::fromLatin1(c.password));
    }
}

void EarlierLoungeTest::whisperPlaysTheStartFoldersSound()
{
    platform::RecordingSoundPlayer sounds;
    // Installed for this slot only; the guard's scope ends with the test.
    platform::ScopedSoundPlayer guard(sounds);
    writeSettings({{11, "127.0.0.1"}, {12, std::to_string(m_peer->port())}});
    startUp();
    logIn();
    m_peer->sendToAll("~W~bob" + S + "one");
    QTRY_VERIFY(chatHas("Whisper from bob: one"));
    QVERIFY(sounds.played.empty());  // no rdn.wav yet
    // Created in the start folder after the first whisper. The next whisper plays it, and
    // canonical() compares the paths even if the form used a relative one.
    std::ofstream(m_root / "start" / "rdn.wav") << "RIFF";
    m_peer->sendToAll("~W~bob" + S + "two");
    QTRY_COMPARE(sounds.played.size(), std::size_t(1));
    QCOMPARE(fs::canonical(sounds.played[0]), fs::canonical(m_root / "start" / "rdn.wav"));
}

// "Scan" over the fixed install folder on drive C (the demo's game files): the reports
// go to the chat, and no scan-ok flag is kept.
void EarlierLoungeTest::scanReportsToTheChatOnly()
{
    // Under the folder mapped as drive C, so the fixed "C:\Program Files\raceden\" install folder
    // resolves here.
    const fs::path install = fs::path(m_dir.path().toStdString()) / "drive_c" / "Program Files" / "raceden";
    fs::create_directories(install);
    std::string error;
    // Fills the install folder with the demo game files; on failure, the error text becomes the
    // test message.
    QVERIFY2(lounge::prepareDemoGameFiles(install, &error), error.c_str());
    writeSettings({{0, "C:\\Program Files\\raceden\\game2\\apexline.exe"},
                   {1, "C:\\Program Files\\raceden\\game2"},
                   {11, "127.0.0.1"},
                   {12, std::to_string(m_peer->port())}});
    startUp();
    logIn();
    QTest::mouseClick(m_form->Button15, Qt::LeftButton);
    // A scan sends exactly two chat messages, a start and an OK finish, and leaves scanOk false.
    QTRY_COMPARE(m_peer->receivedWithCode("~2~").size(), std::size_t(2));
    const auto lines = m_peer->receivedWithCode("~2~");
    QCOMPARE(lines[0].payload, "ann:  AX CRC check Started" + S + "000000");
    QCOMPARE(lines[1].payload, "ann:  AX CRC check Finished OK" + S + "000000");
    QVERIFY(!m_form->state.scanOk);

    // A game file that changed fails, and the count is reported.
    std::ofstream(install / "game2" / "demo.trk", std::ios::app) << "changed";
    QTest::mouseClick(m_form->Button15, Qt::LeftButton);
    QTRY_COMPARE(m_peer->receivedWithCode("~2~").size(), std::size_t(5));
    QCOMPARE(m_peer->receivedWithCode("~2~")[3].payload, "ann:  CRC Failure in demo.trk" + S + "000000");
    QCOMPARE(m_peer->receivedWithCode("~2~")[4].payload, "ann:  AX CRC check Finished with 1 errors" + S + "000000");
}

void EarlierLoungeTest::screenshotLoggedIn()
{
    writeSettings({{11, "127.0.0.1"}, {12, std::to_string(m_peer->port())}});
    startUp();
    logIn();
    // Two messages in one send; waiting for the whisper means both have been shown.
    m_peer->sendToAll("~2~bob:  evening all" + S + "C00000~W~bob" + S + "ready when you are");
    QTRY_VERIFY(chatHas("Whisper from bob: ready when you are"));
    // Every text shows whole at the default size and on a small screen.
    windowtest::checkWindow(*m_form, "raceden2-main");
    QVERIFY(QFileInfo(windowtest::ownShot(QStringLiteral("raceden2-main.png"))).size() > 0);
}

int main(int argc, char** argv)
{
    // The application object must exist before any widget. qExec runs the slots in declaration
    // order, with init and cleanup around each one.
    platform::LoungeApplication app(argc, argv);
    EarlierLoungeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_earlier_lounge.moc"
