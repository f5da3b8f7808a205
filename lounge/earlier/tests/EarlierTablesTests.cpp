// raceden2's button modes, server table and server choice, and its scan tables.
#include "lounge/LoungeSession.h"
#include "lounge/earlier/EarlierButtonModes.h"
#include "lounge/earlier/EarlierScan.h"
#include "lounge/earlier/EarlierServers.h"
#include "lounge/earlier/EarlierSettingsFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace lounge;
using namespace lounge::earlier;

namespace {

// Copies a mode's entries into a map keyed by control name so they can be looked up. If a name
// appeared twice, only the first entry would be kept.
std::map<std::string, Change> asMap(const ButtonMode& mode)
{
    return {mode.enabled.begin(), mode.enabled.end()};
}

TEST(EarlierButtonModes, Table)
{
    // The second argument is whether both names are saved. In the rows it changes only Button9 in
    // logout mode.
    const auto login = asMap(*earlier::buttonMode("login", false));
    const auto out = asMap(*earlier::buttonMode("logout", false));
    const auto outSaved = asMap(*earlier::buttonMode("logout", true));
    struct Row {
        const char* control;
        Change login, logout, logoutBothSaved;
    };
    const Change On = Change::On, Off = Change::Off, Same = Change::Unchanged;
    const Row rows[] = {
        {"Button1", Off, On, On},     {"Button2", On, Off, Off},    {"Button5", Same, Off, Off},
        {"Button3", Same, Off, Off},  {"Button6", On, Off, Off},    {"Button9", Off, On, Off},
        {"Button10", On, Same, Same}, {"Button12", On, Off, Off},   {"Button13", Off, On, On},
        {"Button14", On, Off, Off},   {"Edit5", Off, On, On},       {"Edit7", On, Off, Off},
        {"Edit3", Same, On, On},      {"ListBox1", Same, On, On},   {"ListView1", Same, On, On},
        {"RichEdit1", Same, On, On},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(login.at(row.control), row.login) << row.control;
        EXPECT_EQ(out.at(row.control), row.logout) << row.control;
        EXPECT_EQ(outSaved.at(row.control), row.logoutBothSaved) << row.control;
    }
    // The login map holds exactly the 16 names in the table, and at() throws for any name missing
    // from the other two modes.
    EXPECT_EQ(login.size(), std::size(rows));
    EXPECT_FALSE(earlier::buttonMode("login", false)->emptyManualHost);
    EXPECT_TRUE(earlier::buttonMode("logout", false)->emptyManualHost);
    // An unknown mode name gives an empty result.
    EXPECT_FALSE(earlier::buttonMode("other", false));
}

TEST(EarlierServers, FourSlotsFromTheSettingsLines)
{
    EarlierSettingsFile settings;
    // Each server line holds "v" and its own number, so the expected slots show the order: 11/12,
    // 15/16, 13/14, then 17/18.
    for (int line = EarlierLine::FirstServer; line < EarlierLine::FirstServer + EarlierLine::ServerLineCount; ++line)
        settings.setValue(line, "v" + std::to_string(line));
    ServerTable table;
    // Seven older entries are added first. server1 replaces them all, leaving slots 4 and up
    // empty.
    table.addserver("AX - Old", "10.0.0.1", 1);
    for (int i = 0; i < 6; ++i)
        table.addserver("TZ - Filler", "10.0.0.2", 2);
    server1(table, settings);
    const ServerSlot expected[] = {{"AX - Primary", "v11", "v12", ""},
                                   {"TZ - Primary", "v15", "v16", ""},
                                   {"AX - Backup", "v13", "v14", ""},
                                   {"TZ - Backup", "v17", "v18", ""}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.slot(i), expected[i]);
    for (int i = 4; i < ServerTable::kSlots; ++i)
        EXPECT_TRUE(table.slot(i).name.empty()) << i;
    EXPECT_EQ(table.usedCount(), 4);
    // The connection's walk over slots 0..9 finds each name; unknown names take slot 0.
    EXPECT_EQ(serverSlotFor(table, "TZ - Backup").host, "v17");
    // A name with no slot falls back to slot 0, here host v11.
    EXPECT_EQ(serverSlotFor(table, "nothing").host, "v11");
}

TEST(EarlierServers, SavedLoginOfAServerChoice)
{
    EarlierSettingsFile settings;
    // With empty settings no saved login is offered and the two names do not count as saved.
    EXPECT_FALSE(savedLogin(settings, "AX"));
    EXPECT_FALSE(bothNamesSaved(settings));
    settings.setValue(EarlierLine::Game2UserName, "ann");
    settings.setValue(EarlierLine::Game2Password, "pw2");
    // A TZ password with no TZ name does not make a saved TZ login.
    settings.setValue(EarlierLine::Game1Password, "pw1");  // no name: not offered
    const auto ax = savedLogin(settings, "AX");
    ASSERT_TRUE(ax);
    EXPECT_EQ(ax->name, "ann");
    EXPECT_EQ(ax->password, "pw2");
    EXPECT_FALSE(savedLogin(settings, "TZ"));
    EXPECT_FALSE(savedLogin(settings, "XX"));
    settings.setValue(EarlierLine::Game1UserName, "[KV]Tz");
    EXPECT_EQ(savedLogin(settings, "TZ")->password, "pw1");
    EXPECT_TRUE(bothNamesSaved(settings));
}

TEST(EarlierScan, TablesAndRules)
{
    const ScanTables& tables = scanTables();
    // The tables in use are the defaults, with two Game2 alternates, 9 Game2 editions and 1 Game1
    // edition.
    EXPECT_EQ(tables.acceptedListCrcs, defaultScanTables().acceptedListCrcs);
    ASSERT_EQ(tables.game2Alternates.size(), 2u);
    for (const AlternateCrcs& alternate : tables.game2Alternates)
        EXPECT_NE(alternate.fileName, "APEXLINE.ICD");
    EXPECT_EQ(tables.game2Editions.size(), 9u);
    EXPECT_EQ(tables.game1Editions.size(), 1u);
    const ScanRules rules = scanRules();
    EXPECT_FALSE(rules.setsScanFlag);
    EXPECT_FALSE(rules.fileSwapStep);
}

}  // namespace
