// The Replay View window over a synthetic replay: rows skip cars without a description
// yet show their own car's setup, the check lights a lamp per car, and a screenshot.
#include "lounge/windows/tests/LoungeFixture.h"

#include "lounge/race/tests/CatalogueBytes.h"
#include "lounge/race/tests/SyntheticReplay.h"
#include "lounge/race/windows/TForm18.h"
#include "platform/qt/Application.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/HhALed.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTreeWidget>

using namespace lounge;
using lounge::testing::Lounge;
using racetest::SyntheticReplay;
namespace fs = std::filesystem;

class ReplayViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsShowTheirOwnCarsAndTheCheckLightsLamps();
    void checkWithoutAReplaySaysSo();

private:
    QTemporaryDir m_process;
};

void ReplayViewTest::initTestCase()
{
    QVERIFY(m_process.isValid());
    lounge::testing::keepProcessInTemp(m_process);
}

void ReplayViewTest::rowsShowTheirOwnCarsAndTheCheckLightsLamps()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    // This spec record for code 0xA0 names the model, physics, sound and spec texts that the
    // replay's cars below also carry.
    std::ofstream(lounge.installDir / "specfile.rdn", std::ios::binary)
        << racetest::specRecord("0xA0", "roadmdl", "roadphys", "roadsnd", "roadspec");
    // The catalogue knows part 0101 of the Roadster, but not 0999.
    std::ofstream(lounge.installDir / "parts.log", std::ios::binary)
        << racetest::partRecord("A0", "Roadster", "0101", "Sport exhaust");
    // The game folder and its savedata folder sit under the fixture's root.
    const fs::path game = fs::path(lounge.root.path().toStdString()) / "game";
    fs::create_directories(game / "savedata");

    SyntheticReplay replay;
    replay.track("ring1").damage(1);
    // Each roadster is marked standard and carries the catalogued part 0101 in slot 0.
    auto roadster = [&replay](int n, const std::string& driver) {
        return replay.car(n).driver(driver).description("Roadster").code(0xA0).model("roadmdl").physics("roadphys")
            .spec("roadspec").sound("roadsnd").standard().part(0, 0x0101);
    };
    roadster(0, "Ann");
    // Car 1 has no description and gets no row; car 2 is set up, which a stock car may not be.
    roadster(2, "Bob").rideHeight(7).part(1, 0x0999);
    replay.write(game / "savedata" / "replay.rpl");

    // Only create is called here, and the folders are set by hand on the main form's state before
    // the window opens.
    lounge.create();
    lounge.form1().state.gameFolder = game.string() + "/";
    lounge.form1().state.installFolder = lounge.installFolder();
    TForm18& view = *lounge.windows->Form18;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Cars 0 and 2 make the two rows, and row 1 keeps car number 2.
    QCOMPARE(view.ListView1->topLevelItemCount(), 2);
    QCOMPARE(view.rows()[1].car, 2);
    // The replay's track "ring1" shows by its name.
    QCOMPARE(view.Edits[12]->text(), QStringLiteral("Meadow Ring"));
    QCOMPARE(view.Edits[18]->text(), QStringLiteral("On"));
    // No check has run yet.
    QCOMPARE(view.Panel4Caption->text(), QStringLiteral("Unchecked"));

    view.ListView1->setCurrentItem(view.ListView1->topLevelItem(1));
    view.ListView1Click();
    // Bob's ride height of 7 and his model text show once his row is clicked.
    QCOMPARE(view.TrackBars[0]->value(), 7);
    QCOMPARE(view.Edits[19]->text(), QStringLiteral("roadmdl"));
    QCOMPARE(view.Edits[0]->text(), QStringLiteral(" 0.00"));
    // Two parts are listed; the second, 0999, has no catalogue entry.
    QCOMPARE(view.ListBox1->count(), 2);
    QCOMPARE(view.ListBox1->item(1)->text(), QStringLiteral("0999 - Unable to ID Part"));

    // Only Bob is set up while marked standard, so the check fails and names him alone. His lamp
    // goes red, Ann's goes green, and car 1, which has no row, stays dark.
    view.DsFancyButton1->click();
    QCOMPARE(view.Panel4Caption->text(), QStringLiteral("Failed"));
    QVERIFY(view.Memo1->toPlainText().contains(QStringLiteral("Bob - Illegal Stock Car")));
    QVERIFY(!view.Memo1->toPlainText().contains(QStringLiteral("Ann")));
    QVERIFY(view.Leds[0]->value());
    QCOMPARE(view.Leds[0]->color(), QColor(0x00, 0xFF, 0x00));
    QCOMPARE(view.Leds[2]->color(), QColor(Qt::red));
    QVERIFY(!view.Leds[1]->value());

    QVERIFY(!windowtest::saveShot(view.grab(), QStringLiteral("raceden-replay-view.png")).isEmpty());

    // "Load" of another file fills the window anew, lamps off.
    SyntheticReplay other;
    other.car(0).driver("Cy").description("Roadster").code(0xA0);
    other.write(game / "savedata" / "other.rpl");
    // Loading another replay drops the old rows, lamps and check result.
    view.loadReplay((game / "savedata" / "other.rpl").string());
    QCOMPARE(view.ListView1->topLevelItemCount(), 1);
    QCOMPARE(view.ListView1->topLevelItem(0)->text(0), QStringLiteral("Cy"));
    QVERIFY(!view.Leds[0]->value());
    QCOMPARE(view.Panel4Caption->text(), QStringLiteral("Unchecked"));
    // The close button hides the window.
    view.DsFancyButton3->click();
    QVERIFY(!view.isVisible());
}

void ReplayViewTest::checkWithoutAReplaySaysSo()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    const fs::path game = fs::path(lounge.root.path().toStdString()) / "game";
    fs::create_directories(game / "savedata");  // no replay.rpl
    lounge.create();
    lounge.form1().state.gameFolder = game.string() + "/";
    TForm18& view = *lounge.windows->Form18;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.ListView1->topLevelItemCount(), 0);

    // With nothing loaded, the check only reports that: every lamp stays off and no sound plays.
    view.DsFancyButton1->click();
    QCOMPARE(view.Panel4Caption->text(), QStringLiteral("No replay loaded"));
    for (int n = 0; n < kReplayCars; ++n)
        QVERIFY(!view.Leds[static_cast<std::size_t>(n)]->value());
    QVERIFY(lounge.sounds.played.empty());
}

int main(int argc, char** argv)
{
    // The application object must exist before the test object builds any window.
    platform::LoungeApplication app(argc, argv);
    ReplayViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replayview.moc"
