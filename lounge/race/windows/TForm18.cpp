/*
 * Builds and drives the Replay View window. FormActivate reads the game's saved replay, and Load
 * reads a chosen file; either way displaystore clears every field and fills the race settings and
 * one list row per ReplayRow. Clicking a row fills that car's sliders, downforce and tyre bytes,
 * files, parts and gears. Check runs cheatcheck over the loaded replay, stores the own car's index
 * in the main state for later part and gear listings, writes the findings, sets one lamp per car
 * and shows Passed or Failed. The list rows and m_rows are filled in the same order, so a row
 * number indexes both.
 */
#include "lounge/race/windows/TForm18.h"

#include "lounge/MainState.h"
#include "lounge/race/Catalogues.h"
#include "lounge/windows/LoungeWindows.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/windows/TForm1.h"
#include "platform/WindowsPath.h"
#include "platform/qt/Application.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/HhALed.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lounge {
namespace {

// Each byte becomes one character, so replay text shows as Latin-1 whatever its bytes are.
QString q(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Lamp::Off falls through to gray, and ledset also switches an off lamp dark.
QColor lampColour(Lamp lamp)
{
    switch (lamp) {
    case Lamp::Yellow: return Qt::yellow;
    case Lamp::Lime: return QColor(0x00, 0xFF, 0x00);
    case Lamp::Red: return Qt::red;
    case Lamp::Off: break;
    }
    return Qt::gray;
}

// Each entry gives one slider's object name, caption, caption label name and its range and start
// value. The array order is the TrackBars order that ListView1Click fills: 0 is ride height and 4
// is brake balance.
struct SliderRange {
    const char* name;
    const char* label;
    const char* labelName;
    int low, high, standard;
};
constexpr SliderRange kSliders[] = {
    {"TrackBar1", "Ride Height", "Label2", kRideHeightLimit.low, kRideHeightLimit.high, kRideHeightLimit.standard},
    {"TrackBar2", "Stiffness", "Label5", kStiffnessLimit.low, kStiffnessLimit.high, kStiffnessLimit.standard},
    {"TrackBar3", "Travel", "Label7", kTravelLimit.low, kTravelLimit.high, kTravelLimit.standard},
    {"TrackBar4", "Toe In", "Label8", kToeInLimit.low, kToeInLimit.high, kToeInLimit.standard},
    {"TrackBar5", "Brake Balance", "Label11", kBrakeBalanceLimit.low, kBrakeBalanceLimit.high, kBrakeBalanceLimit.standard},
};

}  // namespace

TForm18::TForm18(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Replay View"))
{
    setObjectName(QStringLiteral("Form18"));
    // All 23 read-only boxes exist before any layout code runs, because edit(n) reads Edits[n-1]
    // while the grid is built.
    for (int n = 1; n <= 23; ++n) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Edit%1").arg(n));
        box->setReadOnly(true);
        Edits[static_cast<std::size_t>(n - 1)] = box;
    }

    auto* columns = new QHBoxLayout;
    body()->addLayout(columns, 1);

    // Cars, parts and findings.
    QFrame* carsPanel = makePanel(this, QStringLiteral("Panel2"));
    auto* carsColumn = new QVBoxLayout(carsPanel);
    ListView1 = new QTreeWidget(carsPanel);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Car"), QStringLiteral("Car Type"),
                                QStringLiteral("Trans")});
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnWidth(0, 110);
    ListView1->setColumnWidth(1, 150);
    ListView1->setColumnWidth(2, 70);
    ListView1->setMinimumWidth(400);
    ListView1->setMinimumHeight(150);
    connect(ListView1, &QTreeWidget::itemClicked, this, platform::guarded([this] { ListView1Click(); }));
    carsColumn->addWidget(ListView1, 2);
    carsColumn->addWidget(makeLabel(QStringLiteral("Parts Inventory"), carsPanel, "Label20"));
    ListBox1 = new QListWidget(carsPanel);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    carsColumn->addWidget(ListBox1, 1);
    carsColumn->addWidget(makeLabel(QStringLiteral("Findings"), carsPanel));
    Memo1 = new QPlainTextEdit(carsPanel);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    carsColumn->addWidget(Memo1, 1);
    columns->addWidget(carsPanel, 3);

    // The selected car's setup and files, and the race.
    QFrame* setupPanel = makePanel(this, QStringLiteral("Panel3"));
    auto* grid = new QGridLayout(setupPanel);
    grid->addWidget(makeLabel(QStringLiteral("Car Settings"), setupPanel, "Label1"), 0, 0, 1, 4);
    int row = 1;
    // The loop runs once per TrackBars entry, so kSliders must hold at least five entries. Sliders
    // are disabled because they only display a car's values.
    for (std::size_t i = 0; i < TrackBars.size(); ++i, ++row) {
        auto* slider = new QSlider(Qt::Horizontal, setupPanel);
        slider->setObjectName(QString::fromLatin1(kSliders[i].name));
        slider->setRange(kSliders[i].low, kSliders[i].high);
        slider->setValue(kSliders[i].standard);
        slider->setEnabled(false);
        slider->setMinimumWidth(140);
        TrackBars[i] = slider;
        grid->addWidget(makeLabel(QString::fromLatin1(kSliders[i].label), setupPanel, kSliders[i].labelName), row, 0);
        grid->addWidget(slider, row, 1, 1, 3);
    }
    // Downforce and tyre pressures, rear and front.
    grid->addWidget(makeLabel(QStringLiteral("Rear"), setupPanel, "Label9"), row, 1);
    grid->addWidget(makeLabel(QStringLiteral("Front"), setupPanel, "Label10"), row, 3);
    ++row;
    grid->addWidget(makeLabel(QStringLiteral("Downforce"), setupPanel, "Label18"), row, 0);
    // Rear values sit in column 1 and front values in column 3: edit 9 is rear downforce, edit 10
    // front downforce, edit 11 rear pressure and edit 12 front pressure.
    grid->addWidget(edit(9), row, 1);
    grid->addWidget(edit(10), row, 3);
    ++row;
    grid->addWidget(makeLabel(QStringLiteral("Tyre Pressures"), setupPanel, "Label19"), row, 0);
    grid->addWidget(edit(11), row, 1);
    grid->addWidget(edit(12), row, 3);
    ++row;
    grid->addWidget(makeLabel(QStringLiteral("Gears"), setupPanel, "Label4"), row++, 0, 1, 4);
    const std::pair<const char*, const char*> gears[] = {{"1st", "Label3"},  {"2nd", "Label6"},  {"3rd", "Label12"},
                                                         {"4th", "Label13"}, {"5th", "Label14"}, {"6th", "Label15"},
                                                         {"Fin", "Label16"}, {"Rev", "Label17"}};
    // Two gears per row: g / 2 picks the row and (g % 2) * 2 the column pair. For example, g = 3
    // ("4th") goes to row + 1, column 2, with edit(4) beside it. Edits 1 to 8 hold the gears.
    for (int g = 0; g < 8; ++g) {
        const int r = row + g / 2;
        const int c = (g % 2) * 2;
        grid->addWidget(makeLabel(QString::fromLatin1(gears[g].first), setupPanel, gears[g].second), r, c);
        grid->addWidget(edit(g + 1), r, c + 1);
    }
    row += 4;
    struct Field {
        const char* text;
        const char* labelName;
        int edit;
    };
    const Field fields[] = {{"Track", "Label21", 13},     {"Direction", "Label22", 14}, {"Mirror", "Label23", 15},
                            {"Mode", "Label24", 16},      {"Connection", "Label25", 17}, {"Collision", "Label26", 18},
                            {"Damage", "Label27", 19},    {"3D Model", "Label29", 20},  {"Physics", "Label30", 21},
                            {"Fileset", "Label31", 22},   {"Sound", "Label32", 23}};
    // The eleven fields fill two columns over six rows. For example, i = 10 ("Sound") lands on row
    // + 5, column 0, with edit(23).
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const int r = row + static_cast<int>(i) / 2;
        const int c = static_cast<int>(i % 2) * 2;
        grid->addWidget(makeLabel(QString::fromLatin1(fields[i].text), setupPanel, fields[i].labelName), r, c);
        grid->addWidget(edit(fields[i].edit), r, c + 1);
    }
    columns->addWidget(setupPanel, 2);

    // Verdict, lamps and buttons.
    QFrame* panel4 = makePanel(this, QStringLiteral("Panel4"));
    auto* verdict = new QHBoxLayout(panel4);
    Panel4Caption = makeLabel(QStringLiteral("Unchecked"), panel4);
    Panel4Caption->setObjectName(QStringLiteral("Panel4Caption"));
    Panel4Caption->setMinimumWidth(90);
    QFont bold = Panel4Caption->font();
    bold.setBold(true);
    Panel4Caption->setFont(bold);
    verdict->addWidget(Panel4Caption);
    // There is one lamp per replay car, named hhALed1 onward, matching the indexes that ledset and
    // Check use.
    for (int n = 0; n < kReplayCars; ++n) {
        auto* led = new platform::ThhALed(panel4);
        led->setObjectName(QStringLiteral("hhALed%1").arg(n + 1));
        Leds[static_cast<std::size_t>(n)] = led;
        verdict->addWidget(led);
    }
    verdict->addStretch(1);
    DsFancyButton1 = new platform::TDsFancyButton(QStringLiteral("Check"), panel4);
    DsFancyButton1->setObjectName(QStringLiteral("DsFancyButton1"));
    DsFancyButton2 = new platform::TDsFancyButton(QStringLiteral("Load"), panel4);
    DsFancyButton2->setObjectName(QStringLiteral("DsFancyButton2"));
    DsFancyButton3 = new platform::TDsFancyButton(QStringLiteral("Close"), panel4);
    DsFancyButton3->setObjectName(QStringLiteral("DsFancyButton3"));
    for (auto* button : {DsFancyButton1, DsFancyButton2, DsFancyButton3})
        verdict->addWidget(button);
    connect(DsFancyButton1, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton1Click(); }));
    connect(DsFancyButton2, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton2Click(); }));
    connect(DsFancyButton3, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton3Click(); }));
    body()->addWidget(panel4);

    resize(960, 620);
}

