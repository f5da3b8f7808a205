/*
 * The lounge's main window. The constructor builds the controls, then a view adapter, then a
 * LoungeSession that works on the window's shared `state`, and finally joins that session to the
 * socket through a LoungeConnection. Start-up runs once, on first activation or first show, as a
 * chain of independent steps. Clicks are either forwarded to the session, open dialogs held by
 * LoungeWindows, or go to a RaceMode that is built on first use. Keys typed into the chat input
 * and clicks on chat links reach the window through its event filter.
 */
#include "lounge/windows/TForm1.h"

#include "lounge/AccountRequests.h"
#include "lounge/LoungeText.h"
#include "lounge/ProtocolCodes.h"
#include "lounge/windows/LoungeWindows.h"
#include "lounge/Paths.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/SkinPage.h"
#include "lounge/sharedwindows/TForm12.h"
#include "lounge/windows/TForm17.h"
#include "lounge/windows/TForm1View.h"
#include "lounge/windows/TForm2.h"
#include "lounge/race/PostRace.h"
#include "lounge/race/windows/TForm18.h"
#include "lounge/windows/TForm20.h"
#include "lounge/windows/TForm21.h"
#include "lounge/windows/TForm5.h"
#include "lounge/windows/TForm6.h"
#include "lounge/sharedwindows/TForm7.h"
#include "lounge/windows/TForm9.h"
#include "lounge/windows/LanguageCaptions.h"
#include "lounge/LanguageFile.h"
#include "lounge/ModeratorTools.h"
#include "lounge/race/windows/TForm8.h"
#include "lounge/race/windows/TForm11.h"
#include "lounge/race/GameFileScan.h"
#include "lounge/windows/TForm1RaceSide.h"
#include "lounge/sharedwindows/ChatBox.h"
#include "lounge/sharedwindows/LoungeConnection.h"
#include "lounge/sharedwindows/MainWindowParts.h"
#include "platform/Registry.h"
#include "platform/WindowsPath.h"
#include "platform/qt/Application.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/FolderMonitor.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/Sound.h"
#include "platform/qt/TextConvert.h"
#include "platform/qt/TypingLimit.h"
#include "platform/qt/WebAddress.h"
#include "platform/qt/WebBrowser.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTcpSocket>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

using platform::TDsFancyButton;
using platform::toQString;
using platform::fromQString;

