/*
 * Tests writeFileAtomically on the mode it gives each FileAccess kind, on a failure leaving the
 * old target and naming the failed step, and on symbolic links being written through. Each case
 * works in its own TempFolder. The checks treat the target's ".tmp" sibling as the writer's
 * temporary: a stale one must vanish, a folder there must block the write, and none may be left
 * afterwards.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/tests/TempFolder.h"

namespace fs = std::filesystem;
using platform::FileAccess;

namespace {

mode_t modeOf(const fs::path& file) {
    struct stat st {};
    // Only the permission bits are compared; 0 also stands for "no such file", and no case expects
    // that.
    return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Read in binary so the non-ASCII byte and the newline come back unchanged.
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// Permissions by access kind, also when the target or a stale temporary already exists.
TEST(AtomicFile, PermissionsFollowTheAccessKind) {
    struct Case {
        const char* name;
        FileAccess access;
        mode_t existingTarget;  // 0: no target yet
        mode_t expected;
    };
    // A fixed umask of 022 makes the expected modes independent of the environment running the
    // tests; the old umask is put back after the loop.
    const mode_t umaskNow = ::umask(022);
    const Case cases[] = {
        {"default new", FileAccess::Default, 0, 0644},
        {"default ignores the old mode", FileAccess::Default, 0600, 0644},
        {"owner only new", FileAccess::OwnerOnly, 0, 0600},
        {"owner only over an open file", FileAccess::OwnerOnly, 0644, 0600},
        {"keep new", FileAccess::KeepExisting, 0, 0600},
        {"keep existing", FileAccess::KeepExisting, 0640, 0640},
    };
    // KeepExisting on a new file gives 0600, the same as OwnerOnly; Default always gives 0644,
    // even over a 0600 target.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::test::TempFolder temp;
        const fs::path target = temp.path() / "file.txt";
        // A temporary left behind with a wider mode must not pass that mode on.
        fs::path stale = target;
        stale += ".tmp";
        std::ofstream(stale) << "stale";
        ::chmod(stale.c_str(), 0666);
        if (c.existingTarget) {
            std::ofstream(target) << "old";
            ::chmod(target.c_str(), c.existingTarget);
        }
        // The length 5 is given explicitly, so the byte above 0x7F and the newline are written
        // exactly as the content check expects.
        ASSERT_TRUE(platform::writeFileAtomically(target, std::string("new\xAC\n", 5), c.access));
        EXPECT_EQ(contentOf(target), std::string("new\xAC\n", 5));
        EXPECT_EQ(modeOf(target), c.expected);
        EXPECT_FALSE(fs::exists(stale));
    }
    ::umask(umaskNow);
}

TEST(AtomicFile, FailureLeavesTheTargetAndSaysWhichStep) {
    platform::test::TempFolder temp;
    const fs::path target = temp.path() / "file.txt";
    // The target must exist with known content before the failing write, so the check can show it
    // was left untouched.
    ASSERT_TRUE(platform::writeFileAtomically(target, "old"));
    std::string error;
    // A folder in the temporary file's place: nothing can be created there.
    fs::path blocker = target;
    blocker += ".tmp";
    fs::create_directory(blocker);
    EXPECT_FALSE(platform::writeFileAtomically(target, "secret", FileAccess::OwnerOnly, &error));
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    // The error must describe the step without carrying the content that was being written.
    EXPECT_EQ(error.find("secret"), std::string::npos);

    // A missing parent folder is a second failure path, and it must still fill the error.
    EXPECT_FALSE(platform::writeFileAtomically(temp.path() / "missing" / "file.txt", "x", FileAccess::Default, &error));
    EXPECT_FALSE(error.empty());
}

// A link stays a link: the file at the end of the chain is replaced, beside itself.
TEST(AtomicFile, LinkedTargetIsWrittenThroughAndStaysALink) {
    platform::test::TempFolder temp;
    fs::create_directories(temp.path() / "real");
    const fs::path real = temp.path() / "real" / "file.txt";
    ASSERT_TRUE(platform::writeFileAtomically(real, "old", FileAccess::KeepExisting));
    // This sets mode 0640 on the real file, which the write through two links must keep.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path middle = temp.path() / "middle.txt";
    const fs::path link = temp.path() / "link.txt";
    fs::create_symlink(fs::path("real") / "file.txt", middle);  // relative
    // This builds the chain link -> middle -> real/file.txt; the middle link is relative to its
    // own folder.
    fs::create_symlink(middle, link);                              // absolute, to a link

    ASSERT_TRUE(platform::writeFileAtomically(link, "new", FileAccess::KeepExisting));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(middle)));
    EXPECT_EQ(fs::read_symlink(link), middle);
    EXPECT_EQ(contentOf(real), "new");
    EXPECT_EQ(modeOf(real), 0640u);
    // No temporary is left beside either the link or the real file.
    EXPECT_FALSE(fs::exists(temp.path() / "link.txt.tmp"));
    EXPECT_FALSE(fs::exists(temp.path() / "real" / "file.txt.tmp"));

    // A link to a file not there yet creates it; a loop of links is refused.
    const fs::path dangling = temp.path() / "dangling.txt";
    fs::create_symlink(fs::path("real") / "later.txt", dangling);
    ASSERT_TRUE(platform::writeFileAtomically(dangling, "later"));
    EXPECT_EQ(contentOf(temp.path() / "real" / "later.txt"), "later");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
    // Two links that point at each other never reach a file; the write must fail with an error
    // that mentions links.
    fs::create_symlink(temp.path() / "loop-b", temp.path() / "loop-a");
    fs::create_symlink(temp.path() / "loop-a", temp.path() / "loop-b");
    std::string error;
    EXPECT_FALSE(platform::writeFileAtomically(temp.path() / "loop-a", "x", FileAccess::Default, &error));
    EXPECT_NE(error.find("links"), std::string::npos) << error;
}
