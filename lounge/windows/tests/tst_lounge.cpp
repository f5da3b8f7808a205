// The lounge through the real main window against the lounge test server on loopback:
// login, lists and clock, registration, split and merged reads, "~9~" texts, a server
// that closes mid-message, the chat filter, whisper, links, Create and Join.
#include "LoungeFixture.h"

#include "lounge/demo/DemoGameFiles.h"
#include "lounge/windows/TForm2.h"
#include "lounge/MessageShape.h"
#include "platform/Clock.h"
#include "lounge/tests/TestTexts.h"
#include "platform/qt/Application.h"
#include "tests/peers/sockets/LoungePeer.h"

#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>

using namespace lounge;
using lounge::testing::Lounge;
using peers::LoungePeer;

namespace {

const std::string S = peers::kLoungeSeparator;

std::vector<std::string> codesOf(const std::vector<LoungePeer::Message>& messages)
{
    std::vector<std::string> codes;
    for (const auto& message : messages)
        codes.push_back(message.code);
    return codes;
}

QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

}  // namespace

class LoungeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loginFillsListsAndClock();
    void registrationSendsOnlyItsMessage();
    void splitAndMergedReadsLoseNothing();
    void pauseInsideAMessageDoesNotCutIt();
    void suspendAndDisconnectTexts();
    void serverClosingMidMessageLogsOut();
    void chatFilterTypedAndPasted();
    void whisperAndLinks();
    void createAndJoinNeedTheScanFlag();
    void createThroughRaceDetailsAndJoinRefused();
    void demoGameFilesPassTheScanAtLogin();
    void screenshotOfLoggedInLounge();

private:
    void startLounge(bool demoGameFiles);
    void logIn(const std::string& name = "ann", const std::string& password = "secret");
    TForm1& form1() { return m_lounge->form1(); }

    QTemporaryDir m_process;
    std::unique_ptr<Lounge> m_lounge;
    std::unique_ptr<LoungePeer> m_peer;
};

void LoungeTest::initTestCase()
{
    QVERIFY(m_process.isValid());
    lounge::testing::keepProcessInTemp(m_process);
}

void LoungeTest::init()
{
    m_peer = std::make_unique<LoungePeer>();
    peers::LoungeScript script;
    script.users = {"bob", "cleo"};
    script.races = {{"1", "bob", "x", "Fun", "Stock CD Off", "Open", "Coast", "40", "19:30"},
                    {"2", "cleo", "x", "Mods", "Mods CD On", "Racing", "Harbour", "60", "19:05"},
                    {"3", "dan", "x", "Late", "Stock CD On", "Open", "Ring", "20", "19:45"}};
    script.timeText = "18:42:07";
    script.tracksets = {"default", "alt"};
    m_peer->setScript(script);
    QVERIFY(m_peer->start());

    startLounge(false);
}

void LoungeTest::startLounge(bool demoGameFiles)
{
    m_lounge = std::make_unique<Lounge>();
    m_lounge->registerInstallFolder();
    Lounge::writeSettings(m_lounge->installDir, {{SettingsLine::ServerListMode, kServerModeManual}});
    Lounge::writeServers(m_lounge->installDir / kManualServerFileName,
                         {{"AX - Test Lounge", "127.0.0.1", std::to_string(m_peer->port()), "U"}});
    std::string error;
    if (demoGameFiles)
        QVERIFY2(prepareDemoGameFiles(m_lounge->installDir, &error), error.c_str());
    m_lounge->startUp();
    form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1()));
    QCOMPARE(form1().state.gameSelector, std::string("AX"));
}

void LoungeTest::cleanup()
{
    m_lounge.reset();
    m_peer.reset();
}

void LoungeTest::logIn(const std::string& name, const std::string& password)
{
    form1().Edit5->setText(QString::fromStdString(name));
    form1().Edit1->setText(QString::fromStdString(password));
    QTest::mouseClick(form1().DsFancyButton1, Qt::LeftButton);
    QTRY_VERIFY(form1().state.loggedIn);
    QTRY_COMPARE(form1().ListView1->topLevelItemCount(), 3);
}

