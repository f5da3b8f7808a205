// The gamma dialog as a user drives it, with a recording screen in place of the display.
#include "platform/qt/UpDown.h"
#include "platform/qt/tests/WindowShot.h"
#include "tools/gammaset/GammaDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using gammaset::GammaDialog;

class GammaDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Installing the recording screen once routes the ramps of every GammaDialog below into
    // m_screen instead of the display; cleanupTestCase removes it so nothing outlives the run.
    void initTestCase() { platform::setGammaScreen(&m_screen); }
    void cleanupTestCase() { platform::setGammaScreen(nullptr); }
    void opensAtOneWithTheControlsNamed();
    void arrowsChangeTheShownGamma();
    void okSetsOneRampAndEndsWithOne();
    void applyKeepsTheDialogOpen();
    void cancelAndCloseSetNothingAndEndWithTwo();
    void screenshot();

private:
    // Ramps pile up across tests. Tests that count them clear it first, but
    // arrowsChangeTheShownGamma does not, so its empty check relies on QTest running the slots in
    // declared order.
    platform::RecordingGammaScreen m_screen;
};

void GammaDialogTest::opensAtOneWithTheControlsNamed()
{
    GammaDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Gamma helper"));
    // The controls are looked up by object name, so renaming "1002", "Spin1", "1", "1000" or "2"
    // fails this test.
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("1002"));
    QVERIFY(edit);
    QVERIFY(edit->isReadOnly());
    QCOMPARE(edit->text(), QStringLiteral("1.0"));
    QVERIFY(dialog.findChild<platform::UpDown*>(QStringLiteral("Spin1")));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("1"))->text(), QStringLiteral("OK"));
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("1"))->isDefault());
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("1000"))->text(), QStringLiteral("Apply"));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("2"))->text(), QStringLiteral("Cancel"));
}

void GammaDialogTest::arrowsChangeTheShownGamma()
{
    GammaDialog dialog;
    // Two up clicks from 1.0 give 1.2, so each click steps the shown gamma by 0.1.
    QTest::mouseClick(dialog.Spin1->upButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.Spin1->upButton(), Qt::LeftButton);
    QCOMPARE(dialog.edit1002->text(), QStringLiteral("1.2"));
    QTest::mouseClick(dialog.Spin1->downButton(), Qt::LeftButton);
    QCOMPARE(dialog.edit1002->text(), QStringLiteral("1.1"));
    // The arrow keys while the control has the focus.
    QTest::keyClick(dialog.Spin1, Qt::Key_Down);
    QTest::keyClick(dialog.Spin1, Qt::Key_Down);
    QCOMPARE(dialog.edit1002->text(), QStringLiteral("0.9"));
    QTest::keyClick(dialog.Spin1, Qt::Key_Up);
    QCOMPARE(dialog.edit1002->text(), QStringLiteral("1.0"));
    // Stepping only changes the text; no ramp reaches the screen until a button sets one.
    QVERIFY(m_screen.ramps.empty());
}

void GammaDialogTest::okSetsOneRampAndEndsWithOne()
{
    m_screen.ramps.clear();
    GammaDialog dialog;
    QTest::mouseClick(dialog.Spin1->upButton(), Qt::LeftButton);
    // exec() blocks in its own event loop, so the click is queued with a zero-delay timer and is
    // delivered once that loop runs.
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.button1, Qt::LeftButton); });
    QCOMPARE(dialog.exec(), 1);
    QCOMPARE(m_screen.ramps.size(), size_t{1});
    // The ramp set is the one for the gamma the dialog holds after its single up click, 1.1 by the
    // steps above.
    QCOMPARE(m_screen.ramps[0], gammaset::GammaState::rampFor(dialog.state().gamma()));
}

void GammaDialogTest::applyKeepsTheDialogOpen()
{
    m_screen.ramps.clear();
    GammaDialog dialog;
    dialog.show();
    // Apply is clicked twice on an untouched dialog. Each click sets a ramp, so the second is
    // still the one for the starting 1.0.
    QTest::mouseClick(dialog.button1000, Qt::LeftButton);
    QTest::mouseClick(dialog.button1000, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_screen.ramps.size(), size_t{2});
    QCOMPARE(m_screen.ramps[1], gammaset::GammaState::rampFor(1.0f));
}

void GammaDialogTest::cancelAndCloseSetNothingAndEndWithTwo()
{
    m_screen.ramps.clear();
    GammaDialog dialog;
    // Cancel and a plain window close both end exec with 2, and neither sets a ramp.
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.button2, Qt::LeftButton); });
    QCOMPARE(dialog.exec(), 2);
    GammaDialog closed;
    QTimer::singleShot(0, &closed, [&closed] { closed.close(); });
    QCOMPARE(closed.exec(), 2);
    QVERIFY(m_screen.ramps.empty());
}

void GammaDialogTest::screenshot()
{
    GammaDialog dialog;
    QTest::mouseClick(dialog.Spin1->upButton(), Qt::LeftButton);
    dialog.show();
    // Waiting for exposure makes grab() capture the laid-out widgets, which the size checks below
    // also need.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!windowtest::saveShot(dialog.grab(), QStringLiteral("gammaset-dialog.png")).isEmpty());
    // Every text fits: the note wraps inside the dialog and no button is cut.
    for (QPushButton* button : {dialog.button1, dialog.button1000, dialog.button2})
        QVERIFY(button->width() >= button->sizeHint().width());
    // The first QLabel found is taken as the note. A height below heightForWidth would clip its
    // wrapped lines.
    auto* note = dialog.findChildren<QLabel*>().first();
    QVERIFY(note->height() >= note->heightForWidth(note->width()));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GammaDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialog.moc"
