// The hosts redirect and restore on a hosts file in a temporary folder (never the
// machine's own).
#include "lounge/HostsFile.h"
#include "lounge/tests/TestTexts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using namespace lounge;
using loungetest::slurp;

namespace {

class HostsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("hosts-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "etc");
        hosts = root / "etc" / "hosts";
        backup = root / "etc" / "hosts.rdn";
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

    fs::path root, hosts, backup;
};

const std::string kLinuxHosts = "127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n# comment\n";

// First redirect backs up and keeps every line; a second one replaces only the pair and
// keeps the first backup; the restore brings the original back and deletes the backup.
TEST_F(HostsFileTest, RedirectTwiceThenRestore)
{
    write(hosts, kLinuxHosts);
    ::chmod(hosts.c_str(), 0644);
    // Given as a Windows-style path with another case, as the registry store holds it.
    const HostsFile file(root.string() + "\\ETC\\Hosts");

    file.redirect("10.0.0.1");
    EXPECT_EQ(slurp(hosts), kLinuxHosts + "#raceden setup\n10.0.0.1 raceden\n");
    EXPECT_EQ(slurp(backup), kLinuxHosts);

    file.redirect("192.168.1.20");
    EXPECT_EQ(slurp(hosts), kLinuxHosts + "#raceden setup\n192.168.1.20 raceden\n");
    EXPECT_EQ(slurp(backup), kLinuxHosts);
    struct stat info {};
    ASSERT_EQ(::stat(hosts.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_FALSE(fs::exists(root / "etc" / "hosts.tmp"));

    EXPECT_TRUE(file.restore());
    EXPECT_EQ(slurp(hosts), kLinuxHosts);
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_FALSE(file.restore());  // no backup: nothing changes
    EXPECT_EQ(slurp(hosts), kLinuxHosts);
}

// The pair is replaced where it stands; Windows line ends and a last line without its
// end are kept.
TEST_F(HostsFileTest, KeepsOtherLinesAndLineEnds)
{
    write(hosts, "127.0.0.1 localhost\r\n#raceden setup\r\n1.1.1.1 raceden\r\n10.1.1.1 other\r\n# last");
    HostsFile(hosts.string()).redirect("2.2.2.2");
    EXPECT_EQ(slurp(hosts), "127.0.0.1 localhost\r\n10.1.1.1 other\r\n# last\r\n#raceden setup\r\n2.2.2.2 raceden\r\n");
    EXPECT_FALSE(fs::exists(backup));  // already marked: no backup is made
}

// No hosts file: one is made with the pair, no backup, and the restore leaves it.
TEST_F(HostsFileTest, NoHostsFileMakesOneWithoutBackup)
{
    const HostsFile file(hosts.string());
    file.redirect("10.0.0.9");
    EXPECT_EQ(slurp(hosts), "#raceden setup\n10.0.0.9 raceden\n");
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_FALSE(file.restore());
    EXPECT_EQ(slurp(hosts), "#raceden setup\n10.0.0.9 raceden\n");
}

// An existing older backup is replaced by the first redirect of an unmarked file.
TEST_F(HostsFileTest, UnmarkedFileReplacesAStaleBackup)
{
    write(hosts, kLinuxHosts);
    write(backup, "stale");
    HostsFile(hosts.string()).redirect("10.0.0.1");
    EXPECT_EQ(slurp(backup), kLinuxHosts);
}

TEST_F(HostsFileTest, AFolderInPlaceOfTheFileThrows)
{
    fs::create_directories(hosts);
    EXPECT_THROW(HostsFile(hosts.string()).redirect("10.0.0.1"), std::runtime_error);
    EXPECT_THROW(HostsFile("").redirect("10.0.0.1"), std::runtime_error);
    EXPECT_FALSE(HostsFile("").restore());
}

TEST(Ipv4Test, OnlyDottedAddresses)
{
    for (const char* good : {"0.0.0.0", "1.2.3.4", "255.255.255.255", "192.168.0.10"})
        EXPECT_TRUE(isDottedIPv4(good)) << good;
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", " 1.2.3.4", "1.2.3.4\n5.6.7.8 x",
                            "1..2.3", "01.2.3.4", "1.2.3.4a", "a.b.c.d", "1234.1.1.1", "1.2.3.", ".1.2.3",
                            "raceden", "::1", "1.2.3.-4"})
        EXPECT_FALSE(isDottedIPv4(bad)) << bad;
    EXPECT_FALSE(isDottedIPv4(std::string("1.2.3.4\0", 8)));
}

}  // namespace
