/*
 * Runs the Options dialog over the skinned base. It edits the program's settings file, the skin
 * colours, the language and the server list, all held in the main window's MainState. readpathfile
 * loads the file into the boxes and applies colours, skin page, sounds, language and server mode.
 * Save copies the boxes back, writes the file and restarts the program through startProgram and
 * endProgram. getservers fills the server table either from a file (Manual, Last Used) or from a
 * page fetched by the ServerListFetcher; serverload then copies that table into both server combos
 * and, while logged out, re-enables Login and reports the outcome in the chat box. Choosing a new
 * game folder clears scanOk and switches Create and Join off until a new scan.
 */
#include "lounge/windows/TForm17.h"

#include "lounge/windows/LoungeWindows.h"
#include "lounge/ServerList.h"
#include "lounge/ServerTable.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/SkinPage.h"
#include "lounge/windows/TForm1.h"
#include "lounge/TextCodecs.h"
#include "platform/Module.h"
#include "platform/qt/Application.h"
#include "platform/WindowsPath.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/TextConvert.h"
#include "platform/qt/TypingLimit.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <stdexcept>
#include <system_error>

using platform::ConfirmButtons;
using platform::TDsFancyButton;
using platform::fromQString;
using platform::messageBoxes;
using platform::toQString;

namespace lounge {
namespace {

// This order is ComboBox1's item order. setModeBox falls back to index 0 for an unknown name, so
// Automatic is the default mode.
const char* const kModes[] = {kServerModeAutomatic, kServerModeManual, kServerModeLastUsed};
// Six spaces: once a colour is chosen, a colour box shows only its background colour, never
// readable text.
const char* const kColourBlanks = "      ";

QLineEdit* edit(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The folder part of a file name, up to and including its last "\".
std::string folderOf(const std::string& file)
{
    // Example: "C:\Games\TZ\tz.exe" gives "C:\Games\TZ\", keeping the trailing separator. A name
    // with no "\" at all gives an empty string.
    const std::string windows = platform::toWindowsSeparators(file);
    const std::size_t last = windows.rfind('\\');
    return last == std::string::npos ? std::string() : windows.substr(0, last + 1);
}

}  // namespace

// The caption "Options" becomes the title label's text through the base constructor. The controls
// must exist before the fetcher's completion handler can run, since that handler writes into them.
TForm17::TForm17(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Options"))
{
    setObjectName(QStringLiteral("Form17"));
    buildControls();
    // The fetcher is a child of the dialog, so it is deleted with it. It completes asynchronously,
    // and its finished signal runs WebBrowser2NavigateComplete2.
    m_fetcher = new ServerListFetcher(this);
    m_fetcher->setObjectName(QStringLiteral("WebBrowser2"));
    connect(m_fetcher, &ServerListFetcher::finished, this, platform::guarded([this] { WebBrowser2NavigateComplete2(); }));
    // startProgram and endProgram are replaceable members. By default the restart after Save
    // launches the program detached in a given folder, then ends the event loop with exit code 0.
    startProgram = [](const QString& program, const QStringList& arguments, const QString& folder) {
        return QProcess::startDetached(program, arguments, folder);
    };
    endProgram = [] { QCoreApplication::exit(0); };
}

// Form1 is dereferenced without a check. Every handler and loader here relies on the main window
// already existing.
TForm1& TForm17::main() const
{
    return *windows().Form1;
}

// Lays out two columns. The left holds user names, paths and appearance; the right holds servers,
// languages and Save/Cancel. Every button and the three change handlers are wired at the end.
// Object names match the names the language files and lookups use.
void TForm17::buildControls()
{
    const auto button = [](const char* name, const char* caption, QWidget* parent) {
        auto* made = new TDsFancyButton(QString::fromLatin1(caption), parent);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    body()->addLayout(columns, 1);

    // Saved user names and passwords.
    QFrame* users = makePanel(this, QStringLiteral("Panel2"));
    auto* usersGrid = new QGridLayout(users);
    // Row 0 is the panel title across all three columns. Names go in column 1 and passwords in
    // column 2 from row 1 down.
    usersGrid->addWidget(makeLabel(QStringLiteral("Username & Password"), users, "Label1"), 0, 0, 1, 3);
    usersGrid->addWidget(makeLabel(QStringLiteral("Name"), users, "Label2"), 1, 1);
    usersGrid->addWidget(makeLabel(QStringLiteral("Password"), users, "Label16"), 1, 2);
    Edit4 = edit("Edit4", users);
    Edit5 = edit("Edit5", users);
    Edit6 = edit("Edit6", users);
    Edit7 = edit("Edit7", users);
    // Only the two password boxes hide their text.
    Edit5->setEchoMode(QLineEdit::Password);
    Edit7->setEchoMode(QLineEdit::Password);
    // The AX row holds Game2's name and password, and the TZ row Game1's, matching how
    // readpathfile and Save map these boxes.
    usersGrid->addWidget(makeLabel(QStringLiteral("AX"), users, "Label17"), 2, 0);
    usersGrid->addWidget(Edit4, 2, 1);
    usersGrid->addWidget(Edit5, 2, 2);
    usersGrid->addWidget(makeLabel(QStringLiteral("TZ"), users, "Label18"), 3, 0);
    usersGrid->addWidget(Edit6, 3, 1);
    usersGrid->addWidget(Edit7, 3, 2);
    left->addWidget(users);

    // Paths.
    QFrame* paths = makePanel(this, QStringLiteral("Panel3"));
    auto* pathsGrid = new QGridLayout(paths);
    pathsGrid->addWidget(makeLabel(QStringLiteral("Paths"), paths, "Label3"), 0, 0, 1, 3);
    Edit1 = edit("Edit1", paths);
    Edit2 = edit("Edit2", paths);
    Edit3 = edit("Edit3", paths);
    DsFancyButton6 = button("DsFancyButton6", "Browse", paths);
    DsFancyButton7 = button("DsFancyButton7", "Browse", paths);
    DsFancyButton8 = button("DsFancyButton8", "Browse", paths);
    struct CaptionedRow {
        const char* caption;
        const char* labelName;
        QLineEdit* box;
        TDsFancyButton* button;
    };
    // Each row places a caption in column 0, a box in column 1 and its Browse button in column 2,
    // starting at row 1 under the title. RDN is the program's folder (Edit1, InstallFolder), AX
    // the Game2 folder (Edit2) and TZ the Game1 folder (Edit3).
    const CaptionedRow pathRows[] = {{"RDN", "Label4", Edit1, DsFancyButton6},
                                     {"AX", "Label5", Edit2, DsFancyButton7},
                                     {"TZ", "Label19", Edit3, DsFancyButton8}};
    int row = 1;
    for (const CaptionedRow& line : pathRows) {
        const std::pair<QLineEdit*, TDsFancyButton*> controls{line.box, line.button};
        pathsGrid->addWidget(makeLabel(QString::fromLatin1(line.caption), paths, line.labelName), row, 0);
        pathsGrid->addWidget(controls.first, row, 1);
        pathsGrid->addWidget(controls.second, row, 2);
        ++row;
    }
    left->addWidget(paths);

    // Appearance.
    QFrame* looks = makePanel(this, QStringLiteral("Panel4"));
    auto* looksGrid = new QGridLayout(looks);
    looksGrid->addWidget(makeLabel(QStringLiteral("Appearance"), looks, "Label14"), 0, 0, 1, 3);
    Edit16 = edit("Edit16", looks);
    Edit17 = edit("Edit17", looks);
    Edit20 = edit("Edit20", looks);
    Edit21 = edit("Edit21", looks);
    DsFancyButton2 = button("DsFancyButton2", "Select", looks);
    DsFancyButton3 = button("DsFancyButton3", "Select", looks);
    DsFancyButton4 = button("DsFancyButton4", "Select", looks);
    DsFancyButton5 = button("DsFancyButton5", "Select", looks);
    const CaptionedRow colourRows[] = {{"UserText", "Label15", Edit16, DsFancyButton2},
                                       {"Panels", "Label21", Edit17, DsFancyButton3},
                                       {"Labels", "Label28", Edit20, DsFancyButton4},
                                       {"Buttons", "Label29", Edit21, DsFancyButton5}};
    // The four colour rows take rows 1 to 4, leaving row at 5 for the background image below.
    row = 1;
    for (const CaptionedRow& line : colourRows) {
        const std::pair<QLineEdit*, TDsFancyButton*> controls{line.box, line.button};
        // The colour is the value of these boxes, held in their background, so they are read-only
        // and kept narrow; only the Select buttons change them.
        controls.first->setReadOnly(true);
        controls.first->setMaximumWidth(70);
        looksGrid->addWidget(makeLabel(QString::fromLatin1(line.caption), looks, line.labelName), row, 0);
        looksGrid->addWidget(controls.first, row, 1);
        looksGrid->addWidget(controls.second, row, 2);
        ++row;
    }
    Edit18 = edit("Edit18", looks);
    DsFancyButton1 = button("DsFancyButton1", "Browse", looks);
    looksGrid->addWidget(makeLabel(QStringLiteral("Background Image"), looks, "Label22"), row, 0);
    looksGrid->addWidget(Edit18, row, 1);
    looksGrid->addWidget(DsFancyButton1, row, 2);
    // The boxes' captions are labels of their own, as the language files caption them.
    CheckBox1 = new QCheckBox(looks);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Allow Sounds starts ticked and stays ticked unless the settings file gives a sounds value.
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(looks);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    const std::pair<QCheckBox*, QLabel*> ticks[] = {
        {CheckBox1, makeLabel(QStringLiteral("Allow Sounds"), looks, "Label27")},
        {CheckBox2, makeLabel(QStringLiteral("Save Replays"), looks, "Label30")}};
    // ++row puts the two tick rows at rows 6 and 7, right under the background image on row 5,
    // each spanning all three columns.
    for (const auto& [box, caption] : ticks) {
        auto* tickRow = new QHBoxLayout;
        tickRow->addWidget(box);
        tickRow->addWidget(caption);
        tickRow->addStretch(1);
        looksGrid->addLayout(tickRow, ++row, 0, 1, 3);
    }
    left->addWidget(looks);

    // Servers.
    QFrame* servers = makePanel(this, QStringLiteral("Panel5"));
    auto* serversColumn = new QVBoxLayout(servers);
    serversColumn->addWidget(makeLabel(QStringLiteral("Servers"), servers, "Label8"));
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(makeLabel(QStringLiteral("Server Type"), servers, "Label6"));
    ComboBox1 = new QComboBox(servers);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The items follow kModes, so index 0 is Automatic.
    for (const char* mode : kModes)
        ComboBox1->addItem(QString::fromLatin1(mode));
    modeRow->addWidget(ComboBox1, 1);
    serversColumn->addLayout(modeRow);
    // A skin panel of its own, so its labels take the label colour like every other.
    ServerPanel = makePanel(servers, QStringLiteral("Panel8"));
    ServerPanel->setFrameShape(QFrame::NoFrame);
    auto* manual = new QGridLayout(ServerPanel);
    manual->setContentsMargins(0, 0, 0, 0);
    ComboBox3 = new QComboBox(ServerPanel);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->setEditable(true);
    // The game box is editable and offers AX and TZ. Its text becomes the first half of the "game
    // - name" entry that Add/Save builds.
    ComboBox3->addItems({QStringLiteral("AX"), QStringLiteral("TZ")});
    Edit8 = edit("Edit8", ServerPanel);
    platform::limitTypedLength(Edit8, 15);
    Edit9 = edit("Edit9", ServerPanel);
    Edit10 = edit("Edit10", ServerPanel);
    // At most five characters, enough for the largest port, 65535.
    Edit10->setMaxLength(5);
    ComboBox2 = new QComboBox(ServerPanel);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    manual->addWidget(makeLabel(QStringLiteral("Game"), ServerPanel), 0, 0);
    manual->addWidget(ComboBox3, 0, 1);
    manual->addWidget(makeLabel(QStringLiteral("Name"), ServerPanel, "Label9"), 1, 0);
    manual->addWidget(Edit8, 1, 1);
    manual->addWidget(makeLabel(QStringLiteral("IP Address"), ServerPanel, "Label10"), 2, 0);
    manual->addWidget(Edit9, 2, 1);
    manual->addWidget(makeLabel(QStringLiteral("Port"), ServerPanel, "Label11"), 3, 0);
    manual->addWidget(Edit10, 3, 1);
    manual->addWidget(makeLabel(QStringLiteral("Server List"), ServerPanel, "Label7"), 4, 0);
    manual->addWidget(ComboBox2, 4, 1);
    auto* serverButtons = new QHBoxLayout;
    DsFancyButton11 = button("DsFancyButton11", "Add/Save", ServerPanel);
    DsFancyButton13 = button("DsFancyButton13", "Remove", ServerPanel);
    DsFancyButton12 = button("DsFancyButton12", "DeleteFile", ServerPanel);
    DsFancyButton14 = button("DsFancyButton14", "SaveFile", ServerPanel);
    for (QWidget* w : {DsFancyButton11, DsFancyButton13, DsFancyButton12, DsFancyButton14})
        serverButtons->addWidget(w);
    manual->addLayout(serverButtons, 5, 0, 1, 2);
    serversColumn->addWidget(ServerPanel);
    // Hidden until showManualControls finds the mode set to Manual.
    ServerPanel->hide();
    right->addWidget(servers);

    // Language selection.
    QFrame* languages = makePanel(this, QStringLiteral("Panel6"));
    auto* languageGrid = new QGridLayout(languages);
    languageGrid->addWidget(makeLabel(QStringLiteral("Language Selection"), languages, "Label25"), 0, 0, 1, 4);
    // Eleven flags, placed four to a row on rows 1 to 3 (for example, i = 10 lands on row 3,
    // column 2), which leaves row 4 for the Selected box. Image3 and Image10 both choose English.
    const std::pair<const char*, const char*> flags[] = {
        {"Image3", "English"},  {"Image4", "Norwegian"}, {"Image5", "Chinese"},   {"Image6", "French"},
        {"Image7", "Russian"},  {"Image8", "German"},    {"Image9", "Romanian"},  {"Image10", "English"},
        {"Image11", "Italian"}, {"Image12", "PigLatin"}, {"Image13", "Portuguese"}};
    // Same order as flags. The loop bound of 11 must match the length of both arrays.
    void (TForm17::*const handlers[])() = {
        &TForm17::Image3Click, &TForm17::Image4Click,  &TForm17::Image5Click,  &TForm17::Image6Click,
        &TForm17::Image7Click, &TForm17::Image8Click,  &TForm17::Image9Click,  &TForm17::Image10Click,
        &TForm17::Image11Click, &TForm17::Image12Click, &TForm17::Image13Click};
    for (int i = 0; i < 11; ++i) {
        auto* flag = new QToolButton(languages);
        flag->setObjectName(QString::fromLatin1(flags[i].first));
        flag->setText(QString::fromLatin1(flags[i].second));
        flag->setToolButtonStyle(Qt::ToolButtonTextOnly);
        flag->setAutoRaise(true);
        // Each lambda captures its own member pointer by value, so every flag calls its own
        // handler.
        connect(flag, &QToolButton::clicked, this, platform::guarded([this, handler = handlers[i]] { (this->*handler)(); }));
        languageGrid->addWidget(flag, 1 + i / 4, i % 4);
    }
    Edit19 = edit("Edit19", languages);
    Edit19->setReadOnly(true);
    languageGrid->addWidget(makeLabel(QStringLiteral("Selected"), languages, "Label26"), 4, 0);
    languageGrid->addWidget(Edit19, 4, 1, 1, 3);
    right->addWidget(languages);

    // Save Changes.
    QFrame* save = makePanel(this, QStringLiteral("Panel7"));
    auto* saveRow = new QHBoxLayout(save);
    saveRow->addWidget(makeLabel(QStringLiteral("Save Changes"), save, "Label24"));
    saveRow->addStretch(1);
    DsFancyButton9 = button("DsFancyButton9", "Save", save);
    DsFancyButton10 = button("DsFancyButton10", "Cancel", save);
    saveRow->addWidget(DsFancyButton9);
    saveRow->addWidget(DsFancyButton10);
    right->addWidget(save);
    right->addStretch(1);

    connect(DsFancyButton1, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton1Click(); }));
    connect(DsFancyButton2, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton2Click(); }));
    connect(DsFancyButton3, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton3Click(); }));
    connect(DsFancyButton4, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton4Click(); }));
    connect(DsFancyButton5, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton5Click(); }));
    connect(DsFancyButton6, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton6Click(); }));
    connect(DsFancyButton7, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton7Click(); }));
    connect(DsFancyButton8, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton8Click(); }));
    connect(DsFancyButton9, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton9Click(); }));
    connect(DsFancyButton10, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton10Click(); }));
    connect(DsFancyButton11, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton11Click(); }));
    connect(DsFancyButton12, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton12Click(); }));
    connect(DsFancyButton13, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton13Click(); }));
    connect(DsFancyButton14, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton14Click(); }));
    // textEdited fires only when the user types, so the setText calls in readpathfile and
    // FormActivate do not clear scanOk. Likewise, activated fires only on a user's choice, so
    // setModeBox does not trigger ComboBox1Change.
    connect(Edit2, &QLineEdit::textEdited, this, platform::guarded([this] { Edit2Change(); }));
    connect(ComboBox1, &QComboBox::activated, this, platform::guarded([this] { ComboBox1Change(); }));
    connect(ComboBox2, &QComboBox::activated, this, platform::guarded([this] { ComboBox2Change(); }));
    // The starting size of the dialog; the layouts share it out between the two columns.
    resize(860, 600);
}

