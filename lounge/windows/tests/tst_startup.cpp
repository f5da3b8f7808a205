// Start-up sequence of the main window: install folder, settings file, game folders,
// server list, and the guard around each step.
#include "LoungeFixture.h"

#include "lounge/ServerList.h"
#include "lounge/SkinPage.h"
#include "lounge/TextCodecs.h"
#include "tests/peers/HttpPeer.h"

#include <QComboBox>
#include <QTcpServer>
#include <QTcpSocket>

using namespace lounge;
using lounge::testing::Lounge;
namespace fs = std::filesystem;

namespace {

// Answers one HTTP request with a fixed body, as the lounge's web script would.
class WebScriptPeer : public QObject {
public:
    // Listens on port 0 so the system picks a free port, which base() reads back. Each accepted
    // socket answers once a full header block has arrived, then disconnects and deletes itself on
    // disconnect.
    explicit WebScriptPeer(QByteArray body) : m_body(std::move(body))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // "\r\n\r\n" ends the HTTP headers. Until it arrives the request may still be
                    // split across reads, so nothing is sent yet.
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    // HTTP/1.0 with Content-Length and "Connection: close" lets the client read
                    // exactly the body and then see the connection end.
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + "/"; }
    const QByteArray& request() const { return m_request; }

private:
    QTcpServer m_server;
    QByteArray m_body;
    // Bytes from every connection are appended here, so request() shows everything the lounge
    // sent, e.g. the query string checked in serverListFromWebScript.
    QByteArray m_request;
};

}  // namespace

// Every slot except initTestCase builds its own Lounge, so registry values, settings files and
// windows do not carry over between slots. Only the process folder is kept for the whole run.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void createsTheWindowsInOrder();
    void installKeyPutsSettingsInInstallFolder();
    void withoutInstallKeySettingsStayInCurrentFolder();
    void emptySettingsFileIsFilledFromRegistryAndKept();
    void game2FolderGivenStillLooksUpGame1();
    void missingAppPathsLeaveLinesEmpty();
    void gameFolderUnderWineIsFoundCaseInsensitively();
    void failingStepIsReportedAndTheRestRuns();
    void serverListFromWebScript();
    void serverListFromManualFile();
    void callerNameTooLongStillEnablesLogin();
    void serverListPageInHtml();
    void failedServerListLoadsSaySo_data();
    void failedServerListLoadsSaySo();
    void undecodableUnusedLinesSurviveStartAndSave();
    void linkedSettingsFileKeepsItsLink();
    void startsOnFirstShow();

private:
    QTemporaryDir m_process;
};

void StartupTest::initTestCase()
{
    QVERIFY(m_process.isValid());
    // The folder is checked as valid before it is handed on. It lives as long as the test object,
    // which covers all slots.
    lounge::testing::keepProcessInTemp(m_process);
}

void StartupTest::createsTheWindowsInOrder()
{
    Lounge lounge;
    LoungeWindows& windows = lounge.create();
    // The expected order is the creation order, not numeric order: TForm6 comes after TForm8, and
    // TForm3 and TForm9 come last.
    const QStringList expected{"TForm1",  "TForm2",  "TForm4",  "TForm5",  "TForm7",  "TForm8",  "TForm6",
                               "TForm10", "TForm11", "TForm12", "TForm13", "TForm15", "TForm16", "TForm17",
                               "TForm18", "TForm19", "TForm20", "TForm21", "TForm3",  "TForm9"};
    QStringList classes;
    for (QWidget* window : windows.all()) {
        // section("::", -1) keeps what follows the last "::", so a qualified name such as
        // "ns::TForm1" compares as "TForm1".
        classes << QString::fromLatin1(window->metaObject()->className()).section("::", -1);
        QVERIFY(!window->isVisible());
    }
    QCOMPARE(classes, expected);
    QCOMPARE(windows.Form1->windowTitle(), QStringLiteral("Raceden - v3.16"));
    // Counting through the expected list, index 13 is TForm17 ("Options"), 16 is TForm20
    // ("Credits") and 19 is TForm9 ("Reset Server").
    QCOMPARE(windows.all()[13]->windowTitle(), QStringLiteral("Options"));
    QCOMPARE(windows.all()[16]->windowTitle(), QStringLiteral("Credits"));
    QCOMPARE(windows.all()[19]->windowTitle(), QStringLiteral("Reset Server"));
}

