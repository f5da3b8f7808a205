// raceden2's Options window and dialogs over a stand-in main window: the colour rule,
// the adapter box, Save Defaults and its refusal, Find Game over a temporary drive root,
// Registration, Change Password, Race Details, the suspended and race host screens, and
// one way out of each. Each window's texts show whole at its default size and at
// 800x600; screenshots of both go to the build folder.
#include "lounge/LoungeSession.h"
#include "lounge/MainState.h"
#include "lounge/earlier/CaptureAdapterList.h"
#include "lounge/earlier/ColourRule.h"
#include "lounge/earlier/EarlierSettingsFile.h"
#include "lounge/earlier/windows/EarlierHost.h"
#include "lounge/earlier/windows/EarlierWindows.h"
#include "lounge/earlier/windows/TForm11.h"
#include "lounge/earlier/windows/TForm2.h"
#include "lounge/earlier/windows/TForm3.h"
#include "lounge/earlier/windows/TForm4.h"
#include "lounge/earlier/windows/TForm5.h"
#include "lounge/earlier/windows/TForm8.h"
#include "lounge/earlier/windows/TForm9.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/sharedwindows/TForm12.h"
#include "lounge/sharedwindows/TForm7.h"
#include "lounge/tests/RecordingLoungeView.h"
#include "lounge/tests/TestTexts.h"
#include "platform/Registry.h"
#include "platform/WindowsPath.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/TextConvert.h"
#include "platform/qt/tests/WindowTexts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace lounge::earlier;
using platform::toQString;

namespace QTest {
// Lets QCOMPARE print std::string values on failure; QTest frees the copy that qstrdup makes.
inline char* toString(const std::string& text)
{
    return qstrdup(text.c_str());
}
}  // namespace QTest

namespace {

// The field separator the tests split account payloads and messages on with find and rfind.
const std::string S = "\xAC";

// Three fixed adapter names, so the adapter box always has three entries and indices 0 to 2 are
// known.
class Adapters : public CaptureAdapterList {
public:
    std::vector<std::string> adapterNames() const override { return names; }
    std::vector<std::string> names{"Loopback adapter", "Ethernet adapter", "Wireless adapter"};
};

// The main window as the dialogs see it: shared state, the settings lines, a session over
// a recording view; what the dialogs ask of it is recorded.
class Host : public EarlierHost {
public:
    // Members are built in declaration order, so state_ and view exist before session_ is built
    // over them.
    Host() : session_(state_, view) {}
    lounge::MainState& state() override { return state_; }
    EarlierSettingsFile& settings() override { return settings_; }
    lounge::LoungeSession& session() override { return session_; }
    std::string serverChoice() const override { return choice; }
    // Each call the dialogs make to the host is counted or recorded here, so the tests can tell
    // what happened without a real main window.
    void emptyPasswordBox() override { ++passwordBoxEmptied; }
    void optionsSaved() override { ++saved; }
    void startGame() override { ++gamesStarted; }
    const CaptureAdapterList& captureAdapters() const override { return adapters; }
    void writeSocket(const std::string& message) override { sent.push_back(message); }
    void logout() override { ++logouts; }
    void sendmess(const std::string& text) override { lines.push_back(text); }
    std::string startFolder() const override { return state_.startFolder; }
    QTextEdit* chatBox() const override { return chat; }

