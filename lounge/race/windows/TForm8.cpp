/*
 * Builds and drives the AX History window, which lists past race results from the results log. A
 * row can be filtered by track, car, direction, mirror, damage and collision, and the list sorted
 * oldest or newest first. FormActivate clears the car panel, loads the parts catalogue and the log
 * from the install folder, refills the filter boxes while keeping their choices, and sets the
 * model's rows from the history and the chosen filters. Clicking a row maps it through its record
 * index into m_history and shows that race's setup, gears and parts. Refresh repeats FormActivate,
 * and Reset deletes the log file after a Yes.
 */
#include "lounge/race/windows/TForm8.h"

#include "lounge/race/Catalogues.h"
#include "lounge/race/ResultsHistory.h"
#include "lounge/windows/LoungeWindows.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/windows/TForm1.h"
#include "platform/WindowsPath.h"
#include "platform/qt/Application.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/TextConvert.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

using platform::toQString;
using platform::fromQString;

namespace lounge {
namespace {

// The minimum contents length keeps short item lists from shrinking a box below six characters.
QComboBox* filterBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
    return box;
}

// Refills a box and keeps the text it showed when that is still an item.
void refill(QComboBox* box, const QStringList& items, const QString& first)
{
    // A box that is still empty has no current text worth keeping, so the default is wanted
    // instead.
    const QString shown = box->count() > 0 ? box->currentText() : first;
    box->clear();
    box->addItems(items);
    const int at = box->findText(shown);
    // If the old text is gone, the default is chosen. For example, a box that showed a car no
    // longer in the catalogue returns to kAny. Every caller includes the default in the items.
    box->setCurrentIndex(at >= 0 ? at : box->findText(first));
}

// Wide enough for the widest value a setting box shows (gear texts such as "-0.25" and
// " ?.??", the downforce and tyre pressure bytes), with the box's frame and margins.
int settingBoxWidth(const QLineEdit& box)
{
    constexpr int kInnerMargin = 2;  // the line edit's own space on each side of its text
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    const QMargins margins = box.textMargins() + box.contentsMargins();
    // The template "-00.00" plus two margins of 2 pixels and the text and contents margins gives
    // the inner size. The style then adds the frame to get the final width.
    const QSize text(box.fontMetrics().horizontalAdvance(QStringLiteral("-00.00")) + 2 * kInnerMargin +
                         margins.left() + margins.right(),
                     box.fontMetrics().height());
    return box.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &box).width();
}

QStringList anyAnd(const std::vector<std::string>& items)
{
    // kAny comes first, so index 0 of each filter box is the catch-all choice.
    QStringList list{QString::fromLatin1(kAny)};
    for (const std::string& item : items)
        list << toQString(item);
    return list;
}

// Each row is a low and high slider limit in TrackBars order, and kSliderStart holds the value
// each slider returns to when FormActivate clears the panel.
constexpr int kSliderRanges[5][2] = {{-20, 20}, {45875, 98304}, {-30, 30}, {-5, 5}, {30, 70}};
constexpr int kSliderStart[5] = {0, 72089, 0, 0, 50};

}  // namespace