void StartupTest::installKeyPutsSettingsInInstallFolder()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    lounge.registry.setString(kWindowsNtKey, kSystemRootValue, "C:\\WINDOWS");
    TForm1& form1 = *lounge.startUp().Form1;

    QCOMPARE(form1.state.installFolder, lounge.installFolder());
    // The hosts path is built from the system root value: "C:\WINDOWS" plus
    // "\system32\drivers\etc\hosts".
    QCOMPARE(form1.state.hostsPath, std::string("C:\\WINDOWS\\system32\\drivers\\etc\\hosts"));
    QVERIFY(fs::is_regular_file(lounge.installDir / SettingsFile::kFileName));
    // With no settings file present, start-up writes one into the install folder, holding the
    // default panel colour "B0B0B0".
    QCOMPARE(Lounge::readSettings(lounge.installDir).value(SettingsLine::PanelColour), std::string("B0B0B0"));
    QCOMPARE(form1.state.gamePid, 0);
    QVERIFY(!form1.state.scanOk);
    QVERIFY(form1.state.splitter != nullptr);
    QCOMPARE(lounge.chatLines().front(), std::string(kContactingServerLine));
    QCOMPARE(form1.state.exceptionCount, 0);
    // Logged out: Login waits for the server list, Logout and Whisper are off.
    QVERIFY(!form1.DsFancyButton6->isEnabled());
    QVERIFY(!form1.DsFancyButton14->isEnabled());
}

void StartupTest::withoutInstallKeySettingsStayInCurrentFolder()
{
    Lounge lounge;
    const QString before = QDir::currentPath();
    // Start-up must see the install folder as the current directory. The old directory is restored
    // at once so later slots do not inherit it.
    QVERIFY(QDir::setCurrent(QString::fromStdString(lounge.installDir.string())));
    TForm1& form1 = *lounge.startUp().Form1;
    QDir::setCurrent(before);

    QCOMPARE(form1.state.installFolder, std::string());
    QVERIFY(fs::is_regular_file(lounge.installDir / SettingsFile::kFileName));
    // With no install key, the start folder is the current directory with its separators turned to
    // backslashes.
    QCOMPARE(form1.state.startFolder, platform::toWindowsSeparators(lounge.installDir.string()));
}

void StartupTest::emptySettingsFileIsFilledFromRegistryAndKept()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    lounge.registry.setString(kGame2AppPathKey, kAppPathValue, "C:\\Games\\Apex");
    lounge.registry.setString(kGame1AppPathKey, kAppPathValue, "C:\\Games\\Ostre\\");
    std::ofstream(lounge.installDir / SettingsFile::kFileName).close();  // empty file

    TForm1& first = *lounge.startUp().Form1;
    // A trailing backslash is added when missing ("C:\Games\Apex" becomes "C:\Games\Apex\") and is
    // not doubled when present, as with "C:\Games\Ostre\".
    QCOMPARE(first.state.game2Folder, std::string("C:\\Games\\Apex\\"));
    QCOMPARE(first.state.game1Folder, std::string("C:\\Games\\Ostre\\"));
    QVERIFY(first.FolderMonitor1->active());
    QVERIFY(first.FolderMonitor2->active());
    // Both monitors watch under the game-2 folder: FEdata on the first and gamedata on the second.
    QCOMPARE(first.FolderMonitor1->folder(), std::string("C:\\Games\\Apex\\FEdata"));
    QCOMPARE(first.FolderMonitor2->folder(), std::string("C:\\Games\\Apex\\gamedata"));
    SettingsFile written = Lounge::readSettings(lounge.installDir);
    QCOMPARE(written.value(SettingsLine::Game2Folder), std::string("C:\\Games\\Apex\\"));
    QCOMPARE(written.value(SettingsLine::Game1Folder), std::string("C:\\Games\\Ostre\\"));

    // The next start reads the folders from the file, whatever the registry says now.
    lounge.registry.setString(kGame2AppPathKey, kAppPathValue, "D:\\Moved");
    TForm1& second = *lounge.startUp().Form1;
    QCOMPARE(second.state.game2Folder, std::string("C:\\Games\\Apex\\"));
}