// ---- Settings file -------------------------------------------------------------------

SettingsFile::ReadResult TForm17::readpathfile()
{
    // Reads the settings file, then pushes each value into its box and into the live windows. The
    // read's result is returned only after every step below has run.
    MainState& state = main().state;
    SettingsFile& settings = state.settings;
    const SettingsFile::ReadResult result = settings.read(SettingsFile::pathFor(state.installFolder));

    Edit1->setText(toQString(settings.value(SettingsLine::InstallFolder)));
    Edit2->setText(toQString(settings.value(SettingsLine::Game2Folder)));
    Edit3->setText(toQString(settings.value(SettingsLine::Game1Folder)));
    // Edit19 is filled from LanguageCopy first and is overwritten further down with the Language
    // line.
    Edit19->setText(toQString(settings.value(SettingsLine::LanguageCopy)));
    Edit4->setText(toQString(settings.value(SettingsLine::Game2UserName)));
    Edit5->setText(toQString(settings.value(SettingsLine::Game2Password)));
    Edit6->setText(toQString(settings.value(SettingsLine::Game1UserName)));
    Edit7->setText(toQString(settings.value(SettingsLine::Game1Password)));

    setBoxColour(Edit16, toQColor(StrToColor(settings.value(SettingsLine::ChatColour))));

    // The chat colour is taken before applyColourDefaults runs, and the panel, label and button
    // colours after it.
    settings.applyColourDefaults();
    const QColor panels = toQColor(StrToColor(settings.value(SettingsLine::PanelColour)));
    const QColor labels = toQColor(StrToColor(settings.value(SettingsLine::LabelColour)));
    const QColor buttons = toQColor(StrToColor(settings.value(SettingsLine::ButtonColour)));
    setBoxColour(Edit17, panels);
    setBoxColour(Edit20, labels);
    setBoxColour(Edit21, buttons);
    // The three skin colours are painted over every skinned window straight away, not only shown
    // in their boxes.
    panelset(panels);
    labelset(labels);
    buttonset(buttons);

    const std::string& picture = settings.value(SettingsLine::BackgroundPicture);
    Edit18->setText(toQString(picture));
    // A skin page that cannot be written is reported once the remaining values are in
    // place: stopping here would leave sounds, language and mode at values that a later
    // "Save" would write over the file's own.
    const bool skinPageWritten = picture.empty() || writecss(state.installFolder, picture);
    // The main window reloads its skin page even when writing it failed, so it shows whatever page
    // is on disk.
    main().inetcall();

    // With no sounds value in the file, the tick box keeps its current state, which is ticked when
    // the window is new.
    if (const std::optional<bool> sounds = settings.sounds())
        CheckBox1->setChecked(*sounds);

    settings.applyLanguageDefault();
    // The language takes effect at once on every window. The box then shows that same value,
    // replacing the LanguageCopy text set above.
    main().readlanguage(settings.value(SettingsLine::Language));
    Edit19->setText(toQString(settings.value(SettingsLine::Language)));

    // An unknown or empty mode selects index 0, Automatic.
    setModeBox(settings.value(SettingsLine::ServerListMode));
    if (!skinPageWritten)
        throw std::runtime_error("the skin page could not be written");
    return result;
}