    lounge::MainState state_;
    EarlierSettingsFile settings_;
    loungetest::RecordingLoungeView view;
    lounge::LoungeSession session_;
    Adapters adapters;
    std::string choice = "AX - Primary";
    int passwordBoxEmptied = 0, saved = 0, gamesStarted = 0, logouts = 0;
    std::vector<std::string> sent, lines;
    QTextEdit* chat = nullptr;
};

void saveShot(QWidget& window, const char* name)
{
    // checkWindow checks the window's texts and saves its screenshot; the window is hidden
    // afterwards so the next one starts alone.
    windowtest::checkWindow(window, name);
    window.hide();
}

// Runs `step` once the next modal window has started its own event loop.
void whenModal(std::function<void()> step)
{
    // A zero-delay timer runs only once the event loop turns, which for a modal dialog is inside
    // its own exec; so whenModal must be called before the call that opens the dialog.
    QTimer::singleShot(0, [step = std::move(step)] { step(); });
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void colourRule();
    void adapterBoxAndCapture();
    void saveDefaultsWritesTheFile();
    void saveRefusesALineBreak();
    void cancelEscAndCloseBoxKeepTheCopies();
    void findGameSelectAndCancel();
    void registrationFiltersAndSubmits();
    void registrationOnABadPortChangesNothing();
    void changePassword();
    void raceDetails();
    void suspendedAndRaceHostScreens();
    void idleQuestionOfThisClient();
    void screenshots();
    void raceHostShowsALongCaptureReasonWhole();

private:
    // A fresh temporary folder per test holds the registry file, the fake drive C and the start
    // folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<TForm4> m_find;
    std::unique_ptr<TForm9> m_options;
    platform::RecordingMessageBoxes m_boxes;
    std::unique_ptr<platform::ScopedMessageBoxes> m_boxesGuard;
    fs::path root() const { return fs::path(m_dir->path().toStdString()); }
    // The settings file the dialog writes, in the start folder.
    fs::path settingsFile() const { return root() / "start" / EarlierSettingsFile::kFileName; }
};

void DialogsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The registry file and the C: drive that the find dialog lists point into the temporary
    // folder, as the find test's "C:\" listing shows.
    qputenv("PLATFORM_REGISTRY", (m_dir->path() + "/registry.reg").toLocal8Bit());
    qputenv("PLATFORM_DRIVE_C", (m_dir->path() + "/drive_c").toLocal8Bit());
    fs::create_directories(root() / "start");
    fs::create_directories(root() / "drive_c");
    m_boxes.clear();
    // While the guard lives, message boxes are recorded in m_boxes instead of shown, and the tests
    // read their texts.
    m_boxesGuard = std::make_unique<platform::ScopedMessageBoxes>(m_boxes);
    m_host = std::make_unique<Host>();
    // The start folder is given with Windows separators, as the dialogs use it.
    m_host->state_.startFolder = platform::toWindowsSeparators((root() / "start").string());
    m_find = std::make_unique<TForm4>();
    m_options = std::make_unique<TForm9>(*m_host, *m_find);
    // No settings file exists yet in most tests, so the lines start empty except the default
    // servers taken from the server boxes.
    m_options->readpathfile();
}

void DialogsTest::cleanup()
{
    // The dialogs go before the host, since the options dialog holds references to the host and
    // the find dialog; the temporary folder goes last.
    m_options.reset();
    m_find.reset();
    m_host.reset();
    m_boxesGuard.reset();
    m_dir.reset();
}

void DialogsTest::colourRule()
{
    // With an empty colour line the preview starts at the default black.
    m_options->FormActivate();
    QCOMPARE(lounge::ColorToHex(m_options->previewColour()), std::string("000000"));
    struct Case {
        QColor colour;
        bool refused;
    };
    // The cases sit on both sides of the refusal boundary: D5D5D4 is kept but D5D5D5 is refused,
    // and 00F400 is kept but 00F500 is refused.
    const Case cases[] = {{QColor(0xD5, 0xD5, 0xD4), false}, {QColor(0xD5, 0xD5, 0xD5), true},
                          {QColor(0x00, 0xF5, 0x00), true},  {QColor(0x00, 0xF4, 0x00), false},
                          {QColor(0xFF, 0xFF, 0xFF), true},  {QColor(0x80, 0x00, 0x40), false}};
    // kept follows the last accepted colour; a refused one must leave the preview at that value.
    std::string kept = "000000";
    for (const Case& c : cases) {
        m_boxes.clear();
        m_options->colourChosen(c.colour);
        if (c.refused) {
            QCOMPARE(m_boxes.texts(), std::vector<std::string>{kColourTooLight});
        } else {
            QVERIFY(m_boxes.texts().empty());
            kept = lounge::ColorToHex(lounge::fromQColor(c.colour));
        }
        QCOMPARE(lounge::ColorToHex(m_options->previewColour()), kept);
        // The sample text's colour must follow the preview in every case.
        QCOMPARE(m_options->SampleText->palette().color(QPalette::WindowText), lounge::toQColor(m_options->previewColour()));
    }
    // The main window's colour waits for Save Defaults.
    QCOMPARE(lounge::ColorToHex(m_host->state_.chatColour), std::string("000000"));
}