void StartupTest::game2FolderGivenStillLooksUpGame1()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    lounge.registry.setString(kGame2AppPathKey, kAppPathValue, "C:\\Registry\\Apex");
    lounge.registry.setString(kGame1AppPathKey, kAppPathValue, "C:\\Registry\\Ostre");
    // Only the game-2 line is given. The game-1 folder still comes from the registry, gains its
    // trailing backslash, and is written back to the file.
    Lounge::writeSettings(lounge.installDir, {{SettingsLine::Game2Folder, "C:\\Mine\\Apex\\"}});

    TForm1& form1 = *lounge.startUp().Form1;
    QCOMPARE(form1.state.game2Folder, std::string("C:\\Mine\\Apex\\"));
    QCOMPARE(form1.state.game1Folder, std::string("C:\\Registry\\Ostre\\"));
    QCOMPARE(Lounge::readSettings(lounge.installDir).value(SettingsLine::Game1Folder),
             std::string("C:\\Registry\\Ostre\\"));
}

void StartupTest::missingAppPathsLeaveLinesEmpty()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    TForm1& form1 = *lounge.startUp().Form1;
    QCOMPARE(form1.state.game2Folder, std::string());
    QCOMPARE(form1.state.game1Folder, std::string());
    SettingsFile written = Lounge::readSettings(lounge.installDir);
    QCOMPARE(written.value(SettingsLine::Game2Folder), std::string());
    QCOMPARE(written.value(SettingsLine::Game1Folder), std::string());
    // No game-2 folder: nothing is watched (not "FEdata" of the current directory).
    QVERIFY(!form1.FolderMonitor1->active());
    QVERIFY(!form1.FolderMonitor2->active());
    QCOMPARE(form1.FolderMonitor1->folder(), std::string());

    // Installed later: the next start finds it, since the empty line asks again.
    lounge.registry.setString(kGame2AppPathKey, kAppPathValue, "C:\\Late\\Apex");
    // A second startUp on the same Lounge rereads the empty lines and asks the registry again.
    QCOMPARE(lounge.startUp().Form1->state.game2Folder, std::string("C:\\Late\\Apex\\"));
}

void StartupTest::gameFolderUnderWineIsFoundCaseInsensitively()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    // A game tree as a Windows installer under Wine left it, in its own spelling.
    const fs::path drive = qEnvironmentVariable("PLATFORM_DRIVE_C").toStdString();
    fs::create_directories(drive / "Program Files" / "OSTRE" / "VTR TZ Mixer");
    std::ofstream(drive / "Program Files" / "OSTRE" / "VTR TZ Mixer" / "Mixer.EXE") << "MZ";
    lounge.registry.setString(kGame1AppPathKey, kAppPathValue, "C:\\PROGRAM FILES\\ostre");
    LoungeWindows& windows = lounge.startUp();
    TForm1& form1 = *windows.Form1;

    form1.ComboBox2->addItem(QStringLiteral("TZ - Home"));
    form1.ComboBox2->setCurrentIndex(form1.ComboBox2->count() - 1);
    // Calling the change handler directly stands in for a user pick. The expected gameFolder shows
    // that a "TZ" entry selects the game-1 folder, which keeps the registry's spelling while
    // "Mixer.EXE" is still found on disk.
    form1.ComboBox2Change();
    QCOMPARE(form1.state.gameFolder, std::string("C:\\PROGRAM FILES\\ostre\\"));
    QVERIFY(form1.state.mixerPresent);

    fs::remove_all(drive / "Program Files");
    // The check is repeated on each change rather than remembered, so removing the tree turns
    // mixerPresent off.
    form1.ComboBox2Change();
    QVERIFY(!form1.state.mixerPresent);
}

