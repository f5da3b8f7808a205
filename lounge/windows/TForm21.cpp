/*
 * Builds the Change dialog on the skinned TForm15 page: four labelled boxes, two masked for the
 * password and two for the e-mail address, and a Set and Cancel pair. Set asks
 * accountChangeMessage for the message to send, built from the main window's login name and the
 * four boxes. That message goes out on the main window's socket only while logged in. Cancel
 * empties the boxes before closing, while Set leaves them as typed.
 */
#include "lounge/windows/TForm21.h"

#include "lounge/sharedwindows/AccountChangeBoxes.h"
#include "lounge/windows/LoungeWindows.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/windows/TForm1.h"
#include "platform/qt/Application.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/TextConvert.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>


namespace lounge {

TForm21::TForm21(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Change"))
{
    setObjectName(QStringLiteral("Form21"));
    // Label1 comes from the TForm15 base; here it carries the instructions.
    Label1->setText(QStringLiteral("Enter New Password/ Email into both boxes"));

    QFrame* panel = makePanel(this, QStringLiteral("Panel2"));
    auto* grid = new QGridLayout(panel);
    // Each call adds a label and a box on grid row at and returns the box; secret boxes show
    // masked characters.
    const auto row = [panel, grid](int at, const char* labelName, const char* caption, const char* boxName,
                                   bool secret) {
        auto* label = new QLabel(QString::fromLatin1(caption), panel);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setTextFormat(Qt::PlainText);
        auto* box = new QLineEdit(panel);
        box->setObjectName(QString::fromLatin1(boxName));
        if (secret)
            box->setEchoMode(QLineEdit::Password);
        box->setMinimumWidth(200);
        grid->addWidget(label, at, 0);
        grid->addWidget(box, at, 1);
        return box;
    };
    Edit1 = row(0, "Label2", "Password 1", "Edit1", true);
    Edit2 = row(1, "Label3", "Password 2", "Edit2", true);
    Edit3 = row(2, "Label4", "Email 1", "Edit3", false);
    Edit4 = row(3, "Label5", "Email 2", "Edit4", false);
    body()->addWidget(panel);

    std::tie(DsFancyButton1, DsFancyButton2) =
        addButtonRow(QStringLiteral("Set"), QStringLiteral("Cancel"), [this] { DsFancyButton1Click(); },
                     [this] { DsFancyButton2Click(); });

    resize(460, 230);
}

void TForm21::emptyBoxes()
{
    for (QLineEdit* box : {Edit1, Edit2, Edit3, Edit4})
        box->clear();
}

void TForm21::DsFancyButton1Click()
{
    TForm1& main = *windows().Form1;
    const std::optional<std::string> message =
        accountChangeMessage(this, main.state.loginName, Edit1, Edit2, Edit3, Edit4);
    // No message means nothing to send, and the window stays open with its entries.
    if (!message)
        return;
    // Not logged in: there is no connection, and nothing goes out.
    if (main.state.loggedIn)
        main.writeSocket(*message);
    close();
}

void TForm21::DsFancyButton2Click()
{
    emptyBoxes();
    close();
}

}  // namespace lounge
