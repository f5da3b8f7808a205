/*
 * Builds the Options dialog and keeps a working copy of settings lines that its widgets edit until
 * Save Defaults writes them. Each showing runs FormActivate, which reloads the copies and every
 * box from the host's settings, so edits left behind by Cancel, Esc or the close box are dropped.
 * Login and server boxes write into the copies on every text change, the capture boxes on a user's
 * choice, and Find and Clear through find and clearPath, while the text colour is kept apart in
 * m_colour. Button1Click writes a copy of the host's settings holding these values and, only when
 * the write succeeds, replaces the host's settings and chat colour and tells the host.
 */
#include "lounge/earlier/windows/TForm9.h"

#include "lounge/MainState.h"
#include "lounge/earlier/CaptureAdapterList.h"
#include "lounge/earlier/ColourRule.h"
#include "lounge/earlier/windows/EarlierHost.h"
#include "lounge/earlier/windows/TForm4.h"
#include "lounge/sharedwindows/ButtonRow.h"
#include "lounge/sharedwindows/Skin.h"
#include "platform/qt/Application.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/TextConvert.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::fromQString;
using platform::toQString;

namespace lounge::earlier {

namespace {

// Creates a line edit owned by parent, with an object name so that tests and findChild can reach
// it; a masked box hides what is typed.
QLineEdit* makeEdit(QWidget* parent, const char* name, bool masked = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* text, const char* name)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

// Lays out the title, game paths, logins, capture and colour, and server sections top to bottom,
// then the Save Defaults and Cancel row, and wires the handlers. Only the server boxes get texts
// here, the defaults; everything else waits for the first showing.
TForm9::TForm9(EarlierHost& host, TForm4& findGame, QWidget* parent)
    : QDialog(parent), m_host(host), m_findGame(findGame)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Options"));
    // Modal, so the main window waits while options are edited.
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    QLabel* title = makeLabel(QStringLiteral("Manual Settings"), this, "Label1");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    // Game paths.
    auto* paths = new QGridLayout;
    Edit1 = makeEdit(this, "Edit1");
    Edit2 = makeEdit(this, "Edit2");
    for (QLineEdit* box : {Edit1, Edit2}) {
        // The path boxes are read-only: only Find and Clear change them, and those keep the exe
        // and folder copies in step.
        box->setReadOnly(true);
        box->setMinimumWidth(320);
    }
    Button6 = makeButton(this, "Find", "Button6");
    Button2 = makeButton(this, "Clear", "Button2");
    Button7 = makeButton(this, "Find", "Button7");
    Button4 = makeButton(this, "Clear", "Button4");
    paths->addWidget(makeLabel(QStringLiteral("Set AX run path"), this, "Label3"), 0, 0);
    paths->addWidget(Edit1, 0, 1);
    paths->addWidget(Button6, 0, 2);
    paths->addWidget(Button2, 0, 3);
    paths->addWidget(makeLabel(QStringLiteral("Set TZ run path"), this, "Label4"), 1, 0);
    paths->addWidget(Edit2, 1, 1);
    paths->addWidget(Button7, 1, 2);
    paths->addWidget(Button4, 1, 3);
    // Column 1 holds the path boxes, so they take the spare width.
    paths->setColumnStretch(1, 1);
    layout->addLayout(paths);

    // Saved logins.
    auto* logins = new QGridLayout;
    Edit4 = makeEdit(this, "Edit4");
    Edit5 = makeEdit(this, "Edit5", true);
    Edit6 = makeEdit(this, "Edit6");
    Edit7 = makeEdit(this, "Edit7", true);
    logins->addWidget(makeLabel(QStringLiteral("Set AX Login"), this, "Label5"), 0, 0);
    logins->addWidget(Edit4, 0, 1);
    logins->addWidget(makeLabel(QStringLiteral("Password"), this, "Label6"), 0, 2);
    logins->addWidget(Edit5, 0, 3);
    logins->addWidget(makeLabel(QStringLiteral("Set TZ Login"), this, "Label7"), 1, 0);
    logins->addWidget(Edit6, 1, 1);
    logins->addWidget(makeLabel(QStringLiteral("Password"), this, "Label8"), 1, 2);
    logins->addWidget(Edit7, 1, 3);
    logins->setColumnStretch(1, 1);
    logins->setColumnStretch(3, 1);
    layout->addLayout(logins);