namespace lounge {
namespace {

// The object name matters: language slots find controls by this name through findChild.
QLineEdit* edit(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

// The order of these steps is required. The view needs the built controls, the session needs
// `state` and the view, and bindLounge needs both the session and ClientSocket1.
TForm1::TForm1(LoungeWindows& windows) : QWidget(nullptr), m_windows(windows)
{
    // windowNamed matches this name when a language file is applied.
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kMainCaption));
    buildControls();
    m_view = std::make_unique<TForm1View>(*this);
    m_session = std::make_unique<LoungeSession>(state, *m_view);
    bindLounge();
    resize(980, 660);
}

void TForm1::buildControls()
{
    // Each button gets an object name so that language slots can find it.
    const auto button = [this](const char* name, const char* caption, QWidget* parent) {
        auto* made = new TDsFancyButton(QString::fromLatin1(caption), parent);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };

    // The browser covers the whole window (see resizeEvent) and is kept below the other children.
    // Once a page finishes loading it is flattened.
    WebBrowser1 = new platform::TWebBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    connect(WebBrowser1, &platform::TWebBrowser::documentComplete, WebBrowser1,
            [this] { WebBrowser1->flattenPage(); });

    // The grid has three columns: races, chat and users. Row 0 holds login and row 2 holds the
    // bottom panel; both span all three columns.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);

    // Server choice and login.
    QFrame* login = makePanel(this, QStringLiteral("Panel1"));
    auto* loginRow = new QHBoxLayout(login);
    loginRow->addWidget(makeLabel(QStringLiteral("Select Server"), login, "Label10"));
    ComboBox2 = new QComboBox(login);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setMinimumWidth(160);
    // activated is emitted when the user makes a choice, not when code sets the index, so filling
    // the list does not reset the login fields.
    connect(ComboBox2, &QComboBox::activated, this, platform::guarded([this] { ComboBox2Change(); }));
    loginRow->addWidget(ComboBox2);
    loginRow->addWidget(makeLabel(QStringLiteral("Login"), login, "Label1"));
    Edit5 = edit(QStringLiteral("Edit5"), login);
    Edit5->setMinimumWidth(100);
    Edit5->setMaximumWidth(140);
    loginRow->addWidget(Edit5);
    loginRow->addWidget(makeLabel(QStringLiteral("Password"), login, "Label2"));
    Edit1 = edit(QStringLiteral("Edit1"), login);
    // Eight characters as typed; a longer saved password set from the settings stays whole.
    platform::limitTypedLength(Edit1, 8);
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setMinimumWidth(76);
    Edit1->setMaximumWidth(100);
    loginRow->addWidget(Edit1);
    DsFancyButton1 = button("DsFancyButton1", "Login", login);
    DsFancyButton6 = button("DsFancyButton6", "Logout", login);
    loginRow->addWidget(DsFancyButton1);
    loginRow->addWidget(DsFancyButton6);
    CheckBox1 = new QCheckBox(login);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The box only displays a state: it takes no clicks and no focus, so only code changes it.
    CheckBox1->setAttribute(Qt::WA_TransparentForMouseEvents);
    CheckBox1->setFocusPolicy(Qt::NoFocus);
    loginRow->addWidget(CheckBox1);
    loginRow->addWidget(makeLabel(QStringLiteral("Connected"), login, "Label15"));
    loginRow->addStretch(1);
    grid->addWidget(login, 0, 0, 1, 3);

    // Race list with its buttons.
    QFrame* races = makePanel(this, QStringLiteral("Panel2"));
    auto* raceColumn = new QVBoxLayout(races);
    raceColumn->addWidget(makeLabel(QStringLiteral("Racing"), races, "Label13"));
    ListView1 = makeRaceList(races);
    // Room for every column heading, and for a few races, at the window's minimum size.
    ListView1->setMinimumSize(320, 130);
    raceColumn->addWidget(ListView1, 1);
    Edit6 = edit(QStringLiteral("Edit6"), races);
    Edit6->setReadOnly(true);
    // Edit6 is built read-only and hidden; it is named like the other controls.
    Edit6->hide();
    raceColumn->addWidget(Edit6);
    auto* raceButtons = new QHBoxLayout;
    DsFancyButton2 = button("DsFancyButton2", "Create", races);
    DsFancyButton5 = button("DsFancyButton5", "Join", races);
    DsFancyButton15 = button("DsFancyButton15", "Scan", races);
    DsFancyButton18 = button("DsFancyButton18", "Replay", races);
    DsFancyButton20 = button("DsFancyButton20", "History", races);
    for (QWidget* w : {DsFancyButton2, DsFancyButton5, DsFancyButton15, DsFancyButton18, DsFancyButton20})
        raceButtons->addWidget(w);
    raceColumn->addLayout(raceButtons);
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(makeLabel(QStringLiteral("Manual IP Entry"), races, "Label7"));
    Edit7 = edit(QStringLiteral("Edit7"), races);
    hostRow->addWidget(Edit7, 1);
    DsFancyButton3 = button("DsFancyButton3", "GO", races);
    hostRow->addWidget(DsFancyButton3);
    raceColumn->addLayout(hostRow);
    grid->addWidget(races, 1, 0);

    // Chat.
    QFrame* chat = makePanel(this, QStringLiteral("Panel3"));
    auto* chatColumn = new QVBoxLayout(chat);
    chatColumn->addWidget(makeLabel(QStringLiteral("Lounge"), chat));
    RichEdit1 = new QTextEdit(chat);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setUndoRedoEnabled(false);
    chatColumn->addWidget(RichEdit1, 1);
    auto* chatRow = new QHBoxLayout;
    Edit3 = edit(QStringLiteral("Edit3"), chat);
    Edit3->setMinimumWidth(90);
    chatRow->addWidget(Edit3, 1);
    DsFancyButton14 = button("DsFancyButton14", "Whisper", chat);
    // The button starts with the Scroll Free caption; DsFancyButton16Click cycles its text from
    // there.
    DsFancyButton16 = button("DsFancyButton16", kScrollFreeCaption, chat);
    chatRow->addWidget(DsFancyButton14);
    chatRow->addWidget(DsFancyButton16);
    chatColumn->addLayout(chatRow);
    grid->addWidget(chat, 1, 1);

    // Users, and the moderator tools.
    QFrame* users = makePanel(this, QStringLiteral("Panel4"));
    auto* userColumn = new QVBoxLayout(users);
    userColumn->addWidget(makeLabel(QStringLiteral("User List"), users, "Label12"));
    ListBox1 = new QListWidget(users);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMinimumWidth(120);
    userColumn->addWidget(ListBox1, 1);
    DsFancyButton21 = button("DsFancyButton21", "Boot", users);
    DsFancyButton22 = button("DsFancyButton22", "Reset", users);
    // The moderator buttons stay hidden until setbmode finds a moderator.
    DsFancyButton21->hide();
    DsFancyButton22->hide();
    userColumn->addWidget(DsFancyButton21);
    userColumn->addWidget(DsFancyButton22);
    grid->addWidget(users, 1, 2);

    // Accounts, web pages, local address, clocks and the program buttons.
    // Two rows, so that the window's minimum width fits a small desktop with every
    // caption whole.
    QFrame* bottom = makePanel(this, QStringLiteral("Panel5"));
    auto* bottomColumn = new QVBoxLayout(bottom);
    auto* bottomRow = new QHBoxLayout;
    auto* statusRow = new QHBoxLayout;
    bottomColumn->addLayout(bottomRow);
    bottomColumn->addLayout(statusRow);
    bottomRow->addWidget(makeLabel(QStringLiteral("Registration"), bottom, "Label14"));
    DsFancyButton9 = button("DsFancyButton9", "Register", bottom);
    DsFancyButton12 = button("DsFancyButton12", "Change", bottom);
    bottomRow->addWidget(DsFancyButton9);
    bottomRow->addWidget(DsFancyButton12);
    bottomRow->addSpacing(8);
    bottomRow->addWidget(makeLabel(QStringLiteral("Password"), bottom, "Label4"));
    DsFancyButton13 = button("DsFancyButton13", "Request", bottom);
    DsFancyButton19 = button("DsFancyButton19", "Change", bottom);
    bottomRow->addWidget(DsFancyButton13);
    bottomRow->addWidget(DsFancyButton19);
    bottomRow->addSpacing(8);
    bottomRow->addWidget(makeLabel(QStringLiteral("Websites"), bottom, "Label16"));
    DsFancyButton7 = button("DsFancyButton7", "Raceden", bottom);
    DsFancyButton11 = button("DsFancyButton11", "Statistics", bottom);
    bottomRow->addWidget(DsFancyButton7);
    bottomRow->addWidget(DsFancyButton11);
    bottomRow->addStretch(1);
    DsFancyButton17 = button("DsFancyButton17", "Credits", bottom);
    bottomRow->addWidget(DsFancyButton17);
    statusRow->addWidget(makeLabel(QStringLiteral("Local IP Address"), bottom, "Label3"));
    Edit4 = edit(QStringLiteral("Edit4"), bottom);
    Edit4->setReadOnly(true);
    Edit4->setPlaceholderText(QStringLiteral("local address"));
    Edit8 = edit(QStringLiteral("Edit8"), bottom);
    Edit9 = edit(QStringLiteral("Edit9"), bottom);
    // The width fits the widest dotted address text plus 12 pixels for the frame.
    Edit4->setMinimumWidth(Edit4->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) + 12);
    for (QLineEdit* clock : {Edit8, Edit9}) {
        clock->setReadOnly(true);
        clock->setText(QStringLiteral("00:00"));
        // Wide enough for the time in this font, frame and margins included.
        clock->setMinimumWidth(clock->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 16);
        // The maximum is the minimum plus 8, so the clocks do not stretch when the row grows.
        clock->setMaximumWidth(clock->minimumWidth() + 8);
        clock->setAlignment(Qt::AlignCenter);
    }
    statusRow->addWidget(Edit4);
    statusRow->addSpacing(8);
    statusRow->addWidget(makeLabel(QStringLiteral("Server"), bottom, "Label17"));
    statusRow->addWidget(Edit8);
    statusRow->addWidget(makeLabel(QStringLiteral("Local"), bottom, "Label18"));
    statusRow->addWidget(Edit9);
    statusRow->addStretch(1);
    statusRow->addWidget(makeLabel(QStringLiteral("System"), bottom, "Label19"));
    DsFancyButton4 = button("DsFancyButton4", "Help", bottom);
    DsFancyButton10 = button("DsFancyButton10", "Options", bottom);
    DsFancyButton8 = button("DsFancyButton8", "Exit", bottom);
    statusRow->addWidget(DsFancyButton4);
    statusRow->addWidget(DsFancyButton10);
    statusRow->addWidget(DsFancyButton8);
    grid->addWidget(bottom, 2, 0, 1, 3);

