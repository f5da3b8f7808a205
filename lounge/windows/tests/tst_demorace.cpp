// The demo's whole race through the real windows: the demo files with the stand-in game
// installed, a lounge server in race mode, a login, Join, "Suspended For Racing" while the
// stand-in game plays its scripted race, the result report at the server, the lounge
// back with "~X~", and the result in the results history. The hosts redirect goes to the
// test's own hosts file. Takes about half a minute: the game keeps a person's pace.
#include "LoungeFixture.h"

#include "lounge/demo/DemoGameFiles.h"
#include "lounge/race/windows/TForm11.h"
#include "lounge/race/windows/TForm8.h"
#include "lounge/race/windows/HistoryModel.h"
#include "platform/qt/Application.h"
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
    void joinPlaysAWholeRace();

private:
    QTemporaryDir m_process;
};

void DemoRaceTest::initTestCase()
{
    QVERIFY(m_process.isValid());
    lounge::testing::keepProcessInTemp(m_process);
}

void DemoRaceTest::joinPlaysAWholeRace()
{
    LoungePeer peer;
    peers::LoungeScript script;
    script.users = {"Marta"};
    script.races = {{"1", "Marta", "default", "Evening run", "Stock CD Off", "Waiting", "Coast", "35", "19:30"}};
    script.tracksets = {"default"};
    script.raceMode = true;
    peer.setScript(script);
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

    lounge.startUp();
    TForm1& form1 = lounge.form1();
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    form1.Edit5->setText(QStringLiteral("ann"));
    form1.Edit1->setText(QStringLiteral("any"));
    form1.DsFancyButton1->click();
    QTRY_VERIFY(form1.state.loggedIn);
    QTRY_VERIFY(form1.state.scanOk);
    QTRY_COMPARE(form1.ListView1->topLevelItemCount(), 1);

    // In the race window: wait (bounded) for the result at the server, then click it away.
    TForm11& raceWindow = *lounge.windows->Form11;
    bool sawRaceWindow = false, loungeHidden = false, resultArrived = false;
    std::string redirected;
    QTimer watch;
    watch.setInterval(100);
    int ticks = 0;
    QObject::connect(&watch, &QTimer::timeout, &raceWindow, [&] {
        if (!raceWindow.isVisible())
            return;
        if (!sawRaceWindow) {
            sawRaceWindow = true;
            loungeHidden = !form1.isVisible();
            redirected = slurp(hosts);
        }
        resultArrived = !peer.receivedWithCode("~G~").empty();
        if (resultArrived || ++ticks > 900)  // at most 90 s
            QTest::mouseClick(&raceWindow, Qt::LeftButton);
    });
    watch.start();

    form1.ListView1->topLevelItem(0)->setSelected(true);
    form1.ListView1Click();
    form1.DsFancyButton5->setEnabled(true);
    form1.DsFancyButton5->click();  // Join
    QTRY_VERIFY_WITH_TIMEOUT(peer.waitForCode("~X~", 1, std::chrono::milliseconds(0)), 120000);
    watch.stop();

    QVERIFY(sawRaceWindow);
    QVERIFY(loungeHidden);
    QCOMPARE(redirected, std::string("127.0.0.1 localhost\n#raceden setup\n127.0.0.1 raceden\n"));
    std::string shown;  // what the lounge said, for a failure's message
    for (const std::string& text : lounge.boxes.texts())
        shown += text + " | ";
    for (const std::string& line : lounge.chatLines())
        shown += line + " | ";
    QVERIFY2(resultArrived, ("no result reached the server; the lounge showed: " + shown).c_str());
    QTRY_VERIFY(form1.isVisible());
    const auto reports = peer.receivedWithCode("~G~");
    QCOMPARE(reports.size(), std::size_t(1));
    QVERIFY(reports[0].payload.rfind("aa=", 0) == 0);

    TForm8& history = *lounge.windows->Form8;
    history.show();
    QVERIFY(QTest::qWaitForWindowExposed(&history));
    QCOMPARE(history.historyCount(), std::size_t(1));
    QCOMPARE(history.resultHistory()[0].time, std::string("1:18.12"));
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
