// The demo's races through the real windows, two in one session: the demo files with
// the stand-in game installed, the demo lounge in race mode, a login, Join, "Suspended
// For Racing" while the stand-in game plays its scripted race, the result report at the
// server, the lounge back with "~X~" and the demo telling the result in words, the
// game gone soon after its race, and then the same again, with another finish time, so
// that both results reach the server and the results history. The hosts redirect goes
// to the test's own hosts file. The stand-in game keeps short steps here, and the test
// runs the race window's poll at every beat of its own timer instead of waiting for the
// poll's first tick after 10 s.
#include "LoungeFixture.h"

#include "lounge/demo/DemoGameFiles.h"
#include "lounge/race/windows/TForm11.h"
#include "lounge/race/windows/TForm8.h"
#include "lounge/race/windows/HistoryModel.h"
#include "lounge/tests/TestTexts.h"
#include "platform/Process.h"
#include "platform/qt/Application.h"
#include "tests/peers/demo/LoungeDemo.h"
#include "tests/peers/sockets/LoungePeer.h"

#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace lounge;
using lounge::testing::Lounge;
using peers::LoungePeer;

namespace {

std::string slurp(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

class DemoRaceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void twoRacesInOneSessionAreBothScored();

private:
    QTemporaryDir m_process;
};

void DemoRaceTest::initTestCase()
{
    QVERIFY(m_process.isValid());
    lounge::testing::keepProcessInTemp(m_process);
}

void DemoRaceTest::twoRacesInOneSessionAreBothScored()
{
    LoungePeer peer;
    peers::LoungeDemoOptions demo;
    demo.raceMode = true;
    peers::setUpLoungeDemo(peer, demo);
    QVERIFY(peer.start());

    Lounge lounge;
    lounge.registerInstallFolder();
    Lounge::writeSettings(lounge.installDir, {{SettingsLine::ServerListMode, kServerModeManual}});
    Lounge::writeServers(lounge.installDir / kManualServerFileName,
                         {{"AX - Demo Lounge", "127.0.0.1", std::to_string(peer.port()), "U"}});
    std::string error;
    QVERIFY2(prepareDemoGameFiles(lounge.installDir, &error), error.c_str());
    QVERIFY2(installDemoRace(lounge.installDir, FAKE_GAME_PATH, lounge.registry, &error), error.c_str());
    const std::filesystem::path hosts = lounge.systemDir / "hosts";
    std::ofstream(hosts) << "127.0.0.1 localhost\n";
    qputenv("FAKE_GAME_STEP_MS", "150");

    lounge.startUp();
    TForm1& form1 = lounge.form1();
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    form1.Edit5->setText(QStringLiteral("ann"));
    form1.Edit1->setText(QStringLiteral("any"));
    form1.DsFancyButton1->click();
    QTRY_VERIFY(form1.state.loggedIn);
    QTRY_VERIFY(form1.state.scanOk);
    QTRY_COMPARE(form1.ListView1->topLevelItemCount(), 2);

    // Each race's result is told once: how many lines of the chat tell a result.
    const std::string toldPrefix = "Marta:  Your result reached the lounge, ann: ";
    const auto toldCount = [&lounge, &toldPrefix] {
        std::size_t count = 0;
        for (const std::string& line : lounge.chatLines())
            count += line.rfind(toldPrefix, 0) == 0;
        return count;
    };
    TForm11& raceWindow = *lounge.windows->Form11;
    for (std::size_t race = 1; race <= 2; ++race) {
        // In the race window: poll at every beat until the result is at the server, then
        // click the window away.
        bool sawRaceWindow = false, loungeHidden = false, resultArrived = false;
        std::string redirected;
        QTimer watch;
        watch.setInterval(20);
        int beats = 0;
        QObject::connect(&watch, &QTimer::timeout, &raceWindow, [&] {
            if (!raceWindow.isVisible())
                return;
            if (!sawRaceWindow) {
                sawRaceWindow = true;
                loungeHidden = !form1.isVisible();
                redirected = slurp(hosts);
            }
            raceWindow.Timer1Timer();
            resultArrived = peer.receivedWithCode("~G~").size() >= race;
            if (resultArrived || ++beats > 3000)  // at most a minute
                QTest::mouseClick(&raceWindow, Qt::LeftButton);
        });
        watch.start();

        form1.ListView1->topLevelItem(0)->setSelected(true);
        form1.ListView1Click();
        form1.DsFancyButton5->setEnabled(true);
        form1.DsFancyButton5->click();  // Join Marta's race
        QTRY_VERIFY_WITH_TIMEOUT(peer.waitForCode("~X~", race, std::chrono::milliseconds(0)), 90000);
        watch.stop();

        QVERIFY(sawRaceWindow);
        QVERIFY(loungeHidden);
        QCOMPARE(redirected, std::string("127.0.0.1 localhost\n#raceden setup\n127.0.0.1 raceden\n"));
        std::string shown;  // what the lounge said, for a failure's message
        for (const std::string& text : lounge.boxes.texts())
            shown += text + " | ";
        for (const std::string& line : lounge.chatLines())
            shown += line + " | ";
        QVERIFY2(resultArrived, ("no result of race " + std::to_string(race) + " reached the server; the lounge showed: " +
                                 shown).c_str());
        QTRY_VERIFY(form1.isVisible());
        // Back in the lounge, the demo tells the result in words (the lounge read no chat
        // while it was hidden).
        const std::string told = toldPrefix + "ann finished in " + (race == 1 ? "1:18.12" : "1:02.85") +
                                 " driving the Roadster (stock). It is in your AX History too.";
        QTRY_VERIFY2(lounge.chatHas(told), told.c_str());
        QCOMPARE(toldCount(), race);
        // The stand-in game leaves soon after its race, as a player quitting would, so the
        // next Join starts a game of its own.
        QTRY_VERIFY_WITH_TIMEOUT(!platform::isRunning(form1.state.gamePid), 20000);
    }
    qunsetenv("FAKE_GAME_STEP_MS");
    QCOMPARE(toldCount(), std::size_t(2));

    // Two results, each with its own finish time, at the server and in the history.
    const auto reports = peer.receivedWithCode("~G~");
    QCOMPARE(reports.size(), std::size_t(2));
    std::vector<std::string> times;
    for (const LoungePeer::Message& report : reports) {
        QVERIFY(report.payload.rfind("aa=", 0) == 0);
        times.push_back(loungetest::reportFields(report.payload)["b"]);
    }
    QCOMPARE(times, (std::vector<std::string>{"5000", "4023"}));
    for (const std::string& line : lounge.chatLines())
        QVERIFY2(line.find("a=ann") == std::string::npos, line.c_str());

    TForm8& history = *lounge.windows->Form8;
    history.show();
    QVERIFY(QTest::qWaitForWindowExposed(&history));
    QCOMPARE(history.historyCount(), std::size_t(2));
    QCOMPARE(history.resultHistory()[0].time, std::string("1:18.12"));
    QCOMPARE(history.resultHistory()[0].laps, std::string("5"));
    QCOMPARE(history.resultHistory()[1].time, std::string("1:02.85"));
    QCOMPARE(history.resultHistory()[1].laps, std::string("4"));
    history.DsFancyButton3Click();

    form1.DsFancyButton6->click();  // Logout puts the test's hosts file back
    QCOMPARE(slurp(hosts), std::string("127.0.0.1 localhost\n"));
}

int main(int argc, char** argv)
{
    platform::LoungeApplication app(argc, argv);
    DemoRaceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_demorace.moc"
