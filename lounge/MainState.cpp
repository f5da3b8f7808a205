/*
 * Stateless helpers that derive lounge window state from their inputs. buttonMode gives the enable
 * table for the login and logout modes. gameOf takes a server name's game selector, savedLogin
 * picks the stored credentials for a selector, nextScrollCaption steps between two captions, and
 * startupFailedLine builds a startup error line.
 */
#include "lounge/MainState.h"

namespace lounge {

std::optional<ButtonMode> buttonMode(std::string_view mode, bool scanOk, bool moderator)
{
    // Controls marked Unchanged keep their current state; only On and Off entries change anything.
    ButtonMode result;
    if (mode == kModeLogin) {
        result.enabled = {
            {"DsFancyButton1", Change::Off},                          // Login
            {"DsFancyButton2", scanOk ? Change::On : Change::Off},    // Create
            {"DsFancyButton5", Change::Unchanged},                    // Join
            {"DsFancyButton3", Change::Unchanged},                    // GO
            {"DsFancyButton6", Change::On},                           // Logout
            {"DsFancyButton9", Change::On},                           // Register
            {"DsFancyButton10", Change::On},                          // Options
            {"DsFancyButton12", Change::On},                          // Change (registration)
            {"DsFancyButton13", Change::Off},                         // Request
            {"DsFancyButton14", Change::On},                          // Whisper
            {"Edit5", Change::Off},                                   // user name
            {"Edit7", Change::On},                                    // manual host
            {"Edit3", Change::Unchanged},                             // chat input
            {"ListBox1", Change::Unchanged},                          // user list
            {"ListView1", Change::Unchanged},                         // race list
            {"RichEdit1", Change::Unchanged},                         // chat box
        };
        // The moderator buttons show only in login mode and only for a moderator; logout always
        // hides them.
        result.moderatorButtons = moderator;
        return result;
    }
    if (mode == kModeLogout) {
        result.enabled = {
            {"DsFancyButton1", Change::On},
            {"DsFancyButton2", Change::Off},
            {"DsFancyButton5", Change::Off},
            {"DsFancyButton3", Change::Off},
            {"DsFancyButton6", Change::Off},
            {"DsFancyButton9", Change::On},
            {"DsFancyButton10", Change::Unchanged},
            {"DsFancyButton12", Change::Off},
            {"DsFancyButton13", Change::On},
            {"DsFancyButton14", Change::Off},
            {"Edit5", Change::On},
            {"Edit7", Change::Off},
            {"Edit3", Change::On},
            {"ListBox1", Change::On},
            {"ListView1", Change::On},
            {"RichEdit1", Change::On},
        };
        result.emptyManualHost = true;
        result.moderatorButtons = false;
        return result;
    }
    // Any mode other than the two known ones gives no table at all.
    return std::nullopt;
}

std::string gameOf(std::string_view serverName)
{
    // Names shorter than two characters give the whole name; an empty name gives an empty
    // selector.
    return std::string(serverName.substr(0, 2));
}

std::optional<SavedLogin> savedLogin(const SettingsFile& settings, std::string_view selector)
{
    // "AX" reads the Game2 lines and "TZ" the Game1 lines; any other selector gives no saved
    // login.
    if (selector == "AX")
        return SavedLogin{settings.value(SettingsLine::Game2UserName), settings.value(SettingsLine::Game2Password)};
    if (selector == "TZ")
        return SavedLogin{settings.value(SettingsLine::Game1UserName), settings.value(SettingsLine::Game1Password)};
    return std::nullopt;
}

std::pair<std::string, bool> nextScrollCaption(const MainState& state, std::string_view current)
{
    // Any caption other than captions[1], including an empty one, advances to captions[1] with
    // true. captions[1] itself goes back to captions[0] with false.
    if (current != state.scrollCaptions[1])
        return {state.scrollCaptions[1], true};
    return {state.scrollCaptions[0], false};
}

std::string startupFailedLine(std::string_view step, std::string_view what)
{
    std::string line = kStartupFailedLine;
    line += step;
    // The detail is added in parentheses only when present: step "X" with what "y" appends "X
    // (y)", and with an empty what appends only "X".
    if (!what.empty()) {
        line += " (";
        line += what;
        line += ")";
    }
    return line;
}

}  // namespace lounge
