/*
 * Builds and runs raceden2's main window. buildControls lays out the login row, race list, chat,
 * user list and bottom buttons, and wires each to its handler. Most clicks go to the
 * LoungeSession, which answers through EarlierView on these same controls. Race mode is made on
 * first use and answers through EarlierRaceSide. On first activation, oldButton9Click runs the
 * start-up steps once, ending with the server table, after which Login is enabled. The other
 * windows are reached only through the dialogs hooks, each checked before use.
 */
#include "lounge/earlier/windows/TForm1.h"

#include "lounge/InfoMessages.h"
#include "lounge/LoungeText.h"
#include "lounge/Paths.h"
#include "lounge/RaceWindow.h"
#include "lounge/AccountRequests.h"
#include "lounge/earlier/EarlierButtonModes.h"
#include "lounge/earlier/EarlierGamePath.h"
#include "lounge/earlier/EarlierProfile.h"
#include "lounge/earlier/EarlierScan.h"
#include "lounge/earlier/EarlierServers.h"
#include "lounge/earlier/windows/EarlierRaceSide.h"
#include "lounge/earlier/windows/EarlierView.h"
#include "lounge/sharedwindows/ChatBox.h"
#include "lounge/sharedwindows/LoungeConnection.h"
#include "lounge/sharedwindows/MainWindowParts.h"
#include "lounge/sharedwindows/Skin.h"
#include "platform/Registry.h"
#include "platform/WindowsPath.h"
#include "platform/qt/Application.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/Sound.h"
#include "platform/qt/TextConvert.h"
#include "platform/qt/TypingLimit.h"
#include "platform/qt/WebAddress.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTcpSocket>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

using platform::fromQString;
using platform::toQString;

namespace lounge::earlier {
namespace {

QLineEdit* edit(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* button(const char* name, const char* caption, QWidget* parent)
{
    auto* made = new QPushButton(QString::fromLatin1(caption), parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setAutoDefault(false);
    return made;
}

// A fixed-width text box sized for `sample` in its own font.
void fitWidth(QLineEdit* box, const char* sample)
{
    // Worked example: a sample 40 px wide gives a box between 56 and 64 px.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString::fromLatin1(sample)) + 16);
    box->setMaximumWidth(box->minimumWidth() + 8);
}

}  // namespace

// Order matters: the controls exist before EarlierView and the connection refer to them, the
// session needs the view, and the connection needs ClientSocket1 and the session.
TForm1::TForm1(platform::Registry* registry) : QWidget(nullptr), m_registry(registry)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kEarlierCaption));
    state.scrollCaptions = {kScrlFreeCaption, kScrlLockCaption};
    buildControls();
    m_view = std::make_unique<EarlierView>(*this);
    m_session = std::make_unique<LoungeSession>(state, *m_view, sessionProfile());
    // The login name and password are read from Edit5 and Edit1 at the moment the connection asks
    // for them, not when it is built.
    m_connection = new LoungeConnection(*ClientSocket1, *m_session,
                                        {[this] { return fromQString(Edit5->text()); },
                                         [this] { return fromQString(Edit1->text()); }},
                                        nullptr);
    // Start-up waits for the first activation; oldButton9Click returns at once on any later call.
    onFirstActivation(*this, [this] { oldButton9Click(); });
    resize(900, 600);
}

TForm1::~TForm1()
{
    // m_connection was made with new and is freed here. The exception handler is cleared when
    // start-up ran, so the application no longer calls into this window.
    delete m_connection;
    if (m_startedUp)
        if (auto* app = platform::LoungeApplication::instance())
            app->setExceptionHandler(nullptr);
}

platform::Registry& TForm1::registry() const
{
    // A null registry pointer means the process-wide store.
    return m_registry ? *m_registry : platform::Registry::instance();
}