    // Capture and text colour.
    auto* capture = new QGridLayout;
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(240);
    capture->addWidget(makeLabel(QStringLiteral("Set Capture"), this, "Label9"), 0, 0);
    capture->addWidget(ComboBox2, 0, 1);
    capture->addWidget(makeLabel(QStringLiteral("Set Default Adapter for Capture"), this, "Label2"), 0, 2);
    capture->addWidget(ComboBox1, 0, 3);
    QLabel* captureNote = makeLabel(
        QStringLiteral("Capture must be set to 'ON' and the correct adapter chosen for scoring."), this, "Label11");
    // The note spans all four columns of the capture grid.
    capture->addWidget(captureNote, 1, 0, 1, 4);
    capture->setColumnStretch(3, 1);

    Preview = makeEdit(this, "Preview");
    Preview->setReadOnly(true);
    // The preview box only shows the colour, so it takes neither typing nor focus.
    Preview->setFocusPolicy(Qt::NoFocus);
    Preview->setFixedWidth(40);
    SampleText = makeLabel(QStringLiteral("Sample Text "), this, "SampleText");
    // Without auto-fill the label would not paint the white Window colour that showColour sets
    // behind the sample text.
    SampleText->setAutoFillBackground(true);
    SampleText->setMargin(3);
    Button9 = makeButton(this, "Select Colour", "Button9");
    auto* colour = new QHBoxLayout;
    colour->addWidget(makeLabel(QStringLiteral("Set Text Colour"), this, "Label10"));
    colour->addWidget(Preview);
    colour->addWidget(SampleText);
    colour->addWidget(Button9);
    colour->addStretch(1);
    capture->addLayout(colour, 2, 0, 1, 4);
    layout->addLayout(capture);

    // The server grid: a row per game, primary and backup with their ports.
    auto* servers = new QGridLayout;
    const char* const columns[] = {"Primary Server", "Port", "Backup Server", "Port"};
    for (int c = 0; c < 4; ++c)
        servers->addWidget(makeLabel(QString::fromLatin1(columns[c]), this), 0, c + 1);
    servers->addWidget(makeLabel(QStringLiteral("AX"), this), 1, 0);
    servers->addWidget(makeLabel(QStringLiteral("TZ"), this), 2, 0);
    // The server boxes start with the default lines, so serverBoxes gives the defaults before any
    // file is read, and readpathfile uses them for empty server lines.
    const ServerLines defaults = defaultServerLines();
    for (int i = 0; i < EarlierLine::ServerLineCount; ++i) {
        const std::string name = "Edit" + std::to_string(8 + i);
        QLineEdit* box = makeEdit(this, name.c_str());
        box->setText(toQString(defaults[static_cast<std::size_t>(i)]));
        // Odd indices are ports, which take a narrower box.
        const bool port = i % 2 == 1;
        if (port)
            box->setMaximumWidth(70);
        serverEdits[static_cast<std::size_t>(i)] = box;
        // Index i goes to row 1 + i / 4 and column 1 + i % 4; for example i = 5 lands in row 2
        // (TZ), column 2, the primary server's port.
        servers->addWidget(box, 1 + i / 4, 1 + i % 4);
    }
    servers->setColumnStretch(1, 1);
    servers->setColumnStretch(3, 1);
    layout->addLayout(servers);

    layout->addStretch(1);
    // Save Defaults and Cancel both come back from the shared button row with their handlers
    // already attached.
    std::tie(Button1, Button5) = addButtonRow(this, layout, QStringLiteral("Save Defaults"), QStringLiteral("Cancel"),
                                              "Button1", "Button5", [this] { Button1Click(); },
                                              [this] { Button5Click(); });