// Saves the in-memory settings to the same path readpathfile reads from and returns whether the
// write succeeded. Save sets the values before calling this.
bool TForm17::writepathfile(std::string* error)
{
    MainState& state = main().state;
    return state.settings.write(SettingsFile::pathFor(state.installFolder), error);
}

// ---- Skin colours ----------------------------------------------------------------------

void TForm17::panelset(const QColor& colour)
{
    // Each skinned window receives the colour. readpathfile and Save call this after changing the
    // panel colour.
    for (QWidget* window : windows().skinned())
        paintPanels(window, colour);
}

void TForm17::labelset(const QColor& colour)
{
    for (QWidget* window : windows().skinned())
        paintLabels(window, colour);
}

void TForm17::buttonset(const QColor& colour)
{
    for (QWidget* window : windows().skinned())
        paintButtons(window, colour);
}

// Reads the tick box live, so a change affects sounds at once, before Save writes it to the file.
bool TForm17::allowSounds() const
{
    return CheckBox1->isChecked();
}

// ---- Server list -----------------------------------------------------------------------

std::string TForm17::serverListMode() const
{
    // An empty combo text, with no item chosen, counts as Automatic.
    const std::string mode = fromQString(ComboBox1->currentText());
    return mode.empty() ? std::string(kServerModeAutomatic) : mode;
}

