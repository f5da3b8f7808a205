// Server table, server files and the Options "Add/Save" checks.
#include <gtest/gtest.h>

#include "lounge/tests/TestTexts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "lounge/ServerTable.h"
#include "lounge/TextCodecs.h"

namespace fs = std::filesystem;
using lounge::ServerSlot;
using lounge::ServerTable;

using loungetest::digits;
using loungetest::slurp;
using loungetest::undigits;

namespace {

// Fills slots 0, 1, 2 and on in list order by assigning through slot(), so a test can give a slot
// a source other than the "U" that addserver stores.
ServerTable tableOf(std::initializer_list<ServerSlot> slots) {
    ServerTable table;
    int i = 0;
    for (const auto& s : slots)
        table.slot(i++) = s;
    return table;
}

// Ten adds succeed and the eleventh is refused without touching slot 10; the port is stored as its
// decimal text and the source as "U". In the second table each refusal leaves the count at zero:
// ports outside 1..65535, an empty name, and a host with any ":".
TEST(ServerTable, AddserverFillsTheFirstFreeSlotUpToTen) {
    ServerTable table;
    EXPECT_TRUE(table.addserver("AX - One", "10.0.0.1", 2300));
    EXPECT_EQ(table.slot(0), (ServerSlot{"AX - One", "10.0.0.1", "2300", "U"}));
    for (int i = 1; i < 10; ++i)
        EXPECT_TRUE(table.addserver("TZ - " + std::to_string(i), "h", i));
    EXPECT_FALSE(table.addserver("AX - Eleventh", "h", 1));
    EXPECT_EQ(table.usedCount(), 10);
    EXPECT_EQ(table.slot(10), ServerSlot{});
    EXPECT_EQ(table.usedNames().back(), "TZ - 9");

    ServerTable other;
    EXPECT_FALSE(other.addserver("AX - Zero", "h", 0));
    EXPECT_FALSE(other.addserver("AX - Big", "h", 65536));
    EXPECT_FALSE(other.addserver("", "h", 80));
    // A host with ":" could not be read back from the server files.
    EXPECT_FALSE(other.addserver("AX - Six", "::1", 80));
    EXPECT_FALSE(other.addserver("AX - HostPort", "h:81", 80));
    EXPECT_EQ(other.usedCount(), 0);
}

// clear() empties name, host and port in every slot but leaves each slot's source as it was.
TEST(ServerTable, ClearingEmptiesNameHostAndPortButKeepsSources) {
    auto table = tableOf({{"AX - A", "a", "1", "A"}, {"TZ - B", "b", "2", "U"}});
    table.clear();
    EXPECT_EQ(table.slot(0), (ServerSlot{"", "", "", "A"}));
    EXPECT_EQ(table.slot(1), (ServerSlot{"", "", "", "U"}));
    EXPECT_EQ(table.usedCount(), 0);
}

// Each case starts from the same fresh three-slot table, so outcomes do not depend on earlier
// cases; an unknown or empty name returns false and keeps the order.
TEST(ServerTable, RemovalShiftsLaterSlotsUpAndLeavesSourcesInPlace) {
    struct Case {
        const char* remove;
        bool found;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"AX - A", true, {"TZ - B", "AX - C"}},
        {"TZ - B", true, {"AX - A", "AX - C"}},
        {"AX - C", true, {"AX - A", "TZ - B"}},
        {"AX - Nope", false, {"AX - A", "TZ - B", "AX - C"}},
        {"", false, {"AX - A", "TZ - B", "AX - C"}},
    };
    for (const Case& c : cases) {
        auto table = tableOf({{"AX - A", "a", "1", "A"}, {"TZ - B", "b", "2", "U"}, {"AX - C", "c", "3", "A"}});
        EXPECT_EQ(table.removeServer(c.remove), c.found) << c.remove;
        EXPECT_EQ(table.usedNames(), c.names) << c.remove;
    }

