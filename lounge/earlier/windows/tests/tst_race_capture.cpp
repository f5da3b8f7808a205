// raceden2 hosting a race against a lounge peer on 127.0.0.1, with the capture reading a
// recorded race (a .pcap written by the tests) in place of a live adapter: the roster
// lines the peer sends while the race host window is shown, the reports of a game-2 and
// a game-1 race, capture "Off", and a capture that cannot be opened; and the demo's
// recorded race against the demo lounge, whose roster lines name each racer. The
// recorded frames are held back until the roster lines have arrived, so that every
// result can be tied to its racer.
#include "lounge/earlier/windows/EarlierWindows.h"
#include "lounge/earlier/windows/TForm1.h"
#include "lounge/earlier/windows/TForm10.h"
#include "lounge/earlier/windows/TForm11.h"
#include "lounge/tests/TestTexts.h"
#include "platform/Registry.h"
#include "platform/WindowsFolder.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/tests/WindowTexts.h"
#include "tests/peers/capture/PcapFile.h"
#include "tests/peers/capture/RaceScript.h"
#include "tests/peers/demo/LoungeDemo.h"
#include "lounge/earlier/windows/TForm2.h"
#include "tests/peers/sockets/LoungePeer.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

namespace fs = std::filesystem;
using lounge::earlier::EarlierWindows;
using lounge::earlier::TForm1;
using peers::LoungePeer;

namespace QTest {
inline char* toString(const std::string& text)
{
    return qstrdup(text.c_str());
}
}  // namespace QTest

namespace {

const std::string S = peers::kLoungeSeparator;
const capturepeer::Address kOwn = {127, 0, 0, 1};
const capturepeer::Address kBob = {127, 0, 0, 2};

}  // namespace

class RaceCaptureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void game2RaceIsReported();
    void game1RaceEndsInAResultRecord();
    void captureOffOpensNothing();
    void captureFaultShowsItsReasonAndTheGameStarts();
    void demoRaceNamesEachRacer();

private:
    // How a hosted race begins, and when its roster is complete.
    struct RaceStart {
        std::function<void()> makeHost;    // the lounge makes this client the race host
        std::function<void()> whenShown;   // once the race host window is shown
        std::function<bool()> rosterIn;
    };
    void writeSettings(const std::string& capture, const std::string& adapter);
    void startUpAndLogIn(int server);
    void writeCapture(const std::vector<std::vector<uint8_t>>& frames);
    // Sends "~D~" and, while the race host window is shown: the roster lines, then the
    // recorded frames; clicks the window once `done()` holds (or after the bound).
    void hostRace(const std::function<bool()>& done);
    void hostRace(const std::function<bool()>& done, const RaceStart& start);
    std::vector<std::string> reportsOf(const std::vector<std::string>& codes) const;

    QTemporaryDir m_dir;
    fs::path m_root;
    QString m_oldCwd;
    std::unique_ptr<platform::Registry> m_registry;
    std::unique_ptr<LoungePeer> m_peer;
    std::unique_ptr<EarlierWindows> m_windows;
    TForm1* m_form = nullptr;
    platform::RecordingMessageBoxes m_boxes;
    std::unique_ptr<platform::ScopedMessageBoxes> m_boxesGuard;
    fs::path m_capture;
    fs::path m_gameLog;
    bool m_captureWasActive = false;
    QString m_captureLine;
    QStringList m_captureCut;  // texts of the race host window not shown whole
};

void RaceCaptureTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("PLATFORM_REGISTRY", (m_dir.path() + "/process-registry.reg").toLocal8Bit());
    qputenv("PLATFORM_DRIVE_C", (m_dir.path() + "/drive_c").toLocal8Bit());
    qunsetenv(platform::TSnoop::kOfflineFileVariable);
    m_oldCwd = QDir::currentPath();
}