void TForm18::showEvent(QShowEvent* event)
{
    TForm15::showEvent(event);
    // FormActivate runs each time the window is shown, so reopening it reloads the saved replay.
    platform::guarded([this] { FormActivate(); })();
}

void TForm18::FormActivate()
{
    // The lamps go out first, so they stay dark even when the early return below leaves the rest
    // of the window as it was.
    ledset(Lamp::Off, 9);
    if (!windows().Form1)
        return;
    // The replay is read from the savedata folder under the game folder held by the main window's
    // state.
    m_lastPath = windows().Form1->state.gameFolder + "\\savedata\\replay.rpl";
    m_replay.checkreplay(m_lastPath);
    displaystore();
}

void TForm18::ledset(Lamp colour, int lamp)
{
    // 9 is the all-off code rather than a lamp index. Any other value outside 0 to kReplayCars - 1
    // is ignored.
    if (lamp == 9) {
        for (auto* led : Leds)
            led->setValue(false);
        return;
    }
    if (lamp < 0 || lamp >= kReplayCars)
        return;
    auto* led = Leds[static_cast<std::size_t>(lamp)];
    led->setColor(lampColour(colour));
    // A lamp lights only for a colour other than Off.
    led->setValue(colour != Lamp::Off);
}

void TForm18::showCaption(const QString& text, const QColor& colour)
{
    Panel4Caption->setText(text);
    QPalette palette = Panel4Caption->palette();
    palette.setColor(QPalette::WindowText, colour);
    Panel4Caption->setPalette(palette);
}