    // The race list needs the room: its description column holds a race's name and type.
    grid->setColumnStretch(0, 6);
    // Extra width is shared 6:4:2. For example, 120 spare pixels give 60 to races, 40 to chat and
    // 20 to users.
    grid->setColumnStretch(1, 4);
    grid->setColumnStretch(2, 2);
    // Only the middle row grows in height; the login and bottom rows keep their natural height.
    grid->setRowStretch(1, 1);

    ClientSocket1 = new QTcpSocket(this);
    ClientSocket1->setObjectName(QStringLiteral("ClientSocket1"));
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // The keep-alive's 300 s are kept by the platform clock; Timer2 only asks it.
    Timer2->setInterval(1000);
    // The monitors have no folder and are inactive until the "folder monitors" start-up step sets
    // them up.
    FolderMonitor1 = new platform::TFolderMonitor(this);
    FolderMonitor1->setObjectName(QStringLiteral("FolderMonitor1"));
    FolderMonitor2 = new platform::TFolderMonitor(this);
    FolderMonitor2->setObjectName(QStringLiteral("FolderMonitor2"));

    connect(DsFancyButton4, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton4Click(); }));
    connect(DsFancyButton7, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton7Click(); }));
    connect(DsFancyButton8, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton8Click(); }));
    connect(DsFancyButton10, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton10Click(); }));
    connect(DsFancyButton11, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton11Click(); }));
    connect(DsFancyButton16, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton16Click(); }));
    connect(DsFancyButton17, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton17Click(); }));
    connect(DsFancyButton18, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton18Click(); }));
    connect(DsFancyButton20, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton20Click(); }));
    connect(DsFancyButton3, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton3Click(); }));
    connect(DsFancyButton9, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton9Click(); }));
    connect(DsFancyButton12, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton12Click(); }));
    connect(DsFancyButton13, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton13Click(); }));
    connect(DsFancyButton19, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton19Click(); }));
    connect(DsFancyButton21, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton21Click(); }));
    connect(DsFancyButton22, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton22Click(); }));
    // Only typing enables "GO"; gaining the focus does nothing (it used to start a race).
    connect(Edit7, &QLineEdit::textEdited, this, platform::guarded([this] { Edit7Change(); }));
    // The timer is only connected here; nothing in this window starts it.
    connect(Timer2, &QTimer::timeout, this, platform::guarded([this] { Timer2Timer(); }));
    connect(FolderMonitor1, &platform::TFolderMonitor::change, this,
            platform::guarded([this] { FolderMonitor1Change(); }));
    connect(FolderMonitor2, &platform::TFolderMonitor::change, this,
            platform::guarded([this] { FolderMonitor2Change(); }));

    // Done after every child is created, so the browser ends up behind all of them.
    WebBrowser1->lower();
}

