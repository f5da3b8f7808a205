// Race mode through the main window: "GO" and the manual host box, the close box's
// hosts restore, the race window hiding the lounge with the keep-alive timer, and the
// game-data watchers. The hosts file lies in the test's folder (LoungeFixture).
#include "LoungeFixture.h"

#include "lounge/HostsFile.h"
#include "lounge/RaceMode.h"
#include "lounge/race/windows/TForm11.h"
#include "platform/qt/DsFancyButton.h"

#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTimer>

using namespace lounge;
using lounge::testing::Lounge;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const std::string kOriginalHosts = "127.0.0.1 localhost\n";

}  // namespace

class RaceModeWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void goRedirectsAndTheCloseBoxRestores();
    void raceWindowHidesTheLoungeWithTheKeepAliveTimer();
    void watcherClearsScanOk();
    void exitExitsWhenTheHostsFileCannotBeRestored();

private:
    QTemporaryDir m_process;
    std::unique_ptr<Lounge> m_lounge;
    fs::path m_game2;
};

void RaceModeWindowTest::initTestCase()
{
    QVERIFY(m_process.isValid());
    lounge::testing::keepProcessInTemp(m_process);
}

void RaceModeWindowTest::init()
{
    m_lounge = std::make_unique<Lounge>();
    m_lounge->registerInstallFolder();
    m_game2 = fs::path(m_lounge->root.path().toStdString()) / "apex";
    fs::create_directories(m_game2 / "FEdata");
    fs::create_directories(m_game2 / "gamedata");
    m_lounge->registry.setString(kGame2AppPathKey, kAppPathValue, m_game2.string());
    std::ofstream(m_lounge->systemDir / "hosts") << kOriginalHosts;
    m_lounge->startUp();
    QCOMPARE(platform::mapPath(m_lounge->form1().state.hostsPath), m_lounge->systemDir / "hosts");
}

void RaceModeWindowTest::cleanup()
{
    m_lounge.reset();
}

void RaceModeWindowTest::goRedirectsAndTheCloseBoxRestores()
{
    TForm1& form1 = m_lounge->form1();
    const fs::path hosts = m_lounge->systemDir / "hosts";
    form1.show();
    form1.Edit7->setEnabled(true);  // as after a login
    form1.DsFancyButton3->setEnabled(false);
    QTest::keyClicks(form1.Edit7, QStringLiteral("10.0.0.5"));
    QVERIFY(form1.DsFancyButton3->isEnabled());
    // Focusing the box with text in it starts nothing.
    form1.Edit5->setFocus();
    form1.Edit7->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(slurp(hosts), kOriginalHosts);

    form1.DsFancyButton3->click();
    QCOMPARE(slurp(hosts), kOriginalHosts + "#raceden setup\n10.0.0.5 raceden\n");
    QVERIFY(form1.isVisible());

    form1.close();
    QCOMPARE(slurp(hosts), kOriginalHosts);
    QVERIFY(!fs::exists(m_lounge->systemDir / "hosts.rdn"));

    // A refused address changes nothing and says why.
    form1.Edit7->setText(QStringLiteral("10.0.0.5\n6.6.6.6 bank"));
    form1.DsFancyButton3->click();
    QCOMPARE(slurp(hosts), kOriginalHosts);
    QVERIFY(!m_lounge->chatLines().empty());
}

void RaceModeWindowTest::raceWindowHidesTheLoungeWithTheKeepAliveTimer()
{
    TForm1& form1 = m_lounge->form1();
    TForm11& raceWindow = *m_lounge->windows->Form11;
    form1.show();
    form1.state.createdRace = true;
    bool hidden = false, timing = false;
    QString shotFile;
    QTimer::singleShot(0, &raceWindow, [&] {
        hidden = !form1.isVisible();
        timing = form1.Timer2->isActive();
        QVERIFY(QTest::qWaitForWindowExposed(&raceWindow));
        shotFile = windowtest::saveShot(raceWindow.grab(), QStringLiteral("raceden-race-window.png"));
        QTest::mouseClick(&raceWindow, Qt::LeftButton);  // a click anywhere ends race mode
    });
    form1.raceMode().hostRace();
    QVERIFY(hidden);
    QVERIFY(timing);
    QVERIFY(form1.isVisible());
    QVERIFY(!form1.Timer2->isActive());
    QVERIFY(!form1.state.createdRace);
    QVERIFY(!form1.raceMode().racing());
    QVERIFY(QFileInfo(shotFile).size() > 0);
}

void RaceModeWindowTest::watcherClearsScanOk()
{
    TForm1& form1 = m_lounge->form1();
    QVERIFY(form1.FolderMonitor1->active());
    form1.state.scanOk = true;
    form1.DsFancyButton2->setEnabled(true);
    form1.DsFancyButton5->setEnabled(true);
    std::ofstream(m_game2 / "FEdata" / "swapped.dat") << "other car";
    QTRY_VERIFY_WITH_TIMEOUT(!form1.state.scanOk, 10000);
    QCOMPARE(form1.state.changedArea, std::string("FEData"));
    QVERIFY(!form1.DsFancyButton2->isEnabled());
    QVERIFY(!form1.DsFancyButton5->isEnabled());

    form1.state.scanOk = true;
    std::ofstream(m_game2 / "gamedata" / "track.dat") << "x";
    QTRY_VERIFY_WITH_TIMEOUT(!form1.state.scanOk, 10000);
    QCOMPARE(form1.state.changedArea, std::string("GameData"));
}

// A hosts file that cannot be replaced: GO says why and leaves no backup; a backup left
// by an earlier run cannot be put back either, yet Exit still closes the lounge.
void RaceModeWindowTest::exitExitsWhenTheHostsFileCannotBeRestored()
{
    TForm1& form1 = m_lounge->form1();
    const fs::path hosts = m_lounge->systemDir / "hosts";
    fs::create_directories(m_lounge->systemDir / "hosts.tmp" / "taken");  // the replacement cannot be made
    form1.show();
    form1.Edit7->setEnabled(true);
    form1.Edit7->setText(QStringLiteral("10.0.0.5"));
    form1.DsFancyButton3->setEnabled(true);
    form1.DsFancyButton3->click();
    QCOMPARE(slurp(hosts), kOriginalHosts);
    QVERIFY(!fs::exists(m_lounge->systemDir / "hosts.rdn"));
    bool said = false;
    for (const std::string& line : m_lounge->chatLines())
        said = said || line.rfind(kRedirectFailedLine, 0) == 0;
    QVERIFY(said);

    std::ofstream(m_lounge->systemDir / "hosts.rdn") << "127.0.0.1 before\n";
    form1.DsFancyButton8->click();  // Exit
    QVERIFY(!form1.isVisible());
    QCOMPARE(slurp(hosts), kOriginalHosts);
}

QTEST_MAIN(RaceModeWindowTest)
#include "tst_racemode.moc"
