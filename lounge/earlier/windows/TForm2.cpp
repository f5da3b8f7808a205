/*
 * Builds the "Race Details" dialog from the shared race-detail boxes plus a capture box, and hands
 * the race to the lounge session. racescreen fills the shared boxes and the capture setting, then
 * shows the window modally. The change handlers and the track list pass straight to the shared
 * boxes. "Add Race" closes the window only when the session's addRace succeeds. Cancel, Esc and
 * the close box reject it.
 */
#include "lounge/earlier/windows/TForm2.h"

#include "lounge/LoungeSession.h"
#include "lounge/earlier/EarlierSettingsFile.h"
#include "lounge/earlier/windows/EarlierHost.h"
#include "lounge/sharedwindows/ButtonRow.h"
#include "lounge/sharedwindows/RaceDetailsBoxes.h"
#include "lounge/sharedwindows/Skin.h"
#include "platform/qt/TextConvert.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using platform::fromQString;
using platform::toQString;

namespace lounge::earlier {

TForm2::TForm2(EarlierHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Race Details"));
    setModal(true);

    m_boxes = new RaceDetailsBoxes(this);
    // These member pointers alias the shared boxes' own widgets: the boxes fill them and handle
    // their changes, while this class only lays them out.
    Edit1 = m_boxes->Edit1;
    Edit2 = m_boxes->Edit2;
    ComboBox1 = m_boxes->ComboBox1;
    ComboBox2 = m_boxes->ComboBox2;
    Edit3 = m_boxes->Edit3;
    // The host box is shown but cannot be edited.
    Edit1->setEnabled(false);
    Edit3->setMaximumWidth(48);
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    // The capture box only shows the setting; racescreen fills it from the settings file.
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
    // "Max" and "Racers" are two labels that read as one caption on one line.
    auto* racers = new QHBoxLayout;
    auto* maxLabels = new QHBoxLayout;
    QLabel* max = makeLabel(QStringLiteral("Max"), this, "Label1");
    // The gap between the two labels is one space wide in the label font, so "Max Racers" reads as
    // a single caption.
    maxLabels->setSpacing(max->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    maxLabels->addWidget(max);
    maxLabels->addWidget(makeLabel(QStringLiteral("Racers"), this, "Label2"));
    racers->addLayout(maxLabels);
    racers->addWidget(Edit3);
    racers->addSpacing(16);
    racers->addWidget(makeLabel(QStringLiteral("Capture"), this, "Label7"));
    racers->addWidget(Edit4);
    racers->addStretch(1);
    // The racers row spans both grid columns of row 4.
    grid->addLayout(racers, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);  // a larger window keeps the boxes together
    // addButtonRow returns the two buttons it made, already wired to the click handlers.
    std::tie(Button1, Button2) = addButtonRow(this, layout, QStringLiteral("Add Race"), QStringLiteral("Cancel"),
                                              "Button1", "Button2", [this] { Button1Click(); },
                                              [this] { Button2Click(); });
    resize(380, 200);
}

void TForm2::racescreen(const RaceDetailsSetup& setup)
{
    m_boxes->fill(setup);
    // The setting is read again at each opening, so a capture value changed since the last opening
    // shows.
    Edit4->setText(toQString(m_host.settings().value(EarlierLine::Capture)));
    // exec blocks until "Add Race" or Cancel closes the window.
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

void TForm2::Button1Click()
{
    // When addRace returns false the window stays open with the user's entries as typed.
    if (m_host.session().addRace(fromQString(Edit2->text()), fromQString(ComboBox1->currentText()),
                                 fromQString(ComboBox2->currentText()), fromQString(Edit3->text())))
        done(Accepted);
}

void TForm2::Button2Click()
{
    // The base reject is called directly because reject is overridden to come here; calling
    // reject() would loop.
    QDialog::reject();
}

void TForm2::reject()
{
    Button2Click();
}

}  // namespace lounge::earlier
