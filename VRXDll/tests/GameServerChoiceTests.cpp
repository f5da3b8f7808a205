// The host choice over a decoded list of game-server hosts, with measured latencies
// given by the test.
#include "VRXDll/GameServerChoice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "VRXDll/SharedRecords.h"

namespace {

using GameServerChoice::ChooseHost;
using GameServerChoice::IsDottedAddress;
using GameServerChoice::kUnknownLatency;

// A decoded GAME_SERVERS_LIST: entry size, count, entries at the fixed stride.
std::vector<uint8_t> list(const std::vector<std::string>& addresses, uint32_t entrySize = sizeof(GameServerRecord))
{
    // The header states the given entry size, but the buffer is always laid out at the real record
    // stride. A test can then claim a smaller entry size over full-size records, as the
    // entry-size-8 case does.
    EntryListHeader header{entrySize, static_cast<uint32_t>(addresses.size())};
    std::vector<uint8_t> bytes(sizeof header + addresses.size() * sizeof(GameServerRecord));
    std::memcpy(bytes.data(), &header, sizeof header);
    for (size_t i = 0; i < addresses.size(); ++i) {
        GameServerRecord entry{};
        // Name and group are the same in every entry, so only the address tells the entries apart.
        std::strcpy(entry.name, "pit");
        std::strcpy(entry.group, "east");
        // Copying at most one byte less than the field leaves the value-initialized last byte as a
        // terminator. An overlong address is therefore cut to fit and still ends in zero.
        std::strncpy(entry.address, addresses[i].c_str(), sizeof entry.address - 1);
        std::memcpy(bytes.data() + sizeof header + i * sizeof entry, &entry, sizeof entry);
    }
    return bytes;
}

struct Latencies {
    std::map<std::string, uint16_t> byHost;
    std::vector<std::string> asked;
    static uint16_t measure(const char* address, void* context)
    {
        auto* self = static_cast<Latencies*>(context);
        self->asked.emplace_back(address);
        const auto found = self->byHost.find(address);
        return found == self->byHost.end() ? kUnknownLatency : found->second;
    }
};

std::string choose(const std::vector<uint8_t>& bytes, Latencies& latencies, uint32_t length)
{
    char host[16];
    // The buffer is pre-filled with 'x' so that the zero checked below must have been written by
    // ChooseHost. Returning host as a string also relies on that zero.
    std::memset(host, 'x', sizeof host);
    ChooseHost(bytes.data(), length, Latencies::measure, &latencies, host);
    EXPECT_EQ(host[15], '\0');
    return host;
}

std::string choose(const std::vector<uint8_t>& bytes, Latencies& latencies)
{
    return choose(bytes, latencies, static_cast<uint32_t>(bytes.size()));
}

TEST(GameServerChoice, TheFastestHostWinsAndTheEarlierOneATie)
{
    Latencies latencies{{{"127.0.0.1", 120}, {"127.0.0.2", 40}, {"127.0.0.3", 40}}, {}};
    EXPECT_EQ(choose(list({"127.0.0.1", "127.0.0.2", "127.0.0.3"}), latencies), "127.0.0.2");
    // Every host is measured exactly once, in list order, ties included.
    EXPECT_EQ(latencies.asked, (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));

    // Nothing measured (no analyzer): the first host.
    Latencies none;
    EXPECT_EQ(choose(list({"10.0.0.7", "10.0.0.8"}), none), "10.0.0.7");
    // An unmeasured first host gives way to any measured one.
    Latencies some{{{"10.0.0.8", 500}}, {}};
    // Any measured host beats an unmeasured one, even at a latency of 500.
    EXPECT_EQ(choose(list({"10.0.0.7", "10.0.0.8"}), some), "10.0.0.8");
}

TEST(GameServerChoice, EmptyShortOrMalformedListsChooseNothing)
{
    Latencies latencies{{{"127.0.0.2", 1}}, {}};
    EXPECT_EQ(choose(list({}), latencies), "");
    // An entry size below the record, and entries past the record's end, are not read.
    EXPECT_EQ(choose(list({"127.0.0.2"}, 8), latencies), "");
    const auto two = list({"127.0.0.5", "127.0.0.2"});
    EXPECT_EQ(choose(two, latencies, static_cast<uint32_t>(two.size() - 1)), "127.0.0.5");
    // Seven bytes cannot hold the header's two 32-bit words, so nothing is chosen.
    EXPECT_EQ(choose(two, latencies, 7), "");
    char host[16] = "junk";
    // A null list of length 0 still clears the output, replacing "junk".
    ChooseHost(nullptr, 0, Latencies::measure, &latencies, host);
    EXPECT_STREQ(host, "");
}

TEST(GameServerChoice, TheChosenHostKeepsFifteenCharacters)
{
    Latencies latencies;
    // The 20-character address keeps its first 15 characters, which with the zero fill the 16-byte
    // output.
    EXPECT_EQ(choose(list({"123.123.123.123.4567"}), latencies), "123.123.123.123");
}

TEST(GameServerChoice, OnlyDottedAddressesAreProbed)
{
    for (const char* good : {"127.0.0.1", "0.0.0.0", "255.255.255.255", "10.1.22.133"})
        EXPECT_TRUE(IsDottedAddress(good)) << good;
    // Rejected inputs include names, three parts, a trailing dot, a part above 255, four digits,
    // an empty part, surrounding spaces, hex and a sign.
    for (const char* bad : {"", "localhost", "game.example.org", "127.0.0", "127.0.0.1.", "127.0.0.256",
                            "1234.0.0.1", "127..0.1", " 127.0.0.1", "127.0.0.1 ", "0x7f.0.0.1", "-1.0.0.1"})
        EXPECT_FALSE(IsDottedAddress(bad)) << bad;
    EXPECT_FALSE(IsDottedAddress(nullptr));
    // Names are rated unknown without a probe.
    EXPECT_EQ(GameServerChoice::MeasureWithAnalyzer("localhost", nullptr), kUnknownLatency);
}

}  // namespace
