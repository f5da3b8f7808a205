/*
 * Builds the enabled-state table for the two button modes, where each named control is switched
 * on, switched off or left as it was. Login turns on Create, Logout, Options, Change, Whisper and
 * the manual host box, and turns off Login, Register, Request and the name box. Logout reverses
 * most of these, leaves Options as it was, and decides Register from whether both user names are
 * saved.
 */
#include "lounge/earlier/EarlierButtonModes.h"

namespace lounge::earlier {

std::optional<ButtonMode> buttonMode(std::string_view mode, bool bothNamesSaved)
{
    ButtonMode result;
    if (mode == kModeLogin) {
        result.enabled = {
            {"Button1", Change::Off},         // Login
            {"Button2", Change::On},          // Create
            {"Button5", Change::Unchanged},   // Join
            {"Button3", Change::Unchanged},   // GO
            {"Button6", Change::On},          // Logout
            {"Button9", Change::Off},         // Register
            {"Button10", Change::On},         // Options
            {"Button12", Change::On},         // Change
            {"Button13", Change::Off},        // Request
            {"Button14", Change::On},         // Whisper
            {"Edit5", Change::Off},           // user name
            {"Edit7", Change::On},            // manual host
            {"Edit3", Change::Unchanged},     // chat input
            {"ListBox1", Change::Unchanged},  // user list
            {"ListView1", Change::Unchanged}, // race list
            {"RichEdit1", Change::Unchanged}, // chat box
        };
        return result;
    }
    if (mode == kModeLogout) {
        result.enabled = {
            {"Button1", Change::On},
            {"Button2", Change::Off},
            {"Button5", Change::Off},
            {"Button3", Change::Off},
            {"Button6", Change::Off},
            {"Button9", bothNamesSaved ? Change::Off : Change::On},
            {"Button10", Change::Unchanged},
            {"Button12", Change::Off},
            {"Button13", Change::On},
            {"Button14", Change::Off},
            {"Edit5", Change::On},
            {"Edit7", Change::Off},
            {"Edit3", Change::On},
            {"ListBox1", Change::On},
            {"ListView1", Change::On},
            {"RichEdit1", Change::On},
        };
        // Only the logout table asks for the manual host box to be emptied, along with turning
        // Edit7 off.
        result.emptyManualHost = true;
        return result;
    }
    // Any other mode text, even an empty one, gives no table at all rather than an all-unchanged
    // one.
    return std::nullopt;
}

}  // namespace lounge::earlier
