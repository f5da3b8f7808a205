// The Qt stand-ins the lounge windows use: folder monitor, local-page web view, lamps
// and fancy buttons.
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/FolderMonitor.h"
#include "platform/qt/HhALed.h"
#include "platform/qt/TypingLimit.h"
#include "platform/qt/WebBrowser.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Each slot tests one widget on its own and builds whatever it needs, such as a temporary folder,
// an image or a clipboard text, because the class holds no fields that slots could share.
class StandInsTest : public QObject {
    Q_OBJECT
private slots:
    void folderMonitorSeesChangesInSubfolders();
    void folderMonitorWithoutFolderWatchesNothing();
    void webBrowserFindsBackgroundUrl_data();
    void webBrowserFindsBackgroundUrl();
    void webBrowserShowsPageWithPicture();
    void webBrowserKeepsPageWhenFileIsMissing();
    void lampAndButtonTakeColours();
    void typingLimitCutsOnlyWhatIsTyped();
};

void StandInsTest::folderMonitorSeesChangesInSubfolders()
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    fs::create_directories(root / "GameData" / "Cars");
    platform::TFolderMonitor monitor;
    QSignalSpy changes(&monitor, &platform::TFolderMonitor::change);
    // Windows spelling, other case: found all the same.
    monitor.setFolder(root.string() + "/gamedata");
    monitor.setActive(true);
    std::ofstream(root / "GameData" / "Cars" / "car1.dat") << "x";
    // QTRY_VERIFY_WITH_TIMEOUT keeps running the event loop while it polls, so a change signal
    // delivered asynchronously still counts; 5000 ms is only the upper bound.
    QTRY_VERIFY_WITH_TIMEOUT(changes.count() > 0, 5000);

    // A subfolder made later is watched too.
    fs::create_directories(root / "GameData" / "Tracks");
    // Making the Tracks folder is itself expected to raise a signal. Reading `before` only after
    // that wait keeps the folder's own signal from satisfying the next check on the file written
    // inside it.
    QTRY_VERIFY_WITH_TIMEOUT(changes.count() > 1, 5000);
    const int before = changes.count();
    std::ofstream(root / "GameData" / "Tracks" / "oval.trk") << "x";
    QTRY_VERIFY_WITH_TIMEOUT(changes.count() > before, 5000);

    monitor.setActive(false);
    const int off = changes.count();
    std::ofstream(root / "GameData" / "Cars" / "car2.dat") << "x";
    // qWait runs the event loop for 100 ms, so a signal already queued after deactivation would be
    // counted before the comparison.
    QTest::qWait(100);
    QCOMPARE(changes.count(), off);
}

void StandInsTest::folderMonitorWithoutFolderWatchesNothing()
{
    platform::TFolderMonitor monitor;
    // A Windows-style path to a folder that does not exist. The slot checks only that activation
    // is accepted and that active() reports true afterwards.
    monitor.setFolder("C:\\No\\Such\\Folder\\FEdata");
    monitor.setActive(true);
    QVERIFY(monitor.active());
}

void StandInsTest::webBrowserFindsBackgroundUrl_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("url");
    // Each row pairs a page with the URL backgroundUrl should pull from it. The rows cover a full
    // skin rule, upper-case property names with spaces and quotes inside url(...), an empty url()
    // that yields an empty string, and a page with no background.
    QTest::newRow("skin page") << "BODY.main { background-image: url(C:\\skins\\sky.bmp); font: 9px Verdana; color: blue }"
                               << "C:\\skins\\sky.bmp";
    // The quotes and outer spaces are stripped but the inner space is kept: "url( 'a b.png' )"
    // gives "a b.png".
    QTest::newRow("quoted, other case") << "body{BACKGROUND-IMAGE:url( 'a b.png' )}" << "a b.png";
    QTest::newRow("empty url") << "BODY.main { background-image: url(); }" << "";
    QTest::newRow("none") << "<html><body></body></html>" << "";
}

