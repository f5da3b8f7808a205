/*
 * Decides and builds the account requests without a window: registrationCode and
 * registrationMessage judge a registration and pick its message box, generatedPassword makes a
 * password, and registrationPayload and accountChange build the field-separated payloads, with the
 * password and e-mail fields coded by passenc.
 */
#include "lounge/AccountRequests.h"

#include "lounge/LoungeText.h"
#include "lounge/ProtocolCodes.h"
#include "lounge/TextCodecs.h"
#include "platform/SecureRandom.h"

namespace lounge {

bool emailShapeOk(std::string_view email)
{
    if (email.size() < 6)
        return false;
    // 1-based positions of the last "@" and of the last "." before the final character.
    const std::string_view head = email.substr(0, email.size() - 1);
    const std::size_t at = head.rfind('@');
    const std::size_t dot = head.rfind('.');
    const std::size_t a = at == std::string_view::npos ? 0 : at + 1;
    const std::size_t d = dot == std::string_view::npos ? 0 : dot + 1;
    return a >= 2 && d >= 4 && d >= a;
}

int registrationCode(bool loggedIn, std::string_view personna, std::string_view email)
{
    // Each later check overwrites the code, so a bad address (2) wins over a missing name (1), and
    // both win over being logged in (3).
    int code = loggedIn ? 3 : 0;
    if (personna.empty())
        code = 1;
    if (email.empty() || !emailShapeOk(email))
        code = 2;
    return code;
}

std::string registrationMessage(int code)
{
    switch (code) {
    case 1:
        return kUsernameNotSelected;
    case 2:
        return kInvalidEmailAddress;
    case 3:
        return kRegisterWhileLoggedIn;
    default:
        return {};
    }
}

std::string generatedPassword()
{
    std::string password;
    for (std::size_t i = 0; i < kGeneratedPasswordLength; ++i)
        password.push_back(static_cast<char>('A' + platform::secureRandomBelow(25)));
    return password;
}

std::string registrationPayload(std::string_view personna, std::string_view password, std::string_view email)
{
    // The name travels as it stands: without the marker and separator bytes, which
    // would end its field or start a message of their own.
    std::string payload = freeText(personna);
    payload.append(protocol::kFieldSeparatorText).append(passenc(password));
    payload.append(protocol::kFieldSeparatorText).append(passenc(email));
    return payload;
}

AccountChange accountChange(std::string_view loginName, std::string_view password1, std::string_view password2,
                            std::string_view email1, std::string_view email2)
{
    AccountChange change;
    // Both comparisons always run, so the password message comes before the e-mail message when
    // both pairs differ.
    if (password1 != password2) {
        change.messages.emplace_back(kPasswordEntriesDiffer);
        change.clearPasswords = true;
    }
    if (email1 != email2) {
        change.messages.emplace_back(kEmailEntriesDiffer);
        change.clearEmails = true;
    }
    if (!change.messages.empty())
        return change;
    // The login name goes out uncoded; an empty password or e-mail leaves its field empty, so the
    // payload always keeps its three fields.
    std::string payload(loginName);
    payload.append(protocol::kFieldSeparatorText).append(password1.empty() ? std::string() : passenc(password1));
    payload.append(protocol::kFieldSeparatorText).append(email1.empty() ? std::string() : passenc(email1));
    change.payload = std::move(payload);
    return change;
}

}  // namespace lounge