void TForm18::displaystore()
{
    // Everything goes back to its empty state first, so nothing from a previous replay or check
    // stays on show. The verdict returns to Unchecked and the sliders go back to their start
    // values.
    ledset(Lamp::Off, 9);
    showCaption(QStringLiteral("Unchecked"), Qt::black);
    ListView1->clear();
    ListBox1->clear();
    Memo1->clear();
    for (auto* box : Edits)
        box->clear();
    for (std::size_t i = 0; i < TrackBars.size(); ++i)
        TrackBars[i]->setValue(kSliders[i].standard == 0 ? 0 : kSliders[i].standard);
    edit(13)->setText(q(gettrack(m_replay).display));
    edit(14)->setText(q(m_replay.getdirection()));
    edit(15)->setText(q(m_replay.getmirror()));
    edit(16)->setText(q(m_replay.getmode()));
    edit(17)->setText(q(m_replay.getlantype()));
    edit(18)->setText(q(m_replay.getcollision()));
    edit(19)->setText(q(m_replay.getdamage()));
    // m_rows is kept so that a clicked list row can be mapped back to its car number.
    m_rows = replayRows(m_replay);
    for (const ReplayRow& row : m_rows)
        new QTreeWidgetItem(ListView1, {q(row.driver), q(row.description), q(row.carType), q(row.transmission)});
}