void RaceCaptureTest::init()
{
    m_root = fs::path(m_dir.path().toStdString()) / QTest::currentTestFunction();
    fs::remove_all(m_root);
    fs::create_directories(m_root / "start");
    fs::create_directories(m_root / "windows");
    fs::create_directories(m_root / "game");
    QVERIFY(QDir::setCurrent(QString::fromStdString((m_root / "start").string())));
    m_registry = std::make_unique<platform::Registry>(m_root / "registry.reg");
    m_registry->setString(platform::kWindowsKey, platform::kSystemRootValue, (m_root / "windows").string());
    std::ofstream(m_root / "windows" / "hosts") << "127.0.0.1 localhost\n";
    m_boxesGuard = std::make_unique<platform::ScopedMessageBoxes>(m_boxes);
    // Both games are the tests' fake program, which notes its start.
    for (const char* game : {"apexline.exe", "ostreline.exe"})
        fs::copy_file(FAKE_PROGRAM_PATH, m_root / "game" / game);
    m_gameLog = m_root / "game.log";
    qputenv("FAKE_PROGRAM_LOG", QByteArray::fromStdString(m_gameLog.string()));
    m_capture = m_root / "race.pcap";

    m_peer = std::make_unique<LoungePeer>();
    peers::LoungeScript script;
    script.users = {"bob"};
    m_peer->setScript(script);
    QVERIFY(m_peer->start());
    m_captureWasActive = false;
    m_captureLine.clear();
    m_captureCut.clear();
}

void RaceCaptureTest::cleanup()
{
    m_windows.reset();
    m_peer.reset();
    m_boxesGuard.reset();
    m_boxes.boxes.clear();
    qunsetenv("FAKE_PROGRAM_LOG");
    QDir::setCurrent(m_oldCwd);
}

void RaceCaptureTest::writeSettings(const std::string& capture, const std::string& adapter)
{
    const std::string port = std::to_string(m_peer->port());
    const std::map<int, std::string> lines = {
        {0, (m_root / "game" / "apexline.exe").string()}, {1, (m_root / "game").string()},
        {2, (m_root / "game" / "ostreline.exe").string()}, {3, (m_root / "game").string()},
        {4, capture}, {5, adapter},
        {11, "127.0.0.1"}, {12, port}, {13, "127.0.0.1"}, {14, port},
        {15, "127.0.0.1"}, {16, port}, {17, "127.0.0.1"}, {18, port}};
    std::ofstream out(m_root / "start" / "rdnpath7.set", std::ios::binary);
    for (int line = 0; line < 21; ++line) {
        const auto found = lines.find(line);
        out << (found == lines.end() ? std::string() : found->second) << "\r\n";
    }
}

void RaceCaptureTest::startUpAndLogIn(int server)
{
    m_windows = std::make_unique<EarlierWindows>(m_registry.get());
    m_windows->create();
    m_form = m_windows->Form1;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QTRY_VERIFY(m_form->startedUp());
    m_form->ComboBox2->setCurrentIndex(server);
    m_form->ComboBox2Change();  // as a choice in the box does
    m_form->Edit5->setText("ann");
    m_form->Edit1->setText("secret");
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);
    QTRY_VERIFY(m_form->state.loggedIn);
    QTRY_VERIFY(m_peer->loggedInNames().size() == 1);
}

void RaceCaptureTest::writeCapture(const std::vector<std::vector<uint8_t>>& frames)
{
    capturepeer::PcapFile pcap(m_capture.string());
    for (const auto& frame : frames)
        pcap.add(frame);
}

void RaceCaptureTest::hostRace(const std::function<bool()>& done)
{
    lounge::earlier::TForm11* host = m_windows->Form11;
    hostRace(done, {[this] { m_peer->sendToAll("~D~"); },
                    [this] {
                        // Roster lines merged in one write, then one split over two.
                        m_peer->sendToAll("~P~127.0.0.2" + S + "bob~P~127.0.0.3" + S + "cy");
                        m_peer->sendPieces({"~P~127.0.", "0.4" + S + "dan"});
                    },
                    [host] { return host->roster.getname(3) == "dan"; }});
}