void LoungeTest::loginFillsListsAndClock()
{
    logIn();
    const auto received = m_peer->received();
    QVERIFY(received.size() >= 2);
    QCOMPARE(received[0].code, std::string("~M~"));
    QCOMPARE(received[0].payload, std::string());
    QCOMPARE(received[1].code, std::string("~1~"));
    const auto fields = LoungePeer::fields(received[1].payload);
    QCOMPARE(fields.size(), std::size_t(3));
    QCOMPARE(fields[0], std::string("ann"));
    QCOMPARE(loungetest::undigits(fields[1]), std::string("secret"));
    QCOMPARE(fields[2], std::string("v3.16"));

    QTRY_COMPARE(listTexts(form1().ListBox1), (QStringList{"bob", "cleo", "ann"}));
    QTRY_COMPARE(form1().Edit8->text(), QStringLiteral("18:42"));  // the last message of a read: after the quiet spell
    QVERIFY(form1().CheckBox1->isChecked());
    QVERIFY(!form1().ComboBox2->isEnabled());
    QCOMPARE(form1().Edit4->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(form1().state.ownAddress, std::string("127.0.0.1"));
    QVERIFY(m_lounge->chatHas("Connected as ann  >> Scanning - Please Wait <<"));
    QTreeWidgetItem* first = form1().ListView1->topLevelItem(0);
    QCOMPARE(first->text(2), QStringLiteral("Fun - Stock CD Off"));
    QCOMPARE(first->text(5), QStringLiteral("19:30"));
    QCOMPARE(first->text(6), QStringLiteral("40"));
    // The login wrote the last-used server file.
    QVERIFY(std::filesystem::exists(m_lounge->installDir / kLastUsedServerFileName));
    // No password in the chat.
    QVERIFY(!form1().RichEdit1->toPlainText().contains(QStringLiteral("secret")));
}

void LoungeTest::registrationSendsOnlyItsMessage()
{
    form1().state.connectMode = 1;
    form1().state.accountPayload = "newbie" + S + "123" + S + "456";
    QVERIFY(form1().session().openConnection("AX - Test Lounge"));
    QTRY_COMPARE(m_peer->receivedWithCode("~U~").size(), std::size_t(1));
    // The server closes the account connection; the client is logged out again.
    QTRY_COMPARE(form1().ClientSocket1->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(codesOf(m_peer->received()), std::vector<std::string>{"~U~"});
    QCOMPARE(m_peer->received()[0].payload, "newbie" + S + "123" + S + "456");
    QCOMPARE(form1().state.connectMode, 0);
    QVERIFY(!form1().state.loggedIn);
    QVERIFY(form1().DsFancyButton1->isEnabled());
}

void LoungeTest::splitAndMergedReadsLoseNothing()
{
    peers::LoungeScript script = m_peer->script();
    script.pieceSize = 7;  // the login answer arrives in pieces, cut inside markers too
    m_peer->setScript(script);
    logIn();
    QTRY_COMPARE(listTexts(form1().ListBox1), (QStringList{"bob", "cleo", "ann"}));
    QTRY_COMPARE(form1().Edit8->text(), QStringLiteral("18:42"));  // the clock may come in a later piece

    // Split inside a marker, then a read whose last message no further read ends.
    m_peer->sendPieces({"~3~da", "n~", "3", "~eve~2~hel", "lo there" + S + "C00000"});
    QTRY_VERIFY(m_lounge->chatHas("hello there"));
    QCOMPARE(listTexts(form1().ListBox1), (QStringList{"bob", "cleo", "ann", "dan", "eve"}));

    // Many messages merged into one write.
    script.pieceSize = 0;
    m_peer->setScript(script);
    std::string many = "~4~";
    for (int i = 0; i < 150; ++i)
        many += "~3~u" + std::to_string(i);
    m_peer->sendToAll(many);
    QTRY_COMPARE(form1().ListBox1->count(), 150);
    QCOMPARE(form1().ListBox1->item(149)->text(), QStringLiteral("u149"));
}

// The second half of a chat line comes 300 ms (on the fake clock) after the first, as
// after a lost segment: the receive loop's timer keeps holding it, and the line is shown
// whole.
void LoungeTest::pauseInsideAMessageDoesNotCutIt()
{
    logIn();
    // The login's scan lines come back from the server as chat: all of them are in before
    // the pause, so none of them ends the held message early.
    const auto scanFinished = [this] {
        const std::vector<std::string> lines = m_lounge->chatLines();
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("CRC check Finished") != std::string::npos; });
    };
    QTRY_VERIFY(scanFinished());
    platform::FakeClock clock;
    platform::setClock(&clock);
    struct Restore {
        ~Restore() { platform::setClock(nullptr); }
    } restore;
    m_peer->sendToAll("~3~dora~2~bob:  line nu");
    QTRY_VERIFY(listTexts(form1().ListBox1).contains(QStringLiteral("dora")));  // the read has arrived
    clock.advance(300);
    QTest::qWait(0);  // timers due now run, still inside the pause
    QVERIFY(!m_lounge->chatHas("bob:  line nu"));
    // The rest, and a message after it that shows when the read has arrived (a further
    // one ends it, as the clock stands still).
    m_peer->sendToAll("mber" + S + "00FF00~3~eve~3~fay");
    QTRY_VERIFY(listTexts(form1().ListBox1).contains(QStringLiteral("eve")));
    QVERIFY(m_lounge->chatHas("bob:  line number"));
    QVERIFY(!m_lounge->chatHas("bob:  line nu"));
}