    connect(Button2, &QPushButton::clicked, this, platform::guarded([this] { Button2Click(); }));
    connect(Button4, &QPushButton::clicked, this, platform::guarded([this] { Button4Click(); }));
    connect(Button6, &QPushButton::clicked, this, platform::guarded([this] { Button6Click(); }));
    connect(Button7, &QPushButton::clicked, this, platform::guarded([this] { Button7Click(); }));
    connect(Button9, &QPushButton::clicked, this, platform::guarded([this] { Button9Click(); }));
    // activated fires only on a user's choice, not on setCurrentIndex, so the selections
    // FormActivate makes never write the copies.
    connect(ComboBox1, &QComboBox::activated, this, platform::guarded([this] { ComboBox1Change(); }));
    connect(ComboBox2, &QComboBox::activated, this, platform::guarded([this] { ComboBox2Change(); }));
    // Edit4Change..Edit15Change: each box's text goes into its line's copy at once.
    const std::pair<QLineEdit*, int> lineOf[] = {{Edit4, EarlierLine::Game2UserName},
                                                 {Edit5, EarlierLine::Game2Password},
                                                 {Edit6, EarlierLine::Game1UserName},
                                                 {Edit7, EarlierLine::Game1Password}};
    // The AX boxes feed the Game2 lines and the TZ boxes the Game1 lines, the same pairing Find
    // and Clear use.
    for (const auto& [box, line] : lineOf)
        connect(box, &QLineEdit::textChanged, this,
                [this, line = line](const QString& text) { m_copies[static_cast<std::size_t>(line)] = fromQString(text); });
    for (int i = 0; i < EarlierLine::ServerLineCount; ++i)
        connect(serverEdits[static_cast<std::size_t>(i)], &QLineEdit::textChanged, this,
                [this, line = EarlierLine::FirstServer + i](const QString& text) {
                    m_copies[static_cast<std::size_t>(line)] = fromQString(text);
                });