void RaceCaptureTest::hostRace(const std::function<bool()>& done, const RaceStart& start)
{
    lounge::earlier::TForm10* capture = m_windows->Form10;
    lounge::earlier::TForm11* host = m_windows->Form11;
    capture->Snoop1.OfflineFile = m_capture.string();
    // Frames wait on the GUI thread until the roster lines are in.
    bool rosterIn = false;
    std::deque<std::function<void()>> held;
    capture->Snoop1.Dispatch = [capture, &rosterIn, &held](std::function<void()> task) {
        QMetaObject::invokeMethod(
            capture,
            [task = std::move(task), &rosterIn, &held]() mutable {
                if (rosterIn)
                    task();
                else
                    held.push_back(std::move(task));
            },
            Qt::QueuedConnection);
    };

    int step = 0;
    QElapsedTimer bound;
    bound.start();
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!host->isVisible())
            return;
        if (step == 0) {
            m_captureWasActive = capture->captureActive();
            m_captureLine = host->CaptureLine->isVisible() ? host->CaptureLine->text() : QString();
            if (!m_captureLine.isEmpty()) {
                m_captureCut = windowtest::cutTexts(*host);
                // The window as the user sees it with the line.
                windowtest::saveShot(host->grab(), QStringLiteral("raceden2-race-host-capture-fault.png"));
            }
            if (start.whenShown)
                start.whenShown();
            step = 1;
        } else if (step == 1 && (start.rosterIn() || bound.elapsed() > 10000)) {
            rosterIn = true;
            while (!held.empty()) {
                auto task = std::move(held.front());
                held.pop_front();
                task();
            }
            step = 2;
        } else if (step == 2 && (done() || bound.elapsed() > 15000)) {
            QTest::mouseClick(host->Image1, Qt::LeftButton);
            step = 3;
        }
    });
    driver.start();
    start.makeHost();
    QTRY_COMPARE_WITH_TIMEOUT(step, 3, 20000);
    driver.stop();
    QTRY_COMPARE(m_peer->receivedWithCode("~X~").size(), std::size_t(2));
    QVERIFY(!host->isVisible());
    QVERIFY(!capture->captureActive());
}

std::vector<std::string> RaceCaptureTest::reportsOf(const std::vector<std::string>& codes) const
{
    std::vector<std::string> reports;
    for (const LoungePeer::Message& message : m_peer->received()) {
        for (const std::string& code : codes)
            if (message.code == code)
                reports.push_back(message.code + (code == "~G~" || code == "~Q~" ? "" : message.payload));
    }
    return reports;
}

void RaceCaptureTest::game2RaceIsReported()
{
    writeSettings("On", "0");
    writeCapture(capturepeer::game2Race(kOwn, {{kBob, 0x41, 6400}}, "*RN=Demo race"));
    startUpAndLogIn(0);  // "AX - Primary"
    QCOMPARE(m_form->state.gameSelector, std::string("AX"));
    hostRace([this] { return !m_peer->receivedWithCode("~G~").empty(); });
    QVERIFY(m_captureWasActive);
    QCOMPARE(m_captureLine, QString());

    const std::vector<std::string> expected = {"~A~Opening", "~A~Lobby", "~C~12D ", "~B~Demo race",
                                               "~A~Racing",  "~E~60",    "~A~Lobby", "~G~"};
    QCOMPARE(reportsOf({"~A~", "~C~", "~E~", "~B~", "~G~"}), expected);
    const std::map<std::string, std::string> fields = loungetest::reportFields(m_peer->receivedWithCode("~G~")[0].payload);
    const std::map<std::string, std::string> scripted = {
        {"aa", "Quiver"}, {"a", "bob"}, {"b", "6400"}, {"c", "1"}, {"d", "1"}, {"e", "41"},
        {"f", "0"},       {"g", "ann"}, {"h", "0"},    {"i", "0"}, {"j", "Quiver"}};
    QCOMPARE(fields, scripted);
    QVERIFY(fs::exists(m_gameLog));  // the game was started
}