void LoungeTest::suspendAndDisconnectTexts()
{
    // "Suspend" enters race mode (its own tests); any other text ends the login.
    logIn();
    m_peer->sendToAll("~9~The lounge is closing");
    QTRY_VERIFY(!form1().state.loggedIn);
    QCOMPARE(m_lounge->boxes.texts(), std::vector<std::string>{"The lounge is closing"});
    QCOMPARE(form1().ListBox1->count(), 0);

    m_lounge->boxes.clear();
    logIn();
    m_peer->sendToAll("~9~");
    QTRY_VERIFY(!form1().state.loggedIn);
    QVERIFY(m_lounge->boxes.texts().empty());
}

void LoungeTest::serverClosingMidMessageLogsOut()
{
    logIn();
    m_peer->sendThenClose("~3~zed~2~half a li");
    QTRY_VERIFY(!form1().state.loggedIn);
    QTRY_COMPARE(form1().ListBox1->count(), 0);
    QCOMPARE(form1().ListView1->topLevelItemCount(), 0);
    QVERIFY(form1().RichEdit1->toPlainText().isEmpty());
    QVERIFY(!form1().CheckBox1->isChecked());
    QVERIFY(form1().ComboBox2->isEnabled());
    QVERIFY(form1().DsFancyButton1->isEnabled());
    QVERIFY(!form1().DsFancyButton6->isEnabled());
    QVERIFY(form1().state.userName.empty());
    QVERIFY(m_lounge->boxes.texts().empty());

    // The next login starts clean.
    logIn("bea");
    QTRY_COMPARE(listTexts(form1().ListBox1), (QStringList{"bob", "cleo", "bea"}));
}