    // Gives m_colour and the preview a value before the first showing.
    showColour(StrToColor(kDefaultChatColour));
    resize(700, 420);
}

// The server boxes' texts fill any empty server lines of the file.
EarlierSettingsFile::ReadResult TForm9::readpathfile()
{
    return m_host.settings().read(EarlierSettingsFile::pathFor(m_host.state().startFolder), serverBoxes());
}

bool TForm9::writepathfile(std::string* error)
{
    return m_host.settings().write(EarlierSettingsFile::pathFor(m_host.state().startFolder), error);
}

// Reads serverEdits in index order, so entry i matches line FirstServer + i.
ServerLines TForm9::serverBoxes() const
{
    ServerLines texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = fromQString(serverEdits[i]->text());
    return texts;
}

void TForm9::FormActivate()
{
    const EarlierSettingsFile& settings = m_host.settings();
    // Every options line is copied first, covering the lines with no box of their own (paths,
    // capture, adapter, colour); the setText calls below fire textChanged, which writes the same
    // texts back into their copies.
    for (int i = 0; i < EarlierLine::OptionsLineCount; ++i)
        m_copies[static_cast<std::size_t>(i)] = settings.value(i);
    Edit1->setText(toQString(settings.value(EarlierLine::Game2Folder)));
    Edit2->setText(toQString(settings.value(EarlierLine::Game1Folder)));
    Edit4->setText(toQString(settings.value(EarlierLine::Game2UserName)));
    Edit5->setText(toQString(settings.value(EarlierLine::Game2Password)));
    Edit6->setText(toQString(settings.value(EarlierLine::Game1UserName)));
    Edit7->setText(toQString(settings.value(EarlierLine::Game1Password)));
    for (int i = 0; i < EarlierLine::ServerLineCount; ++i)
        serverEdits[static_cast<std::size_t>(i)]->setText(toQString(settings.value(EarlierLine::FirstServer + i)));
    const std::string& colour = settings.value(EarlierLine::ChatColour);
    // An empty colour line falls back to the default black.
    showColour(StrToColor(colour.empty() ? std::string(kDefaultChatColour) : colour));

    // Both combo boxes are rebuilt at each showing, so the adapter list follows the host's current
    // adapters.
    ComboBox2->clear();
    ComboBox2->addItems({QString::fromLatin1(kCaptureOff), QString::fromLatin1(kCaptureOn)});
    ComboBox1->clear();
    for (const std::string& adapter : m_host.captureAdapters().adapterNames())
        ComboBox1->addItem(toQString(adapter));
    // An adapter line that is not a number selects no adapter.
    ComboBox1->setCurrentIndex(adapterIndex(settings.value(EarlierLine::Adapter)).value_or(-1));
    // Only the exact text "On" counts as on; an empty or other capture line shows "Off" and
    // disables the adapter box.
    const bool on = settings.value(EarlierLine::Capture) == kCaptureOn;
    ComboBox2->setCurrentIndex(on ? 1 : 0);
    ComboBox1->setEnabled(on);
}

void TForm9::Button1Click()
{
    // saved is a copy, so the host's settings stay untouched until the write succeeds.
    EarlierSettingsFile saved = m_host.settings();
    for (int i = 0; i < EarlierLine::OptionsLineCount; ++i)
        if (i != EarlierLine::ChatColour)
            saved.setValue(i, m_copies[static_cast<std::size_t>(i)]);
    saved.setValue(EarlierLine::ChatColour, ColorToHex(m_colour));
    // A value that would split its line is refused: the file and the lines stay as they were.
    if (!saved.write(EarlierSettingsFile::pathFor(m_host.state().startFolder))) {
        // The dialog stays open with its edits, so the user can change the refused value.
        platform::messageBoxes().information(this, kSettingsNotSaved);
        return;
    }
    // Only now, after the file is written, does the host see the new lines.
    m_host.settings() = saved;
    // The main window's chat colour changes here and nowhere else in this dialog; choosing a
    // colour alone leaves it as it was.
    m_host.state().chatColour = StrToColor(saved.value(EarlierLine::ChatColour));
    m_host.optionsSaved();
    done(Accepted);
}

// The folder line directly follows each game's exe line, so one clear empties both.
void TForm9::clearPath(int exeLine, QLineEdit* pathBox)
{
    m_copies[static_cast<std::size_t>(exeLine)].clear();
    m_copies[static_cast<std::size_t>(exeLine + 1)].clear();
    pathBox->clear();
}

void TForm9::Button2Click()
{
    clearPath(EarlierLine::Game2Exe, Edit1);
}

void TForm9::Button4Click()
{
    clearPath(EarlierLine::Game1Exe, Edit2);
}

void TForm9::Button5Click()
{
    // The base reject is called directly; calling the overridden reject here would loop back into
    // Button5Click.
    QDialog::reject();
}

void TForm9::reject()
{
    // Esc and the close box reach reject, and from there the same path as the Cancel button.
    Button5Click();
}

void TForm9::find(const char* game, int exeLine, QLineEdit* pathBox)
{
    // The game's result is reset before the dialog runs, so a Cancel or Esc leaves its folder
    // empty and nothing below changes.
    FoundGame& result = m_findGame.resultFor(game);
    result = {};
    m_findGame.target = game;
    // exec blocks until the Find Game dialog closes.
    m_findGame.exec();
    if (result.folder.empty())
        return;
    // result.file can be empty when a folder was chosen without a file; the folder line is still
    // set below.
    pathBox->setText(toQString(result.file));
    m_copies[static_cast<std::size_t>(exeLine)] = result.file;
    m_copies[static_cast<std::size_t>(exeLine + 1)] = result.folder;
}

void TForm9::Button6Click()
{
    find("AX", EarlierLine::Game2Exe, Edit1);
}

void TForm9::Button7Click()
{
    find("TZ", EarlierLine::Game1Exe, Edit2);
}

void TForm9::Button9Click()
{
    // The colour dialog starts from the current colour and returns an invalid colour on Cancel,
    // which changes nothing.
    const QColor colour = QColorDialog::getColor(toQColor(m_colour), this);
    if (colour.isValid())
        colourChosen(colour);
}

void TForm9::colourChosen(const QColor& colour)
{
    const Rgb chosen = fromQColor(colour);
    // A refused colour shows the message and keeps the previous colour in m_colour, the preview
    // and the sample.
    if (colourTooLight(ColorToHex(chosen))) {
        platform::messageBoxes().information(this, kColourTooLight);
        return;
    }
    showColour(chosen);
}

void TForm9::showColour(Rgb colour)
{
    // The one place m_colour is set, so the preview, the sample text and the value Save Defaults
    // writes always agree.
    m_colour = colour;
    setBoxColour(Preview, toQColor(colour));
    QPalette palette = SampleText->palette();
    palette.setColor(QPalette::WindowText, toQColor(colour));
    // The sample is always drawn on white.
    palette.setColor(QPalette::Window, Qt::white);
    SampleText->setPalette(palette);
}

void TForm9::ComboBox2Change()
{
    const bool on = ComboBox2->currentText() == QString::fromLatin1(kCaptureOn);
    ComboBox1->setEnabled(on);
    // The capture copy always holds exactly kCaptureOn or kCaptureOff, whatever the combo box's
    // text.
    m_copies[EarlierLine::Capture] = on ? kCaptureOn : kCaptureOff;
}

void TForm9::ComboBox1Change()
{
    // The adapter is stored as the text of its index in the list, for example "2" for the third
    // adapter.
    m_copies[EarlierLine::Adapter] = std::to_string(ComboBox1->currentIndex());
}

void TForm9::showEvent(QShowEvent* event)
{
    // The base handler runs first, then the copies and boxes are reloaded, so each showing starts
    // from the saved lines.
    QDialog::showEvent(event);
    FormActivate();
}

}  // namespace lounge::earlier