    // Names, hosts and ports move up one slot while sources stay with their positions. Slot 0
    // keeps "A" though "TZ - B" came from a "U" slot, and the freed last slot keeps its "A".
    auto table = tableOf({{"AX - A", "a", "1", "A"}, {"TZ - B", "b", "2", "U"}, {"AX - C", "c", "3", "A"}});
    ASSERT_TRUE(table.removeServer("AX - A"));
    EXPECT_EQ(table.slot(0), (ServerSlot{"TZ - B", "b", "2", "A"}));
    EXPECT_EQ(table.slot(1), (ServerSlot{"AX - C", "c", "3", "U"}));
    EXPECT_EQ(table.slot(2), (ServerSlot{"", "", "", "A"}));

    // With all ten slots full, removing the first moves h1..h9 into slots 0..8 and leaves slot 9
    // empty with the "U" that addserver gave it.
    ServerTable full;
    for (int i = 0; i < 10; ++i)
        full.addserver("AX - " + std::to_string(i), "h" + std::to_string(i), 100 + i);
    ASSERT_TRUE(full.removeServer("AX - 0"));
    EXPECT_EQ(full.usedCount(), 9);
    EXPECT_EQ(full.slot(8).host, "h9");
    EXPECT_EQ(full.slot(9), (ServerSlot{"", "", "", "U"}));
}

TEST(ServerTable, NameParts) {
    EXPECT_EQ(lounge::serverGame("AX - Home"), "AX");
    EXPECT_EQ(lounge::serverDisplayName("AX - Home"), "Home");
    EXPECT_EQ(lounge::serverDisplayName("AX"), "");
}

// Only the last two colons split the fields, so a name may hold colons: "TZ - a:b:c:1:65535" gives
// name "TZ - a:b:c", host "1" and port "65535". The port is normalised ("0080" reads as "80") and
// must be all digits within 1..65535. An empty name, host or port, or fewer than two colons, gives
// no slot.
TEST(ServerTable, ServerLinesAreCutAtTheirLastTwoColons) {
    struct Case {
        const char* line;
        std::optional<ServerSlot> slot;
    };
    const Case cases[] = {
        {"AX - Home:10.0.0.1:2300", ServerSlot{"AX - Home", "10.0.0.1", "2300", "U"}},
        {"AX - Time: 8pm:host.example:80", ServerSlot{"AX - Time: 8pm", "host.example", "80", "U"}},
        {"TZ - a:b:c:1:65535", ServerSlot{"TZ - a:b:c", "1", "65535", "U"}},
        {"AX - Old:h:0080", ServerSlot{"AX - Old", "h", "80", "U"}},
        {"AX - Zero:h:0", std::nullopt},
        {"AX - Big:h:65536", std::nullopt},
        {"AX - Letter:h:23a", std::nullopt},
        {"AX - NoPort:h:", std::nullopt},
        {"AX - NoHost::80", std::nullopt},
        {":h:80", std::nullopt},
        {"AX - One colon:80", std::nullopt},
        {"no colon", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lounge::parseServerLine(c.line), c.slot) << c.line;
}

// Each test gets its own randomly named temporary folder with a "Raceden" subfolder;
// PLATFORM_DRIVE_C maps "C:\" paths into it and PLATFORM_REGISTRY keeps the registry store there
// too.
class ServerFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        dir = fs::temp_directory_path() / ("rdnlogic-servers-" + std::to_string(random()));
        fs::create_directories(dir / "Raceden");
        ::setenv("PLATFORM_DRIVE_C", dir.c_str(), 1);
        ::setenv("PLATFORM_REGISTRY", (dir / "registry.reg").c_str(), 1);
        // A fixed seed makes the codec's prefix characters the same on every run.
        lounge::seedCodecRandom(11);
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// "Automatic" and "Last Used" both pick the last-used file. The lowercase "c:\raceden\" still
// resolves to the "Raceden" folder made in SetUp, so the path lookup ignores letter case.
TEST_F(ServerFileTest, FileNamesFollowTheMode) {
    EXPECT_EQ(lounge::serverFileForMode("Manual"), lounge::ServerFile::Manual);
    EXPECT_EQ(lounge::serverFileForMode("Last Used"), lounge::ServerFile::LastUsed);
    EXPECT_EQ(lounge::serverFileForMode("Automatic"), lounge::ServerFile::LastUsed);
    EXPECT_EQ(lounge::serverFilePath("c:\\raceden\\", lounge::ServerFile::Manual), dir / "Raceden" / "servers.rdn");
    EXPECT_EQ(lounge::serverFilePath("C:\\Raceden\\", lounge::ServerFile::LastUsed), dir / "Raceden" / "lastused.rdn");
}

// The name "AX - :::" is written as "AX - ::::h:65535" and still reads back whole, because the
// reader splits at the last two colons.
TEST_F(ServerFileTest, TableRoundTripsThroughTheFileIncludingNamesWithColons) {
    const auto table = tableOf({{"AX - Home: east", "10.0.0.1", "2300", "A"},
                                {"TZ - Club", "club.example", "80", "U"},
                                {"AX - :::", "h", "65535", "A"}});
    const fs::path file = lounge::serverFilePath("C:\\Raceden\\", lounge::ServerFile::LastUsed);
    ASSERT_TRUE(lounge::writeserverfile(table, file));

    // One coded line per server, each ended by "\r\n", readable without the codec under test.
    const std::string bytes = slurp(file);
    std::vector<std::string> plain;
    // Splits at each "\r\n" and decodes with the test's own undigits; any bytes after the last
    // "\r\n" are not collected.
    for (std::size_t pos = 0, end; (end = bytes.find("\r\n", pos)) != std::string::npos; pos = end + 2)
        plain.push_back(undigits(bytes.substr(pos, end - pos)));
    EXPECT_EQ(plain, (std::vector<std::string>{"AX - Home: east:10.0.0.1:2300", "TZ - Club:club.example:80",
                                               "AX - ::::h:65535"}));

    // The source column is not stored in the file: every reread slot gets "U", including those
    // written from "A" slots.
    ServerTable reread;
    EXPECT_EQ(lounge::readserverfile(reread, file), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reread.slot(i).name, table.slot(i).name);
        EXPECT_EQ(reread.slot(i).host, table.slot(i).host);
        EXPECT_EQ(reread.slot(i).port, table.slot(i).port);
        EXPECT_EQ(reread.slot(i).source, "U");
    }
    EXPECT_EQ(reread.usedCount(), 3);
}