void DialogsTest::adapterBoxAndCapture()
{
    EarlierSettingsFile& settings = m_host->settings_;
    struct Case {
        const char* capture;
        const char* adapter;
        int selected;
        bool enabled;
    };
    // "1" selects the second adapter with capture on; "Off" with "2" still selects index 2 but
    // disables the box; "eth0" is not a number and "7" is past the three adapters, both selecting
    // none; an empty capture line counts as off.
    const Case cases[] = {{"On", "1", 1, true}, {"Off", "2", 2, false}, {"On", "eth0", -1, true},
                          {"", "", -1, false}, {"On", "7", -1, true}};
    for (const Case& c : cases) {
        settings.setValue(EarlierLine::Capture, c.capture);
        settings.setValue(EarlierLine::Adapter, c.adapter);
        m_options->FormActivate();
        QCOMPARE(m_options->ComboBox1->count(), 3);
        QCOMPARE(m_options->ComboBox1->currentIndex(), c.selected);
        QCOMPARE(m_options->ComboBox1->isEnabled(), c.enabled);
        // The capture box shows "On" exactly when the adapter box is enabled.
        QCOMPARE(m_options->ComboBox2->currentText(), QString::fromLatin1(c.enabled ? "On" : "Off"));
    }
    // Capture "On" enables the box; choosing an adapter stores its index.
    m_options->ComboBox2->setCurrentIndex(0);
    m_options->ComboBox2Change();
    QVERIFY(!m_options->ComboBox1->isEnabled());
    QCOMPARE(m_options->copies()[EarlierLine::Capture], std::string("Off"));
    m_options->ComboBox2->setCurrentIndex(1);
    m_options->ComboBox2Change();
    QVERIFY(m_options->ComboBox1->isEnabled());
    QCOMPARE(m_options->copies()[EarlierLine::Capture], std::string("On"));
    m_options->ComboBox1->setCurrentIndex(2);
    m_options->ComboBox1Change();
    QCOMPARE(m_options->copies()[EarlierLine::Adapter], std::string("2"));
}

void DialogsTest::saveDefaultsWritesTheFile()
{
    // A fresh start: no file, the default servers.
    QCOMPARE(m_host->settings_.value(EarlierLine::Game2PrimaryHost), std::string("127.0.0.1"));
    QCOMPARE(m_host->settings_.value(EarlierLine::Game1BackupPort), std::string("7445"));
    m_options->FormActivate();
    // setText fires textChanged, which fills the copies that Save Defaults writes.
    m_options->Edit4->setText("Racer_1");
    m_options->Edit5->setText("abc");
    m_options->Edit7->setText("secret");
    m_options->serverEdits[1]->setText("6000");
    m_options->colourChosen(QColor(0xFF, 0x80, 0x00));
    QTest::mouseClick(m_options->Button1, Qt::LeftButton);

    // Lines end in CR LF and start with six empty path and capture lines; the passwords appear in
    // the file coded, not as typed ("abc" is written as "bdf"), the colour as hex, the servers
    // with the new port, and two empty lines follow the servers.
    const std::string expected = std::string("\r\n\r\n\r\n\r\n\r\n\r\nRacer_1\r\nbdf\r\n\r\ntgfvjz\r\nFF8000\r\n") +
                                 "127.0.0.1\r\n6000\r\n127.0.0.1\r\n9000\r\n127.0.0.1\r\n6445\r\n127.0.0.1\r\n7445\r\n\r\n\r\n";
    QCOMPARE(loungetest::slurp(settingsFile()), expected);
    struct stat info {};
    QCOMPARE(::stat(settingsFile().c_str(), &info), 0);
    // The written file can be read and written only by its owner.
    QCOMPARE(info.st_mode & 0777, 0600u);
    // In memory the host keeps the password as typed; only the file holds the coded form.
    QCOMPARE(m_host->settings_.value(EarlierLine::Game2Password), std::string("abc"));
    QCOMPARE(lounge::ColorToHex(m_host->state_.chatColour), std::string("FF8000"));
    QCOMPARE(m_host->saved, 1);
    QCOMPARE(m_options->result(), int(QDialog::Accepted));

    // Read back at the next start.
    EarlierSettingsFile again;
    again.read(settingsFile(), defaultServerLines());
    QCOMPARE(again.values(), m_host->settings_.values());
}

