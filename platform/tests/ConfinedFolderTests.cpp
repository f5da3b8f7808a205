// File work confined below a folder: moves within and across file systems, existing
// folders found ignoring case, links never followed, and faults a test injects.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/ConfinedFolder.h"

namespace fs = std::filesystem;
using platform::ConfinedFolder;

namespace {

fs::path makeFolder(const fs::path& parent)
{
    std::string pattern = (parent / "confined-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside the string's own buffer, so the new name is read back
    // from pattern; an empty path means it failed.
    return ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ConfinedFolderTest : public ::testing::Test {
protected:
    void SetUp() override { m_root = makeFolder(fs::temp_directory_path()); }
    void TearDown() override
    {
        // Clearing the hook here keeps an injected fault from reaching the next test, even when
        // this test failed early.
        platform::SetFileFaultHookForTests(nullptr);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    fs::path m_root;
};

TEST_F(ConfinedFolderTest, MovesIntoExistingFoldersFoundIgnoringCase)
{
    fs::create_directories(m_root / "target" / "Data");
    fs::create_directories(m_root / "stage");
    std::ofstream(m_root / "stage" / "x.txt") << "new";
    auto target = ConfinedFolder::Open(m_root / "target");
    auto stage = ConfinedFolder::Open(m_root / "stage");
    ASSERT_TRUE(target && stage);

    // The existing "Data" matches "data" ignoring case and is reused, while Sub is created; the
    // move then finds both through "DATA/sub".
    EXPECT_EQ(target->MakeFolders({"data", "Sub"}), platform::kFileOk);
    EXPECT_EQ(target->MoveFrom(*stage, {"x.txt"}, {"DATA", "sub", "x.txt"}), platform::kFileOk);
    EXPECT_EQ(readText(m_root / "target" / "Data" / "Sub" / "x.txt"), "new");
    EXPECT_FALSE(fs::exists(m_root / "stage" / "x.txt"));
    // Once the file has moved, the same source gives kFileNotFound; a missing folder in the source
    // path gives kFilePathNotFound instead.
    EXPECT_EQ(target->MoveFrom(*stage, {"x.txt"}, {"y.txt"}), platform::kFileNotFound);
    EXPECT_EQ(target->MoveFrom(*stage, {"none", "x.txt"}, {"y.txt"}), platform::kFilePathNotFound);
}

TEST_F(ConfinedFolderTest, AcrossFileSystemsTheTargetIsReplacedWhole)
{
    const fs::path other = makeFolder("/dev/shm");
    struct stat here{};
    struct stat there{};
    // The move must cross devices; when /dev/shm cannot be used or lies on the same device, the
    // test is skipped.
    if (other.empty() || ::stat(m_root.c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        if (!other.empty())
            fs::remove_all(other);
        GTEST_SKIP() << "no second file system for the copy";
    }
    std::ofstream(other / "big.bin") << std::string(300000, 'n');
    std::ofstream(m_root / "big.bin") << "old";
    ::chmod((m_root / "big.bin").c_str(), 0444);
    auto target = ConfinedFolder::Open(m_root);
    auto stage = ConfinedFolder::Open(other);
    EXPECT_EQ(target->MoveFrom(*stage, {"big.bin"}, {"big.bin"}), platform::kFileOk);
    EXPECT_EQ(readText(m_root / "big.bin"), std::string(300000, 'n'));
    EXPECT_FALSE(fs::exists(other / "big.bin"));
    // Only big.bin remains, so no temporary from the copy is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1);
    fs::remove_all(other);
}

TEST_F(ConfinedFolderTest, LinksAreNeverFollowed)
{
    const fs::path outside = makeFolder(fs::temp_directory_path());
    std::ofstream(outside / "secret.txt") << "secret";
    fs::create_directories(m_root / "in");
    // There are two ways out of the folder: a folder link and a file link, both pointing outside.
    fs::create_directory_symlink(outside, m_root / "in" / "away");
    fs::create_symlink(outside / "secret.txt", m_root / "in" / "file.txt");
    auto folder = ConfinedFolder::Open(m_root / "in");

    uint32_t error = 0;
    // Each call through a link must fail; OpenFile reports failure with a negative result.
    EXPECT_LT(folder->OpenFile({"away", "new.txt"}, O_WRONLY | O_CREAT, 0644, error), 0);
    EXPECT_NE(folder->MakeFolders({"away", "deeper"}), platform::kFileOk);
    EXPECT_LT(folder->OpenFile({"file.txt"}, O_WRONLY | O_TRUNC, 0, error), 0);
    EXPECT_FALSE(folder->ReadFile({"file.txt"}, 100));
    EXPECT_FALSE(folder->IsFile({"file.txt"}));
    // Remove deletes the link itself, and the file it points to must survive.
    EXPECT_EQ(folder->Remove({"file.txt"}), platform::kFileOk);  // the link goes, not its file
    EXPECT_EQ(readText(outside / "secret.txt"), "secret");
    // Nothing was created outside through the folder link, so only secret.txt is there.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    fs::remove_all(outside);
}

TEST_F(ConfinedFolderTest, AnInjectedFaultLeavesBothFilesAlone)
{
    std::ofstream(m_root / "a.txt") << "a";
    std::ofstream(m_root / "b.txt") << "b";
    // The hook returns an error code for b.txt and 0, meaning no fault, for any other target.
    platform::SetFileFaultHookForTests([](const fs::path& target) -> uint32_t {
        return target.filename() == "b.txt" ? platform::kFileSharingViolation : 0u;
    });
    auto folder = ConfinedFolder::Open(m_root);
    // A move within one folder onto b.txt and a removal of b.txt both return the injected code,
    // and both files keep their content.
    EXPECT_EQ(folder->MoveFrom(*folder, {"a.txt"}, {"b.txt"}), platform::kFileSharingViolation);
    EXPECT_EQ(folder->Remove({"b.txt"}), platform::kFileSharingViolation);
    EXPECT_EQ(readText(m_root / "a.txt"), "a");
    EXPECT_EQ(readText(m_root / "b.txt"), "b");
}

}  // namespace
