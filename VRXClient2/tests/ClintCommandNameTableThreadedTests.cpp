// Message id names for log text, and the fallback text of an id without one.
#include "VRXClient2/CommandNameTable.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(CommandNameTable, NamesAndFallbacks)
{
    const std::pair<uint32_t, const char*> rows[] = {
        {0x100, "VRX_LOGIN"},
        {0xFFF, "VRX_SYSTEM_ERROR"},
        {0x2A0, "VRX_SERVER_DISCONNECTED"},
        {0x510, "VRX_GET_GENERIC_HS_DATA"},
        {0x60B, "VRX_HS_DATA"},
        {0x80, "VRX_<UNDEFINED COMMAND  80>"},
        {0x215, "VRX_<UNDEFINED COMMAND 215>"},
        {0x1234, "VRX_<UNDEFINED COMMAND 1234>"},
    };
    for (const auto& [id, name] : rows)
        EXPECT_STREQ(CommandName(id), name) << id;
    EXPECT_EQ(CommandNameTable().Size(), 118u);
}

// A miss on one thread does not change the text another thread got.
TEST(CommandNameTable, MissedNamesAreKeptPerThread)
{
    const char* mine = CommandName(0x80);
    std::string theirs;
    std::thread other([&] { theirs = CommandName(0x215); });
    other.join();
    EXPECT_STREQ(mine, "VRX_<UNDEFINED COMMAND  80>");
    EXPECT_EQ(theirs, "VRX_<UNDEFINED COMMAND 215>");
}