void TForm1::buildControls()
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(8);

    // Server choice and login.
    auto* loginRow = new QHBoxLayout;
    loginRow->addWidget(makeLabel(QStringLiteral("Server"), this, "Label10"));
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The combo is wide enough for the text "TZ - Primary", plus 40 px.
    ComboBox2->setMinimumWidth(ComboBox2->fontMetrics().horizontalAdvance(QStringLiteral("TZ - Primary")) + 40);
    // activated is emitted only on a user's choice, so server1's setCurrentIndex does not run
    // ComboBox2Change.
    connect(ComboBox2, &QComboBox::activated, this, platform::guarded([this] { ComboBox2Change(); }));
    loginRow->addWidget(ComboBox2);
    Edit2 = edit("Edit2", this);
    Edit2->setReadOnly(true);
    Edit2->setFrame(false);
    Edit2->setFocusPolicy(Qt::NoFocus);
    // A read-only, frameless box that shows the game selector; it takes no focus.
    fitWidth(Edit2, "WW");
    loginRow->addWidget(Edit2);
    loginRow->addWidget(makeLabel(QStringLiteral("Login"), this, "Label1"));
    Edit5 = edit("Edit5", this);
    Edit5->setMaximumWidth(140);
    loginRow->addWidget(Edit5);
    loginRow->addWidget(makeLabel(QStringLiteral("Password"), this, "Label2"));
    Edit1 = edit("Edit1", this);
    // Typing in the password box stops at 8 characters.
    platform::limitTypedLength(Edit1, 8);
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setMaximumWidth(100);
    loginRow->addWidget(Edit1);
    Button1 = button("Button1", "Login", this);
    Button6 = button("Button6", "Logout", this);
    loginRow->addWidget(Button1);
    loginRow->addWidget(Button6);
    CheckBox1 = new QCheckBox(QStringLiteral("Connected"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The box only shows state: mouse presses pass through and it takes no focus, so only
    // setConnected changes it.
    CheckBox1->setAttribute(Qt::WA_TransparentForMouseEvents);
    CheckBox1->setFocusPolicy(Qt::NoFocus);
    loginRow->addWidget(CheckBox1);
    loginRow->addStretch(1);
    grid->addLayout(loginRow, 0, 0, 1, 3);

    // Races.
    auto* raceColumn = new QVBoxLayout;
    raceColumn->addWidget(makeLabel(QStringLiteral("Races"), this, "Label13"));
    ListView1 = makeRaceList(this);
    ListView1->setMinimumHeight(120);
    raceColumn->addWidget(ListView1, 1);
    Edit6 = edit("Edit6", this);
    Edit6->setReadOnly(true);
    // Hidden until the session calls showRaceDetailsLine.
    Edit6->hide();
    raceColumn->addWidget(Edit6);
    auto* raceButtons = new QHBoxLayout;
    Button2 = button("Button2", "Create", this);
    Button5 = button("Button5", "Join", this);
    Button15 = button("Button15", "Scan", this);
    for (QWidget* w : {Button2, Button5, Button15})
        raceButtons->addWidget(w);
    raceButtons->addStretch(1);
    raceColumn->addLayout(raceButtons);
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(makeLabel(QStringLiteral("Manual IP"), this, "Label7"));
    Edit7 = edit("Edit7", this);
    hostRow->addWidget(Edit7, 1);
    Button3 = button("Button3", "GO", this);
    hostRow->addWidget(Button3);
    raceColumn->addLayout(hostRow);
    grid->addLayout(raceColumn, 1, 0);

    // Chat.
    auto* chatColumn = new QVBoxLayout;
    chatColumn->addWidget(makeLabel(QStringLiteral("Chat"), this, "Label11"));
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setUndoRedoEnabled(false);
    chatColumn->addWidget(RichEdit1, 1);
    auto* chatRow = new QHBoxLayout;
    Edit3 = edit("Edit3", this);
    chatRow->addWidget(Edit3, 1);
    Button14 = button("Button14", "Whisper", this);
    Button16 = button("Button16", kScrlFreeCaption, this);
    chatRow->addWidget(Button14);
    chatRow->addWidget(Button16);
    chatColumn->addLayout(chatRow);
    grid->addLayout(chatColumn, 1, 1);

    // Users.
    auto* userColumn = new QVBoxLayout;
    userColumn->addWidget(makeLabel(QStringLiteral("Users"), this, "Label12"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMinimumWidth(110);
    userColumn->addWidget(ListBox1, 1);
    grid->addLayout(userColumn, 1, 2);

    // Accounts and web pages; below them the address, the clocks and the program
    // buttons (two rows, so that the window fits a small screen).
    auto* bottomRow = new QHBoxLayout;
    Button9 = button("Button9", "Register", this);
    Button12 = button("Button12", "Change", this);
    Button13 = button("Button13", "Request", this);
    Button11 = button("Button11", "Stats", this);
    Button7 = button("Button7", "KV", this);
    Button4 = button("Button4", "Help", this);
    Button17 = button("Button17", "Credits", this);
    for (QWidget* w : {Button9, Button12, Button13, Button11, Button7, Button4, Button17})
        bottomRow->addWidget(w);
    bottomRow->addStretch(1);
    grid->addLayout(bottomRow, 2, 0, 1, 3);
    auto* lastRow = new QHBoxLayout;
    lastRow->addWidget(makeLabel(QStringLiteral("Local IP"), this, "Label3"));
    Edit4 = edit("Edit4", this);
    Edit4->setReadOnly(true);
    fitWidth(Edit4, "255.255.255.255");
    lastRow->addWidget(Edit4);
    Edit8 = edit("Edit8", this);
    Edit9 = edit("Edit9", this);
    for (QLineEdit* clock : {Edit8, Edit9}) {
        clock->setReadOnly(true);
        clock->setText(QStringLiteral("00:00"));
        clock->setAlignment(Qt::AlignCenter);
        fitWidth(clock, "00:00");
        lastRow->addWidget(clock);
    }
    lastRow->addStretch(1);
    Button10 = button("Button10", "Options", this);
    Button8 = button("Button8", "Exit", this);
    lastRow->addWidget(Button10);
    lastRow->addWidget(Button8);
    grid->addLayout(lastRow, 3, 0, 1, 3);

    grid->setColumnStretch(0, 5);
    grid->setColumnStretch(1, 5);
    grid->setColumnStretch(2, 2);
    grid->setRowStretch(1, 1);

    ClientSocket1 = new QTcpSocket(this);
    ClientSocket1->setObjectName(QStringLiteral("ClientSocket1"));
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // The keep-alive's 300 s are kept by the platform clock; Timer2 only asks it.
    Timer2->setInterval(1000);

    // Each button is paired with its handler, and every handler is connected through
    // platform::guarded.
    const std::pair<QPushButton*, void (TForm1::*)()> handlers[] = {
        {Button1, &TForm1::Button1Click},   {Button2, &TForm1::Button2Click},   {Button3, &TForm1::Button3Click},
        {Button4, &TForm1::Button4Click},   {Button5, &TForm1::Button5Click},   {Button6, &TForm1::Button6Click},
        {Button7, &TForm1::Button7Click},   {Button8, &TForm1::Button8Click},   {Button9, &TForm1::Button9Click},
        {Button10, &TForm1::Button10Click}, {Button11, &TForm1::Button11Click}, {Button12, &TForm1::Button12Click},
        {Button13, &TForm1::Button13Click}, {Button14, &TForm1::Button14Click}, {Button15, &TForm1::Button15Click},
        {Button16, &TForm1::Button16Click},
    };
    for (const auto& [control, handler] : handlers)
        connect(control, &QPushButton::clicked, this, platform::guarded([this, handler] { (this->*handler)(); }));
    // "Credits" (Button17) has no action. Only typing into Edit7 enables "GO"; gaining
    // the focus does nothing.
    connect(Edit7, &QLineEdit::textEdited, this, platform::guarded([this] { Edit7Change(); }));
    connect(Timer2, &QTimer::timeout, this, platform::guarded([this] { Timer2Timer(); }));
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, platform::guarded([this] { ListView1SelectItem(); }));
    connect(ListView1, &QTreeWidget::itemClicked, this, platform::guarded([this] { ListView1Click(); }));
    // Edit3's key presses and the chat view's mouse presses both reach eventFilter.
    Edit3->installEventFilter(this);
    RichEdit1->viewport()->installEventFilter(this);
    // A right-click in the chat box calls reshowmenu, which opens the chat menu hook at the
    // cursor.
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this, platform::guarded([this] { reshowmenu(); }));
}

template <typename Step>
void TForm1::startupStep(const char* name, Step&& step)
{
    // Each step stands alone: a failing one is reported and the rest still run.
    runStartupStep(state, [this](const std::string& line) { sendmess(line); }, name, std::forward<Step>(step));
}

void TForm1::oldButton9Click()
{
    // The guard makes start-up run once, even though activation can happen many times.
    if (m_startedUp)
        return;
    m_startedUp = true;
    const auto readSettings = [this] {
        // The Options window's server boxes are used when its hook is set, otherwise the default
        // lines. This reader runs twice: in the settings step and again before the server table.
        const ServerLines boxes = dialogs.serverBoxes ? dialogs.serverBoxes() : defaultServerLines();
        earlier.settings.read(EarlierSettingsFile::pathFor(state.startFolder), boxes);
    };
    startupStep("state", [this] {
        state.connectMode = 0;
        setbmode(kModeLogout);
        Button1->setEnabled(false);  // until the server table is built
    });
    startupStep("start folder", [this] {
        // The working directory is stored with backslashes, because later paths append "\\rdn.wav"
        // and the settings file name to it.
        state.startFolder = platform::toWindowsSeparators(std::filesystem::current_path().string());
    });
    startupStep("settings file", [&] {
        readSettings();
        // With both names already saved, Register is disabled.
        if (bothNamesSaved(earlier.settings))
            Button9->setEnabled(false);
    });
    startupStep("hosts path", [this] { state.hostsPath = sethostpath(registry()); });
    startupStep("lounge settings", [this] { state.loungeSettings = LoungeSettings::load(registry()); });
    // These two lines go out outside any step, so they appear even when an earlier step failed.
    sendmess(kRequestingServersLine);
    sendmess(kMinuteOrTwoLine);
    startupStep("splitter", [this] { state.splitter = std::make_unique<multicomm>(); });
    startupStep("chat colour", [this] { applyChatColour(); });
    startupStep("server table", [&] {
        readSettings();
        // The settings are read again so the server table does not depend on the earlier step
        // having succeeded.
        server1();
    });
}

void TForm1::server1()
{
    // state.servers is filled from the settings; the combo then gets the fixed name list, with the
    // first entry chosen.
    earlier::server1(state.servers, earlier.settings);
    ComboBox2->clear();
    for (const char* name : kEarlierServerNames)
        ComboBox2->addItem(QString::fromLatin1(name));
    // This does not emit activated, so server1 repeats ComboBox2Change's work itself below.
    ComboBox2->setCurrentIndex(0);
    state.gameSelector = gameOf(kEarlierServerNames[0]);
    Edit2->setText(toQString(state.gameSelector));
    setgamepath(state.gameSelector);
    // The hosts path is computed again here, even though a start-up step set it.
    state.hostsPath = sethostpath(registry());
    applyChatColour();
    if (const std::optional<SavedLogin> saved = savedLogin(earlier.settings, state.gameSelector)) {
        Edit5->setText(toQString(saved->name));
        Edit1->setText(toQString(saved->password));
    }
    state.webCalls.pop();  // nothing is ever queued in this build
    // The "servers loaded" line appears only on the first run.
    if (!m_serversLoaded)
        sendmess(kServersLoadedLine);
    m_serversLoaded = true;
    Button1->setEnabled(true);
}

void TForm1::setgamepath(std::string_view selector)
{
    // The game exe goes to the earlier part; the folder and mixer flag go to the shared state.
    const GamePath path = earlier::setgamepath(earlier.settings, selector, registry());
    earlier.gameExe = path.gameExe;
    state.gameFolder = path.gameFolder;
    state.mixerPresent = path.mixerPresent;
}

void TForm1::applyChatColour()
{
    const std::string& line = earlier.settings.value(EarlierLine::ChatColour);
    // An empty chat-colour line falls back to "000000".
    state.chatColour = StrToColor(line.empty() ? "000000" : line);
    QPalette palette = Edit3->palette();
    palette.setColor(QPalette::Text, toQColor(state.chatColour));
    Edit3->setPalette(palette);
}

void TForm1::ComboBox2Change()
{
    state.gameSelector = gameOf(fromQString(ComboBox2->currentText()));
    Edit2->setText(toQString(state.gameSelector));
    // Both login boxes are cleared first, so a game with no saved login leaves them empty.
    Edit5->clear();
    Edit1->clear();
    setgamepath(state.gameSelector);
    if (const std::optional<SavedLogin> saved = savedLogin(earlier.settings, state.gameSelector)) {
        Edit5->setText(toQString(saved->name));
        Edit1->setText(toQString(saved->password));
    }
}

void TForm1::setbmode(std::string_view mode)
{
    // When buttonMode returns nothing for the mode, the controls stay as they are.
    const std::optional<ButtonMode> changes = buttonMode(mode, bothNamesSaved(earlier.settings));
    if (changes)
        applyButtonMode(*this, *changes, *Edit7);
}

void TForm1::sendmess(const std::string& text)
{
    // System lines are always written in black.
    addChatLine(text, QColor(0, 0, 0));
}

void TForm1::addChatLine(const std::string& text, const QColor& colour)
{
    // The link flag and the selection-hiding flag go along with every line.
    appendChatLine(*RichEdit1, text, colour, m_linksOn, m_hideSelection);
}

void TForm1::makesound()
{
    const std::filesystem::path file = platform::mapPath(state.startFolder + "\\rdn.wav");
    std::error_code error;
    // A missing or non-regular file plays nothing; the error_code overload reports a failed check
    // instead of throwing.
    if (std::filesystem::is_regular_file(file, error))
        platform::soundPlayer().play(file);
}

void TForm1::AppException(const std::string&)
{
    // Only the count changes; the message text is dropped.
    ++state.exceptionCount;
}

void TForm1::findurl()
{
    m_linksOn = true;
}

void TForm1::reshowmenu()
{
    if (dialogs.chatMenu)
        dialogs.chatMenu(QCursor::pos());
}

void TForm1::writeSocket(const std::string& message)
{
    m_connection->write(message);
}

void TForm1::closeSocket()
{
    m_connection->close();
}

RaceMode& TForm1::raceMode()
{
    // Race mode and its EarlierRaceSide are built on first use and kept for the window's life.
    if (!m_raceMode) {
        // Without a race host window (tests of the lounge alone) race mode has a
        // stand-in that closes at once.
        struct NoWindow : RaceWindow {
            void runModal() override {}
            void joiner(const std::string&) override {}
            void stopPolling() override {}
        };
        static NoWindow noWindow;
        m_raceSide = std::make_unique<EarlierRaceSide>(*this);
        RaceModeProfile profile;
        profile.backInLoungeMessages = 2;
        profile.redirectEntersRaceMode = false;
        // The exe is read at call time, so a later setgamepath is seen by race mode.
        profile.gameExe = [this] { return earlier.gameExe; };
        m_raceMode = std::make_unique<RaceMode>(state, *m_raceSide, dialogs.raceHost ? *dialogs.raceHost : noWindow,
                                                GameLauncher(), profile);
    }
    return *m_raceMode;
}

void TForm1::raceModeEntered(RaceModeEntry entry, const std::string& payload)
{
    switch (entry) {
    case RaceModeEntry::Host:
        raceMode().hostRace();
        break;
    case RaceModeEntry::Redirect:
        raceMode().ipsetup(payload);
        break;
    case RaceModeEntry::Suspend:
        suspend();
        break;
    }
}

void TForm1::suspend()
{
    // The login has ended already; the lounge waits behind the suspended screen and
    // logs in again when a game had been started.
    hide();
    // Return's destructor shows the lounge again on any exit from here, an exception from the
    // dialog included.
    struct Return {
        TForm1& form;
        ~Return() { form.show(); }
    } back{*this};
    if (dialogs.suspended)
        dialogs.suspended();
    // Login runs again, with the current server and name, only when a game had started; the flag
    // is then cleared either way.
    if (state.raceStarted)
        m_session->loginClicked(fromQString(ComboBox2->currentText()), fromQString(Edit5->text()));
    state.raceStarted = false;
}

void TForm1::joiner(const std::string& text)
{
    if (dialogs.raceHost)
        dialogs.raceHost->joiner(text);
}

namespace {

// The scan's detail lines go out through the lounge session like its reports.
class ScanSide : public ScanView {
public:
    explicit ScanSide(TForm1& form) : m_form(form) {}
    void repaint() override { m_form.repaint(); }
    void crcmess(const std::string& text) override { m_form.session().crcmess(text); }
    void messageBox(const std::string& text) override { platform::messageBoxes().information(&m_form, text); }
    // This build has no Create and Join buttons for the scan to enable, so this does nothing.
    void enableCreateAndJoin() override {}

private:
    TForm1& m_form;
};

}  // namespace

int TForm1::crcscan(const std::string& listName)
{
    // ScanSide lives only for this call, and the scan reports through it before returning.
    ScanSide side(*this);
    return GameFileScan(scanTables(), getcrcOfFile, scanRules()).crcscan(state, listName, side);
}

void TForm1::infomess(const std::string& code)
{
    // A code with no text shows no box.
    if (const std::optional<std::string> text = infoText(code))
        platform::messageBoxes().information(this, *text);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit3 && event->type() == QEvent::KeyPress)
        return Edit1KeyPress(static_cast<QKeyEvent*>(event));
    if (watched == RichEdit1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A left click on a link opens it and swallows the press; any other press goes on to the
        // default handling.
        if (mouse->button() == Qt::LeftButton && openChatLinkAt(*RichEdit1, mouse->position().toPoint()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::Edit1KeyPress(QKeyEvent* key)
{
    return chatInputKey(*m_session, *Edit3, *key);
}

std::optional<int> TForm1::selectedRace() const
{
    return selectedRow(*ListView1);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    try {
        // A failure to restore the hosts file is counted, and the window still closes.
        raceMode().restoreHosts();
    } catch (const std::exception& error) {
        AppException(error.what());
    }
    QWidget::closeEvent(event);
}

void TForm1::Button1Click()
{
    // The handler is set on every Login click and cleared only in the destructor.
    if (auto* app = platform::LoungeApplication::instance())
        app->setExceptionHandler([this](const std::string& what) { AppException(what); });
    // The server combo's text and the login name go to the session; the password is read later
    // through the connection's callback.
    m_session->loginClicked(fromQString(ComboBox2->currentText()), fromQString(Edit5->text()));
}

void TForm1::Button2Click()
{
    m_session->createClicked();
}

void TForm1::Button3Click()
{
    raceMode().goClicked(fromQString(Edit7->text()));
}

void TForm1::Button4Click()
{
    // Help and KV (Button7) both open the lounge settings' site address.
    openWebPage(state.loungeSettings.siteAddress, [this](const std::string& line) { sendmess(line); });
}

void TForm1::Button5Click()
{
    m_session->joinClicked(selectedRace());
}

void TForm1::Button6Click()
{
    m_session->logoutClicked();
}

void TForm1::Button7Click()
{
    openWebPage(state.loungeSettings.siteAddress, [this](const std::string& line) { sendmess(line); });
}

void TForm1::Button8Click()
{
    // Exit restores the hosts file itself; close() then reaches closeEvent, which restores it
    // again.
    raceMode().restoreHosts();
    close();
}

void TForm1::Button9Click()
{
    if (dialogs.registration)
        dialogs.registration();
}

void TForm1::Button10Click()
{
    if (dialogs.options)
        dialogs.options();
}

void TForm1::Button11Click()
{
    openStatistics(this, state, [this](const std::string& line) { sendmess(line); });
}

void TForm1::Button12Click()
{
    if (dialogs.changePassword)
        dialogs.changePassword();
}

void TForm1::Button13Click()
{
    // The server is checked before anything changes: a port that is not a number says
    // "Error Connecting" and the next Login stays a login.
    if (m_session->accountRequest(2, freeText(fromQString(Edit5->text())), fromQString(ComboBox2->currentText())))
        platform::messageBoxes().information(this, kEmailRequested);
}

void TForm1::Button14Click()
{
    m_session->whisperClicked(selectedUser(*ListBox1), selectedRace(), fromQString(Edit3->text()));
}

void TForm1::Button15Click()
{
    m_session->scanClicked();
}

void TForm1::Button16Click()
{
    // nextScrollCaption gives the next caption and whether chat selection is hidden; focus then
    // goes back to the chat input.
    const auto [caption, hide] = nextScrollCaption(state, fromQString(Button16->text()));
    m_hideSelection = hide;
    Button16->setText(toQString(caption));
    Edit3->setFocus();
}

void TForm1::Edit7Change()
{
    // Only typing enables GO; nothing here disables it again.
    Button3->setEnabled(true);
}

void TForm1::ListView1SelectItem()
{
    m_session->raceSelected();
}

void TForm1::ListView1Click()
{
    m_session->raceClicked(selectedRace());
}

void TForm1::Timer2Timer()
{
    // Timer2 runs once a second only while the lounge is hidden; race mode decides what each tick
    // does.
    raceMode().Timer2Timer();
}

}  // namespace lounge::earlier