void StartupTest::failingStepIsReportedAndTheRestRuns()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    lounge.registry.setString(kGame2AppPathKey, kAppPathValue, "C:\\Games\\Apex");
    // The skin page cannot be written (a folder holds its name), so reading the
    // settings reports an error.
    Lounge::writeSettings(lounge.installDir, {{SettingsLine::BackgroundPicture, "C:\\pictures\\sky.bmp"},
                                              {SettingsLine::Sounds, "no"},
                                              {SettingsLine::Language, "German"},
                                              {SettingsLine::ServerListMode, kServerModeManual}});
    // A non-empty folder holding the skin page's name keeps that file from being written.
    fs::create_directories(lounge.installDir / kSkinPageName / "blocked");
    // The manual file gives exactly one server, so a loaded list shows up as "AX - Home" being
    // current.
    Lounge::writeServers(lounge.installDir / kManualServerFileName, {{"AX - Home", "10.0.0.1", "4000", "U"}});

    TForm1& form1 = *lounge.startUp().Form1;
    bool reported = false;
    for (const std::string& line : lounge.chatLines())
        reported = reported || line.rfind(kStartupFailedLine, 0) == 0;
    QVERIFY2(reported, "no system line for the failed step");
    // The values after the picture were still applied: sounds, language and mode.
    TForm17& options = lounge.options();
    // The Sounds line "no" shows up as the options box being unchecked.
    QVERIFY(!options.CheckBox1->isChecked());
    QCOMPARE(options.Edit19->text(), QStringLiteral("German"));
    QCOMPARE(options.serverListMode(), std::string(kServerModeManual));
    // The later steps still ran: settings written back, folders watched, and the
    // server list loaded from the manual file.
    QVERIFY(fs::is_regular_file(lounge.installDir / SettingsFile::kFileName));
    QVERIFY(form1.FolderMonitor1->active());
    QVERIFY(form1.DsFancyButton1->isEnabled());
    QCOMPARE(form1.ComboBox2->currentText(), QStringLiteral("AX - Home"));
    QVERIFY(lounge.chatHas(kServersLoadedLine));

    // A later "Save" keeps the file's own sounds and mode lines.
    options.DsFancyButton9Click();
    const SettingsFile saved = Lounge::readSettings(lounge.installDir);
    QCOMPARE(saved.value(SettingsLine::Sounds), std::string("no"));
    QCOMPARE(saved.value(SettingsLine::ServerListMode), std::string(kServerModeManual));
    QCOMPARE(saved.value(SettingsLine::Language), std::string("German"));
}

void StartupTest::serverListFromWebScript()
{
    // The body is "ok" followed by entries of the form "Name(host/port)" separated by spaces; two
    // entries here.
    WebScriptPeer peer("ok   AX - Home(127.0.0.1/4000)   TZ - Away(10.0.0.2/4001)");
    Lounge lounge;
    lounge.registerInstallFolder();
    lounge.registry.setString(LoungeSettings::kRegistryKey, LoungeSettings::kWebBase, peer.base());
    TForm1& form1 = *lounge.startUp().Form1;
    // The web load is asynchronous, so Login stays off right after startUp and is expected on
    // within 10 s.
    QVERIFY(!form1.DsFancyButton1->isEnabled());  // until the page has loaded

    QTRY_VERIFY_WITH_TIMEOUT(form1.DsFancyButton1->isEnabled(), 10000);
    // Only the prefix up to "callerpass=" is pinned, so the password part of the query is not
    // checked.
    QVERIFY(peer.request().startsWith("GET /server1.php?callername=quiver&callerpass="));
    QCOMPARE(form1.ComboBox2->count(), 2);
    QCOMPARE(form1.ComboBox2->currentText(), QStringLiteral("AX - Home"));
    QCOMPARE(form1.state.servers.slot(1).host, std::string("10.0.0.2"));
    // Entries loaded from the script are recorded with source "A", whereas the manual files in
    // these tests are written with "U".
    QCOMPARE(form1.state.servers.slot(1).source, std::string("A"));
    // The options window's server box is filled with the same two entries.
    QCOMPARE(lounge.options().ComboBox2->count(), 2);
    QVERIFY(lounge.chatHas(kServersLoadedLine));
}

