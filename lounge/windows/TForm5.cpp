/*
 * Builds the Registration dialog on the skinned TForm15 page: personna, e-mail and optional
 * password boxes, and a Register and Cancel pair. Register checks the entries with
 * registrationCode and fills in a generated password if none was typed. It then copies the
 * personna and password into the main window's Edit5 and Edit1, stores the registration payload
 * with connect mode 1 in the main state, and opens a connection to the server named in ComboBox2.
 */
#include "lounge/windows/TForm5.h"

#include "lounge/AccountRequests.h"
#include "lounge/windows/LoungeWindows.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/windows/TForm1.h"
#include "platform/qt/Application.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/TextConvert.h"
#include "platform/qt/TypingLimit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using platform::fromQString;
using platform::toQString;

namespace lounge {

TForm5::TForm5(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Registration"))
{
    setObjectName(QStringLiteral("Form5"));

    QFrame* panel = makePanel(this, QStringLiteral("Panel2"));
    auto* form = new QFormLayout(panel);
    const auto row = [panel, form](const char* name, const char* caption) {
        auto* label = new QLabel(QString::fromLatin1(caption), panel);
        label->setTextFormat(Qt::PlainText);
        auto* box = new QLineEdit(panel);
        box->setObjectName(QString::fromLatin1(name));
        form->addRow(label, box);
        return box;
    };
    Edit1 = row("Edit1", "Personna");
    // limitTypedLength caps what can be typed into the personna box at kPersonnaMaxLength.
    platform::limitTypedLength(Edit1, static_cast<int>(kPersonnaMaxLength));
    Edit2 = row("Edit2", "Email Address");
    Edit3 = row("Edit3", "Password (optional)");
    Edit1->setMinimumWidth(180);
    body()->addWidget(panel);

    std::tie(DsFancyButton1, DsFancyButton2) =
        addButtonRow(QStringLiteral("Register"), QStringLiteral("Cancel"), [this] { DsFancyButton1Click(); },
                     [this] { DsFancyButton2Click(); });

    resize(420, 200);
}

void TForm5::DsFancyButton1Click()
{
    TForm1& main = *windows().Form1;
    const std::string personna = fromQString(Edit1->text());
    const std::string email = fromQString(Edit2->text());
    const int code = registrationCode(main.state.loggedIn, personna, email);
    // Any non-zero code shows its message and leaves the dialog open and unchanged.
    if (code != 0) {
        platform::messageBoxes().information(this, registrationMessage(code));
        return;
    }
    std::string password = fromQString(Edit3->text());
    if (password.empty()) {
        password = generatedPassword();
        // The generated password is written back into the box, so the user can read what was
        // registered.
        Edit3->setText(toQString(password));
    }
    main.Edit5->setText(toQString(personna));
    main.Edit1->setText(toQString(password));
    // The payload and connect mode are set before openConnection, so they are already in place
    // when the new connection starts.
    main.state.accountPayload = registrationPayload(personna, password, email);
    main.state.connectMode = 1;
    main.session().openConnection(fromQString(main.ComboBox2->currentText()));
    platform::messageBoxes().information(this, kRegistrationSubmitted);
    close();
}

void TForm5::DsFancyButton2Click()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    close();
}

}  // namespace lounge