void RaceCaptureTest::game1RaceEndsInAResultRecord()
{
    writeSettings("On", "0");
    writeCapture(capturepeer::game1Race(kOwn, {{kBob, 0x33, 0}}));
    startUpAndLogIn(1);  // "TZ - Primary"
    QCOMPARE(m_form->state.gameSelector, std::string("TZ"));
    hostRace([this] { return !m_peer->receivedWithCode("~Q~").empty(); });
    const std::vector<std::string> expected = {"~A~Opening", "~A~Lobby", "~C~12F ", "~A~Racing", "~Q~"};
    QCOMPARE(reportsOf({"~A~", "~C~", "~Q~"}), expected);
    std::map<std::string, std::string> fields = loungetest::reportFields(m_peer->receivedWithCode("~Q~")[0].payload);
    QCOMPARE(fields["aa"], std::string("Quiver"));
    QCOMPARE(fields["a"], std::string("bob"));
    QCOMPARE(fields["b"].substr(fields["b"].size() - 2), std::string("33"));
    QCOMPARE(fields["c"], std::string());
    QCOMPARE(fields["s"], std::string("Quiver"));
}

void RaceCaptureTest::captureOffOpensNothing()
{
    writeSettings("Off", "0");
    writeCapture(capturepeer::game2Race(kOwn, {{kBob, 0x41, 6400}}));
    startUpAndLogIn(0);
    hostRace([] { return true; });
    QVERIFY(!m_captureWasActive);
    QCOMPARE(reportsOf({"~A~", "~C~", "~E~", "~G~"}), std::vector<std::string>{"~A~Opening"});
    QVERIFY(fs::exists(m_gameLog));
}

void RaceCaptureTest::captureFaultShowsItsReasonAndTheGameStarts()
{
    const struct {
        const char* adapter;
        bool captureFile;
        const char* says;
    } cases[] = {
        {"x1", true, "is not a number"},
        {"0", false, "Capture is off: "},
    };
    for (const auto& c : cases) {
        cleanup();
        init();
        writeSettings("On", c.adapter);
        if (c.captureFile)
            writeCapture(capturepeer::game2Race(kOwn, {}));
        startUpAndLogIn(0);
        // The capture file is missing in the second case: the open fails.
        hostRace([] { return true; });
        QVERIFY(!m_captureWasActive);
        QVERIFY2(m_captureLine.contains(c.says), qPrintable(m_captureLine));
        QVERIFY2(m_captureCut.isEmpty(), qPrintable(m_captureCut.join(QStringLiteral("; "))));
        QVERIFY(fs::exists(m_gameLog));
        QCOMPARE(reportsOf({"~A~"}), std::vector<std::string>{"~A~Opening"});
    }
}

// The demo: the demo lounge makes the user the host of a created race and, once the race
// host window is open, names the recording's other racers; the recorded race of the
// user, Marta and Jonas then gives a result naming each of them.
void RaceCaptureTest::demoRaceNamesEachRacer()
{
    peers::LoungeDemoOptions demo;
    demo.raceMode = true;
    peers::setUpLoungeDemo(*m_peer, demo);
    writeSettings("On", "0");
    writeCapture(capturepeer::demoGame2Race(kOwn, {kBob, {127, 0, 0, 3}}));
    startUpAndLogIn(0);
    lounge::earlier::TForm11* host = m_windows->Form11;
    lounge::earlier::TForm2* details = m_windows->Form2;
    hostRace([this] { return m_peer->receivedWithCode("~G~").size() >= 3; },
             {[this, details] {
                  QTimer::singleShot(0, details, [details] { details->Button1Click(); });  // Add Race
                  m_form->Button2Click();                                                // Create
              },
              {},
              [host] { return host->roster.getname(1) == "Marta" && host->roster.getname(2) == "Jonas"; }});

    std::vector<std::string> names;
    for (const LoungePeer::Message& report : m_peer->receivedWithCode("~G~")) {
        const std::map<std::string, std::string> fields = loungetest::reportFields(report.payload);
        names.push_back(fields.at("a") + " " + fields.at("b") + " " + fields.at("e") + " host " + fields.at("g"));
    }
    const std::vector<std::string> expected = {"Marta 6400 41 host ann", "Jonas 7100 2C host ann",
                                               "ann 7800 40 host ann"};
    QCOMPARE(names, expected);
}

QTEST_MAIN(RaceCaptureTest)
#include "tst_race_capture.moc"
