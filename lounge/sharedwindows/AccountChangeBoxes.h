// "Set" of the account change windows of both lounge clients, over their four boxes.
#pragma once

#include <optional>
#include <string>

class QLineEdit;
class QWidget;

namespace lounge {

// Checks the two password and the two e-mail boxes: shows "Password Entries Differ" and
// "Email Entries Differ" as message boxes and empties the pair that differs. Returns the
// "~I~" message to send, nothing while the entries differ.
std::optional<std::string> accountChangeMessage(QWidget* window, const std::string& loginName, QLineEdit* password1,
                                                QLineEdit* password2, QLineEdit* email1, QLineEdit* email2);

}  // namespace lounge
