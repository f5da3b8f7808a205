/*
 * Creates the five race-details boxes as children of the window and keeps the track-set box fixed
 * on "default". fill() loads the boxes from a RaceDetailsSetup, tracklist() replaces the track-set
 * choices, and the event filter and ComboBox2Change put the default text back after any selection,
 * text change or mouse press. Edit3Change limits the typed maximum racers through
 * clampedMaxRacers.
 */
#include "lounge/sharedwindows/RaceDetailsBoxes.h"

#include "lounge/RaceList.h"
#include "platform/qt/Application.h"
#include "platform/qt/TextConvert.h"
#include "platform/qt/TypingLimit.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

using platform::fromQString;
using platform::toQString;

namespace lounge {

RaceDetailsBoxes::RaceDetailsBoxes(QWidget* window) : QObject(window)
{
    // The host is only shown; it cannot be edited.
    Edit1 = new QLineEdit(window);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit2 = new QLineEdit(window);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    platform::limitTypedLength(Edit2, kDescriptionLength);
    ComboBox1 = new QComboBox(window);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(window);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->setEditText(QString::fromLatin1(kDefaultTrackset));
    // The box stays disabled until fill() enables it, which happens only for setups that ask for
    // it.
    ComboBox2->setEnabled(false);
    // The filter goes on both the combo and its line edit, because an editable combo passes key
    // presses to its line edit.
    ComboBox2->installEventFilter(this);
    if (ComboBox2->lineEdit())
        ComboBox2->lineEdit()->installEventFilter(this);
    Edit3 = new QLineEdit(QStringLiteral("8"), window);
    Edit3->setObjectName(QStringLiteral("Edit3"));

    // textEdited fires only on user edits, not on setText, so the correction in Edit3Change does
    // not call itself again.
    connect(Edit3, &QLineEdit::textEdited, this, platform::guarded([this] { Edit3Change(); }));
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, platform::guarded([this] { ComboBox2Change(); }));
    // Choosing an item and changing the edit text both lead back to the default text.
    connect(ComboBox2, &QComboBox::editTextChanged, this, platform::guarded([this] { ComboBox2Change(); }));
}

void RaceDetailsBoxes::fill(const RaceDetailsSetup& setup)
{
    Edit1->setText(toQString(setup.host));
    Edit2->setText(toQString(setup.description));
    ComboBox1->clear();
    for (const std::string& type : setup.raceTypes)
        ComboBox1->addItem(toQString(type));
    // Only an exact match counts. For example, a race type "Drag" missing from the game's list is
    // inserted at the top and selected.
    const int current = ComboBox1->findText(toQString(setup.raceType), Qt::MatchExactly);
    if (current >= 0) {
        ComboBox1->setCurrentIndex(current);
    } else {
        // A race type from the race list that this game does not offer is kept as it is.
        ComboBox1->insertItem(0, toQString(setup.raceType));
        ComboBox1->setCurrentIndex(0);
    }
    ComboBox2->setEnabled(setup.tracksetEnabled);
    // The default text is restored after the enable state changes.
    ComboBox2Change();
}

void RaceDetailsBoxes::tracklist(const std::vector<std::string>& items)
{
    // The blocker stops clear() and addItem() from emitting currentIndexChanged. The default text
    // is set again after the items are added anyway.
    const QSignalBlocker quiet(ComboBox2);
    ComboBox2->clear();
    for (const std::string& item : items)
        ComboBox2->addItem(toQString(item));
    ComboBox2->setEditText(QString::fromLatin1(kDefaultTrackset));
}

void RaceDetailsBoxes::Edit3Change()
{
    const std::string kept = clampedMaxRacers(fromQString(Edit3->text()));
    // The text is replaced only when clamping changed it.
    if (kept != fromQString(Edit3->text()))
        Edit3->setText(toQString(kept));
}

void RaceDetailsBoxes::ComboBox2Change()
{
    // The track set sent is always the default one.
    const QSignalBlocker quiet(ComboBox2);
    // With signals blocked, setting the text does not emit editTextChanged, so this handler does
    // not run itself again.
    ComboBox2->setEditText(QString::fromLatin1(kDefaultTrackset));
}

bool RaceDetailsBoxes::eventFilter(QObject* watched, QEvent* event)
{
    const bool trackset = watched == ComboBox2 || watched == ComboBox2->lineEdit();
    // Every key press on the track-set box is dropped. A mouse press resets the text but still
    // reaches the box, so its list can open.
    if (trackset && event->type() == QEvent::KeyPress)
        return true;
    if (trackset && event->type() == QEvent::MouseButtonPress)
        ComboBox2Change();
    return QObject::eventFilter(watched, event);
}

}  // namespace lounge