// m_connection is created with a null parent in bindLounge, so it must be deleted by hand here.
TForm1::~TForm1()
{
    // The socket goes with the child widgets, after the session: nothing of it may
    // reach the session any more.
    delete m_connection;
    // The handler refers to this window; events after it is gone are only counted.
    if (m_startedUp)
        if (auto* app = platform::LoungeApplication::instance())
            app->setExceptionHandler(nullptr);
}

platform::Registry& TForm1::registry() const
{
    return m_windows.registry();
}

bool TForm1::event(QEvent* event)
{
    // Start-up is triggered by the first activation. oldButton9Click also checks m_startedUp
    // itself.
    if (event->type() == QEvent::WindowActivate && !m_startedUp)
        oldButton9Click();
    return QWidget::event(event);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a window manager a shown window may never become active; the start-up
    // then follows the first show instead.
    QTimer::singleShot(0, this, [this] {
        if (!m_startedUp)
            oldButton9Click();
    });
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the browser covering the whole client area and below the controls after each resize.
    WebBrowser1->setGeometry(rect());
    WebBrowser1->lower();
}

template <typename Step>
void TForm1::startupStep(const char* name, Step&& step)
{
    // Each step stands alone: a failing one is reported and the rest still run, so the
    // server list loads and Login comes on whatever went wrong before.
    runStartupStep(state, [this](const std::string& line) { sendmess(line); }, name, std::forward<Step>(step));
}