void TForm17::setModeBox(const std::string& mode)
{
    // findText returns -1 for an unknown name, for example an empty settings line, and index 0
    // (Automatic) is chosen instead.
    const int index = ComboBox1->findText(toQString(mode));
    ComboBox1->setCurrentIndex(index >= 0 ? index : 0);
}

void TForm17::getservers()
{
    // The table is emptied first, so a failed file read or fetch leaves an empty list, and
    // serverload then reports the failure.
    MainState& state = main().state;
    state.servers.clear();
    const std::string mode = serverListMode();
    if (mode == kServerModeManual || mode == kServerModeLastUsed) {
        // A page still loading for an earlier "Automatic" would otherwise land on top
        // of the list read from the file.
        m_fetcher->cancel();
        std::string failure;
        // serverFileForMode picks the file for Manual or Last Used. failure collects the read's
        // error text, which serverload reports in the chat box while logged out.
        readserverfile(state.servers, serverFilePath(state.installFolder, serverFileForMode(mode)), &failure);
        serverload(failure);
        return;
    }
    std::string address;
    try {
        address = serverListAddress(state.loungeSettings);
    } catch (const CodecError&) {
        // A caller name the codec cannot carry: no page can be asked for, so this ends
        // as a load that failed, with an empty list and Login on.
        m_fetcher->cancel();
        serverload("the caller name is too long");
        return;
    }
    // Asynchronous: the list arrives later through WebBrowser2NavigateComplete2. Until then the
    // table stays empty.
    m_fetcher->start(address);
}

