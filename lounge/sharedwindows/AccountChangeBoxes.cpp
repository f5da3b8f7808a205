/*
 * Reads the four account boxes, lets accountChange judge them, and carries out its verdict. Each
 * message is shown as an information box, the named pairs are emptied, and the payload is prefixed
 * with the change-account code.
 */
#include "lounge/sharedwindows/AccountChangeBoxes.h"

#include "lounge/AccountRequests.h"
#include "lounge/ProtocolCodes.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/TextConvert.h"

#include <QLineEdit>

using platform::fromQString;

namespace lounge {

std::optional<std::string> accountChangeMessage(QWidget* window, const std::string& loginName, QLineEdit* password1,
                                                QLineEdit* password2, QLineEdit* email1, QLineEdit* email2)
{
    const AccountChange change = accountChange(loginName, fromQString(password1->text()),
                                               fromQString(password2->text()), fromQString(email1->text()),
                                               fromQString(email2->text()));
    for (const std::string& message : change.messages)
        platform::messageBoxes().information(window, message);
    if (change.clearPasswords) {
        password1->clear();
        password2->clear();
    }
    if (change.clearEmails) {
        email1->clear();
        email2->clear();
    }
    // Without a payload nothing is sent, but the messages and clearing have already happened.
    if (!change.payload)
        return std::nullopt;
    return std::string(protocol::out::kChangeAccount) + *change.payload;
}

}  // namespace lounge