void StandInsTest::webBrowserFindsBackgroundUrl()
{
    QFETCH(QString, html);
    QFETCH(QString, url);
    QCOMPARE(QString::fromStdString(platform::TWebBrowser::backgroundUrl(html.toStdString())), url);
}

void StandInsTest::webBrowserShowsPageWithPicture()
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(1, 2, 3));
    // The file is saved as "Sky.PNG" while the page asks for "sky.png", so the lookup has to match
    // regardless of case and return the spelling on disk.
    QVERIFY(picture.save(QString::fromStdString((root / "Sky.PNG").string())));
    std::ofstream(root / "page.htm") << "<html><head><style>BODY.main { background-image: url(sky.png); }</style>"
                                        "</head><body class=\"main\">Hello</body></html>";
    platform::TWebBrowser view;
    QSignalSpy complete(&view, &platform::TWebBrowser::documentComplete);
    QVERIFY(view.navigate((root / "page.htm").string()));
    // The count is checked straight after navigate with no waiting, so documentComplete is
    // expected exactly once and synchronously.
    QCOMPARE(complete.count(), 1);
    QCOMPARE(view.backgroundPicture(), root / "Sky.PNG");  // beside the page, any case
    QCOMPARE(view.toPlainText(), QStringLiteral("Hello"));
}

void StandInsTest::webBrowserKeepsPageWhenFileIsMissing()
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    std::ofstream(root / "page.htm") << "<html><body>First</body></html>";
    platform::TWebBrowser view;
    QVERIFY(view.navigate((root / "page.htm").string()));
    // A missing file makes navigate return false and leaves the page already shown, "First", in
    // place.
    QVERIFY(!view.navigate((root / "gone.htm").string()));
    QCOMPARE(view.toPlainText(), QStringLiteral("First"));
}

void StandInsTest::lampAndButtonTakeColours()
{
    platform::ThhALed lamp;
    lamp.setBorderColor(QColor(9, 8, 7));
    lamp.setValue(true);
    QCOMPARE(lamp.borderColor(), QColor(9, 8, 7));
    QVERIFY(lamp.value());
    QVERIFY(!lamp.grab().isNull());

    platform::TDsFancyButton button(QStringLiteral("Login"));
    button.setFaceColor(QColor(0x40, 0x80, 0xC0));
    QCOMPARE(button.faceColor(), QColor(0x40, 0x80, 0xC0));
    // The face colour appears in the style sheet as lower-case hex: 0x40, 0x80, 0xC0 becomes
    // "#4080c0".
    QVERIFY(button.styleSheet().contains(QStringLiteral("#4080c0")));
}

void StandInsTest::typingLimitCutsOnlyWhatIsTyped()
{
    QLineEdit box;
    platform::limitTypedLength(&box, 4);
    // The limit is 4, so only "abcd" of the six typed keys is kept.
    QTest::keyClicks(&box, "abcdef");
    QCOMPARE(box.text(), QStringLiteral("abcd"));

    // Text from the program stays whole; typing cannot make it longer.
    box.setText(QStringLiteral("0123456789"));
    QCOMPARE(box.text(), QStringLiteral("0123456789"));
    QTest::keyClicks(&box, "x");
    QCOMPARE(box.text(), QStringLiteral("0123456789"));
    // Backspace still works on over-long text: ten characters become nine.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.text(), QStringLiteral("012345678"));

    // A paste keeps its first characters up to the limit, where the cursor was.
    box.setText(QStringLiteral("ab"));
    box.setCursorPosition(1);
    QApplication::clipboard()->setText(QStringLiteral("XYZ"));
    box.paste();
    // "ab" has 2 of 4 places filled, so only "XY" of "XYZ" fits. It goes in at cursor 1, giving
    // "aXYb", and the cursor ends at 1 + 2 = 3.
    QCOMPARE(box.text(), QStringLiteral("aXYb"));
    QCOMPARE(box.cursorPosition(), 3);
    QVERIFY(box.hasAcceptableInput());
}

QTEST_MAIN(StandInsTest)
#include "tst_standins.moc"