void TForm17::WebBrowser2NavigateComplete2()
{
    // The mode may have changed while the page loaded; the list it chose stands.
    if (serverListMode() != kServerModeAutomatic)
        return;
    // The fetched entries go into the shared table, and the fetcher's failure text, if any, is
    // reported as for a file read.
    applyServerList(main().state.servers, m_fetcher->entries());
    serverload(m_fetcher->failure());
}

void TForm17::serverload(const std::string& failure)
{
    TForm1& form1 = main();
    MainState& state = form1.state;
    // The chat colour is re-read from the settings on each load, stored in the state and applied
    // as the text colour of the main window's input box.
    state.chatColour = StrToColor(state.settings.value(SettingsLine::ChatColour));
    QPalette palette = form1.Edit3->palette();
    palette.setColor(QPalette::Text, toQColor(state.chatColour));
    form1.Edit3->setPalette(palette);

    // Refilling the combo selects its first item; while logged in the choice belongs to
    // the open connection and is put back.
    const QString chosen = form1.ComboBox2->currentText();
    form1.ComboBox2->clear();
    // The Options combo is refilled with the same names in the same order as the main window's
    // combo.
    ComboBox2->clear();
    for (const std::string& name : state.servers.usedNames()) {
        form1.ComboBox2->addItem(toQString(name));
        ComboBox2->addItem(toQString(name));
    }
    const ServerSlot& first = state.servers.slot(0);
    // The Options combo always shows slot 0's name, whether or not anyone is logged in.
    ComboBox2->setCurrentText(toQString(first.name));
    if (state.loggedIn)
        form1.ComboBox2->setCurrentIndex(form1.ComboBox2->findText(chosen, Qt::MatchExactly));
    else
        form1.ComboBox2->setCurrentIndex(form1.ComboBox2->count() > 0 ? 0 : -1);

    // Only in Manual mode do the edit boxes take slot 0's values. Its name was built by Add/Save
    // as game + " - " + name, for example "AX - Home", and is split back into the game box and the
    // name box.
    if (serverListMode() == kServerModeManual) {
        ComboBox3->setCurrentText(toQString(serverGame(first.name)));
        Edit8->setText(toQString(serverDisplayName(first.name)));
        Edit9->setText(toQString(first.host));
        Edit10->setText(toQString(first.port));
    }
    // Only while logged out is the main window's server choice applied, Login switched on and the
    // outcome written to the chat box. While logged in, a reload stays silent.
    if (!state.loggedIn) {
        form1.ComboBox2Change();
        form1.DsFancyButton1->setEnabled(true);
        form1.sendmess(serverListLine(failure));
    }
}