void TForm18::showGears(int car)
{
    // Form1 is dereferenced without a check; the only caller, ListView1Click, has already returned
    // when Form1 is missing.
    MainState& state = windows().Form1->state;
    const auto gears = loadgears(m_replay, car, state.ownCarIndex, &state.currentResult);
    // kGearCount gears fill edits 1 to kGearCount, in the order that loadgears returns.
    for (int g = 0; g < kGearCount; ++g)
        edit(g + 1)->setText(q(gears[static_cast<std::size_t>(g)]));
}

void TForm18::ListView1Click()
{
    // With no current item the index is -1 and the range check below returns.
    const int row = ListView1->indexOfTopLevelItem(ListView1->currentItem());
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !windows().Form1)
        return;
    // The row's own car: rows skip cars without a description and repeated drivers.
    const int car = m_rows[static_cast<std::size_t>(row)].car;
    TrackBars[0]->setValue(m_replay.getrideheight(car));
    TrackBars[1]->setValue(m_replay.getstiffness(car));
    TrackBars[2]->setValue(m_replay.gettravel(car));
    TrackBars[3]->setValue(m_replay.gettoein(car));
    TrackBars[4]->setValue(m_replay.getbrakebal(car));
    // Only the low byte is shown, so each box reads 0 to 255 whatever the getter returns.
    edit(10)->setText(QString::number(m_replay.frontDownforce(car) & 0xFF));
    edit(9)->setText(QString::number(m_replay.rearDownforce(car) & 0xFF));
    edit(12)->setText(QString::number(m_replay.frontTyrePressure(car) & 0xFF));
    edit(11)->setText(QString::number(m_replay.rearTyrePressure(car) & 0xFF));
    edit(20)->setText(q(m_replay.getcarmodel(car)));
    edit(21)->setText(q(m_replay.getcarphysics(car)));
    edit(22)->setText(q(m_replay.getcarspec(car)));
    edit(23)->setText(q(m_replay.getcarsound(car)));

    MainState& state = windows().Form1->state;
    // The catalogues are read from the install folder on every click, so files changed on disk
    // show on the next click.
    const Catalogues catalogues = Catalogues::load(state.installFolder);
    ListBox1->clear();
    // The own car index and current result come from the main state; Check sets the index, and it
    // may affect how this car's parts are listed.
    for (const std::string& line : loadparts(m_replay, car, catalogues, state.ownCarIndex, &state.currentResult))
        ListBox1->addItem(q(line));
    showGears(car);
}

void TForm18::DsFancyButton1Click()
{
    if (!windows().Form1)
        return;
    TForm1& form1 = *windows().Form1;
    MainState& state = form1.state;
    const Catalogues catalogues = Catalogues::load(state.installFolder);
    // The check uses the player's in-game name and created-race flag plus the current result, and
    // it reports one lamp per car.
    const CheckReport report = cheatcheck(m_replay, catalogues, {state.inGameName, state.createdRace}, state.currentResult);
    // The index is stored so that later part and gear listings for this replay know which car is
    // the player's.
    state.ownCarIndex = report.ownCarIndex;
    Memo1->clear();
    for (const std::string& line : report.lines)
        Memo1->appendPlainText(q(line));
    for (int n = 0; n < kReplayCars; ++n)
        ledset(report.lamps[static_cast<std::size_t>(n)], n);
    // passed() decides both the caption colour and the sound, pass or fail, played through the
    // main window.
    if (report.passed()) {
        showCaption(QStringLiteral("Passed"), QColor(0x00, 0x80, 0x00));
        form1.makesound("pass");
    } else {
        showCaption(QStringLiteral("Failed"), Qt::red);
        form1.makesound("fail");
    }
}

void TForm18::DsFancyButton2Click()
{
    // A cancelled dialog returns an empty string, which loadReplay treats as reading the last path
    // again.
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Load"), QString(),
                                                        QStringLiteral("Replays (*.rpl *.err);;All files (*)"));
    loadReplay(chosen.toStdString());
}

void TForm18::loadReplay(const std::string& path)
{
    // An empty path keeps m_lastPath, so the current replay is re-read and the window redrawn.
    if (!path.empty())
        m_lastPath = path;
    m_replay.checkreplay(m_lastPath);
    displaystore();
}

void TForm18::DsFancyButton3Click()
{
    close();
}

}  // namespace lounge
