/*
 * Checks that windowsFolder and findSystemRoot read the system root from the NT key first and fall
 * back to the older key. Both keys are deleted before each case, so no value leaks from one case
 * into the next. A trailing backslash is added when the value lacks one, as in "C:\\WINNT" giving
 * "C:\\WINNT\\" or "/etc" giving "/etc\\".
 */
#include "platform/WindowsFolder.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include "platform/tests/TempFolder.h"

TEST(WindowsFolder, NtKeyFirstThenTheOlderKey)
{
    // nt and older are the values written to the two keys (null writes nothing); nt_ is the flag
    // findSystemRoot must report.
    struct Case {
        const char* nt;
        const char* older;
        const char* folder;  // windowsFolder
        bool nt_;
    };
    const Case cases[] = {
        {"C:\\WINNT", "C:\\WINDOWS", "C:\\WINNT\\", true},
        {"", "C:\\WINDOWS\\", "C:\\WINDOWS\\", false},  // an empty text names nothing
        {nullptr, "/etc", "/etc\\", false},
        {nullptr, nullptr, "", false},
    };
    // The registry is kept in a file inside the temporary folder, so each run starts empty.
    platform::test::TempFolder temp;
    platform::Registry registry(temp.path() / "registry.reg");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nt ? c.nt : "-") + " " + (c.older ? c.older : "-"));
        registry.deleteKey(platform::kWindowsNtKey);
        registry.deleteKey(platform::kWindowsKey);
        if (c.nt)
            registry.setString("hklm\\software\\microsoft\\windows nt\\currentversion", "systemroot", c.nt);
        if (c.older)
            registry.setString(platform::kWindowsKey, platform::kSystemRootValue, c.older);
        EXPECT_EQ(platform::windowsFolder(registry), c.folder);
        const auto root = platform::findSystemRoot(registry);
        // A root is found exactly when the expected folder is non-empty; the last case, with
        // neither key set, expects an empty folder.
        EXPECT_EQ(root.has_value(), *c.folder != '\0');
        if (root) {
            EXPECT_EQ(root->nt, c.nt_);
        }
    }
}