// ---- Handlers --------------------------------------------------------------------------

void TForm17::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on every show, so the boxes always start from the settings held in memory.
    FormActivate();
}

// Refills the boxes it sets from the in-memory settings, not from the file, so edits left in those
// boxes without Save are replaced. The picture box, the tick box and the language box keep their
// contents.
void TForm17::FormActivate()
{
    const MainState& state = main().state;
    const SettingsFile& settings = state.settings;
    inetcall();
    const std::string& program = settings.value(SettingsLine::InstallFolder);
    // An empty InstallFolder line shows the folder the program is running from.
    Edit1->setText(toQString(program.empty() ? state.installFolder : program));
    Edit2->setText(toQString(settings.value(SettingsLine::Game2Folder)));
    Edit3->setText(toQString(settings.value(SettingsLine::Game1Folder)));
    // The four colour boxes are repainted only when the chat colour line has a value; otherwise
    // they keep their previous colours.
    if (!settings.value(SettingsLine::ChatColour).empty()) {
        setBoxColour(Edit16, toQColor(StrToColor(settings.value(SettingsLine::ChatColour))));
        setBoxColour(Edit17, toQColor(StrToColor(settings.value(SettingsLine::PanelColour))));
        setBoxColour(Edit20, toQColor(StrToColor(settings.value(SettingsLine::LabelColour))));
        setBoxColour(Edit21, toQColor(StrToColor(settings.value(SettingsLine::ButtonColour))));
    }
    Edit4->setText(toQString(settings.value(SettingsLine::Game2UserName)));
    Edit5->setText(toQString(settings.value(SettingsLine::Game2Password)));
    Edit6->setText(toQString(settings.value(SettingsLine::Game1UserName)));
    Edit7->setText(toQString(settings.value(SettingsLine::Game1Password)));
    setModeBox(settings.serverListMode());
    // The game box shows the game of the last scan.
    ComboBox3->setCurrentText(toQString(state.scanGame));
    // Comes after setModeBox, so the manual panel's visibility matches the mode just set.
    showManualControls();
}

void TForm17::showManualControls()
{
    ServerPanel->setVisible(serverListMode() == kServerModeManual);
}

// Abort changes nothing. On OK, the language applies to every window at once, but it reaches the
// settings file only through Save, which copies Edit19 into both the Language and LanguageCopy
// lines.
void TForm17::languageFlag(const char* language)
{
    if (!messageBoxes().confirm(this, kImmediateEffectConfirmText, ConfirmButtons::OkAbort))
        return;
    Edit19->setText(QString::fromLatin1(language));
    main().readlanguage(language);
}

void TForm17::Image3Click() { languageFlag("English"); }
void TForm17::Image4Click() { languageFlag("Norwegian"); }
void TForm17::Image5Click() { languageFlag("Chinese"); }
void TForm17::Image6Click() { languageFlag("French"); }
void TForm17::Image7Click() { languageFlag("Russian"); }
void TForm17::Image8Click() { languageFlag("German"); }
void TForm17::Image9Click() { languageFlag("Romanian"); }
void TForm17::Image10Click() { languageFlag("English"); }
void TForm17::Image11Click() { languageFlag("Italian"); }
void TForm17::Image12Click() { languageFlag("PigLatin"); }
void TForm17::Image13Click() { languageFlag("Portuguese"); }

void TForm17::DsFancyButton1Click()
{
    // The picker opens in the install folder's "images" subfolder.
    const QString folder = QString::fromStdString(platform::mapPath(main().state.installFolder + "images").string());
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Background Image"), folder,
                                                      QStringLiteral("Pictures (*.bmp *.jpg *.jpeg *.gif *.png)"));
    if (!file.isEmpty())
        pictureChosen(fromQString(file));
}

