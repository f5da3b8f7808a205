/*
 * Builds the Credits dialog on the skinned TForm15 page: a title line, two headed lists side by
 * side, a centred thank-you note and a Close button. The names come from two built-in arrays.
 * Every show of the window runs FormActivate after the base showEvent, and FormActivate empties
 * both lists before filling them again, so repeated openings never collect duplicates.
 */
#include "lounge/windows/TForm20.h"

#include "lounge/sharedwindows/Skin.h"
#include "platform/qt/Application.h"
#include "platform/qt/DsFancyButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace lounge {
namespace {

constexpr const char* kSponsors[] = {
    "Harbour Lights Club", "Gravel Pit Racing", "North Ridge Motors", "Coastline League", "Blue Hour Crew",
    "Late Apex Society",   "Redline Regulars",  "Pit Lane Patrons",  "Quarry Road Team", "Sunday Drivers Union",
    "Tin Top Collective",  "Lap Counters",      "Midnight Marshals", "Slipstream Friends",
};
constexpr const char* kBetaTesters[] = {
    "ash",    "birch",  "cedar",  "dune",   "ember", "fjord", "gale",  "heath",  "iris",   "juniper",
    "kestrel", "larch", "moss",   "nettle", "oak",   "pine",  "quill", "rowan",  "sorrel", "thistle",
    "umber",  "vale",   "willow", "yarrow", "zephyr", "alder", "bracken", "clover", "dock", "elder",
};
// Pins the arrays at 14 and 30 names; changing either list without changing this line fails to
// compile.
static_assert(std::size(kSponsors) == 14 && std::size(kBetaTesters) == 30);

// Captions are plain text, so no name is read as markup, and they wrap when the dialog is narrow.
QLabel* text(const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TForm20::TForm20(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Credits"))
{
    setObjectName(QStringLiteral("Form20"));

    QFrame* panel = makePanel(this, QStringLiteral("Panel2"));
    auto* grid = new QGridLayout(panel);
    // The title spans both columns of row 0. The headings sit in row 1, with the lists under them
    // in row 2.
    grid->addWidget(text(QStringLiteral("Raceden lounge client - v3.16"), panel), 0, 0, 1, 2);
    grid->addWidget(text(QStringLiteral("Sponsors"), panel), 1, 0);
    grid->addWidget(text(QStringLiteral("Beta testers"), panel), 1, 1);
    ListBox1 = new QListWidget(panel);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox2 = new QListWidget(panel);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    for (QListWidget* list : {ListBox1, ListBox2})
        list->setMinimumHeight(140);
    grid->addWidget(ListBox1, 2, 0);
    grid->addWidget(ListBox2, 2, 1);
    // Stretch 1 gives the lists panel all the extra height when the dialog grows.
    body()->addWidget(panel, 1);

    QFrame* note = makePanel(this, QStringLiteral("Panel3"));
    auto* noteColumn = new QVBoxLayout(note);
    Label17 = text(QStringLiteral("Thank You for your Support"), note);
    Label17->setObjectName(QStringLiteral("Label17"));
    Label17->setAlignment(Qt::AlignCenter);
    noteColumn->addWidget(Label17);
    body()->addWidget(note);

    auto* buttons = new QHBoxLayout;
    DsFancyButton1 = new platform::TDsFancyButton(QStringLiteral("Close"), this);
    DsFancyButton1->setObjectName(QStringLiteral("DsFancyButton1"));
    buttons->addStretch(1);
    buttons->addWidget(DsFancyButton1);
    body()->addLayout(buttons);

    connect(DsFancyButton1, &QPushButton::clicked, this, platform::guarded([this] { DsFancyButton1Click(); }));
    resize(480, 420);
}

void TForm20::showEvent(QShowEvent* event)
{
    TForm15::showEvent(event);  // the skin page
    // Refilling after the base class has shown the page means each opening shows the full lists.
    FormActivate();
}

void TForm20::FormActivate()
{
    ListBox1->clear();
    // fromLatin1 is enough here because the built-in names are plain ASCII.
    for (const char* name : kSponsors)
        ListBox1->addItem(QString::fromLatin1(name));
    ListBox2->clear();
    for (const char* name : kBetaTesters)
        ListBox2->addItem(QString::fromLatin1(name));
}

void TForm20::DsFancyButton1Click()
{
    close();
}

}  // namespace lounge
