/*
 * Builds the Race Details dialog on the skinned TForm15 page: a panel of RaceDetailsBoxes with
 * five labelled rows, plus an Add Race and Cancel button pair. racescreen fills the boxes and runs
 * the dialog modally, while tracklist and the two change handlers pass straight to the boxes. Add
 * Race sends the description, race type, trackset and maximum racers to the main window's session,
 * and closes the window only when the session accepts them.
 */
#include "lounge/windows/TForm2.h"

#include "lounge/windows/LoungeWindows.h"
#include "lounge/sharedwindows/RaceDetailsBoxes.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/windows/TForm1.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/TextConvert.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

using platform::fromQString;

namespace lounge {

TForm2::TForm2(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Race Details"))
{
    setObjectName(QStringLiteral("Form2"));

    QFrame* panel = makePanel(this, QStringLiteral("Panel2"));
    auto* form = new QFormLayout(panel);
    m_boxes = new RaceDetailsBoxes(panel);
    // The boxes' widgets are copied into this window's public fields so other code can reach them
    // as Form2's own.
    Edit1 = m_boxes->Edit1;
    Edit2 = m_boxes->Edit2;
    ComboBox1 = m_boxes->ComboBox1;
    ComboBox2 = m_boxes->ComboBox2;
    Edit3 = m_boxes->Edit3;
    form->addRow(makeLabel(QStringLiteral("Host"), panel, "Label3"), Edit1);
    form->addRow(makeLabel(QStringLiteral("Description"), panel, "Label5"), Edit2);
    form->addRow(makeLabel(QStringLiteral("Race Type"), panel, "Label4"), ComboBox1);
    form->addRow(makeLabel(QStringLiteral("Trackset"), panel, "Label6"), ComboBox2);
    form->addRow(makeLabel(QStringLiteral("Max Racers"), panel, "Label7"), Edit3);
    body()->addWidget(panel);

    std::tie(DsFancyButton1, DsFancyButton2) =
        addButtonRow(QStringLiteral("Add Race"), QStringLiteral("Cancel"), [this] { DsFancyButton1Click(); },
                     [this] { DsFancyButton2Click(); });
    // As tall as its boxes and buttons need: no band of empty skin below the buttons.
    resize(std::max(420, sizeHint().width()), sizeHint().height());
}

void TForm2::racescreen(const RaceDetailsSetup& setup)
{
    m_boxes->fill(setup);
    // exec blocks, so racescreen returns only once the window has been closed.
    exec();
}

void TForm2::tracklist(const std::vector<std::string>& items)
{
    m_boxes->tracklist(items);
}

void TForm2::Edit3Change()
{
    m_boxes->Edit3Change();
}

void TForm2::ComboBox2Change()
{
    m_boxes->ComboBox2Change();
}

void TForm2::DsFancyButton1Click()
{
    // The host box Edit1 is not sent. If addRace returns false, the window stays open with its
    // entries.
    if (windows().Form1->session().addRace(fromQString(Edit2->text()), fromQString(ComboBox1->currentText()),
                                          fromQString(ComboBox2->currentText()), fromQString(Edit3->text())))
        close();
}

void TForm2::DsFancyButton2Click()
{
    close();
}

}  // namespace lounge