// m_startedUp is set before any step runs, so an activation or show that arrives while the steps
// run cannot start them again. The order is needed: the install folder and settings are read
// before the server list and the game folders use them. settingsRead is shared by reference
// between two steps; if the read step throws, it stays Missing and the file is still written.
void TForm1::oldButton9Click()
{
    if (m_startedUp)
        return;
    m_startedUp = true;
    TForm17* options = m_windows.Form17;
    SettingsFile::ReadResult settingsRead = SettingsFile::ReadResult::Missing;

    startupStep("exception handler", [this] {
        if (auto* app = platform::LoungeApplication::instance())
            app->setExceptionHandler([this](const std::string& what) { AppException(what); });
    });
    startupStep("state", [this] {
        // Resets the game process id, the scan flag and the connection mode to 0. The codec's
        // random source is seeded from the current time in milliseconds.
        state.gamePid = 0;
        state.scanOk = false;
        state.connectMode = 0;
        seedCodecRandom(static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch()));
    });
    startupStep("button mode", [this] {
        // Puts the buttons into logout mode before anything else can fail.
        setbmode(kModeLogout);
        DsFancyButton1->setEnabled(false);  // until the server list has loaded
    });
    startupStep("start folder", [this] {
        state.startFolder = platform::toWindowsSeparators(std::filesystem::current_path().string());
    });
    startupStep("hosts path", [this] { state.hostsPath = sethostpath(registry()); });
    // This line is outside any step, so it is always shown.
    sendmess(kContactingServerLine);
    startupStep("splitter", [this] { state.splitter = std::make_unique<multicomm>(); });
    startupStep("chat colour", [this] {
        QPalette palette = Edit3->palette();
        palette.setColor(QPalette::Text, toQColor(state.chatColour));
        Edit3->setPalette(palette);
    });
    startupStep("install folder", [this] {
        state.installFolder = setrdnpath(registry());
        state.loungeSettings = LoungeSettings::load(registry());
    });
    // [&] lets the later "write settings file" step see the result of this read.
    startupStep("settings file", [&] { settingsRead = options->readpathfile(); });
    startupStep("skin page", [this] { inetcall(); });
    startupStep("server list", [options] { options->getservers(); });
    // Runs before the "game folders" step, so it uses state.gameFolder as the earlier steps left
    // it.
    startupStep("replay age", [this] { state.replayAge = fileAge(state.gameFolder + "\\savedata\\replay.rpl"); });
    startupStep("game folders", [this] { setgamepath(state, state.scanGame, registry()); });
    startupStep("write settings file", [&] {
        // A file that exists but could not be read is left alone rather than replaced
        // by empty values.
        if (settingsRead == SettingsFile::ReadResult::Unreadable)
            throw std::runtime_error("the settings file could not be read, so it was not rewritten");
        std::string error;
        if (!options->writepathfile(&error))
            throw std::runtime_error(error.empty() ? std::string("the settings file could not be written") : error);
    });
    startupStep("folder monitors", [this] {
        // Without a game-2 folder the names below would be relative to the current
        // directory, which has nothing to do with the game.
        if (state.game2Folder.empty())
            return;
        // The folder is joined as it is, with no separator added. With game2Folder "C:\G\", this
        // watches "C:\G\FEdata".
        FolderMonitor1->setFolder(state.game2Folder + "FEdata");
        FolderMonitor2->setFolder(state.game2Folder + "gamedata");
        FolderMonitor1->setWatchSubfolders(true);
        FolderMonitor2->setWatchSubfolders(true);
        FolderMonitor1->setActive(true);
        FolderMonitor2->setActive(true);
    });
}