TForm8::TForm8(LoungeWindows& windows) : TForm15(windows, QStringLiteral("AX History"))
{
    setObjectName(QStringLiteral("Form8"));
    // The title has no caption slot of its own here; "Label1" is the car settings heading.
    TForm15::Label1->setObjectName(QStringLiteral("Title"));

    auto* columns = new QHBoxLayout;
    body()->addLayout(columns, 1);

    // Filters and the list.
    QFrame* listPanel = makePanel(this, QStringLiteral("Panel2"));
    auto* listColumn = new QVBoxLayout(listPanel);
    auto* filters = new QGridLayout;
    ComboBox1 = filterBox("ComboBox1", listPanel);
    ComboBox2 = filterBox("ComboBox2", listPanel);
    ComboBox3 = filterBox("ComboBox3", listPanel);
    ComboBox4 = filterBox("ComboBox4", listPanel);
    ComboBox5 = filterBox("ComboBox5", listPanel);
    ComboBox6 = filterBox("ComboBox6", listPanel);
    ComboBox7 = filterBox("ComboBox7", listPanel);
    ComboBox1->setMinimumContentsLength(12);
    ComboBox2->setMinimumContentsLength(16);
    filters->addWidget(makeLabel(QStringLiteral("Track"), listPanel, "Label20"), 0, 0);
    filters->addWidget(ComboBox1, 0, 1);
    filters->addWidget(makeLabel(QStringLiteral("Car"), listPanel, "Label21"), 0, 2);
    filters->addWidget(ComboBox2, 0, 3, 1, 3);
    filters->addWidget(makeLabel(QStringLiteral("Sort"), listPanel, "Label22"), 0, 6);
    filters->addWidget(ComboBox3, 0, 7);
    filters->addWidget(makeLabel(QStringLiteral("Direction"), listPanel, nullptr), 1, 0);
    filters->addWidget(ComboBox4, 1, 1);
    filters->addWidget(makeLabel(QStringLiteral("Mirror"), listPanel, nullptr), 1, 2);
    filters->addWidget(ComboBox5, 1, 3);
    filters->addWidget(makeLabel(QStringLiteral("Damage"), listPanel, nullptr), 1, 4);
    filters->addWidget(ComboBox6, 1, 5);
    filters->addWidget(makeLabel(QStringLiteral("Collision"), listPanel, nullptr), 1, 6);
    filters->addWidget(ComboBox7, 1, 7);
    listColumn->addLayout(filters);

    // The model holds only the filtered rows; each row's record field indexes m_history.
    m_model = new HistoryModel(this);
    ListView1 = new QTreeView(listPanel);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(m_model);
    ListView1->setRootIsDecorated(false);
    // Uniform heights let the view size rows without measuring each one, which matters with long
    // histories.
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One width for each of the model's eight columns, in heading order.
    const int widths[] = {110, 34, 26, 26, 26, 150, 34, 70};
    for (int column = 0; column < 8; ++column)
        ListView1->setColumnWidth(column, widths[column]);
    ListView1->setMinimumSize(420, 260);
    listColumn->addWidget(ListView1, 1);
    columns->addWidget(listPanel, 3);

    // The clicked race's car.
    QFrame* carPanel = makePanel(this, QStringLiteral("Panel3"));
    auto* car = new QGridLayout(carPanel);
    CarSettings = makeLabel(QStringLiteral("Car Settings"), carPanel, "Label1");
    car->addWidget(CarSettings, 0, 0, 1, 4);
    const std::pair<const char*, const char*> sliders[] = {
        {"RideHeight", "Label2"}, {"Stiffness", "Label3"}, {"Travel", "Label4"}, {"Toe In", "Label5"},
        {"Brake Bal", "Label8"}};
    int row = 1;
    // Sliders are disabled because they only display the clicked race's values.
    for (std::size_t i = 0; i < TrackBars.size(); ++i, ++row) {
        TrackBars[i] = new QSlider(Qt::Horizontal, carPanel);
        TrackBars[i]->setObjectName(QStringLiteral("TrackBar%1").arg(i + 1));
        TrackBars[i]->setRange(kSliderRanges[i][0], kSliderRanges[i][1]);
        TrackBars[i]->setEnabled(false);
        car->addWidget(makeLabel(QString::fromLatin1(sliders[i].first), carPanel, sliders[i].second), row, 0);
        car->addWidget(TrackBars[i], row, 1, 1, 3);
    }
    for (std::size_t i = 0; i < Edits.size(); ++i) {
        Edits[i] = new QLineEdit(carPanel);
        Edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        Edits[i]->setReadOnly(true);
        const int width = settingBoxWidth(*Edits[i]);
        Edits[i]->setMinimumWidth(width);
        // The box may grow up to 70 pixels, or stays at its measured width when that is wider.
        Edits[i]->setMaximumWidth(std::max(width, 70));
    }
    car->addWidget(makeLabel(QStringLiteral("Front"), carPanel, "Label6"), row, 1);
    car->addWidget(makeLabel(QStringLiteral("Rear"), carPanel, "Label7"), row, 2);
    ++row;
    car->addWidget(makeLabel(QStringLiteral("Downforce"), carPanel, "Label9"), row, 0);
    // Edits 1 to 4 hold rear and front downforce, then rear and front tyre pressure, so front
    // values go in column 1 and rear values in column 2.
    car->addWidget(Edits[1], row, 1);  // front
    car->addWidget(Edits[0], row, 2);  // rear
    ++row;
    car->addWidget(makeLabel(QStringLiteral("Tyre Pressure"), carPanel, "Label10"), row, 0);
    car->addWidget(Edits[3], row, 1);
    car->addWidget(Edits[2], row, 2);
    ++row;
    const std::pair<const char*, const char*> gears[] = {{"1st", "Label12"},  {"2nd", "Label13"},
                                                         {"3rd", "Label14"},  {"4th", "Label15"},
                                                         {"5th", "Label16"},  {"6th", "Label17"},
                                                         {"Final", "Label18"}, {"Rev", "Label19"}};
    // Gears go four per column: i % 4 picks the row and i < 4 the column. For example, i = 5
    // ("6th") lands on row + 1, column 2, with Edits[9].
    for (std::size_t i = 0; i < 8; ++i) {
        const int gearRow = row + static_cast<int>(i % 4);
        const int gearColumn = i < 4 ? 0 : 2;
        car->addWidget(makeLabel(QString::fromLatin1(gears[i].first), carPanel, gears[i].second), gearRow, gearColumn);
        car->addWidget(Edits[4 + i], gearRow, gearColumn + 1);
    }
    row += 4;
    car->addWidget(makeLabel(QStringLiteral("Parts Inventory"), carPanel, "Label11"), row, 0, 1, 4);
    ListBox1 = new QListWidget(carPanel);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMinimumHeight(90);
    car->addWidget(ListBox1, row + 1, 0, 1, 4);
    car->setRowStretch(row + 1, 1);
    columns->addWidget(carPanel, 2);

    auto* buttons = new QHBoxLayout;
    DsFancyButton1 = new platform::TDsFancyButton(QStringLiteral("Refresh"), this);
    DsFancyButton1->setObjectName(QStringLiteral("DsFancyButton1"));
    DsFancyButton2 = new platform::TDsFancyButton(QStringLiteral("Reset"), this);
    DsFancyButton2->setObjectName(QStringLiteral("DsFancyButton2"));
    DsFancyButton3 = new platform::TDsFancyButton(QStringLiteral("Close"), this);
    DsFancyButton3->setObjectName(QStringLiteral("DsFancyButton3"));
    buttons->addStretch(1);
    for (QWidget* button : {DsFancyButton1, DsFancyButton2, DsFancyButton3})
        buttons->addWidget(button);
    body()->addLayout(buttons);

    connect(ListView1, &QTreeView::clicked, this, platform::guarded([this] { ListView1Click(); }));
    connect(DsFancyButton1, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton1Click(); }));
    connect(DsFancyButton2, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton2Click(); }));
    connect(DsFancyButton3, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton3Click(); }));
    resize(900, 560);
}