TEST_F(ServerFileTest, ReadingSkipsBadLinesAndKeepsTheFirstTen) {
    // The lines before the good ones are all rejected: a port of 70000, an empty coded value, a
    // blank line, a port with a letter, and text with no colons. Of the twelve good lines only
    // S0..S9 fit, and the return value counts the slots filled.
    std::string text = digits("AX - Bad port:h:70000") + "\n" + digits("") + "\r\n" + "\r\n" +
                       digits("TZ - Letters:h:8o") + "\r\n" + digits("garbage") + "\r\n";
    for (int i = 0; i < 12; ++i)
        text += digits("AX - S" + std::to_string(i) + ":10.0.0." + std::to_string(i) + ":" + std::to_string(2300 + i)) + "\r\n";
    const fs::path file = dir / "Raceden" / "servers.rdn";
    std::ofstream(file, std::ios::binary) << text;

    ServerTable table;
    EXPECT_EQ(lounge::readserverfile(table, file), 10);
    EXPECT_EQ(table.slot(0), (ServerSlot{"AX - S0", "10.0.0.0", "2300", "U"}));
    EXPECT_EQ(table.slot(9).name, "AX - S9");
    EXPECT_EQ(table.slot(10), ServerSlot{});
}

TEST_F(ServerFileTest, MissingFileAddsNothingAndFailedWriteKeepsTheOldFile) {
    ServerTable table;
    // A missing file returns 0 and leaves the table as it was.
    EXPECT_EQ(lounge::readserverfile(table, dir / "Raceden" / "servers.rdn"), 0);
    EXPECT_EQ(table.usedCount(), 0);

    const fs::path file = dir / "Raceden" / "servers.rdn";
    table.addserver("AX - Keep", "h", 1);
    ASSERT_TRUE(lounge::writeserverfile(table, file));
    const std::string before = slurp(file);
    table.slot(0).name = std::string(700, 'n');  // too long to be coded
    EXPECT_FALSE(lounge::writeserverfile(table, file));
    // The failed write leaves the previous file byte for byte.
    EXPECT_EQ(slurp(file), before);
    // A folder that does not exist makes the write return false.
    EXPECT_FALSE(lounge::writeserverfile(table, dir / "missing" / "servers.rdn"));

    // A slot whose host holds ":" is left out; the others are read back unchanged.
    ServerTable mixed = tableOf({{"AX - A", "a", "1", "U"}, {"AX - Six", "::1", "2", "U"}, {"TZ - C", "c", "3", "U"}});
    // The write still succeeds and only the "::1" slot is dropped, so two lines come back and "TZ
    // - C" moves up to slot 1.
    ASSERT_TRUE(lounge::writeserverfile(mixed, file));
    ServerTable reread;
    EXPECT_EQ(lounge::readserverfile(reread, file), 2);
    EXPECT_EQ(reread.usedNames(), (std::vector<std::string>{"AX - A", "TZ - C"}));
    EXPECT_EQ(reread.slot(1).host, "c");

    // An empty table writes an empty file.
    ASSERT_TRUE(lounge::writeserverfile(ServerTable{}, file));
    EXPECT_EQ(slurp(file), "");
}

