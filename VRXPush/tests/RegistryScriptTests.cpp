// Registry update scripts applied to a temporary registry store: one table of script
// lines and what they leave in the store.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "PushTestSupport.h"
#include "VRXPush/PushEngine.h"
#include "VRXPush/RegistryScript.h"
#include "platform/Registry.h"

namespace {

namespace fs = std::filesystem;
using platform::Registry;
using platform::RegistryType;

// Key allowed by default under the local machine root, with its twin under the current user; the
// table's scripts target these.
constexpr char kGame[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor";
constexpr char kUserGame[] = "HKEY_CURRENT_USER\\SOFTWARE\\Orrenbrook\\Vexmoor";

class RegistryScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named by process id and test name, so concurrent runs and different tests
        // never share store files.
        m_folder = fs::temp_directory_path() /
                   ("regscript-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same id and name left behind.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A store holding a game key with a sub-key and a value, and a key outside the game.
    std::unique_ptr<Registry> FreshStore(const std::string& name)
    {
        // Each call makes a separate store file rather than using the process-wide registry, so
        // cases cannot see each other's changes.
        auto store = std::make_unique<Registry>(m_folder / (name + ".reg"));
        EXPECT_TRUE(store->setString(std::string(kGame) + "\\Old", "v", "x"));
        EXPECT_TRUE(store->createKey(std::string(kGame) + "\\Old\\Sub"));
        // These two keys lie outside the game key; the second only extends the game key's last
        // component, which tests whole-component matching.
        EXPECT_TRUE(store->setString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Other", "keep", "1"));
        EXPECT_TRUE(store->setString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\VexmoorX", "keep", "1"));
        return store;
    }

    static std::string Text(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        // Reads raw bytes, so the before/after comparison catches any rewrite of the store file.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_folder;
};

struct Case {
    const char* label;
    std::string script;
    // The count ApplyRegistryScript should return, meaning the number of lines that changed the
    // store.
    std::size_t applied;
    // Checks on the store afterwards; empty: the store file is unchanged.
    std::function<void(Registry&)> check;
    bool logged = false;  // a log line is expected
};

// Appends to the game key; a rest starting with ';' supplies the fields after the key, so
// Game(";N;1") gives "<game key>;N;1".
std::string Game(const std::string& rest)
{
    return std::string(kGame) + rest;
}

// Builds raw bytes from ints, each cast to char, for comparing binary value data.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

TEST_F(RegistryScriptTest, LinesAndTheirChangesToTheStore)
{
    // In this table a leading ';' makes a line a comment, and the command and key may be split by
    // ';' or a space. Failures such as a DWORD of 4294967296 (one past 0xFFFFFFFF), the text
    // "12ab", an odd hex digit count, or an unknown or lower-case command apply nothing but log a
    // line. Blank or key-less lines apply nothing and log nothing.
    const std::vector<Case> cases = {
        {"comment", "; SETREGVALUE;" + Game("\\New;a;b;REG_SZ") + "\n", 0, nullptr},
        {"create under the current user",
         "CREATEREGKEY " + std::string(kUserGame) + "\\Made\n", 1,
         [](Registry& r) { EXPECT_TRUE(r.keyExists(std::string(kUserGame) + "\\Made")); }},
        {"create with ';' after the command", "CREATEREGKEY;" + Game("\\A\\B") + "\n", 1,
         [](Registry& r) { EXPECT_TRUE(r.keyExists(Game("\\A\\B"))); }},
        {"string value", "SETREGVALUE;" + Game("\\New;Name;some text;REG_SZ") + "\n", 1,
         [](Registry& r) {
             // The space inside the value is kept, so after the command only ';' splits fields.
             EXPECT_EQ(r.getString(Game("\\New"), "Name"), std::optional<std::string>("some text"));
         }},
        {"unknown type is a string", "SETREGVALUE;" + Game(";Name;7;REG_MULTI_SZ"), 1,
         [](Registry& r) { EXPECT_EQ(r.getString(kGame, "Name"), std::optional<std::string>("7")); }},
        {"no type is a string", "SETREGVALUE;" + Game(";Name;7"), 1,
         [](Registry& r) { EXPECT_EQ(r.getString(kGame, "Name"), std::optional<std::string>("7")); }},
        {"decimal dword", "SETREGVALUE;" + Game(";N;4294967295;REG_DWORD\n"), 1,
         [](Registry& r) { EXPECT_EQ(r.getDword(kGame, "N"), std::optional<uint32_t>(0xFFFFFFFFu)); }},
        {"hex dword", "SETREGVALUE;" + Game(";N;0x1F;REG_DWORD\n"), 1,
         [](Registry& r) { EXPECT_EQ(r.getDword(kGame, "N"), std::optional<uint32_t>(31u)); }},
        {"dword over 32 bits", "SETREGVALUE;" + Game(";N;4294967296;REG_DWORD\n"), 0, nullptr, true},
        {"dword not a number", "SETREGVALUE;" + Game(";N;12ab;REG_DWORD\n"), 0, nullptr, true},
        {"empty dword", "SETREGVALUE;" + Game(";N;;REG_DWORD\n"), 0, nullptr, true},
        {"binary", "SETREGVALUE;" + Game(";B;00ff7A;REG_BINARY\n") + "SETREGVALUE;" +
                       Game(";C;01 02,03;REG_BINARY\n"),
         2,
         [](Registry& r) {
             // "00ff7A" is read as hex pairs in either case, giving 0x00, 0xFF, 0x7A; in "01
             // 02,03" spaces and commas are skipped, giving 1, 2, 3.
             const auto b = r.value(kGame, "B");
             ASSERT_TRUE(b);
             EXPECT_EQ(b->type, RegistryType::Binary);
             EXPECT_EQ(b->data, Bytes({0x00, 0xFF, 0x7A}));
             EXPECT_EQ(r.value(kGame, "C")->data, Bytes({1, 2, 3}));
         }},
        {"odd binary", "SETREGVALUE;" + Game(";B;0ff;REG_BINARY\n"), 0, nullptr, true},
        {"binary not hex", "SETREGVALUE;" + Game(";B;zz;REG_BINARY\n"), 0, nullptr, true},
        {"delete value", "DELETEREGVALUE;" + Game("\\Old;v\n"), 1,
         [](Registry& r) {
             // Deleting a value leaves its key in place.
             EXPECT_FALSE(r.value(Game("\\Old"), "v"));
             EXPECT_TRUE(r.keyExists(Game("\\Old")));
         }},
        {"delete key with sub-keys", "DELETEREGKEY " + Game("\\Old\n"), 1,
         [](Registry& r) {
             // DELETEREGKEY removes the key together with its sub-key, while the game key above it
             // stays.
             EXPECT_FALSE(r.keyExists(Game("\\Old")));
             EXPECT_FALSE(r.keyExists(Game("\\Old\\Sub")));
             EXPECT_TRUE(r.keyExists(kGame));
         }},
        {"crlf line endings", "SETREGVALUE;" + Game(";T;text;REG_SZ\r\n") + "SETREGVALUE;" +
                                  Game(";D;0x10;REG_DWORD\r\n"),
         2,
         [](Registry& r) {
             // The '\r' is stripped before parsing, so the string has no trailing '\r' and "0x10"
             // reads as 16.
             EXPECT_EQ(r.getString(kGame, "T"), std::optional<std::string>("text"));
             EXPECT_EQ(r.getDword(kGame, "D"), std::optional<uint32_t>(16u));
         }},
        {"unknown command", "SETVALUE;" + Game(";N;1;REG_SZ\n"), 0, nullptr, true},
        {"command compared case-sensitively", "setregvalue;" + Game(";N;1;REG_SZ\n"), 0, nullptr, true},
        {"empty key", "CREATEREGKEY;\nSETREGVALUE;;N;1\n", 0, nullptr},
        {"empty command", ";\n" + std::string(" ") + Game("\n"), 0, nullptr},
        {"short root name", "CREATEREGKEY HKLM\\SOFTWARE\\Orrenbrook\\Vexmoor\\X\n", 0, nullptr, true},
        {"root compared case-sensitively", "CREATEREGKEY hkey_local_machine\\SOFTWARE\\Orrenbrook\\Vexmoor\\X\n",
         0, nullptr, true},
        {"key outside the allow-list", "SETREGVALUE;HKEY_LOCAL_MACHINE\\SOFTWARE\\Other;keep;2\n"
                                       "DELETEREGKEY;HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\n",
         0, nullptr, true},
        {"allow-list matches whole components",
         "SETREGVALUE;HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\VexmoorX;keep;2\n", 0, nullptr, true},
        {"other root with the allowed path", "CREATEREGKEY HKEY_USERS\\SOFTWARE\\Orrenbrook\\Vexmoor\\X\n",
         0, nullptr, true},
        {"allow-list case-insensitive, empty components skipped",
         "SETREGVALUE;HKEY_LOCAL_MACHINE\\\\software\\orrenbrook\\VEXMOOR\\\\Z;n;v\n", 1,
         [](Registry& r) { EXPECT_EQ(r.getString(Game("\\Z"), "n"), std::optional<std::string>("v")); }},
        {"delete a root", "DELETEREGKEY;HKEY_LOCAL_MACHINE\nDELETEREGKEY HKEY_CURRENT_USER\\\n", 0,
         nullptr, true},
        {"delete the allowed key itself",
         "DELETEREGKEY;" + Game("\n") + "DELETEREGKEY;" + std::string(kGame) + "\\\n", 0, nullptr, true},
        {"3,000-character line", "SETREGVALUE;" + Game(";Long;") + std::string(3000, 'a') +
                                     ";REG_SZ\nSETREGVALUE;" + Game(";After;1\n"),
         1,
         [](Registry& r) {
             // The overlong line is rejected and logged, yet reading resumes at the next line,
             // which applies, giving a count of 1.
             EXPECT_FALSE(r.value(kGame, "Long"));
             EXPECT_EQ(r.getString(kGame, "After"), std::optional<std::string>("1"));
         },
         true},
        {"line of exactly the limit", [] {
             std::string line = "SETREGVALUE;" + Game(";Edge;");
             // Pads the line to exactly kMaxRegistryScriptLine characters before the CRLF. The
             // case expects one applied line, so a line of the limit length is accepted and its
             // line break is not counted.
             line += std::string(kMaxRegistryScriptLine - line.size(), 'b');
             return line + "\r\n";
         }(),
         1,
         [](Registry& r) {
             const auto text = r.getString(kGame, "Edge");
             ASSERT_TRUE(text);
             // The stored value must hold only the padding character.
             EXPECT_EQ(text->find_first_not_of('b'), std::string::npos);
         }},
        {"a failing line does not stop the script",
         "BOGUS\nDELETEREGVALUE;" + Game(";missing\n") + "CREATEREGKEY;" + Game("\\Last"), 1,
         [](Registry& r) { EXPECT_TRUE(r.keyExists(Game("\\Last"))); }, true},
    };

    int index = 0;
    // The cases above also pin the allow-list rules. Roots must be spelled in full and in upper
    // case. Keys below a root match the list case-insensitively, by whole components, with empty
    // components skipped. Neither a root nor the allowed key itself may be deleted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // index gives each case its own store file name.
        auto store = FreshStore("case" + std::to_string(index++));
        // A snapshot for cases without checks, which must leave the file byte-for-byte unchanged.
        const std::string before = Text(store->path());
        std::vector<std::string> log;
        RegistryScriptOptions options;
        // Collects log lines so each case can assert whether the script logged.
        options.log = [&log](const std::string& line) { log.push_back(line); };
        std::istringstream script(c.script);
        EXPECT_EQ(ApplyRegistryScript(script, *store, options), c.applied);
        if (c.check)
            c.check(*store);
        else
            EXPECT_EQ(Text(store->path()), before);
        // On a mismatch, the first logged line is printed.
        EXPECT_EQ(!log.empty(), c.logged) << (log.empty() ? "" : log.front());
        // Whatever the line, what lies outside the game keys stays.
        EXPECT_EQ(store->getString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Other", "keep"),
                  std::optional<std::string>("1"));
    }
}

TEST_F(RegistryScriptTest, OldShellLibraryDeletesOnlyKeysWithoutSubKeys)
{
    EXPECT_EQ(ShellLibraryVersion(), 6u << 16);
    auto store = FreshStore("old");
    RegistryScriptOptions options;
    // This value is lower than ShellLibraryVersion() reports, and with it DELETEREGKEY removes
    // only keys without sub-keys. The first line, on Old, which still has Sub, fails; the second
    // removes Sub. So 1 line applies and Old survives.
    options.shellVersion = (4u << 16) | 70u;
    std::istringstream script("DELETEREGKEY;" + Game("\\Old\n") + "DELETEREGKEY;" + Game("\\Old\\Sub\n"));
    EXPECT_EQ(ApplyRegistryScript(script, *store, options), 1u);
    EXPECT_TRUE(store->keyExists(Game("\\Old")));
    EXPECT_FALSE(store->keyExists(Game("\\Old\\Sub")));
}

TEST_F(RegistryScriptTest, ScriptFileAndOtherAllowLists)
{
    auto store = FreshStore("file");
    const fs::path file = m_folder / "reg.upd";
    // CRLF lines written to a file; the first targets a sub-key of the replacement allow-list
    // entry.
    std::ofstream(file, std::ios::binary) << "SETREGVALUE;HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Sub;n;1\r\n"
                                          << "SETREGVALUE;" << Game(";n;2\r\n");
    RegistryScriptOptions options;
    // Replaces the default list, so the game key line is refused.
    options.allowedKeys = {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Other"};
    EXPECT_TRUE(ApplyRegistryScriptFile(file, *store, options));
    EXPECT_EQ(store->getString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Sub", "n"),
              std::optional<std::string>("1"));
    EXPECT_FALSE(store->value(kGame, "n"));
    // A missing script file yields false.
    EXPECT_FALSE(ApplyRegistryScriptFile(m_folder / "missing.upd", *store, options));
}

using PackageScript = pushtest::PushTest;

TEST_F(PackageScript, TheInstallEntryLogsToThePushLogAndUsesTheProcessStore)
{
    ASSERT_NE(PushEngine::Instance(), nullptr);  // opens the push log
    const fs::path file = Folder() / "reg.upd";
    // The second line tries to delete a whole root, which is refused.
    std::ofstream(file, std::ios::binary) << "SETREGVALUE;" << Game(";Patched;0x2;REG_DWORD\r\n")
                                          << "DELETEREGKEY;HKEY_LOCAL_MACHINE\r\n";
    // Returns true although one line was skipped; the change lands in Registry::instance(), the
    // process store, since no store is passed.
    EXPECT_TRUE(ApplyPackageRegistryScript(file));
    EXPECT_EQ(Registry::instance().getDword(kGame, "Patched"), std::optional<uint32_t>(2u));
    // Both the announcement and the skipped-line message reach Push_Log.txt in that order; the
    // full log is streamed on failure.
    EXPECT_TRUE(pushtest::InOrder(LogLines(), {"  Found reg.upd file, updating registry with it",
                                               "  reg.upd: key HKEY_LOCAL_MACHINE is not open to scripts, line skipped"}))
        << LogText();
}

}  // namespace
