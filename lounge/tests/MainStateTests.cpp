// The main window's plain state logic: button modes, saved logins, Scroll Free.
#include "lounge/MainState.h"

#include <gtest/gtest.h>

using namespace lounge;

namespace {

// Looks up a control's change by exact name. A missing control records a test failure and returns
// Unchanged so the test can go on.
Change changeOf(const ButtonMode& mode, const std::string& control)
{
    for (const auto& [name, change] : mode.enabled)
        if (name == control)
            return change;
    ADD_FAILURE() << control << " missing";
    return Change::Unchanged;
}

TEST(MainStateTest, ModesAreExactTexts)
{
    // Mode names match only the exact lowercase texts.
    EXPECT_FALSE(buttonMode("Login", true, true));
    EXPECT_FALSE(buttonMode("", true, true));
    ASSERT_TRUE(buttonMode("login", false, false));
    ASSERT_TRUE(buttonMode("logout", false, false));
}

TEST(MainStateTest, CreateFollowsScanOnlyAtLogin)
{
    // The second argument is the scan result. At login it turns DsFancyButton2 On or Off; at
    // logout the button is Off regardless.
    EXPECT_EQ(changeOf(*buttonMode("login", true, false), "DsFancyButton2"), Change::On);
    EXPECT_EQ(changeOf(*buttonMode("login", false, false), "DsFancyButton2"), Change::Off);
    EXPECT_EQ(changeOf(*buttonMode("logout", true, false), "DsFancyButton2"), Change::Off);
}

TEST(MainStateTest, ModeratorToolsOnlyAtLogin)
{
    // The third argument shows moderator buttons, but only in login mode. Only logout mode empties
    // the manual host.
    EXPECT_TRUE(buttonMode("login", false, true)->moderatorButtons);
    EXPECT_FALSE(buttonMode("login", false, false)->moderatorButtons);
    EXPECT_FALSE(buttonMode("logout", false, true)->moderatorButtons);
    EXPECT_TRUE(buttonMode("logout", false, false)->emptyManualHost);
    EXPECT_FALSE(buttonMode("login", false, false)->emptyManualHost);
}

TEST(MainStateTest, SavedLoginPerGame)
{
    SettingsFile settings;
    // AX reads the Game2 lines and TZ the Game1 lines.
    settings.setValue(SettingsLine::Game2UserName, "ax");
    settings.setValue(SettingsLine::Game2Password, "axp");
    settings.setValue(SettingsLine::Game1UserName, "tz");
    settings.setValue(SettingsLine::Game1Password, "tzp");
    EXPECT_EQ(savedLogin(settings, "AX")->name, "ax");
    EXPECT_EQ(savedLogin(settings, "AX")->password, "axp");
    EXPECT_EQ(savedLogin(settings, "TZ")->name, "tz");
    EXPECT_EQ(savedLogin(settings, "TZ")->password, "tzp");
    // Game names are case-sensitive, and an empty name finds no saved login.
    EXPECT_FALSE(savedLogin(settings, "ax"));
    EXPECT_FALSE(savedLogin(settings, ""));
    // The game is the text before " - ", or the whole text when there is none.
    EXPECT_EQ(gameOf("TZ - Tuesday"), "TZ");
    EXPECT_EQ(gameOf("A"), "A");
}

TEST(MainStateTest, ScrollCaptionsAlternate)
{
    MainState state;
    // Each call returns the other caption and whether scrolling is now locked.
    EXPECT_EQ(nextScrollCaption(state, kScrollFreeCaption), std::make_pair(std::string(kScrollLockCaption), true));
    EXPECT_EQ(nextScrollCaption(state, kScrollLockCaption), std::make_pair(std::string(kScrollFreeCaption), false));
    // Any other caption (none set yet) counts as the first.
    EXPECT_EQ(nextScrollCaption(state, "").first, kScrollLockCaption);
    // Captions set in the state replace the default ones.
    state.scrollCaptions = {"Libre", "Fixe"};
    EXPECT_EQ(nextScrollCaption(state, "Libre").first, "Fixe");
}

}  // namespace