// Checks run port first, then address, then name, then game, and the first failure's message is
// returned; an empty message means the entry passed. The accepted "a.b.c.d" shows the address
// check needs no numbers, the name "A:B" shows names may hold colons, and "ax" failing shows the
// game must be in capitals.
TEST(ServerEntryCheck, FirstFailingCheckGivesItsMessage) {
    struct Case {
        const char *game, *name, *address, *port, *message;
    };
    const Case cases[] = {
        // Three dots but only six characters.
        {"AX", "Home", "1.2.3.", "2300", "Invalid IP - Please Re Enter"},
        // The same address with a letter in the port: the port check comes first.
        {"AX", "Home", "1.2.3.", "23a0", "Invalid Port - Please Re Enter"},
        {"AX", "Home", "10.0.0.1", "", "Invalid Port - Please Re Enter"},
        {"AX", "Home", "10.0.0.1", "0", "Invalid Port - Please Re Enter"},
        {"AX", "Home", "10.0.0.1", "65536", "Invalid Port - Please Re Enter"},
        {"AX", "Home", "10.0.0.1", "-80", "Invalid Port - Please Re Enter"},
        {"AX", "Home", "10.0.0.1.5", "80", "Invalid IP - Please Re Enter"},
        {"AX", "Home", "host.example", "80", "Invalid IP - Please Re Enter"},
        {"AX", "Home", "10.0.0.1:2300", "80", "Invalid IP - Please Re Enter"},
        {"AX", "Home", "::ffff:1.2.3.4", "80", "Invalid IP - Please Re Enter"},
        {"AX", "Home", "10.0.0.1:2300", "8o", "Invalid Port - Please Re Enter"},
        {"", "", "", "80", "Invalid IP - Please Re Enter"},
        {"XX", "", "1.2.3.4", "80", "Please Enter a Server Name"},
        {"ax", "Home", "1.2.3.4", "80", "Select Gametype AX or TZ"},
        {"", "Home", "1.2.3.4", "80", "Select Gametype AX or TZ"},
        {"AX", "Home", "1.2.3.4", "65535", ""},
        {"TZ", "A:B", "a.b.c.d", "1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lounge::checkServerEntry(c.game, c.name, c.address, c.port), c.message)
            << c.game << "|" << c.name << "|" << c.address << "|" << c.port;
}

// The message's two lines are joined by a lone "\r".
TEST(ServerEntryCheck, RemoveConfirmation) {
    EXPECT_EQ(lounge::removeServerConfirmText("AX - Home"),
              "You are about to remove the AX - Home server from your Server List\rPress OK to continue");
}

}  // namespace
