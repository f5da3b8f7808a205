// The lounge's smaller windows against the lounge test server on loopback: Registration,
// the password e-mail, Change, the info messages, Auto Logout, Boot and Reset for
// moderators, the credits, and captions from language files; a screenshot of each.
#include "LoungeFixture.h"

#include "lounge/LanguageFile.h"
#include "lounge/tests/TestTexts.h"
#include "lounge/windows/TForm2.h"
#include "lounge/windows/TForm20.h"
#include "lounge/windows/TForm21.h"
#include "lounge/windows/TForm5.h"
#include "lounge/sharedwindows/TForm7.h"
#include "lounge/windows/TForm9.h"
#include "platform/qt/Application.h"
#include "tests/peers/sockets/LoungePeer.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace lounge;
using lounge::testing::Lounge;
using peers::LoungePeer;

namespace {

// Separator placed between the fields of scripted peer messages, as in the chat line built by
// idleCheckStayAndExpiry.
const std::string S = peers::kLoungeSeparator;

// Shows the window and waits until it is exposed, so that the grab captures painted content. The
// saved path must be non-empty. The window is then hidden again, so later checks see it closed.
void saveShot(QWidget& window, const char* name)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!windowtest::saveShot(window.grab(), QString::fromLatin1(name)).isEmpty());
    window.hide();
}

// Creates the parent folders first, so files can be written into folders such as languages/ that
// do not exist yet. Binary mode keeps "\r\n" line ends exactly as given.
void writeFile(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

// Qt Test calls init before each slot and cleanup after it. Each test therefore gets a fresh
// scripted peer and a fresh lounge, while initTestCase runs once for the whole run.
class PeripheryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registrationSendsItsOwnConnection();
    void registrationRefusals();
    void passwordEmailRequest();
    void changeSendsOnlyMatchingEntries();
    void infoMessagesShowTheirTexts();
    void idleCheckStayAndExpiry();
    void bootAndResetForModerators();
    void creditsAndScreenshots();
    void languageFilesSetCaptions();

private:
    // Writes the settings, forcing manual server-list mode, then starts the lounge and waits for
    // its main window to be exposed.
    void startLounge(const std::map<int, std::string>& settings = {});
    // Defaults to "ann", whom init makes a moderator in the registry.
    void logIn(const std::string& name = "ann");
    TForm1& form1() { return m_lounge->form1(); }
    LoungeWindows& windows() { return *m_lounge->windows; }

    // Temporary folder kept for the whole run through keepProcessInTemp.
    QTemporaryDir m_process;
    std::unique_ptr<Lounge> m_lounge;
    std::unique_ptr<LoungePeer> m_peer;
};

// The folder must exist before the process is pointed at it.
void PeripheryTest::initTestCase()
{
    QVERIFY(m_process.isValid());
    lounge::testing::keepProcessInTemp(m_process);
}

// The peer's script lists users bob and boss and one race hosted by cleo. With ann logged in, that
// gives the three user rows and one race row that bootAndResetForModerators waits for. The
// registry makes ann a moderator and boss a protected name.
void PeripheryTest::init()
{
    m_peer = std::make_unique<LoungePeer>();
    peers::LoungeScript script;
    script.users = {"bob", "boss"};
    script.races = {{"1", "cleo", "x", "Fun", "Stock CD Off", "Open", "Coast", "40", "19:30"}};
    m_peer->setScript(script);
    QVERIFY(m_peer->start());
    m_lounge = std::make_unique<Lounge>();
    m_lounge->registerInstallFolder();
    m_lounge->registry.setString(LoungeSettings::kRegistryKey, LoungeSettings::kModeratorNames, "ann");
    m_lounge->registry.setString(LoungeSettings::kRegistryKey, LoungeSettings::kProtectedNames, "boss");
    // The manual server list has a single entry, pointing at loopback on the port the peer
    // actually listens on.
    Lounge::writeServers(m_lounge->installDir / kManualServerFileName,
                         {{"AX - Test Lounge", "127.0.0.1", std::to_string(m_peer->port()), "U"}});
}