void StartupTest::serverListFromManualFile()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    Lounge::writeSettings(lounge.installDir, {{SettingsLine::ServerListMode, kServerModeManual},
                                              {SettingsLine::Game1UserName, "tzname"},
                                              {SettingsLine::Game1Password, "tzpass"}});
    Lounge::writeServers(lounge.installDir / kManualServerFileName,
                         {{"TZ - One", "10.0.0.1", "4000", "U"}, {"AX - Two", "10.0.0.2", "4001", "U"}});
    TForm1& form1 = *lounge.startUp().Form1;

    // Files load at once: no waiting for a page.
    QVERIFY(form1.DsFancyButton1->isEnabled());
    QCOMPARE(form1.ComboBox2->count(), 2);
    // The selector comes from the first entry's prefix: "TZ - One" gives "TZ", which selects the
    // game-1 user name and password shown in Edit5 and Edit1.
    QCOMPARE(form1.state.gameSelector, std::string("TZ"));
    QCOMPARE(form1.Edit5->text(), QStringLiteral("tzname"));
    QCOMPARE(form1.Edit1->text(), QStringLiteral("tzpass"));
    TForm17& options = lounge.options();
    QCOMPARE(options.ComboBox3->currentText(), QStringLiteral("TZ"));
    // Edit8 holds the name without its "TZ - " prefix.
    QCOMPARE(options.Edit8->text(), QStringLiteral("One"));
    QCOMPARE(options.Edit9->text(), QStringLiteral("10.0.0.1"));
    QCOMPARE(options.Edit10->text(), QStringLiteral("4000"));
}

void StartupTest::callerNameTooLongStillEnablesLogin()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    // One character more than the digit codec carries: no script address can be made.
    lounge.registry.setString(LoungeSettings::kRegistryKey, LoungeSettings::kCallerName,
                              std::string(kDigitCodecMaxLength + 1, 'q'));
    // Login is on at once, with no waiting, because no request is made. The chat line explains
    // why, and WebBrowser2 not being busy confirms no page load was started.
    TForm1& form1 = *lounge.startUp().Form1;
    QVERIFY(form1.DsFancyButton1->isEnabled());
    QCOMPARE(form1.ComboBox2->count(), 0);
    QVERIFY(lounge.chatHas("Server List Not Loaded - the caller name is too long"));
    QVERIFY(!lounge.chatHas(kServersLoadedLine));
    QVERIFY(!lounge.options().WebBrowser2().busy());
}

void StartupTest::serverListPageInHtml()
{
    // A script that answers as a web page: line breaks, paragraphs, entities and the
    // white space of hand-written HTML. The page's text is what the entries are cut from.
    peers::HttpPeer peer;
    QVERIFY(peer.start());
    peer.setReply("/server1.php", peers::HttpReply::text(
        "<html>\r\n<head><title>Servers (list/1)</title>\r\n<style>p { margin: 0 }</style></head>\r\n"
        "<body>\r\n  ok<br>\r\n&nbsp;AX - Home   Lounge(127.0.0.1/4000)<br>\r\n"
        "&nbsp;TZ - Fish &amp; Chips(10.0.0.2/4001)\r\n"
        "<p>&nbsp;AX - <b>Bold</b>\tOne(10.0.0.3/4002)</p>\r\n"
        "<div>&#32;TZ - Last(10.0.0.4/4003)</div>\r\n</body>\r\n</html>\r\n",
        "text/html; charset=iso-8859-1"));
    Lounge lounge;
    lounge.registerInstallFolder();
    lounge.registry.setString(LoungeSettings::kRegistryKey, LoungeSettings::kWebBase, peer.baseUrl());
    TForm1& form1 = *lounge.startUp().Form1;
    QTRY_VERIFY_WITH_TIMEOUT(form1.DsFancyButton1->isEnabled(), 10000);

    // The page's text is cut into entries. Runs of white space collapse ("Home   Lounge" becomes
    // "Home Lounge"), "&amp;" becomes "&", tags such as <b> drop out, and the tab and the leading
    // "&#32;" vanish. The head's "Servers (list/1)" gives no entry.
    QCOMPARE(form1.state.servers.usedNames(),
             (std::vector<std::string>{"AX - Home Lounge", "TZ - Fish & Chips", "AX - Bold One", "TZ - Last"}));
    // Slot 3 is the fourth entry, "TZ - Last".
    QCOMPARE(form1.state.servers.slot(3).host, std::string("10.0.0.4"));
    QCOMPARE(form1.state.servers.slot(3).port, std::string("4003"));
    QCOMPARE(form1.ComboBox2->currentText(), QStringLiteral("AX - Home Lounge"));
    QCOMPARE(form1.state.gameSelector, std::string("AX"));
    QVERIFY(lounge.chatHas(kServersLoadedLine));
}