void TForm8::showEvent(QShowEvent* event)
{
    TForm15::showEvent(event);  // the skin page
    platform::guarded([this] { FormActivate(); })();
}

void TForm8::refillFilters()
{
    // The car filter uses the parts catalogue, so m_parts must be loaded before this runs.
    refill(ComboBox1, anyAnd(trackFilterItems()), QString::fromLatin1(kAny));
    refill(ComboBox2, anyAnd(carFilterItems(m_parts)), QString::fromLatin1(kAny));
    refill(ComboBox3, {QString::fromLatin1(kSortOldest), QString::fromLatin1(kSortNewest)},
           QString::fromLatin1(kSortNewest));
    refill(ComboBox4, anyAnd({kForward, kBackward}), QString::fromLatin1(kAny));
    for (QComboBox* box : {ComboBox5, ComboBox6, ComboBox7})
        refill(box, anyAnd({kOn, kOff}), QString::fromLatin1(kAny));
}

// The filter boxes have no change signal connected, so a new choice takes effect only when this
// runs again, through Refresh or the next show.
void TForm8::FormActivate()
{
    for (QLineEdit* box : Edits)
        box->clear();
    CarSettings->setText(QStringLiteral("Car Settings"));
    for (std::size_t i = 0; i < TrackBars.size(); ++i)
        TrackBars[i]->setValue(kSliderStart[i]);
    // The model is emptied before m_history is cleared, so no row is left pointing into a cleared
    // history.
    m_model->setRows({});
    ListBox1->clear();
    m_history.clear();

    // Without a main window the folder is empty, and both the catalogue and the log paths are
    // taken as they stand.
    const std::string folder = windows().Form1 ? windows().Form1->state.installFolder : std::string();
    m_parts = Catalogues::load(folder).parts;
    refillFilters();
    m_history = loadResultsHistory(folder + kResultsLogFile);

    // The filter is read after refillFilters, so it uses the choices that survived the refill, or
    // kAny and newest-first on the first show.
    HistoryFilter filter;
    filter.track = fromQString(ComboBox1->currentText());
    filter.car = fromQString(ComboBox2->currentText());
    filter.sort = fromQString(ComboBox3->currentText());
    filter.direction = fromQString(ComboBox4->currentText());
    filter.mirror = fromQString(ComboBox5->currentText());
    filter.damage = fromQString(ComboBox6->currentText());
    filter.collision = fromQString(ComboBox7->currentText());
    m_model->setRows(historyRows(m_history, filter));
    inetcall();
}

