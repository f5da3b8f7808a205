#include "lounge/earlier/windows/TForm2.h"

#include "lounge/LoungeSession.h"
#include "lounge/RaceList.h"
#include "lounge/earlier/EarlierSettingsFile.h"
#include "lounge/earlier/windows/EarlierHost.h"
#include "lounge/sharedwindows/Skin.h"
#include "platform/qt/Application.h"
#include "platform/qt/TextConvert.h"
#include "platform/qt/TypingLimit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::fromQString;
using platform::toQString;

namespace lounge::earlier {

TForm2::TForm2(EarlierHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Race Details"));
    setModal(true);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEnabled(false);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    platform::limitTypedLength(Edit2, kDescriptionLength);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->setEditText(QString::fromLatin1(kDefaultTrackset));
    ComboBox2->setEnabled(false);
    ComboBox2->installEventFilter(this);
    if (ComboBox2->lineEdit())
        ComboBox2->lineEdit()->installEventFilter(this);
    Edit3 = new QLineEdit(QStringLiteral("8"), this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setMaximumWidth(48);
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setEnabled(false);
    Edit4->setMaximumWidth(48);

    auto* grid = new QGridLayout;
    grid->addWidget(makeLabel(QStringLiteral("Host"), this, "Label3"), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(makeLabel(QStringLiteral("Race Description"), this, "Label5"), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(makeLabel(QStringLiteral("Race Type"), this, "Label4"), 2, 0);
    grid->addWidget(ComboBox1, 2, 1);
    grid->addWidget(makeLabel(QStringLiteral("Track Set"), this, "Label6"), 3, 0);
    grid->addWidget(ComboBox2, 3, 1);
    // "Max" over "Racers" beside the box, as two short labels.
    auto* racers = new QHBoxLayout;
    auto* maxLabels = new QVBoxLayout;
    maxLabels->setSpacing(0);
    maxLabels->addWidget(makeLabel(QStringLiteral("Max"), this, "Label1"));
    maxLabels->addWidget(makeLabel(QStringLiteral("Racers"), this, "Label2"));
    racers->addLayout(maxLabels);
    racers->addWidget(Edit3);
    racers->addSpacing(16);
    racers->addWidget(makeLabel(QStringLiteral("Capture"), this, "Label7"));
    racers->addWidget(Edit4);
    racers->addStretch(1);
    grid->addLayout(racers, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    Button1 = new QPushButton(QStringLiteral("Add Race"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, platform::guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, platform::guarded([this] { Button2Click(); }));
    connect(Edit3, &QLineEdit::textEdited, this, platform::guarded([this] { Edit3Change(); }));
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, platform::guarded([this] { ComboBox2Change(); }));
    connect(ComboBox2, &QComboBox::editTextChanged, this, platform::guarded([this] { ComboBox2Change(); }));
    resize(380, 230);
}

void TForm2::racescreen(const RaceDetailsSetup& setup)
{
    Edit1->setText(toQString(setup.host));
    Edit2->setText(toQString(setup.description));
    Edit4->setText(toQString(m_host.settings().value(EarlierLine::Capture)));
    ComboBox1->clear();
    for (const std::string& type : setup.raceTypes)
        ComboBox1->addItem(toQString(type));
    const int current = ComboBox1->findText(toQString(setup.raceType), Qt::MatchExactly);
    if (current >= 0) {
        ComboBox1->setCurrentIndex(current);
    } else {
        ComboBox1->insertItem(0, toQString(setup.raceType));
        ComboBox1->setCurrentIndex(0);
    }
    ComboBox2->setEnabled(setup.tracksetEnabled);
    ComboBox2Change();
    exec();
}

void TForm2::tracklist(const std::vector<std::string>& items)
{
    const QSignalBlocker quiet(ComboBox2);
    ComboBox2->clear();
    for (const std::string& item : items)
        ComboBox2->addItem(toQString(item));
    ComboBox2->setEditText(QString::fromLatin1(kDefaultTrackset));
}

void TForm2::Edit3Change()
{
    const std::string kept = clampedMaxRacers(fromQString(Edit3->text()));
    if (kept != fromQString(Edit3->text()))
        Edit3->setText(toQString(kept));
}

void TForm2::ComboBox2Change()
{
    // The track set sent is always the default one.
    const QSignalBlocker quiet(ComboBox2);
    ComboBox2->setEditText(QString::fromLatin1(kDefaultTrackset));
}

void TForm2::Button1Click()
{
    if (m_host.session().addRace(fromQString(Edit2->text()), fromQString(ComboBox1->currentText()),
                                 fromQString(ComboBox2->currentText()), fromQString(Edit3->text())))
        done(Accepted);
}

void TForm2::Button2Click()
{
    QDialog::reject();
}

void TForm2::reject()
{
    Button2Click();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    const bool trackset = watched == ComboBox2 || watched == ComboBox2->lineEdit();
    if (trackset && event->type() == QEvent::KeyPress)
        return true;
    if (trackset && event->type() == QEvent::MouseButtonPress)
        ComboBox2Change();
    return QDialog::eventFilter(watched, event);
}

}  // namespace lounge::earlier
