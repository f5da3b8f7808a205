// rendpick's two windows as a user drives them, against a temporary install with a
// generated archive; screenshots land beside the test program.
#include "platform/qt/tests/WindowShot.h"
#include "tools/rendpick/Run3Dfrm.h"
#include "tools/rendpick/choose3dmode.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "tools/rendpick/tests/RendpickFixture.h"

using namespace rendpick;
using namespace rendpick::testing;

// Drives rendpick's mode window and renderer window as a user would, with widgets found by object
// name or reached through public members, against a fresh temporary install built before each
// test. Choosing a mode writes the "Quarve Driver" value into the install's store, and each new
// mode window reads that value back as its starting item. The Direct3D choice goes through the
// program's showRun3Dfrm hook, which opens the renderer window. That window copies one d3da
// variant after another and reports each copy in its labels. The last test saves both windows as
// pictures and checks that no text is clipped.
class RendpickWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function, so every test starts from the same registered
    // game, archive and files.
    void init();
    // Runs after each test function and drops that test's install before the next one is built.
    void cleanup();
    void modeWindowShowsTheModesAndTheCurrentOne();
    void switchesTheThreeModesAndInstallsVariantsInTurn();
    void screenshots();

private:
    std::unique_ptr<Install> m_install;
};

void RendpickWindowsTest::init()
{
    m_install = std::make_unique<Install>();
    m_install->registerGame();
    QVERIFY(m_install->writeArchive(standardArchive()));
    writeFile(m_install->game / "d3da.dll", "original renderer");
    writeFile(m_install->windows / "glide2x.dll", "glide");
}

void RendpickWindowsTest::cleanup()
{
    // Destroys the install here instead of leaving it to the next init, so nothing from one test
    // lingers into the next.
    m_install.reset();
}

void RendpickWindowsTest::modeWindowShowsTheModesAndTheCurrentOne()
{
    // The value is stored in upper case, yet item 1 is expected below; item 1 is the entry that
    // later writes "d3d".
    m_install->store->setString(m_install->gameKey(), "Quarve Driver", "D3D");
    choose3dmode window(*m_install->program);
    QCOMPARE(window.windowTitle(), QStringLiteral("rendpick"));
    QCOMPARE(window.findChild<QGroupBox*>(QStringLiteral("frmchoose"))->title(),
             QStringLiteral("Choose which 3d mode VTR TZ should use :"));
    QComboBox* modes = window.findChild<QComboBox*>(QStringLiteral("cmbChoose"));
    QCOMPARE(modes->count(), 3);
    QCOMPARE(modes->itemText(2), QStringLiteral("Glide (Voodoo Cards)"));
    QCOMPARE(modes->currentIndex(), 1);
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("cmdChooseOK"))->text(), QStringLiteral("OK"));
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("cmdChooseQuit"))->text(), QStringLiteral("Quit"));
    window.show();
    // Clicking Quit must hide the window and must write nothing to the store.
    QTest::mouseClick(window.cmdChooseQuit, Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QCOMPARE(m_install->store->valueNames(m_install->gameKey()).size(), size_t{2});  // InstallPath, Quarve Driver
}