void StartupTest::failedServerListLoadsSaySo_data()
{
    QTest::addColumn<int>("kind");  // 0 error status, 1 no "ok", 2 cut connection, 3..4 files
    QTest::addColumn<QString>("line");
    QTest::newRow("status 500") << 0 << "Server List Not Loaded - HTTP status 500";
    QTest::newRow("no ok") << 1 << "Server List Not Loaded - the reply does not begin with \"ok\"";
    QTest::newRow("cut connection") << 2 << "Server List Not Loaded - the server closed the connection";
    QTest::newRow("missing manual file") << 3 << "Server List Not Loaded - servers.rdn not found";
    QTest::newRow("missing last-used file") << 4 << "Server List Not Loaded - lastused.rdn not found";
}

void StartupTest::failedServerListLoadsSaySo()
{
    QFETCH(int, kind);
    QFETCH(QString, line);
    peers::HttpPeer peer;
    QVERIFY(peer.start());
    if (kind == 0) {
        // The body begins with "ok", so the 500 status alone has to cause the refusal.
        peer.setReply("/server1.php", peers::HttpReply::error(500, "Internal Server Error", "ok   AX - A(h/1)"));
    } else if (kind == 1) {
        peer.setReply("/server1.php", peers::HttpReply::text("<p>error: unknown caller</p>", "text/html"));
    } else if (kind == 2) {
        peers::HttpReply cut;
        cut.kind = peers::HttpReply::Kind::Close;
        peer.setReply("/server1.php", cut);
    }
    Lounge lounge;
    lounge.registerInstallFolder();
    lounge.registry.setString(LoungeSettings::kRegistryKey, LoungeSettings::kWebBase, peer.baseUrl());
    // Kinds 3 and 4 set no reply. They switch the settings to manual or last-used mode instead, so
    // the list is sought in files that do not exist.
    if (kind == 3)
        Lounge::writeSettings(lounge.installDir, {{SettingsLine::ServerListMode, kServerModeManual}});
    if (kind == 4)
        Lounge::writeSettings(lounge.installDir, {{SettingsLine::ServerListMode, kServerModeLastUsed}});
    TForm1& form1 = *lounge.startUp().Form1;
    // Login is turned on once the attempt ends, failed or not, so this wait marks the end of
    // loading in every row.
    QTRY_VERIFY_WITH_TIMEOUT(form1.DsFancyButton1->isEnabled(), 10000);
    // The chat box's text is the failure message, so a mismatch shows what was actually said.
    QVERIFY2(lounge.chatHas(line.toStdString()), platform::fromQString(form1.RichEdit1->toPlainText()).c_str());
    QVERIFY(!lounge.chatHas(kServersLoadedLine));
    QCOMPARE(form1.ComboBox2->count(), 0);
}