void TForm17::pictureChosen(const std::string& chosen)
{
    // A cancelled picker, an empty name or Abort leaves the picture as it is.
    if (chosen.empty() || !messageBoxes().confirm(this, kImmediateEffectConfirmText, ConfirmButtons::OkAbort))
        return;
    // Stored as the path boxes store paths, with "\" separators; mapPath reads it back.
    const std::string file = platform::toWindowsSeparators(chosen);
    Edit18->setText(toQString(file));
    // The skin page is written and shown at once. The picture's path reaches the settings file
    // only through Save. A failed write throws after Edit18 already shows the new file.
    if (!writecss(main().state.installFolder, file))
        throw std::runtime_error("the skin page could not be written");
    inetcall();
}

void TForm17::chooseColour(QLineEdit* box)
{
    // The dialog starts from the box's current colour. Cancelling returns an invalid colour, and
    // nothing changes.
    const QColor colour = QColorDialog::getColor(boxColour(box), this);
    if (colour.isValid())
        colourChosen(box, colour);
}

void TForm17::colourChosen(QLineEdit* box, const QColor& colour)
{
    setBoxColour(box, colour);
    // The colour stays in the box's background only; the settings take it in Save through
    // boxColour.
    box->setText(QString::fromLatin1(kColourBlanks));
}

void TForm17::DsFancyButton2Click() { chooseColour(Edit16); }
void TForm17::DsFancyButton3Click() { chooseColour(Edit17); }
void TForm17::DsFancyButton4Click() { chooseColour(Edit20); }
void TForm17::DsFancyButton5Click() { chooseColour(Edit21); }

void TForm17::browsePath(QLineEdit* box)
{
    // The file dialog opens in the folder the box already names. The user picks any file in the
    // wanted folder, and only its folder is kept.
    const QString folder = QString::fromStdString(platform::mapPath(fromQString(box->text())).string());
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Browse"), folder);
    if (!file.isEmpty())
        pathChosen(box, fromQString(file));
}

void TForm17::pathChosen(QLineEdit* box, const std::string& file)
{
    // Example: picking "C:\Games\TZ\tz.exe" gives "C:\Games\TZ\". If that matches the box already,
    // nothing happens and the last scan result stands.
    const std::string folder = folderOf(file);
    if (folder == fromQString(box->text()))
        return;
    box->setText(toQString(folder));
    TForm1& form1 = main();
    // A new folder means the last scan no longer applies, so Create and Join stay off until a scan
    // succeeds again.
    form1.state.scanOk = false;
    form1.DsFancyButton2->setEnabled(false);
    form1.DsFancyButton5->setEnabled(false);
}

void TForm17::DsFancyButton6Click() { browsePath(Edit1); }
void TForm17::DsFancyButton7Click() { browsePath(Edit2); }
void TForm17::DsFancyButton8Click() { browsePath(Edit3); }

void TForm17::Edit2Change()
{
    // Typing in the Game2 folder box clears scanOk only; Create and Join keep their current state.
    main().state.scanOk = false;
}

// Copies every box into the in-memory settings, repaints the skin, writes the file, then restarts
// the program. Abort leaves both the settings and the file untouched.
void TForm17::DsFancyButton9Click()
{
    if (!messageBoxes().confirm(this, kSaveConfirmText, ConfirmButtons::OkAbort))
        return;
    MainState& state = main().state;
    SettingsFile& settings = state.settings;
    settings.setValue(SettingsLine::InstallFolder, fromQString(Edit1->text()));
    settings.setValue(SettingsLine::Game2Folder, fromQString(Edit2->text()));
    settings.setValue(SettingsLine::Game1Folder, fromQString(Edit3->text()));
    settings.setValue(SettingsLine::LanguageCopy, fromQString(Edit19->text()));
    settings.setValue(SettingsLine::Game2UserName, fromQString(Edit4->text()));
    settings.setValue(SettingsLine::Game2Password, fromQString(Edit5->text()));
    settings.setValue(SettingsLine::Game1UserName, fromQString(Edit6->text()));
    settings.setValue(SettingsLine::Game1Password, fromQString(Edit7->text()));
    // Colours are stored as hex text taken from each box's background.
    settings.setValue(SettingsLine::ChatColour, ColorToHex(fromQColor(boxColour(Edit16))));
    settings.setValue(SettingsLine::PanelColour, ColorToHex(fromQColor(boxColour(Edit17))));
    settings.setValue(SettingsLine::LabelColour, ColorToHex(fromQColor(boxColour(Edit20))));
    settings.setValue(SettingsLine::ButtonColour, ColorToHex(fromQColor(boxColour(Edit21))));
    settings.setValue(SettingsLine::BackgroundPicture, fromQString(Edit18->text()));
    settings.setValue(SettingsLine::ServerListMode, serverListMode());
    settings.setValue(SettingsLine::Sounds, SettingsFile::soundsValue(CheckBox1->isChecked()));
    // Edit19 is written twice, as the Language line here and as LanguageCopy above.
    settings.setValue(SettingsLine::Language, fromQString(Edit19->text()));

    panelset(boxColour(Edit17));
    labelset(boxColour(Edit20));
    buttonset(boxColour(Edit21));
    if (!writepathfile()) {
        // Restarting now would bring back the old settings as if they had been saved.
        messageBoxes().information(this, kSaveFailedText);
        return;
    }
    messageBoxes().information(this, kSaveCompletedText);
    // The program starts anew from the saved values: our own executable, in the install
    // folder, with an argument vector (no shell).
    const std::string folder = state.installFolder.empty() ? std::string(".") : state.installFolder;
    const QString program = QString::fromStdString(platform::programPath().string());
    const QString workFolder = QString::fromStdString(platform::mapPath(folder).string());
    // The program exits only when the new copy has started. If it fails to start, the dialog
    // closes and this process goes on with the new settings already in memory.
    if (startProgram && startProgram(program, {}, workFolder) && endProgram)
        endProgram();
    accept();
}