void RendpickWindowsTest::switchesTheThreeModesAndInstallsVariantsInTurn()
{
    Rendpick& program = *m_install->program;
    Run3Dfrm renderers(program);
    // Without this hook the Direct3D choice would not open the renderers window declared above.
    // Form_Load fills it before it is shown, so the later checks can inspect it.
    program.showRun3Dfrm = [&renderers] {
        renderers.Form_Load();
        renderers.show();
    };
    const std::string key = m_install->gameKey();

    // Software.
    {
        choose3dmode window(program);
        window.show();
        window.cmbChoose->setCurrentIndex(0);
        QTest::mouseClick(window.cmdChooseOK, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }
    // Each mode window is destroyed at the end of its block before the store is read. The store
    // therefore holds exactly what OK wrote.
    QCOMPARE(m_install->store->getString(key, "Quarve Driver").value_or(""), std::string("softtri"));
    QCOMPARE(m_install->boxes.texts(), std::vector<std::string>{"Software rendering enabled."});
    QVERIFY(!renderers.isVisible());

    // Glide, with no configurator installed.
    m_install->boxes.clear();
    {
        choose3dmode window(program);
        QCOMPARE(window.cmbChoose->currentIndex(), 0);
        // This window is never shown; clicking OK still applies the choice.
        window.cmbChoose->setCurrentIndex(2);
        QTest::mouseClick(window.cmdChooseOK, Qt::LeftButton);
    }
    QCOMPARE(m_install->store->getString(key, "Quarve Driver").value_or(""), std::string("voodoo2"));
    QCOMPARE(m_install->boxes.texts(), std::vector<std::string>{"Glide enabled."});

    // Direct3D opens the renderer window, which stays open for one variant after another.
    m_install->boxes.clear();
    {
        choose3dmode window(program);
        QCOMPARE(window.cmbChoose->currentIndex(), 2);
        window.cmbChoose->setCurrentIndex(1);
        window.show();
        QTest::mouseClick(window.cmdChooseOK, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }
    QCOMPARE(m_install->store->getString(key, "Quarve Driver").value_or(""), std::string("d3d"));
    QVERIFY(m_install->boxes.boxes.empty());
    QVERIFY(renderers.isVisible());
    QCOMPARE(renderers.cmbD3da->count(), 5);
    // After Form_Load the list holds five variants but none is selected.
    QCOMPARE(renderers.cmbD3da->currentIndex(), -1);
    QCOMPARE(renderers.lblReg->text(), QStringLiteral("Your using the default as d3da dll."));

    // Clicking OK with nothing selected only shows the prompt.
    QTest::mouseClick(renderers.cmdOK, Qt::LeftButton);
    QCOMPARE(renderers.lblFirst->text(), QStringLiteral("Choose a D3DA file first."));
    for (int item : {0, 1, 2}) {
        renderers.cmbD3da->setCurrentIndex(item);
        // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so the
        // test sends it by hand to clear the prompt.
        emit renderers.cmbD3da->activated(item);
        QCOMPARE(renderers.lblFirst->text(), QString());
        QTest::mouseClick(renderers.cmdOK, Qt::LeftButton);
        const QString name = renderers.cmbD3da->itemText(item);
        QCOMPARE(renderers.lblFirst->text(), QStringLiteral("New D3DA file copied."));
        QCOMPARE(renderers.lblReg->text(), QStringLiteral("Your using the ") + name + QStringLiteral(" as d3da dll."));
        QCOMPARE(QString::fromStdString(m_install->currentD3da()), name);
    }
    // After the three copies, the game's d3da.dll no longer holds the "original renderer" text
    // written in init.
    QCOMPARE(readFile(m_install->game / "d3da.dll"), std::string("renamed renderer"));
    QVERIFY(renderers.isVisible());
    QTest::mouseClick(renderers.cmdQuit, Qt::LeftButton);
    QVERIFY(!renderers.isVisible());
}

void RendpickWindowsTest::screenshots()
{
    // These stored values make both windows open on a non-default state for the pictures.
    m_install->store->setString(m_install->gameKey(), "Quarve Driver", "voodoo2");
    m_install->store->setString(m_install->gameKey(), "CurrentD3DA", "Voodoo.dll");
    choose3dmode modes(*m_install->program);
    modes.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modes));
    QVERIFY(!windowtest::saveShot(modes.grab(), QStringLiteral("rendpick-choose3dmode.png")).isEmpty());

    Run3Dfrm renderers(*m_install->program);
    renderers.Form_Load();
    // Selects item 0 so the list shows a name in the picture.
    renderers.cmbD3da->setCurrentIndex(0);
    renderers.show();
    QVERIFY(QTest::qWaitForWindowExposed(&renderers));
    QVERIFY(!windowtest::saveShot(renderers.grab(), QStringLiteral("rendpick-Run3Dfrm.png")).isEmpty());
    // The labels' texts fit their width.
    for (QLabel* label : {renderers.lblFirst, renderers.lblReg})
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
    // A button narrower than its size hint would clip its text.
    for (QPushButton* button : {renderers.cmdOK, renderers.cmdQuit, modes.cmdChooseOK, modes.cmdChooseQuit})
        QVERIFY(button->width() >= button->sizeHint().width());
}

// main is written by hand so that a widgets QApplication exists and its name is set before any
// test runs.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rendpick"));
    RendpickWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windows.moc"