void TForm1::setbmode(std::string_view mode)
{
    // Moderator status is looked up by state.userName. An unknown mode gives no changes, and the
    // buttons stay as they are.
    const std::optional<ButtonMode> changes =
        buttonMode(mode, state.scanOk, state.loungeSettings.isModerator(state.userName));
    if (!changes)
        return;
    applyButtonMode(*this, *changes, *Edit7);
    DsFancyButton21->setVisible(changes->moderatorButtons);
    DsFancyButton22->setVisible(changes->moderatorButtons);
}

void TForm1::addChatLine(const std::string& text, const QColor& colour)
{
    // Whether links and selection hiding apply depends on the window's current flags.
    appendChatLine(*RichEdit1, text, colour, m_linksOn, m_hideSelection);
}

void TForm1::sendmess(const std::string& text)
{
    addChatLine(text, QColor(0, 0, 0));
}

void TForm1::makesound(const std::string& name)
{
    if (!m_windows.Form17 || !m_windows.Form17->allowSounds())
        return;
    // The path is built as install folder + "sounds\" + name + ".wav", so "rdn" becomes
    // "<installFolder>sounds\rdn.wav", then passed through mapPath.
    platform::soundPlayer().play(platform::mapPath(state.installFolder + "sounds\\" + name + ".wav"));
}

void TForm1::AppException(const std::string&)
{
    // Only counts the failure; the message is not used.
    ++state.exceptionCount;
}

void TForm1::inetcall()
{
    // The skin page is loaded from the install folder, so it depends on state.installFolder having
    // been set.
    WebBrowser1->navigate(state.installFolder + kSkinPageName);
}

void TForm1::ComboBox2Change()
{
    // The fields are cleared first, so a game with no saved login leaves them empty and not
    // showing the previous game's login.
    const std::string chosen = fromQString(ComboBox2->currentText());
    state.gameSelector = gameOf(chosen);
    Edit5->clear();
    Edit1->clear();
    setgamepath(state, state.gameSelector, registry());
    if (const std::optional<SavedLogin> saved = savedLogin(state.settings, state.gameSelector)) {
        Edit5->setText(toQString(saved->name));
        Edit1->setText(toQString(saved->password));
    }
}

void TForm1::DsFancyButton4Click()
{
    platform::openWebAddress(state.loungeSettings.siteAddress);
}

void TForm1::DsFancyButton7Click()
{
    platform::openWebAddress(state.loungeSettings.siteAddress);
}

void TForm1::DsFancyButton8Click()
{
    // Hosts are restored before the close. closeEvent restores them again, so both paths leave the
    // hosts file restored.
    undoHostsRedirect();
    close();
}

void TForm1::undoHostsRedirect()
{
    raceMode().restoreHosts();
}

// Built on first use. The first call also wires Form11's callbacks, so Form11 must exist by then.
// Later calls, including the one from onActivate, return the same RaceMode.
RaceMode& TForm1::raceMode()
{
    if (!m_raceMode) {
        TForm11& raceWindow = *m_windows.Form11;
        m_raceSide = std::make_unique<TForm1RaceSide>(*this);
        m_raceMode = std::make_unique<RaceMode>(state, *m_raceSide, raceWindow);
        raceWindow.attach(state, *m_raceSide);
        raceWindow.onActivate = [this] { raceMode().axstart(state.raceTrackset); };
        raceWindow.onClose = [this] {
            // Closing the race window clears the created flag and the race status.
            state.createdRace = false;
            state.raceStatus.clear();
        };
    }
    return *m_raceMode;
}

void TForm1::DsFancyButton3Click()
{
    raceMode().goClicked(Edit7->text().toStdString());
}

void TForm1::Edit7Change()
{
    DsFancyButton3->setEnabled(true);
}

void TForm1::Timer2Timer()
{
    raceMode().Timer2Timer();
}

void TForm1::FolderMonitor1Change()
{
    raceMode().gameDataChanged(kFEDataArea);
}

void TForm1::FolderMonitor2Change()
{
    raceMode().gameDataChanged(kGameDataArea);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    try {
        // A failure to restore the hosts is only counted; the close still goes ahead.
        undoHostsRedirect();
    } catch (const std::exception& error) {
        AppException(error.what());
    }
    QWidget::closeEvent(event);
}

void TForm1::DsFancyButton10Click()
{
    m_windows.Form17->exec();
    // The skin page is reloaded after the options dialog returns, whatever the dialog's result.
    inetcall();
}

