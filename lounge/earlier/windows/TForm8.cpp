/*
 * Builds the "Change Password" dialog in one loop: two masked password boxes capped at
 * kPasswordLength and two e-mail boxes. Set hands the logged-in name and all four boxes to
 * accountChangeMessage. When that yields a message, Set writes it to the socket and closes.
 * Cancel, Esc and the close box clear the password boxes and reject.
 */
#include "lounge/earlier/windows/TForm8.h"

#include "lounge/MainState.h"
#include "lounge/earlier/windows/EarlierHost.h"
#include "lounge/sharedwindows/AccountChangeBoxes.h"
#include "lounge/sharedwindows/ButtonRow.h"
#include "lounge/sharedwindows/Skin.h"
#include "platform/qt/Application.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lounge::earlier {

TForm8::TForm8(EarlierHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Change Password"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel(QStringLiteral("Enter New Password or Email into both boxes"), this, "Label1"));
    auto* grid = new QGridLayout;
    const char* const captions[] = {"Password1", "Password2", "Email 1", "Email 2"};
    // Pointers to the member pointers let the loop store each new box in its named field.
    QLineEdit** boxes[] = {&Edit1, &Edit2, &Edit3, &Edit4};
    for (int i = 0; i < 4; ++i) {
        auto* box = new QLineEdit(this);
        // The boxes are named "Edit1" to "Edit4", matching their fields.
        box->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        if (i < 2) {
            box->setEchoMode(QLineEdit::Password);
            box->setMaxLength(kPasswordLength);
        }
        *boxes[i] = box;
        grid->addWidget(makeLabel(QString::fromLatin1(captions[i]), this), i, 0);
        grid->addWidget(box, i, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);  // a larger window keeps the boxes together
    std::tie(Button1, Button2) = addButtonRow(this, layout, QStringLiteral("Set"), QStringLiteral("Cancel"), "Button1",
                                              "Button2", [this] { Button1Click(); }, [this] { Button2Click(); });
    resize(360, 200);
}

void TForm8::Button1Click()
{
    // An empty result keeps the window open with the entries as typed.
    const std::optional<std::string> message =
        accountChangeMessage(this, m_host.state().loginName, Edit1, Edit2, Edit3, Edit4);
    if (!message)
        return;
    // Without a connection the message goes nowhere.
    m_host.writeSocket(*message);
    done(Accepted);
}

void TForm8::Button2Click()
{
    // Only the password boxes are cleared; the e-mail boxes keep their text.
    Edit1->clear();
    Edit2->clear();
    // The base reject is called directly because reject is overridden to come here.
    QDialog::reject();
}

void TForm8::reject()
{
    Button2Click();
}

}  // namespace lounge::earlier