void StartupTest::undecodableUnusedLinesSurviveStartAndSave()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    Lounge::writeSettings(lounge.installDir, {{SettingsLine::Game2UserName, "racer"},
                                              {SettingsLine::ServerListMode, kServerModeManual}});
    // Lines 25 and 26 belong to another program: text that is no digit code at all, and
    // a code with a broken group. Line 40 holds bytes that are no text.
    const fs::path file = lounge.installDir / SettingsFile::kFileName;
    std::vector<std::string> lines;
    {
        std::ifstream in(file, std::ios::binary);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l.substr(0, l.size() - (l.ends_with('\r') ? 1 : 0)));
    }
    // The file must already hold exactly kLineCount lines, or the fixed indexes 25, 26 and 40
    // would not be valid.
    QCOMPARE(lines.size(), std::size_t(SettingsFile::kLineCount));
    lines[25] = "C:\\Other Program\\profile #7";
    lines[26] = "12345x789";
    // The explicit length 4 keeps all four bytes, including the non-text ones.
    lines[40] = std::string("\x01\xff\xfe ", 4);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (const std::string& l : lines)
            out << l << "\r\n";
    }
    // Unlike the reader above, this one keeps each '\r', so the checks below compare lines byte
    // for byte with "\r" appended.
    auto unowned = [&] {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> now;
        for (std::string l; std::getline(in, l);)
            now.push_back(l);
        return now;
    };

    lounge.startUp();  // writes the settings file back
    std::vector<std::string> afterStart = unowned();
    QCOMPARE(afterStart.size(), std::size_t(SettingsFile::kLineCount));
    QCOMPARE(afterStart[25], lines[25] + "\r");
    QCOMPARE(afterStart[26], lines[26] + "\r");
    QCOMPARE(afterStart[40], lines[40] + "\r");

    TForm17& options = lounge.options();
    // Changing the game-2 user name through Edit4 and saving must rewrite only owned lines. The
    // check at the end confirms the new name landed.
    options.Edit4->setText(QStringLiteral("other"));
    options.DsFancyButton9Click();  // "Save"
    const std::vector<std::string> afterSave = unowned();
    QCOMPARE(afterSave[25], lines[25] + "\r");
    QCOMPARE(afterSave[26], lines[26] + "\r");
    QCOMPARE(afterSave[40], lines[40] + "\r");
    QCOMPARE(Lounge::readSettings(lounge.installDir).value(SettingsLine::Game2UserName), std::string("other"));
}

void StartupTest::linkedSettingsFileKeepsItsLink()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    // The settings live elsewhere; the install folder holds a relative link to them.
    const fs::path shared = lounge.installDir.parent_path() / "shared";
    fs::create_directories(shared);
    Lounge::writeSettings(shared, {{SettingsLine::Game2UserName, "racer"}});
    const fs::path link = lounge.installDir / SettingsFile::kFileName;
    // A relative link: "../shared/<settings file>" from the install folder.
    fs::create_symlink(fs::path("..") / "shared" / SettingsFile::kFileName, link);

    lounge.startUp();  // reads through the link and writes the file back
    QVERIFY(fs::is_symlink(fs::symlink_status(link)));
    // The link is still a link with the same target after start-up, so the write went through it
    // rather than replacing it with a plain file.
    QCOMPARE(fs::read_symlink(link), fs::path("..") / "shared" / SettingsFile::kFileName);
    QCOMPARE(Lounge::readSettings(shared).value(SettingsLine::Game2UserName), std::string("racer"));
    // The write reached the target: the colour defaults are now stored in it.
    QCOMPARE(Lounge::readSettings(shared).value(SettingsLine::PanelColour), std::string(kDefaultPanelColour));
    // No ".tmp" file is left beside the link after the write.
    QVERIFY(!fs::exists(lounge.installDir / (std::string(SettingsFile::kFileName) + ".tmp")));
}

void StartupTest::startsOnFirstShow()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    TForm1& form1 = *lounge.create().Form1;
    // create() builds the windows without running start-up; that happens only after the first
    // show, and asynchronously, hence the polling wait.
    QVERIFY(!form1.startedUp());
    form1.show();
    QTRY_VERIFY_WITH_TIMEOUT(form1.startedUp(), 5000);
    QVERIFY(lounge.chatHas(kContactingServerLine));
    form1.hide();
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