void TForm17::DsFancyButton10Click()
{
    // Re-reading the file throws away the boxes' edits and reapplies the file's colours, language
    // and mode. If readpathfile throws, getservers and reject are not reached and the dialog stays
    // open.
    readpathfile();
    setModeBox(main().state.settings.value(SettingsLine::ServerListMode));
    // The server list is rebuilt for the restored mode, which may differ from the one the user had
    // picked.
    getservers();
    reject();
}

void TForm17::ComboBox1Change()
{
    // Runs only on a user's choice: it shows or hides the manual panel, empties the Options list
    // and loads the servers for the new mode.
    showManualControls();
    ComboBox2->clear();
    ComboBox2->setCurrentText(QString());
    getservers();
}

void TForm17::ComboBox2Change()
{
    const int index = ComboBox2->currentIndex();
    // The combo position is used as the slot index, so the third item reads slot 2. An empty combo
    // (-1) or an index past the table is ignored.
    if (index < 0 || index >= ServerTable::kSlots)
        return;
    const ServerSlot& slot = main().state.servers.slot(index);
    ComboBox3->setCurrentText(toQString(serverGame(slot.name)));
    Edit8->setText(toQString(serverDisplayName(slot.name)));
    Edit9->setText(toQString(slot.host));
    Edit10->setText(toQString(slot.port));
}

void TForm17::DsFancyButton11Click()
{
    const std::string game = fromQString(ComboBox3->currentText());
    const std::string name = fromQString(Edit8->text());
    const std::string address = fromQString(Edit9->text());
    const std::string port = fromQString(Edit10->text());
    // checkServerEntry returns an empty string when the entry is acceptable, and otherwise the
    // text to show.
    const std::string problem = checkServerEntry(game, name, address, port);
    if (!problem.empty()) {
        messageBoxes().information(this, problem);
        return;
    }
    // The entry name is game + " - " + name. A port that does not parse becomes 0. false from
    // addserver means the table has no free slot.
    if (!main().state.servers.addserver(game + " - " + name, address, parsePort(port).value_or(0))) {
        messageBoxes().information(this, kServerListFullText);
        return;
    }
    // Refreshes both combos; while logged out it also reselects the main window's server and
    // reports the list.
    serverload();
    messageBoxes().information(this, kServerAddedMessage);
}

void TForm17::DsFancyButton13Click()
{
    const std::string box = fromQString(ComboBox2->currentText());
    if (!messageBoxes().confirm(this, removeServerConfirmText(box), ConfirmButtons::OkCancel))
        return;
    // Removes the entry matching the name shown in the combo; if no entry matches, only a message
    // is shown.
    if (!main().state.servers.removeServer(box)) {
        messageBoxes().information(this, kServerNotInListMessage);
        return;
    }
    serverload();
    messageBoxes().information(this, kServerRemovedMessage);
}

void TForm17::DsFancyButton12Click()
{
    if (!messageBoxes().confirm(this, kDeleteFileConfirmText, ConfirmButtons::OkAbort))
        return;
    std::error_code error;
    // The error_code overload does not throw, so a missing file is silently ignored. The in-memory
    // table is untouched; only the Options combo is emptied.
    std::filesystem::remove(serverFilePath(main().state.installFolder, ServerFile::Manual), error);
    ComboBox2->clear();
    ComboBox2->setCurrentText(QString());
}

void TForm17::DsFancyButton14Click()
{
    if (!messageBoxes().confirm(this, kSaveFileConfirmText, ConfirmButtons::OkCancel))
        return;
    const MainState& state = main().state;
    // The whole in-memory table is written to the Manual file, whichever mode is selected, and is
    // kept in memory even if the write fails.
    if (!writeserverfile(state.servers, serverFilePath(state.installFolder, ServerFile::Manual))) {
        messageBoxes().information(this, kServerListNotSavedText);
        return;
    }
    serverload();
    messageBoxes().information(this, kManualListSavedMessage);
}

}  // namespace lounge
