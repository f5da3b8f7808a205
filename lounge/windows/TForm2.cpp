#include "lounge/windows/TForm2.h"

#include "lounge/windows/LoungeWindows.h"
#include "lounge/RaceList.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/windows/TForm1.h"
#include "platform/qt/Application.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/TextConvert.h"
#include "platform/qt/TypingLimit.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using platform::fromQString;
using platform::toQString;

namespace lounge {

TForm2::TForm2(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Race Details"))
{
    setObjectName(QStringLiteral("Form2"));

    QFrame* panel = makePanel(this, QStringLiteral("Panel2"));
    auto* form = new QFormLayout(panel);
    const auto label = [panel](const char* text, const char* name) {
        auto* made = new QLabel(QString::fromLatin1(text), panel);
        made->setObjectName(QString::fromLatin1(name));
        made->setTextFormat(Qt::PlainText);
        return made;
    };
    Edit1 = new QLineEdit(panel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit2 = new QLineEdit(panel);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    platform::limitTypedLength(Edit2, kDescriptionLength);
    ComboBox1 = new QComboBox(panel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(panel);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->setEditText(QString::fromLatin1(kDefaultTrackset));
    ComboBox2->setEnabled(false);
    ComboBox2->installEventFilter(this);
    if (ComboBox2->lineEdit())
        ComboBox2->lineEdit()->installEventFilter(this);
    Edit3 = new QLineEdit(QStringLiteral("8"), panel);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    form->addRow(label("Host", "Label3"), Edit1);
    form->addRow(label("Description", "Label5"), Edit2);
    form->addRow(label("Race Type", "Label4"), ComboBox1);
    form->addRow(label("Trackset", "Label6"), ComboBox2);
    form->addRow(label("Max Racers", "Label7"), Edit3);
    body()->addWidget(panel);

    std::tie(DsFancyButton1, DsFancyButton2) =
        addButtonRow(QStringLiteral("Add Race"), QStringLiteral("Cancel"), [this] { DsFancyButton1Click(); },
                     [this] { DsFancyButton2Click(); });

    connect(Edit3, &QLineEdit::textEdited, this, platform::guarded([this] { Edit3Change(); }));
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, platform::guarded([this] { ComboBox2Change(); }));
    connect(ComboBox2, &QComboBox::editTextChanged, this, platform::guarded([this] { ComboBox2Change(); }));
    resize(420, 330);
}

void TForm2::racescreen(const RaceDetailsSetup& setup)
{
    Edit1->setText(toQString(setup.host));
    Edit2->setText(toQString(setup.description));
    ComboBox1->clear();
    for (const std::string& type : setup.raceTypes)
        ComboBox1->addItem(toQString(type));
    const int current = ComboBox1->findText(toQString(setup.raceType), Qt::MatchExactly);
    if (current >= 0) {
        ComboBox1->setCurrentIndex(current);
    } else {
        // A race type from the race list that this game does not offer is kept as it is.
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
    // The trackset sent is always the default one.
    const QSignalBlocker quiet(ComboBox2);
    ComboBox2->setEditText(QString::fromLatin1(kDefaultTrackset));
}

void TForm2::DsFancyButton1Click()
{
    if (windows().Form1->session().addRace(fromQString(Edit2->text()), fromQString(ComboBox1->currentText()),
                                          fromQString(ComboBox2->currentText()), fromQString(Edit3->text())))
        close();
}

void TForm2::DsFancyButton2Click()
{
    close();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    const bool trackset = watched == ComboBox2 || watched == ComboBox2->lineEdit();
    if (trackset && event->type() == QEvent::KeyPress)
        return true;
    if (trackset && event->type() == QEvent::MouseButtonPress)
        ComboBox2Change();
    return TForm15::eventFilter(watched, event);
}

}  // namespace lounge