void TForm8::ListView1Click()
{
    const QModelIndex current = ListView1->currentIndex();
    if (!current.isValid() || current.row() >= static_cast<int>(m_model->rows().size()))
        return;
    // The view's row is only a position in the filtered list; record gives the race's position in
    // m_history. Both are range-checked.
    const std::size_t index = m_model->rows()[static_cast<std::size_t>(current.row())].record;
    if (index >= m_history.size())
        return;
    const ResultRecord& record = m_history[index];
    CarSettings->setText(QStringLiteral("Car Settings - ") + toQString(record.carType));
    // integers 0 to 4 fill the sliders in TrackBars order, and integers 6 to 9 fill the downforce
    // and tyre pressure boxes.
    for (std::size_t i = 0; i < TrackBars.size(); ++i)
        TrackBars[i]->setValue(record.integers[i]);
    Edits[1]->setText(QString::number(record.integers[6]));  // front downforce
    Edits[0]->setText(QString::number(record.integers[7]));  // rear downforce
    Edits[3]->setText(QString::number(record.integers[8]));  // front tyre pressure
    Edits[2]->setText(QString::number(record.integers[9]));  // rear tyre pressure
    for (std::size_t i = 0; i < 8; ++i)
        Edits[4 + i]->setText(toQString(record.gears[i]));
    ListBox1->clear();
    for (const std::string& name : partsInventory(record, m_parts))
        ListBox1->addItem(toQString(name));
}

void TForm8::DsFancyButton1Click()
{
    FormActivate();
}

void TForm8::DsFancyButton2Click()
{
    // Nothing is removed unless the user answers Yes.
    if (!platform::messageBoxes().confirm(this, kResetHistoryConfirm, platform::ConfirmButtons::YesNo))
        return;
    const std::string folder = windows().Form1 ? windows().Form1->state.installFolder : std::string();
    std::error_code error;
    // The error_code form reports a missing file or a failed removal without throwing. The rows
    // already shown stay until FormActivate runs again.
    std::filesystem::remove(platform::mapPath(folder + kResultsLogFile), error);
}

void TForm8::DsFancyButton3Click()
{
    close();
}

}  // namespace lounge