void LoungeTest::chatFilterTypedAndPasted()
{
    logIn();
    const std::string colour = ColorToHex(form1().state.chatColour);
    const auto ownLines = [this] {
        // Scan reports of the login go out as chat lines of this user too.
        std::vector<std::string> lines;
        for (const auto& message : m_peer->receivedWithCode("~2~"))
            if (message.payload.find("CRC ") == std::string::npos)
                lines.push_back(message.payload);
        return lines;
    };
    QTest::keyClicks(form1().Edit3, QStringLiteral("a~b~c"));
    QCOMPARE(form1().Edit3->text(), QStringLiteral("abc"));  // the box holds what goes out
    QTest::keyClick(form1().Edit3, Qt::Key_Return);
    QCOMPARE(form1().Edit3->text(), QString());
    QTRY_COMPARE(ownLines(), std::vector<std::string>{"ann:  abc" + S + colour});

    // Pasted text never passes the key filter; the line is filtered as it goes out.
    form1().Edit3->insert(QString::fromLatin1("~K~10.0.0.1\xAC" "0"));
    QTest::keyClick(form1().Edit3, Qt::Key_Return);
    QTRY_COMPARE(ownLines().size(), std::size_t(2));
    QCOMPARE(ownLines().back(), "ann:  K10.0.0.10" + S + colour);
    QVERIFY(m_peer->receivedWithCode("~K~").empty());

    QTest::keyClick(form1().Edit3, Qt::Key_Return);  // empty: nothing
    // The own lines come back from the server.
    QTRY_VERIFY(m_lounge->chatHas("ann:  abc"));
    QCOMPARE(ownLines().size(), std::size_t(2));
}