void PeripheryTest::startLounge(const std::map<int, std::string>& settings)
{
    std::map<int, std::string> values = settings;
    // Set after copying, so it overrides any caller-given value; manual mode makes the lounge use
    // the server file init wrote.
    values[SettingsLine::ServerListMode] = kServerModeManual;
    Lounge::writeSettings(m_lounge->installDir, values);
    m_lounge->startUp();
    form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1()));
}

void PeripheryTest::cleanup()
{
    // The lounge is released before the peer it connects to.
    m_lounge.reset();
    m_peer.reset();
}

// Fills the name and the password "pw", then clicks the login button. Both waits are QTRY because
// the server's replies arrive asynchronously. Edit8 reaching "12:34" is awaited as well as the
// logged-in flag.
void PeripheryTest::logIn(const std::string& name)
{
    form1().Edit5->setText(QString::fromStdString(name));
    form1().Edit1->setText(QStringLiteral("pw"));
    QTest::mouseClick(form1().DsFancyButton1, Qt::LeftButton);
    QTRY_VERIFY(form1().state.loggedIn);
    QTRY_COMPARE(form1().Edit8->text(), QStringLiteral("12:34"));
}

void PeripheryTest::registrationSendsItsOwnConnection()
{
    startLounge();
    // "Register" opens the window modally.
    QTimer::singleShot(0, this, [this] { windows().Form5->DsFancyButton2Click(); });
    form1().DsFancyButton9Click();

    TForm5& registration = *windows().Form5;
    registration.Edit1->setText(QStringLiteral("newbie"));
    registration.Edit2->setText(QStringLiteral("new@site.org"));
    registration.DsFancyButton1Click();
    QCOMPARE(m_lounge->boxes.texts(), (std::vector<std::string>{"Registration Submitted"}));
    // The account message arrives asynchronously, so the count is polled.
    QTRY_COMPARE(m_peer->receivedWithCode("~U~").size(), std::size_t(1));
    // The payload splits into three fields: the name, the digit-encoded password and the
    // digit-encoded e-mail.
    const auto fields = LoungePeer::fields(m_peer->receivedWithCode("~U~")[0].payload);
    QCOMPARE(fields.size(), std::size_t(3));
    QCOMPARE(fields[0], std::string("newbie"));
    // With the password box left empty, a six-letter password in the range A–Y is generated.
    const std::string password = loungetest::undigits(fields[1]);
    QCOMPARE(password.size(), std::size_t(6));
    for (char c : password)
        QVERIFY(c >= 'A' && c <= 'Y');
    QCOMPARE(loungetest::undigits(fields[2]), std::string("new@site.org"));
    // The generated password is written back into the registration window and copied into the main
    // window's login boxes, together with the name.
    QCOMPARE(registration.Edit3->text().toStdString(), password);
    QCOMPARE(form1().Edit5->text(), QStringLiteral("newbie"));
    QCOMPARE(form1().Edit1->text().toStdString(), password);
    // Only the account message went out, and the server's close logs nothing in.
    QCOMPARE(m_peer->received().size(), std::size_t(1));
    QTRY_COMPARE(form1().ClientSocket1->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(form1().state.connectMode, 0);
    QVERIFY(!form1().state.loggedIn);

    // A typed password is used as it stands.
    registration.Edit3->setText(QStringLiteral("mine"));
    registration.DsFancyButton1Click();
    QTRY_COMPARE(m_peer->receivedWithCode("~U~").size(), std::size_t(2));
    QCOMPARE(loungetest::undigits(LoungePeer::fields(m_peer->receivedWithCode("~U~")[1].payload)[1]),
             std::string("mine"));
}

void PeripheryTest::registrationRefusals()
{
    startLounge();
    TForm5& registration = *windows().Form5;
    // Each row gives a name, an e-mail and the single message box expected. The second row shows
    // that an invalid e-mail is reported instead of the missing name when both fail.
    const struct {
        const char* name;
        const char* email;
        const char* message;
    } cases[] = {
        {"", "ann@site.org", "Username Not Selected"},
        {"", "a@b.c", "Invalid Email Address"},
        {"ann", "ann@siteorg.", "Invalid Email Address"},
    };
    for (const auto& c : cases) {
        // Cleared each round, so exactly one box per case is expected.
        m_lounge->boxes.clear();
        registration.Edit1->setText(QString::fromLatin1(c.name));
        registration.Edit2->setText(QString::fromLatin1(c.email));
        registration.DsFancyButton1Click();
        QCOMPARE(m_lounge->boxes.texts(), (std::vector<std::string>{c.message}));
    }
    // Once logged in, registration is refused with a box. The session stays up and no "~U~"
    // message is sent.
    logIn();
    m_lounge->boxes.clear();
    registration.Edit1->setText(QStringLiteral("other"));
    registration.Edit2->setText(QStringLiteral("other@site.org"));
    registration.DsFancyButton1Click();
    QCOMPARE(m_lounge->boxes.texts(), (std::vector<std::string>{"You cannot register whilst logged in"}));
    QVERIFY(form1().state.loggedIn);
    QVERIFY(m_peer->receivedWithCode("~U~").empty());
    // Cancel empties the boxes.
    registration.DsFancyButton2Click();
    QVERIFY(registration.Edit1->text().isEmpty() && registration.Edit2->text().isEmpty());
}

void PeripheryTest::passwordEmailRequest()
{
    startLounge();
    form1().Edit5->setText(QStringLiteral("ann"));
    // Sends "~Y~" with the name box as payload, shows a box, and then lets the connection close.
    form1().DsFancyButton13Click();
    QCOMPARE(m_lounge->boxes.texts(), (std::vector<std::string>{"Email Requested"}));
    QTRY_COMPARE(m_peer->receivedWithCode("~Y~").size(), std::size_t(1));
    QCOMPARE(m_peer->receivedWithCode("~Y~")[0].payload, std::string("ann"));
    QCOMPARE(m_peer->received().size(), std::size_t(1));
    QTRY_COMPARE(form1().ClientSocket1->state(), QAbstractSocket::UnconnectedState);
    // An empty name box still asks, with an empty name.
    form1().Edit5->clear();
    form1().DsFancyButton13Click();
    QTRY_COMPARE(m_peer->receivedWithCode("~Y~").size(), std::size_t(2));
    QCOMPARE(m_peer->receivedWithCode("~Y~")[1].payload, std::string());
}

void PeripheryTest::changeSendsOnlyMatchingEntries()
{
    startLounge();
    TForm21& change = *windows().Form21;
    // Not logged in: nothing can go out.
    change.Edit1->setText(QStringLiteral("pw2"));
    change.Edit2->setText(QStringLiteral("pw2"));
    change.DsFancyButton1Click();
    QVERIFY(m_peer->received().empty());

    logIn();
    change.Edit1->setText(QStringLiteral("one"));
    change.Edit2->setText(QStringLiteral("two"));
    change.Edit3->setText(QStringLiteral("a@site.org"));
    change.Edit4->setText(QStringLiteral("b@site.org"));
    m_lounge->boxes.clear();
    change.DsFancyButton1Click();
    // Both mismatches are reported, in the order password then e-mail, and all four boxes are
    // emptied afterwards.
    QCOMPARE(m_lounge->boxes.texts(), (std::vector<std::string>{"Password Entries Differ", "Email Entries Differ"}));
    for (QLineEdit* box : {change.Edit1, change.Edit2, change.Edit3, change.Edit4})
        QVERIFY(box->text().isEmpty());

    // The password boxes are still empty after the clear, so only the e-mail pair matches. The
    // message then carries the name, an empty password field and the encoded e-mail.
    change.Edit3->setText(QStringLiteral("new@site.org"));
    change.Edit4->setText(QStringLiteral("new@site.org"));
    change.DsFancyButton1Click();
    QTRY_COMPARE(m_peer->receivedWithCode("~I~").size(), std::size_t(1));
    const auto changes = m_peer->receivedWithCode("~I~");
    QCOMPARE(changes.size(), std::size_t(1));
    const auto fields = LoungePeer::fields(changes[0].payload);
    QCOMPARE(fields.size(), std::size_t(3));
    QCOMPARE(fields[0], std::string("ann"));
    QCOMPARE(fields[1], std::string());
    QCOMPARE(loungetest::undigits(fields[2]), std::string("new@site.org"));
}

void PeripheryTest::infoMessagesShowTheirTexts()
{
    startLounge();
    logIn();
    // Two web calls are queued so that the info replies can be seen popping them one at a time.
    form1().state.webCalls.push("first", "1", "0", "server1.php", "");
    form1().state.webCalls.push("second", "1", "0", "server1.php", "");
    m_lounge->boxes.clear();
    // "~I~good " shows the acceptance box and removes the first queued call, leaving "second" at
    // the head.
    m_peer->sendToAll("~I~good ");
    QTRY_COMPARE(m_lounge->boxes.texts(), (std::vector<std::string>{"Password Change Accepted"}));
    QCOMPARE(form1().state.webCalls.gettag(), std::string("second"));
    // Without the trailing space, the reply still empties the queue but adds no box. The "fail "
    // reply below brings the box count to two, not three.
    m_peer->sendToAll("~I~good");
    QTRY_COMPARE(form1().state.webCalls.count(), std::size_t(0));
    // "~I~fail " shows the name-in-use box. With the queue already empty, the count stays 0.
    m_peer->sendToAll("~I~fail ");
    QTRY_COMPARE(m_lounge->boxes.texts().size(), std::size_t(2));
    QCOMPARE(m_lounge->boxes.texts()[1], std::string("Username Already In Use"));
    QCOMPARE(form1().state.webCalls.count(), std::size_t(0));
}

void PeripheryTest::idleCheckStayAndExpiry()
{
    startLounge();
    // The alarm lies in the start folder; the test's own stands in for it.
    form1().state.startFolder = platform::toWindowsSeparators(m_lounge->installDir.string());
    writeFile(platform::mapPath(form1().state.startFolder + kIdleSoundFile), "RIFF");
    logIn();
    TForm7& autoLogout = *windows().Form7;
    // Two checks in one read: the second finds the window showing. The chat line after
    // them shows that both have been handled, and that the lounge goes on meanwhile.
    m_peer->sendToAll("~H~~H~~2~bob:  still here" + S + "000000");
    QTRY_VERIFY(m_lounge->chatHas("bob:  still here"));
    QVERIFY(autoLogout.isVisible());
    QVERIFY(autoLogout.Timer1->isActive());
    // 60000 ms gives the user one minute to answer.
    QCOMPARE(autoLogout.Timer1->interval(), 60000);
    QCOMPARE(m_lounge->sounds.played.size(), std::size_t(1));
    // Button1 hides the window, stops the timer and the sound, and sends one "~H~" reply.
    QTest::mouseClick(autoLogout.Button1, Qt::LeftButton);
    QVERIFY(!autoLogout.isVisible());
    QVERIFY(!autoLogout.Timer1->isActive());
    QTRY_COMPARE(m_peer->receivedWithCode("~H~").size(), std::size_t(1));
    QCOMPARE(m_lounge->sounds.stops, 1);
    // After pending events run, the second check has produced neither a second window nor a second
    // reply.
    QCoreApplication::processEvents();
    QVERIFY(!autoLogout.isVisible());
    QCOMPARE(m_peer->receivedWithCode("~H~").size(), std::size_t(1));

    // No answer: the timer's expiry logs out and says why.
    m_peer->sendToAll("~H~");
    QTRY_VERIFY(autoLogout.isVisible());
    // Calling the timer handler directly stands for the one-minute expiry without waiting for it.
    // It logs out, writes only the idle-logout line to the chat, and sends no reply.
    autoLogout.Timer1Timer();
    QVERIFY(!autoLogout.isVisible());
    QVERIFY(!form1().state.loggedIn);
    QCOMPARE(m_lounge->chatLines(), (std::vector<std::string>{kIdleLogoutLine}));
    QCOMPARE(m_peer->receivedWithCode("~H~").size(), std::size_t(1));
}

void PeripheryTest::bootAndResetForModerators()
{
    startLounge();
    // The moderator buttons stay hidden until a moderator logs in.
    QVERIFY(!form1().DsFancyButton21->isVisible());
    logIn("ann");
    QTRY_VERIFY(form1().DsFancyButton21->isVisible());
    QVERIFY(form1().DsFancyButton22->isVisible());
    QTRY_COMPARE(form1().ListBox1->count(), 3);
    QTRY_COMPARE(form1().ListView1->topLevelItemCount(), 1);

    // A selected user beats a selected race.
    form1().ListBox1->item(0)->setSelected(true);
    form1().ListView1->topLevelItem(0)->setSelected(true);
    form1().DsFancyButton21Click();
    QTRY_COMPARE(m_peer->receivedWithCode("~Z~").size(), std::size_t(1));
    QCOMPARE(m_peer->receivedWithCode("~Z~")[0].payload, std::string("bob"));
    // A protected name turns the boot on the sender.
    form1().ListBox1->clearSelection();
    // Row 1 is boss, a protected name, so the boot payload becomes the sender, ann.
    form1().ListBox1->item(1)->setSelected(true);
    form1().DsFancyButton21Click();
    QTRY_COMPARE(m_peer->receivedWithCode("~Z~").size(), std::size_t(2));
    QCOMPARE(m_peer->receivedWithCode("~Z~")[1].payload, std::string("ann"));
    // A race row alone boots its host.
    form1().ListBox1->clearSelection();
    // The race row is still selected, so the boot names its host, cleo.
    form1().DsFancyButton21Click();
    QTRY_COMPARE(m_peer->receivedWithCode("~Z~").size(), std::size_t(3));
    QCOMPARE(m_peer->receivedWithCode("~Z~")[2].payload, std::string("cleo"));

    // Reset sends the code as typed; a code with a marker or separator is not sent.
    TForm9& reset = *windows().Form9;
    // The box is cleared whether or not the code is sent.
    reset.Edit1->setText(QStringLiteral("~Z~bob"));
    reset.DsFancyButton1Click();
    QVERIFY(reset.Edit1->text().isEmpty());
    reset.Edit1->setText(QString::fromLatin1("a\xAC" "b"));
    reset.DsFancyButton1Click();
    reset.Edit1->setText(QStringLiteral("RESET42"));
    reset.DsFancyButton1Click();
    // Neither earlier code was sent. The bytes end with the last boot message followed directly by
    // the reset code, sent raw without a "~Z~" code, which is why the boot count stays at 3.
    QTRY_VERIFY(m_peer->receivedBytes().find("RESET42") != std::string::npos);
    const std::string bytes = m_peer->receivedBytes();
    QVERIFY(bytes.ends_with("~Z~cleoRESET42"));
    QCOMPARE(m_peer->receivedWithCode("~Z~").size(), std::size_t(3));

    // The logout hides the tools again.
    form1().DsFancyButton6Click();
    QVERIFY(!form1().DsFancyButton21->isVisible());
    QVERIFY(!form1().DsFancyButton22->isVisible());
}

void PeripheryTest::creditsAndScreenshots()
{
    startLounge();
    TForm20& credits = *windows().Form20;
    // Queued before the modal credits window opens. Inside its loop, the callback checks the list
    // counts, saves a shot and closes the window. The credits form outlives the call, so capturing
    // it by reference holds.
    QTimer::singleShot(0, this, [&credits] {
        QCOMPARE(credits.ListBox1->count(), 14);
        QCOMPARE(credits.ListBox2->count(), 30);
        QVERIFY(!windowtest::saveShot(credits.grab(), QStringLiteral("raceden-credits.png")).isEmpty());
        credits.DsFancyButton1Click();
    });
    form1().DsFancyButton17Click();
    QVERIFY(!credits.isVisible());

    // A name is typed so that the registration shot shows a filled box.
    windows().Form5->Edit1->setText(QStringLiteral("newbie"));
    saveShot(*windows().Form5, "raceden-registration.png");
    saveShot(*windows().Form21, "raceden-change.png");
    saveShot(*windows().Form7, "raceden-auto-logout.png");
    saveShot(*windows().Form9, "raceden-reset-server.png");

    // Race Details ends below its buttons, without a band of empty skin under them.
    TForm2& details = *windows().Form2;
    saveShot(details, "raceden-race-details.png");
    // The bottom edge of DsFancyButton1, in the window's own coordinates. For example, a 300 px
    // window with buttons ending at 280 leaves 20 px, which passes the 24 px limit.
    const int buttonsBottom = details.DsFancyButton1->mapTo(&details, QPoint(0, details.DsFancyButton1->height())).y();
    QVERIFY2(details.height() - buttonsBottom <= 24,
             qPrintable(QString::number(details.height() - buttonsBottom) + " px below the buttons"));
}

void PeripheryTest::languageFilesSetCaptions()
{
    // The start-up reads the settings' language.
    std::string english;
    // Twenty lines, key0=E0 through key19=E19, with CRLF ends. The checks map captions by line
    // position: the first line becomes Label12's text, the fifteenth becomes DsFancyButton3's, and
    // the twentieth becomes DsFancyButton16's.
    for (int i = 0; i < 20; ++i)
        english += "key" + std::to_string(i) + "=E" + std::to_string(i) + "\r\n";
    writeFile(m_lounge->installDir / "languages" / "english.rdn", english);
    startLounge({{SettingsLine::Language, "English"}});
    QLabel* userList = form1().findChild<QLabel*>("Label12");
    QVERIFY(userList);
    QCOMPARE(userList->text(), QStringLiteral("E0"));
    QCOMPARE(form1().DsFancyButton3->text(), QStringLiteral("E14"));
    QCOMPARE(form1().DsFancyButton16->text(), QStringLiteral("E19"));
    // Slot 21 lies past the file's last line, so its built-in text remains.
    QCOMPARE(form1().DsFancyButton14->text(), QStringLiteral("Whisper"));  // slot 21: beyond the file
    QCOMPARE(form1().state.scrollCaptions[1], std::string("Scroll Lock"));

    // A flag applies its file over the first; slots it lacks keep the first file's texts.
    std::string norwegian = "a=Brukere\nb=Manuell\n";
    for (int i = 2; i < 168; ++i)
        norwegian += i == 84 ? "k=Navn && Passord\n" : i == 39 ? "k=Tid\n" : i == 155 ? "k=Takk\n" : "k=\n";
    writeFile(m_lounge->installDir / "languages" / "norwegian.rdn", norwegian);
    // Answers yes to the confirmation box that the options window's click raises. As the checks
    // show, the click then applies norwegian.rdn.
    m_lounge->boxes.answers = {true};
    m_lounge->options().Image4Click();
    QCOMPARE(userList->text(), QStringLiteral("Brukere"));
    QCOMPARE(form1().ListView1->headerItem()->text(6), QStringLiteral("Tid"));
    // The doubled ampersand in the file is displayed as a single one.
    QCOMPARE(m_lounge->options().findChild<QLabel*>("Label1")->text(), QStringLiteral("Navn & Passord"));
    QCOMPARE(windows().Form20->findChild<QLabel*>("Label17")->text(), QStringLiteral("Takk"));

    // A name without a file, or one that reaches outside the folder, changes nothing.
    writeFile(m_lounge->installDir / "secret.rdn", "x=Leaked\n");
    form1().readlanguage("French");
    form1().readlanguage("..\\secret");
    form1().readlanguage("../secret");
    QCOMPARE(userList->text(), QStringLiteral("Brukere"));

    // Every slot names a control that exists in its window.
    for (const LanguageSlot& slot : languageSlots()) {
        if (slot.kind == SlotKind::ScrollCaption)
            continue;
        QWidget* form = nullptr;
        for (QWidget* w : windows().all())
            if (w->objectName() == QLatin1String(slot.window))
                form = w;
        QVERIFY2(form && form->findChild<QWidget*>(QLatin1String(slot.control)),
                 qPrintable(QString::fromLatin1(slot.window) + "." + QString::fromLatin1(slot.control)));
    }
}

int main(int argc, char** argv)
{
    // The application object is created before the test object, and qExec runs the slots in their
    // declared order.
    platform::LoungeApplication app(argc, argv);
    PeripheryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_periphery.moc"
