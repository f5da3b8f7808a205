// The three account requests of the lounge: registration of a new name (sent on a
// connection of its own as "~U~"), the password e-mail ("~Y~", likewise) and the
// change of password and/or e-mail address ("~I~" on the logged-in connection). What
// each button decides and sends, without a window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

inline constexpr const char* kRegistrationSubmitted = "Registration Submitted";
inline constexpr const char* kUsernameNotSelected = "Username Not Selected";
inline constexpr const char* kInvalidEmailAddress = "Invalid Email Address";
inline constexpr const char* kRegisterWhileLoggedIn = "You cannot register whilst logged in";
inline constexpr const char* kEmailRequested = "Email Requested";
inline constexpr const char* kPasswordEntriesDiffer = "Password Entries Differ";
inline constexpr const char* kEmailEntriesDiffer = "Email Entries Differ";

inline constexpr std::size_t kPersonnaMaxLength = 10;
inline constexpr std::size_t kGeneratedPasswordLength = 6;

// Registration's result: 0 go ahead, 1 no name, 2 bad e-mail address, 3 logged in.
// The address is judged before the name, and both before "logged in".
int registrationCode(bool loggedIn, std::string_view personna, std::string_view email);
// Whether an address has the shape registration asks for.
bool emailShapeOk(std::string_view email);
// The message box of a result code other than 0.
std::string registrationMessage(int code);

// Six capital letters "A" to "Y" from the system's secure random source.
std::string generatedPassword();

// The payload of "~U~": personna, coded password, coded e-mail.
std::string registrationPayload(std::string_view personna, std::string_view password, std::string_view email);

// "Set" of the Change window: the messages to show (in order) and, when the entries
// agree, the "~I~" payload: name, coded password or "", coded e-mail or "".
struct AccountChange {
    std::vector<std::string> messages;
    bool clearPasswords = false;
    bool clearEmails = false;
    std::optional<std::string> payload;  // nothing: send nothing
};
AccountChange accountChange(std::string_view loginName, std::string_view password1, std::string_view password2,
                            std::string_view email1, std::string_view email2);

}  // namespace lounge