void LoungeTest::whisperAndLinks()
{
    logIn();
    form1().ListBox1->setCurrentRow(0);  // bob
    form1().Edit3->setText(QStringLiteral("psst"));
    QTest::mouseClick(form1().DsFancyButton14, Qt::LeftButton);
    QTRY_COMPARE(m_peer->receivedWithCode("~W~").size(), std::size_t(1));
    QCOMPARE(m_peer->receivedWithCode("~W~")[0].payload, "bob" + S + "psst");
    QVERIFY(m_lounge->chatHas("Whispered to bob: psst"));

    form1().ListBox1->clearSelection();
    form1().ListView1->topLevelItem(2)->setSelected(true);
    form1().Edit3->setText(QStringLiteral("race talk"));
    QTest::mouseClick(form1().DsFancyButton14, Qt::LeftButton);
    QTRY_COMPARE(m_peer->receivedWithCode("~J~").size(), std::size_t(1));
    QCOMPARE(m_peer->receivedWithCode("~J~")[0].payload, "2" + S + "race talk");

    // A whisper received, and links in the chat box: only web and mail links open.
    m_peer->sendToAll("~W~cleo" + S + "hi ann~2~cleo:  see http://example.org/x or file:///etc/passwd" + S + "0000FF");
    QTRY_VERIFY(m_lounge->chatHas("cleo:  see http://example.org/x or file:///etc/passwd"));
    QVERIFY(m_lounge->chatHas("Whisper from cleo: hi ann"));
    QTextDocument* document = form1().RichEdit1->document();
    const int at = document->toPlainText().indexOf(QStringLiteral("http://example.org/x"));
    QVERIFY(at >= 0);
    QTextCursor cursor(document);
    cursor.setPosition(at + 3);
    const QPoint point = form1().RichEdit1->cursorRect(cursor).center();
    QCOMPARE(form1().linkAt(point), std::string("http://example.org/x"));
    QTest::mouseClick(form1().RichEdit1->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(m_lounge->browser.opened, std::vector<std::string>{"http://example.org/x"});
    cursor.setPosition(document->toPlainText().indexOf(QStringLiteral("file:")) + 3);
    const QPoint local = form1().RichEdit1->cursorRect(cursor).center();
    QCOMPARE(form1().linkAt(local), std::string());
    QTest::mouseClick(form1().RichEdit1->viewport(), Qt::LeftButton, {}, local);
    QCOMPARE(m_lounge->browser.opened.size(), std::size_t(1));
}

void LoungeTest::createAndJoinNeedTheScanFlag()
{
    logIn();
    QVERIFY(!form1().state.scanOk);
    form1().ListView1->topLevelItem(2)->setSelected(true);
    form1().DsFancyButton2Click();
    form1().DsFancyButton5Click();
    const std::string confirm = kScanFirstConfirm;
    QCOMPARE(m_lounge->boxes.texts(), (std::vector<std::string>{confirm, confirm}));
    QTest::qWait(0);
    QVERIFY(m_peer->receivedWithCode("~J~").empty());
    QVERIFY(m_peer->receivedWithCode("~5~").empty());

    form1().state.scanOk = true;
    form1().DsFancyButton5Click();
    QTRY_COMPARE(m_peer->receivedWithCode("~J~").size(), std::size_t(1));
    QCOMPARE(m_peer->receivedWithCode("~J~")[0].payload, "2" + S + "0");
}

void LoungeTest::createThroughRaceDetailsAndJoinRefused()
{
    logIn();
    form1().state.scanOk = true;
    TForm2& details = *m_lounge->windows->Form2;
    QTRY_COMPARE(details.ComboBox2->count(), 2);  // "~C~" items
    QTimer::singleShot(0, &details, [&details] {
        QCOMPARE(details.Edit1->text(), QStringLiteral("ann"));
        QCOMPARE(details.Edit2->text(), QStringLiteral("ann's Game"));
        QCOMPARE(details.ComboBox1->count(), 13);
        QVERIFY(!details.ComboBox2->isEnabled());
        details.Edit2->setText(QStringLiteral("Night~run"));
        details.ComboBox1->setCurrentText(QStringLiteral("Mods CD On"));
        details.Edit3->clear();
        QTest::keyClicks(details.Edit3, QStringLiteral("9"));
        QCOMPARE(details.Edit3->text(), QStringLiteral("8"));
        details.Edit3->setText(QStringLiteral("6"));
        QTest::mouseClick(details.DsFancyButton1, Qt::LeftButton);
    });
    form1().DsFancyButton2Click();
    QVERIFY(!details.isVisible());
    QVERIFY(form1().state.createdRace);
    QTRY_COMPARE(m_peer->receivedWithCode("~5~").size(), std::size_t(1));
    QCOMPARE(m_peer->receivedWithCode("~5~")[0].payload,
             "default" + S + "Nightrun" + S + "Mods CD On" + S + "6" + S + S + "0" + S);
    // The server announces the new race list.
    QTRY_COMPARE(form1().ListView1->topLevelItemCount(), 4);
    form1().DsFancyButton2Click();
    QVERIFY(m_lounge->chatHas(kRaceStartedLine));

    peers::LoungeScript script = m_peer->script();
    script.refuseJoins = true;
    m_peer->setScript(script);
    form1().ListView1->topLevelItem(0)->setSelected(true);
    QTest::mouseClick(form1().DsFancyButton5, Qt::LeftButton);
    QTRY_VERIFY(m_lounge->chatHas(kUnableToJoinLine));
    QVERIFY(m_lounge->chatHas(kConnectionResumedLine));
}

void LoungeTest::demoGameFilesPassTheScanAtLogin()
{
    // The demo folder of scripts/run: its game files let the login scan pass, so Create
    // and Join work against the demo server.
    startLounge(true);
    logIn();
    QTRY_VERIFY(form1().state.scanOk);
    for (const std::string& line : m_lounge->chatLines())
        QVERIFY2(line.find("CRC") == std::string::npos, line.c_str());
    form1().ListView1->topLevelItem(2)->setSelected(true);
    form1().DsFancyButton5Click();
    QTRY_COMPARE(m_peer->receivedWithCode("~J~").size(), std::size_t(1));
    QVERIFY(m_lounge->boxes.texts().empty());
}

void LoungeTest::screenshotOfLoggedInLounge()
{
    logIn();
    m_peer->sendToAll("~2~bob:  evening all" + S + "C00000~2~cleo:  who is up for the coast track? http://example.org" +
                      S + "0000C0~W~bob" + S + "ready when you are");
    QTRY_VERIFY(m_lounge->chatHas("Whisper from bob: ready when you are"));
    form1().ListView1->topLevelItem(0)->setSelected(true);
    form1().ListView1Click();
    QTRY_VERIFY(!form1().Edit6->text().isEmpty());
    const QPixmap shot = form1().grab();
    const QString file = windowtest::saveShot(shot, QStringLiteral("raceden-lounge.png"));
    QVERIFY(!file.isEmpty());
    QVERIFY(QFileInfo(file).size() > 0);
}

int main(int argc, char** argv)
{
    platform::LoungeApplication app(argc, argv);
    LoungeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lounge.moc"