void TForm1::DsFancyButton11Click()
{
    openStatistics(this, state);
}

void TForm1::DsFancyButton16Click()
{
    // The current caption decides the next caption and whether the chat selection is hidden.
    const auto [caption, hide] = nextScrollCaption(state, fromQString(DsFancyButton16->text()));
    m_hideSelection = hide;
    DsFancyButton16->setText(toQString(caption));
    // Focus goes back to the chat input so typing can continue.
    Edit3->setFocus();
}

void TForm1::DsFancyButton17Click()
{
    m_windows.Form20->exec();
}

void TForm1::DsFancyButton18Click()
{
    m_windows.Form18->exec();
}

void TForm1::DsFancyButton20Click()
{
    m_windows.Form8->exec();
}

void TForm1::DsFancyButton9Click()
{
    m_windows.Form5->exec();
}

void TForm1::DsFancyButton13Click()
{
    // The payload and connect mode 2 are stored in state before the connection opens; the call
    // itself receives only the server name.
    state.accountPayload = freeText(fromQString(Edit5->text()));
    state.connectMode = 2;
    m_session->openConnection(fromQString(ComboBox2->currentText()));
    // The notice appears as soon as the connection starts, not after any reply.
    platform::messageBoxes().information(this, kEmailRequested);
}

void TForm1::DsFancyButton12Click()
{
    m_windows.Form21->exec();
}

void TForm1::DsFancyButton19Click()
{
    m_windows.Form21->exec();
}

void TForm1::DsFancyButton21Click()
{
    const std::optional<std::string> user = selectedUser(*ListBox1);
    std::optional<std::string> raceHost;
    // The row is checked against the session's race list, so a row past its end gives no race
    // host.
    if (const std::optional<int> row = selectedRace(); row && *row >= 0) {
        const auto& races = m_session->races();
        if (static_cast<std::size_t>(*row) < races.size())
            raceHost = races[static_cast<std::size_t>(*row)].host();
    }
    // bootRequest decides the target. No request means nothing is sent.
    const std::optional<BootRequest> request = bootRequest(user, raceHost, state.loginName, state.loungeSettings);
    if (!request)
        return;
    if (request->playSound)
        makesound("rdn");
    // The message is the boot code followed directly by the target, with nothing between them.
    writeSocket(std::string(protocol::out::kBootUser) + request->target);
}

void TForm1::DsFancyButton22Click()
{
    m_windows.Form9->exec();
}

void TForm1::readlanguage(const std::string& languageName)
{
    // With no file path, or a file that cannot be read, the captions stay as they are.
    const std::optional<std::string> file = languageFilePath(state.installFolder, languageName);
    if (!file)
        return;
    if (const std::optional<std::vector<std::string>> values = readLanguageFile(*file))
        applyLanguage(m_windows, *values);
}

}  // namespace lounge

namespace lounge {

void TForm1::bindLounge()
{
    // The login name and password are read from the fields each time the callbacks run, not copied
    // now. The null parent leaves deletion to the destructor.
    m_connection = new LoungeConnection(*ClientSocket1, *m_session,
                                        {[this] { return fromQString(Edit5->text()); },
                                         [this] { return fromQString(Edit1->text()); }},
                                        nullptr);

    connect(DsFancyButton1, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton1Click(); }));
    connect(DsFancyButton2, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton2Click(); }));
    connect(DsFancyButton5, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton5Click(); }));
    connect(DsFancyButton6, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton6Click(); }));
    connect(DsFancyButton14, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton14Click(); }));
    connect(DsFancyButton15, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton15Click(); }));
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, platform::guarded([this] { ListView1SelectItem(); }));
    connect(ListView1, &QTreeWidget::itemClicked, this, platform::guarded([this] { ListView1Click(); }));

    // Keys in the chat input and presses in the chat view both come to eventFilter.
    Edit3->installEventFilter(this);
    RichEdit1->viewport()->installEventFilter(this);
    // A right-click in the chat opens Form12's menu at the cursor, instead of the text box's own
    // menu.
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this, platform::guarded([this] { reshowmenu(); }));
}

void TForm1::closeSocket()
{
    m_connection->close();
}

void TForm1::writeSocket(const std::string& message)
{
    m_connection->write(message);
}

void TForm1::findurl()
{
    // Links are only ever turned on here; nothing in this window turns them off.
    m_linksOn = true;
}