void DialogsTest::saveRefusesALineBreak()
{
    const std::string before = "keep\r\nthis\r\n";
    // A two-line file is written and read first, so the test can check that a refused save leaves
    // both it and the lines as they were.
    std::ofstream(settingsFile(), std::ios::binary) << before;
    m_options->readpathfile();
    const auto lines = m_host->settings_.values();
    m_options->FormActivate();
    // Byte 12 first in a password is shifted onto CR.
    m_options->Edit5->setText(QString(QChar(0x0C)) + "ab");
    // Save is called directly: the refusal must show its message, leave the file's bytes, keep the
    // host's lines and not tell the host.
    m_options->Button1Click();
    QCOMPARE(m_boxes.texts(), std::vector<std::string>{kSettingsNotSaved});
    QCOMPARE(loungetest::slurp(settingsFile()), before);
    QCOMPARE(m_host->settings_.values(), lines);
    QCOMPARE(m_host->saved, 0);
}

void DialogsTest::cancelEscAndCloseBoxKeepTheCopies()
{
    // The three ways out are the Cancel button, the Esc key and the close box; for a QDialog, Esc
    // and close both go through reject.
    for (int way = 0; way < 3; ++way) {
        m_options->show();
        // Once the window is shown, showEvent has run FormActivate.
        QVERIFY(QTest::qWaitForWindowExposed(m_options.get()));
        m_options->Edit4->setText("changed");
        if (way == 0)
            QTest::mouseClick(m_options->Button5, Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(m_options.get(), Qt::Key_Escape);
        else
            m_options->close();
        QVERIFY(!m_options->isVisible());
        QCOMPARE(m_options->result(), int(QDialog::Rejected));
        QCOMPARE(m_host->settings_.value(EarlierLine::Game2UserName), std::string());
        // No way out writes the settings file.
        QVERIFY(!fs::exists(settingsFile()));
        // The next activation starts from the lines again.
        m_options->FormActivate();
        QCOMPARE(m_options->copies()[EarlierLine::Game2UserName], std::string());
    }
}

void DialogsTest::findGameSelectAndCancel()
{
    // A game folder under the fake drive C with an exe, a text file and a subfolder.
    fs::create_directories(root() / "drive_c" / "Games" / "Apex Line" / "Data");
    std::ofstream(root() / "drive_c" / "Games" / "Apex Line" / "apexline.exe") << "MZ";
    std::ofstream(root() / "drive_c" / "Games" / "Apex Line" / "readme.txt") << "";
    m_options->FormActivate();

    // Select: the drive's root, then down the folder list, then the file.
    whenModal([this] {
        QVERIFY(m_find->isVisible());
        QCOMPARE(m_find->target, std::string("AX"));
        QVERIFY(m_find->DriveComboBox1->findText("C:") >= 0);
        QCOMPARE(m_find->directory(), std::string("C:\\"));
        auto open = [this](const QString& name) {
            const auto found = m_find->DirectoryListBox1->findItems(name, Qt::MatchEndsWith);
            QCOMPARE(found.size(), 1);
            m_find->DirectoryListBox1->setCurrentItem(found.front());
            m_find->DirectoryListBox1Change();
        };
        open("Games");
        open("Apex Line");
        QCOMPARE(m_find->directory(), std::string("C:\\Games\\Apex Line"));
        // The file list holds the two files only; the Data folder goes to the folder list instead.
        QCOMPARE(m_find->FileListBox1->count(), 2);
        const auto file = m_find->FileListBox1->findItems("apexline.exe", Qt::MatchExactly);
        QCOMPARE(file.size(), 1);
        // The exe is chosen by clicking the centre of its item, as a user would.
        QTest::mouseClick(m_find->FileListBox1->viewport(), Qt::LeftButton, {},
                          m_find->FileListBox1->visualItemRect(file.front()).center());
        // Hiding would end the modal loop: the pictures are taken while it shows.
        windowtest::checkWindow(*m_find, "raceden2-find-game");
        QTest::mouseClick(m_find->Button3, Qt::LeftButton);
    });
    // Button6Click blocks in the find dialog's exec until the queued step presses Select.
    m_options->Button6Click();
    QCOMPARE(m_options->Edit1->text(), QStringLiteral("C:\\Games\\Apex Line\\apexline.exe"));
    QCOMPARE(m_options->copies()[EarlierLine::Game2Exe], std::string("C:\\Games\\Apex Line\\apexline.exe"));
    QCOMPARE(m_options->copies()[EarlierLine::Game2Folder], std::string("C:\\Games\\Apex Line"));

    // Cancel (and Esc) keep the paths.
    whenModal([this] { QTest::mouseClick(m_find->Button1, Qt::LeftButton); });
    m_options->Button6Click();
    whenModal([this] { QTest::keyClick(m_find.get(), Qt::Key_Escape); });
    m_options->Button6Click();
    QCOMPARE(m_options->Edit1->text(), QStringLiteral("C:\\Games\\Apex Line\\apexline.exe"));
    QCOMPARE(m_options->copies()[EarlierLine::Game2Folder], std::string("C:\\Games\\Apex Line"));
    // Game2 is the AX result, and find reset it before each run, so a cancelled run leaves its
    // folder empty.
    QVERIFY(m_find->game2.folder.empty());

    // Select with no file: the folder, and an empty path.
    whenModal([this] { m_find->Button3Click(); });
    m_options->Button7Click();
    QCOMPARE(m_options->copies()[EarlierLine::Game1Folder], std::string("C:\\Games\\Apex Line"));
    QCOMPARE(m_options->copies()[EarlierLine::Game1Exe], std::string());

    // Clear empties one game's path.
    m_options->Button2Click();
    QVERIFY(m_options->Edit1->text().isEmpty());
    QCOMPARE(m_options->copies()[EarlierLine::Game2Exe], std::string());
    QCOMPARE(m_options->copies()[EarlierLine::Game2Folder], std::string());
    QCOMPARE(m_options->copies()[EarlierLine::Game1Folder], std::string("C:\\Games\\Apex Line"));
}

void DialogsTest::registrationFiltersAndSubmits()
{
    lounge::MainState& state = m_host->state_;
    state.servers.slot(0) = {"AX - Primary", "127.0.0.1", "5445", ""};
    TForm5 form(*m_host);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The space, "@", "." and "~" are dropped as they are typed.
    QTest::keyClicks(form.Edit1, "Bob @.x_(1)~");
    QCOMPARE(form.Edit1->text(), QStringLiteral("Bobx_(1)"));
    // Backspace removes ")", Left steps before "1", "2]" goes in there and ")" is added at the
    // end, giving "Bobx_(2]1)": the filter keeps "]" and works in the middle of the text.
    QTest::keyClick(form.Edit1, Qt::Key_Backspace);
    QTest::keyClick(form.Edit1, Qt::Key_Left);
    QTest::keyClicks(form.Edit1, "2]");
    QTest::keyClick(form.Edit1, Qt::Key_End);
    QTest::keyClicks(form.Edit1, ")");
    QCOMPARE(form.Edit1->text(), QStringLiteral("Bobx_(2]1)"));
    // With no team name the team password box stays hidden.
    QVERIFY(!form.Edit3->isVisible());

    // A bad e-mail: the message, nothing sent.
    form.Edit2->setText("bob@mail");
    // An address with no dot after the "@" is refused and no connection is opened.
    form.Button1Click();
    QCOMPARE(m_boxes.texts(), std::vector<std::string>{"Invalid Email Address"});
    QCOMPARE(m_host->view.opens, 0);

    // A generated password.
    m_boxes.clear();
    form.Edit2->setText("bob@mail.example");
    // A good address: the message, the window hidden, one connection opened in mode 1 and the main
    // window's password box emptied.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(m_boxes.texts(), std::vector<std::string>{"Registration Submitted"});
    QVERIFY(!form.isVisible());
    QCOMPARE(m_host->view.opens, 1);
    QCOMPARE(state.connectMode, 1);
    QCOMPARE(m_host->passwordBoxEmptied, 1);
    const std::string& payload = state.accountPayload;
    // The payload is name, separator, coded password, separator, coded e-mail; undigits turns a
    // coded field back into text.
    const auto first = payload.find(S), second = payload.rfind(S);
    QCOMPARE(payload.substr(0, first), std::string("Bobx_(2]1)"));
    const std::string password = loungetest::undigits(payload.substr(first + 1, second - first - 1));
    // With no team name, the password is six generated letters from A to Y.
    QCOMPARE(password.size(), std::size_t(6));
    for (char c : password)
        QVERIFY(c >= 'A' && c <= 'Y');
    QCOMPARE(loungetest::undigits(payload.substr(second + 1)), std::string("bob@mail.example"));

    // A team name shows the team password box; a pasted name is filtered whole.
    TForm5 team(*m_host);
    team.show();
    QVERIFY(QTest::qWaitForWindowExposed(&team));
    // A name in brackets shows the team password box and its label, which then stay shown when the
    // brackets go.
    team.Edit1->setText("[KV] Ann");
    QVERIFY(team.Edit3->isVisible());
    QVERIFY(team.Label5->isVisible());
    team.Edit1->setText("Ann");
    QVERIFY(team.Edit3->isVisible());  // stays shown
    // A pasted name is filtered whole: the space, "~", the separator byte, "@" are removed, giving
    // "[KV]Annx".
    team.Edit1->setText(QString::fromLatin1("[KV] Ann~\xAC@x"));
    team.Edit2->setText("ann@kv.team");
    team.Edit3->setText("teampw");
    team.Button1Click();
    const std::string& teamPayload = state.accountPayload;
    QCOMPARE(teamPayload.substr(0, teamPayload.find(S)), std::string("[KV]Annx"));
    const auto a = teamPayload.find(S), b = teamPayload.rfind(S);
    // The team password goes in the middle field.
    QCOMPARE(loungetest::undigits(teamPayload.substr(a + 1, b - a - 1)), std::string("teampw"));

    // Cancel, Esc and the close box empty the name and e-mail.
    for (int way = 0; way < 3; ++way) {
        team.show();
        team.Edit1->setText("Zed");
        team.Edit2->setText("z@z.zz");
        if (way == 0)
            QTest::mouseClick(team.Button2, Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(&team, Qt::Key_Escape);
        else
            team.close();
        QVERIFY(!team.isVisible());
        QVERIFY(team.Edit1->text().isEmpty());
        QVERIFY(team.Edit2->text().isEmpty());
    }
}

void DialogsTest::registrationOnABadPortChangesNothing()
{
    lounge::MainState& state = m_host->state_;
    // A port that is not a number cannot connect.
    state.servers.slot(0) = {"AX - Primary", "127.0.0.1", "54x5", ""};
    TForm5 form(*m_host);
    form.show();
    form.Edit1->setText("Bob");
    form.Edit2->setText("bob@mail.example");
    form.Button1Click();
    // The error goes to the chat view, and nothing else changes: no mode, no payload, no
    // connection, no message box, and the form stays open.
    QCOMPARE(m_host->view.chat, std::vector<std::string>{"Error Connecting"});
    QCOMPARE(state.connectMode, 0);
    QVERIFY(state.accountPayload.empty());
    QCOMPARE(m_host->view.opens, 0);
    QCOMPARE(m_host->passwordBoxEmptied, 0);
    QVERIFY(m_boxes.texts().empty());
    QVERIFY(form.isVisible());
    form.hide();
}

void DialogsTest::changePassword()
{
    m_host->state_.loginName = "Bob";
    TForm8 form(*m_host);
    struct Case {
        const char *p1, *p2, *e1, *e2;
        std::vector<std::string> messages;
        bool passwordsKept, emailsKept, sent;
    };
    // Differing passwords empty the password boxes, differing e-mails empty the e-mail boxes, both
    // give both messages, and only the last case, empty passwords with matching e-mails, sends and
    // closes the form.
    const Case cases[] = {
        {"abc", "abd", "a@b.cd", "a@b.cd", {"Password Entries Differ"}, false, true, false},
        {"abc", "abc", "a@b.cd", "x@b.cd", {"Email Entries Differ"}, true, false, false},
        {"abc", "", "a", "b", {"Password Entries Differ", "Email Entries Differ"}, false, false, false},
        {"", "", "a@b.cd", "a@b.cd", {}, true, true, true},
    };
    for (const Case& c : cases) {
        m_boxes.clear();
        m_host->sent.clear();
        form.show();
        form.Edit1->setText(c.p1);
        form.Edit2->setText(c.p2);
        form.Edit3->setText(c.e1);
        form.Edit4->setText(c.e2);
        form.Button1Click();
        QCOMPARE(m_boxes.texts(), c.messages);
        // The first password box is empty when the passwords were refused or were empty to begin
        // with.
        QCOMPARE(form.Edit1->text().isEmpty(), !c.passwordsKept || !*c.p1);
        QCOMPARE(form.Edit3->text().isEmpty(), !c.emailsKept);
        QCOMPARE(form.isVisible(), !c.sent);
    }
    // Both password boxes empty: the password field goes empty, the e-mail coded.
    QCOMPARE(m_host->sent.size(), std::size_t(1));
    const std::string& message = m_host->sent.front();
    // The message starts with the name and two separators, an empty password field between them;
    // the eight characters are "~I~Bob" and the two separators.
    QCOMPARE(message.substr(0, 8), "~I~Bob" + S + S);
    QCOMPARE(loungetest::undigits(message.substr(8)), std::string("a@b.cd"));

    // A password and no e-mail.
    m_host->sent.clear();
    form.show();
    form.Edit1->setText("newpw");
    form.Edit2->setText("newpw");
    form.Edit3->clear();
    form.Edit4->clear();
    form.Button1Click();
    QCOMPARE(m_host->sent.size(), std::size_t(1));
    // With a password and no e-mail, the message ends with a separator and an empty e-mail field.
    QVERIFY(m_host->sent.front().size() > 7);
    QCOMPARE(m_host->sent.front().substr(m_host->sent.front().size() - 1), S);
    // The password boxes take at most eight characters and hide what is typed.
    QCOMPARE(form.Edit1->maxLength(), 8);
    QCOMPARE(form.Edit1->echoMode(), QLineEdit::Password);

    // Cancel, Esc and the close box empty the password boxes only.
    for (int way = 0; way < 3; ++way) {
        form.show();
        form.Edit1->setText("x");
        form.Edit2->setText("y");
        form.Edit3->setText("e@e.ee");
        if (way == 0)
            QTest::mouseClick(form.Button2, Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            form.close();
        QVERIFY(!form.isVisible());
        QVERIFY(form.Edit1->text().isEmpty() && form.Edit2->text().isEmpty());
        QCOMPARE(form.Edit3->text(), QStringLiteral("e@e.ee"));
    }
}

void DialogsTest::raceDetails()
{
    // Capture "On" in the settings is what the race details form shows, read-only, in Edit4.
    m_host->settings_.setValue(EarlierLine::Capture, "On");
    TForm2 form(*m_host);
    lounge::RaceDetailsSetup setup;
    setup.host = "Bob";
    setup.description = "Bob's Game";
    setup.raceType = "Stock CD Off";
    setup.raceTypes = {"Stock CD Off", "Stock CD On"};
    setup.tracksetEnabled = false;
    whenModal([&form] {
        QCOMPARE(form.Edit1->text(), QStringLiteral("Bob"));
        QVERIFY(!form.Edit1->isEnabled());
        QCOMPARE(form.Edit4->text(), QStringLiteral("On"));
        QVERIFY(!form.Edit4->isEnabled());
        QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("Stock CD Off"));
        QVERIFY(!form.ComboBox2->isEnabled());
        QCOMPARE(form.ComboBox2->currentText(), QStringLiteral("default"));
        // A racer count over the limit is cut back to 8 when changed.
        form.Edit3->setText("12");
        form.Edit3Change();
        QCOMPARE(form.Edit3->text(), QStringLiteral("8"));
        // "Max" and "Racers" read as one caption on one line, left of the box.
        auto* max = form.findChild<QLabel*>(QStringLiteral("Label1"));
        auto* racers = form.findChild<QLabel*>(QStringLiteral("Label2"));
        QVERIFY(max && racers);
        QCOMPARE(max->text(), QStringLiteral("Max"));
        QCOMPARE(racers->text(), QStringLiteral("Racers"));
        // Both labels sit on one line, with "Max" left of "Racers" and both left of the box.
        QCOMPARE(racers->geometry().center().y(), max->geometry().center().y());
        QVERIFY(max->geometry().right() < racers->geometry().left());
        QVERIFY(racers->geometry().right() < form.Edit3->geometry().left());
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    // racescreen runs the form modally; its "Add Race" starts the race and stores the racer count.
    form.racescreen(setup);
    QVERIFY(!form.isVisible());
    QVERIFY(m_host->state_.raceStarted);
    QCOMPARE(m_host->state_.maxRacers, 8);

    // Every way out but "Add Race" sends nothing.
    m_host->state_.raceStarted = false;
    for (int way = 0; way < 3; ++way) {
        whenModal([&form, way] {
            if (way == 0)
                QTest::mouseClick(form.Button2, Qt::LeftButton);
            else if (way == 1)
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                form.close();
        });
        form.racescreen(setup);
        QVERIFY(!form.isVisible());
        QVERIFY(!m_host->state_.raceStarted);
    }
}

void DialogsTest::suspendedAndRaceHostScreens()
{
    TForm3 suspended;
    // A click on either image or on any of the three labels closes the suspended screen, as does
    // Esc below.
    QLabel* const clickable[] = {suspended.Image1, suspended.Image2, suspended.Label1, suspended.Label2,
                                 suspended.Label3};
    for (QLabel* target : clickable) {
        whenModal([target] { QTest::mouseClick(target, Qt::LeftButton); });
        suspended.exec();
        QVERIFY(!suspended.isVisible());
    }
    whenModal([&suspended] { QTest::keyClick(&suspended, Qt::Key_Escape); });
    suspended.exec();
    QVERIFY(!suspended.isVisible());

    // Race host: each showing starts the game once; a click on either picture, Esc or
    // the close box closes it.
    TForm11 host(*m_host);
    // Each of the four ways out closes the race host screen, and every showing starts the game
    // once more, so the count follows way + 1.
    for (int way = 0; way < 4; ++way) {
        whenModal([&host, way] {
            if (way == 0)
                QTest::mouseClick(host.Image1, Qt::LeftButton);
            else if (way == 1)
                QTest::mouseClick(host.Image2, Qt::LeftButton);
            else if (way == 2)
                QTest::keyClick(&host, Qt::Key_Escape);
            else
                host.close();
        });
        host.exec();
        QVERIFY(!host.isVisible());
        QCOMPARE(m_host->gamesStarted, way + 1);
    }
    QCOMPARE(host.findChild<QLabel*>("Label1")->text(), QStringLiteral("Click on this screen to return to Lounge"));
}

void DialogsTest::idleQuestionOfThisClient()
{
    // A registry file in the temporary folder, so building the whole window set does not touch the
    // user's.
    platform::Registry registry(root() / "windows.reg");
    EarlierWindows windows(&registry);
    windows.create();
    QCOMPARE(windows.Form7->Label1->text(), QStringLiteral("You Have been idle for some time"));
    QCOMPARE(windows.Form7->windowTitle(), QStringLiteral("Auto Logout"));
}

void DialogsTest::screenshots()
{
    // These lines are set before the options window is shown, so the FormActivate that runs on
    // showing fills its boxes from them.
    m_host->settings_.setValue(EarlierLine::Capture, "On");
    m_host->settings_.setValue(EarlierLine::Adapter, "1");
    m_host->settings_.setValue(EarlierLine::Game2Folder, "C:\\Games\\Apex Line");
    m_host->settings_.setValue(EarlierLine::Game2UserName, "Racer_1");
    m_host->settings_.setValue(EarlierLine::Game2Password, "abc");
    m_host->settings_.setValue(EarlierLine::ChatColour, "0000C0");
    saveShot(*m_options, "raceden2-options");
    TForm2 race(*m_host);
    race.Edit1->setText("Racer_1");
    race.Edit2->setText("Racer_1's Game");
    race.Edit4->setText("On");
    race.ComboBox1->addItem("Stock CD Off");
    saveShot(race, "raceden2-race-details");
    TForm3 suspended;
    saveShot(suspended, "raceden2-suspended");
    TForm5 registration(*m_host);
    registration.Edit1->setText("[KV]Racer");
    saveShot(registration, "raceden2-registration");
    TForm8 change(*m_host);
    saveShot(change, "raceden2-change-password");
    lounge::TForm7 idle(*m_host, "You Have been idle for some time");
    saveShot(idle, "raceden2-auto-logout");
    // The auto-logout window keeps the text it was given.
    QCOMPARE(idle.Label1->text(), QStringLiteral("You Have been idle for some time"));
    lounge::TForm12 menu(*m_host);
    saveShot(menu, "raceden2-chat-menu");
    TForm11 host(*m_host);
    saveShot(host, "raceden2-race-host");
}

// The reason why capture is off can take several lines (an adapter's name, the capture
// library's words, what live capture needs): the race host window shows it whole below
// its fixed texts, at its default size and on a small screen.
void DialogsTest::raceHostShowsALongCaptureReasonWhole()
{
    TForm11 host(*m_host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // A long reason that has to wrap over several lines.
    host.showCaptureOff("Capture is off: enp0s31f6: You don't have permission to perform this capture on that "
                        "device (socket: Operation not permitted); live capture needs CAP_NET_RAW and CAP_NET_ADMIN");
    QVERIFY(host.CaptureLine->isVisible());
    // Checks the texts show whole at the default size, then again at 800x600, saving a screenshot
    // each time.
    windowtest::checkTextsAndSave(host, QStringLiteral("raceden2-race-host-capture-off"));
    host.resize(800, 600);
    windowtest::checkTextsAndSave(host, QStringLiteral("raceden2-race-host-capture-off-800x600"));
    host.hide();
}

// QTEST_MAIN creates the application and runs each private slot in turn, with init and cleanup
// around each; the moc include is needed because DialogsTest is declared in this file.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