std::string TForm1::linkAt(const QPoint& viewportPoint) const
{
    return fromQString(RichEdit1->anchorAt(viewportPoint));
}

bool TForm1::openLinkAt(const QPoint& viewportPoint)
{
    return openChatLinkAt(*RichEdit1, viewportPoint);
}

void TForm1::reshowmenu()
{
    // QCursor::pos() is in global coordinates, so the menu appears where the mouse is.
    m_windows.Form12->popUpAt(QCursor::pos());
}

namespace {

// The scan's chat lines go out through the lounge session like the other scan reports.
class ScanSide : public ScanView {
public:
    // The adapter lives only for the length of one crcscan call.
    explicit ScanSide(TForm1& form) : m_form(form) {}
    void repaint() override { m_form.repaint(); }
    // Scan messages go through the session instead of straight into the chat box.
    void crcmess(const std::string& text) override { m_form.session().crcmess(text); }
    void messageBox(const std::string& text) override { platform::messageBoxes().information(&m_form, text); }
    void enableCreateAndJoin() override
    {
        // Create and Join are enabled only when the scan asks for it.
        m_form.DsFancyButton2->setEnabled(true);
        m_form.DsFancyButton5->setEnabled(true);
    }

private:
    TForm1& m_form;
};

}  // namespace

int TForm1::crcscan(const std::string& listName)
{
    ScanSide side(*this);
    return GameFileScan().crcscan(state, listName, side);
}

void TForm1::raceModeEntered(RaceModeEntry entry, const std::string& payload)
{
    // Each kind of entry hands over to RaceMode, building it first if needed. Only Redirect uses
    // the payload.
    switch (entry) {
    case RaceModeEntry::Host:
        raceMode().hostRace();
        break;
    case RaceModeEntry::Redirect:
        raceMode().ipsetup(payload);
        break;
    case RaceModeEntry::Suspend:
        raceMode().suspend();
        break;
    }
}

void TForm1::joiner(const std::string& text)
{
    // The roster line read while the lounge is hidden belongs to the race window.
    if (m_windows.Form11)
        m_windows.Form11->joiner(text);
}

void TForm1::idleCheck()
{
    // Any idle check is handed straight to Form7.
    m_windows.Form7->sleeper();
}

void TForm1::infoMessage(const std::string& code)
{
    m_windows.Form6->infomess(code);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Every key press in the chat input is passed on, and the result decides whether the key is
    // consumed.
    if (watched == Edit3 && event->type() == QEvent::KeyPress)
        return Edit1KeyPress(static_cast<QKeyEvent*>(event));
    if (watched == RichEdit1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left press that opens a link is consumed. Other presses reach the chat view as
        // normal.
        if (mouse->button() == Qt::LeftButton && openLinkAt(mouse->position().toPoint()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::Edit1KeyPress(QKeyEvent* key)
{
    // Handles the keys of the chat input Edit3. When this returns true, the key never reaches the
    // field.
    return chatInputKey(*m_session, *Edit3, *key);
}

std::optional<int> TForm1::selectedRace() const
{
    return selectedRow(*ListView1);
}

void TForm1::DsFancyButton1Click()
{
    // Only the server and login name are passed; the password reaches the session through the
    // connection's callback.
    m_session->loginClicked(fromQString(ComboBox2->currentText()), fromQString(Edit5->text()));
}

void TForm1::DsFancyButton2Click()
{
    m_session->createClicked();
}

void TForm1::DsFancyButton5Click()
{
    // The selection may be empty; the session decides what to do with no row.
    m_session->joinClicked(selectedRace());
}

void TForm1::DsFancyButton6Click()
{
    m_session->logoutClicked();
}

void TForm1::DsFancyButton14Click()
{
    // The user, the race and the typed text are all read at the moment of the click.
    m_session->whisperClicked(selectedUser(*ListBox1), selectedRace(), fromQString(Edit3->text()));
}

void TForm1::DsFancyButton15Click()
{
    m_session->scanClicked();
}

void TForm1::ListView1SelectItem()
{
    m_session->raceSelected();
}

void TForm1::ListView1Click()
{
    // A click sends the selected row as well, in addition to the selection-change call above.
    m_session->raceClicked(selectedRace());
}

}  // namespace lounge
