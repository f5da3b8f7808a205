/*
 * Exercises Registry, which keeps registry-style keys and typed values in one text file. Most
 * tests pair a writer with a second Registry on the same path, so each check sees what reached the
 * disk. The tests cover case-insensitive keys with the HKLM and HKCU short roots, byte-exact round
 * trips, the text format, missing and rootless paths, creating and deleting keys, reloading after
 * outside changes, concurrent writers, failed saves, and the .bad copy kept of unreadable input.
 * The last test checks that PLATFORM_REGISTRY names the default store.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <thread>

#include "TempFolder.h"

using namespace platform;
using platform::test::readFile;
using platform::test::TempFolder;
using platform::test::writeFile;

namespace {

// Full-root spelling of the key most tests write to; other tests reach the same key through the
// HKLM short root and other letter case.
constexpr const char* kSystemKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\SYSTEM";

class RegistryTest : public ::testing::Test {
protected:
    TempFolder folder;
    // The store lies in a subfolder that does not exist yet, so the first save must create the
    // directory; tests that write the file by hand create the folder themselves first.
    std::filesystem::path store = folder.path() / "sub" / "registry.reg";
};

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCase) {
    Registry writer(store);
    ASSERT_TRUE(writer.setString(kSystemKey, "LoginServerIP", "10.1.2.3"));
    // This is the same key and value name in other letter case and with the short root, so it
    // overwrites the first value instead of adding a second one.
    ASSERT_TRUE(writer.setString("HKLM\\software\\orrenbrook\\vexmoor\\System", "loginserverip", "10.9.9.9"));

    Registry reader(store);  // a second store on the file sees what the first saved
    // Different letter case, a leading backslash, a doubled separator and a trailing one all name
    // the same key.
    const char* spellings[] = {
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\SYSTEM",
        "hklm\\SOFTWARE\\ORRENBROOK\\vexmoor\\system",
        "\\HKLM\\\\Software\\Orrenbrook\\Vexmoor\\System\\",
    };
    for (const char* key : spellings) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(reader.keyExists(key));
        EXPECT_EQ(reader.getString(key, "LOGINSERVERIP"), "10.9.9.9");
    }
    // One key and one value, both keeping the first writer's spelling.
    EXPECT_EQ(reader.subKeys("HKLM\\SOFTWARE\\Orrenbrook\\Vexmoor"), std::vector<std::string>{"SYSTEM"});
    EXPECT_EQ(reader.valueNames(kSystemKey), std::vector<std::string>{"LoginServerIP"});
}

TEST_F(RegistryTest, ValuesKeepTypeAndEveryByte) {
    std::string allBytes;
    // This holds every byte from 0 to 255, including NUL and the line-break bytes, so the text
    // encoding must escape and restore all of them.
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    struct Case {
        const char* name;
        RegistryValue value;
    } cases[] = {
        {"AllBytes", {RegistryType::String, allBytes}},
        {"Shifted", {RegistryType::String, "p\xAC\xACw\n\"\\x41\r\t"}},
        {"Empty", {RegistryType::String, ""}},
        {"Name with \"quotes\" = and \\", {RegistryType::String, "v"}},
        {"", {RegistryType::String, "default value"}},
        {"Zero", {RegistryType::Dword, std::string(4, '\0')}},
        {"Max", {RegistryType::Dword, std::string(4, '\xff')}},
        {"ShortDword", {RegistryType::Dword, "\x01\x02"}},
        {"Blob", {RegistryType::Binary, allBytes}},
        {"EmptyBlob", {RegistryType::Binary, ""}},
        {"MultiText", {static_cast<RegistryType>(7), std::string("a\0b\0\0", 5)}},
    };
    {
        Registry writer(store);
        // Each setValue saves the whole file; the inner scope ends the writer before the reader
        // opens the store.
        for (const auto& c : cases) ASSERT_TRUE(writer.setValue(kSystemKey, c.name, c.value)) << c.name;
    }
    Registry reader(store);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = reader.value(kSystemKey, c.name);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->type, c.value.type);
        EXPECT_EQ(v->data, c.value.data);
    }
    // Four 0xff bytes read back as the largest 32-bit value.
    EXPECT_EQ(reader.getDword(kSystemKey, "Max"), 0xFFFFFFFFu);
    EXPECT_EQ(reader.getString(kSystemKey, "AllBytes"), allBytes);
    // Typed getters answer only for their own type.
    EXPECT_EQ(reader.getDword(kSystemKey, "AllBytes"), std::nullopt);
    EXPECT_EQ(reader.getString(kSystemKey, "Max"), std::nullopt);
    // A Dword whose data is not four bytes long is refused rather than padded.
    EXPECT_EQ(reader.getDword(kSystemKey, "ShortDword"), std::nullopt);
}

TEST_F(RegistryTest, ReadsTheDocumentedTextFormat) {
    // The file is written directly here, so the folder that a save would otherwise create must
    // already exist.
    std::filesystem::create_directories(store.parent_path());
    writeFile(store,
              "; written by hand\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\DLL]\n"
              "\"VRXDLL\"=\"C:\\\\Vexmoor\\\\VRXDLL.dll\"\n"
              "\"Port\"=dword:00001f61\n"
              "\"Key\"=hex:00,ac, ff\n"
              "@=\"x\\xac\\n\"\n"
              "\n"
              "[HKEY_CURRENT_USER\\Odd%5bName%25]\n");
    Registry registry(store);
    const char* dll = "HKLM\\SOFTWARE\\Orrenbrook\\Vexmoor\\DLL";
    // The doubled backslashes inside the quoted string decode to single ones.
    EXPECT_EQ(registry.getString(dll, "vrxdll"), "C:\\Vexmoor\\VRXDLL.dll");
    EXPECT_EQ(registry.getDword(dll, "Port"), 8033u);
    EXPECT_EQ(registry.value(dll, "Key")->data, std::string("\x00\xac\xff", 3));
    EXPECT_EQ(registry.getString(dll, ""), "x\xac\n");
    EXPECT_EQ(registry.subKeys("HKCU"), std::vector<std::string>{"Odd[Name%"});

    // A change rewrites the whole file; the checks below confirm the rewrite uses full root names,
    // lowercase hex dwords, @ for the default value and the %xx escapes in key names.
    ASSERT_TRUE(registry.setDword(dll, "Port", 0x1f62));
    std::string text = readFile(store);
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\DLL]\n"), std::string::npos);
    EXPECT_NE(text.find("\n\"Port\"=dword:00001f62\n"), std::string::npos);
    EXPECT_NE(text.find("\n@=\"x\\xac\\n\"\n"), std::string::npos);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Odd%5bName%25]"), std::string::npos);
}

TEST_F(RegistryTest, MissingKeysAndValuesAreReportedAsMissing) {
    // The store file does not exist yet, and reading from it must report everything as missing
    // rather than fail.
    Registry registry(store);
    EXPECT_FALSE(registry.keyExists(kSystemKey));
    EXPECT_EQ(registry.value(kSystemKey, "LoginServerIP"), std::nullopt);
    EXPECT_TRUE(registry.subKeys(kSystemKey).empty());
    EXPECT_TRUE(registry.keyExists("HKLM"));  // roots always exist

    ASSERT_TRUE(registry.setString(kSystemKey, "Heartbeats", "ON"));
    EXPECT_EQ(registry.getString(kSystemKey, "LoginServerIP"), std::nullopt);
    // Writing a value creates only the keys on its own path, not any key below it.
    EXPECT_FALSE(registry.keyExists(std::string(kSystemKey) + "\\Deeper"));

    // A path without a root names no key.
    for (const char* bad : {"SOFTWARE\\Orrenbrook", "", "\\", "HKEY_NOWHERE\\X"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(registry.keyExists(bad));
        // Writes and createKey report false here, and reads report missing.
        EXPECT_FALSE(registry.setString(bad, "a", "b"));
        EXPECT_FALSE(registry.createKey(bad));
        EXPECT_EQ(registry.getString(bad, "a"), std::nullopt);
    }
}

TEST_F(RegistryTest, CreateAndDelete) {
    Registry registry(store);
    // One call creates every missing level: A, B and C.
    ASSERT_TRUE(registry.createKey("HKCU\\A\\B\\C"));
    ASSERT_TRUE(registry.createKey("HKCU\\a\\b\\c"));  // exists already: still true
    ASSERT_TRUE(registry.setString("HKCU\\A\\B", "v", "1"));
    ASSERT_TRUE(registry.setString("HKCU\\A\\Other", "w", "2"));
    EXPECT_TRUE(Registry(store).keyExists("HKCU\\A\\B\\C"));  // empty keys are kept in the file

    // Value names match without regard to letter case, like keys.
    EXPECT_TRUE(registry.deleteValue("HKCU\\a\\b", "V"));
    // Deleting a value that is already gone reports false.
    EXPECT_FALSE(registry.deleteValue("HKCU\\A\\B", "v"));
    EXPECT_FALSE(registry.deleteValue("HKCU\\A\\Nowhere", "v"));

    EXPECT_TRUE(registry.deleteKey("HKCU\\a\\B"));  // with its subkeys
    EXPECT_FALSE(registry.keyExists("HKCU\\A\\B\\C"));
    EXPECT_FALSE(registry.deleteKey("HKCU\\A\\B"));
    // A root cannot be deleted.
    EXPECT_FALSE(registry.deleteKey("HKCU"));
    // Other survives the deletion of its sibling B.
    EXPECT_EQ(registry.subKeys("HKCU\\A"), std::vector<std::string>{"Other"});

    Registry reader(store);
    EXPECT_FALSE(reader.keyExists("HKCU\\A\\B"));
    EXPECT_EQ(reader.getString("HKCU\\A\\Other", "w"), "2");
}

TEST_F(RegistryTest, ReloadsAfterAnotherWriterChangedTheFile) {
    Registry mine(store);
    // Two stores on one file: each must notice the other's saves before it reads or writes.
    Registry other(store);
    ASSERT_TRUE(mine.setString(kSystemKey, "A", "1"));
    EXPECT_EQ(other.getString(kSystemKey, "A"), "1");

    // The other writer's change is not undone by this store's next change.
    ASSERT_TRUE(other.setString(kSystemKey, "B", "2"));
    // mine must reload the file before it saves, or its save would drop B.
    ASSERT_TRUE(mine.setString(kSystemKey, "C", "3"));
    EXPECT_EQ(mine.getString(kSystemKey, "B"), "2");
    EXPECT_EQ(other.getString(kSystemKey, "C"), "3");

    // A hand edit of the same size is seen as well.
    std::string text = readFile(store);
    auto at = text.find("\"A\"=\"1\"");
    ASSERT_NE(at, std::string::npos);
    // at + 5 is the 1 in "A"="1", so the file keeps its length; the store must still notice that
    // the content changed.
    text[at + 5] = '9';
    auto edited = store;
    edited += ".edit";
    writeFile(edited, text);
    // The edited copy replaces the store by rename, as a save would.
    std::filesystem::rename(edited, store);
    EXPECT_EQ(mine.getString(kSystemKey, "A"), "9");

    // With the file gone, the store reads as empty.
    std::filesystem::remove(store);
    EXPECT_FALSE(mine.keyExists(kSystemKey));
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    Registry first(store);
    Registry second(store);
    constexpr int kThreads = 4, kWrites = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Odd threads share first and even threads share second, so writes race both inside
            // one Registry and across two on the same file.
            Registry& registry = t % 2 ? first : second;
            for (int i = 0; i < kWrites; ++i)
                EXPECT_TRUE(registry.setDword(kSystemKey, "v" + std::to_string(t) + "_" + std::to_string(i),
                                              static_cast<uint32_t>(i)));
        });
    }
    for (auto& t : threads) t.join();
    // A fresh reader must find all 4 * 10 = 40 distinct names.
    EXPECT_EQ(Registry(store).valueNames(kSystemKey).size(), size_t{kThreads * kWrites});
}

TEST_F(RegistryTest, FailedSaveKeepsTheOldFileAndReportsFalse) {
    Registry registry(store);
    ASSERT_TRUE(registry.setString(kSystemKey, "LoginServerIP", "old"));
    const std::string before = readFile(store);

    auto temp = store;
    temp += ".tmp";
    // A directory at the .tmp path blocks the temporary file that a save writes before it replaces
    // the store.
    std::filesystem::create_directory(temp);  // the temporary file cannot be written
    EXPECT_FALSE(registry.setString(kSystemKey, "LoginServerIP", "new"));
    EXPECT_FALSE(registry.setString(kSystemKey, "Other", "x"));
    EXPECT_FALSE(registry.deleteKey(kSystemKey));
    // A failed save leaves both the file and the in-memory state as they were: the new value, the
    // added value and the deletion are all absent.
    EXPECT_EQ(readFile(store), before);
    EXPECT_EQ(registry.getString(kSystemKey, "LoginServerIP"), "old");
    EXPECT_EQ(registry.getString(kSystemKey, "Other"), std::nullopt);
    EXPECT_TRUE(registry.keyExists(kSystemKey));

    std::filesystem::remove(temp);
    // Once the path is free again, the same change saves.
    EXPECT_TRUE(registry.setString(kSystemKey, "LoginServerIP", "new"));
    EXPECT_EQ(Registry(store).getString(kSystemKey, "LoginServerIP"), "new");
}

TEST_F(RegistryTest, UnreadableLinesAreKeptAsideBeforeRewriting) {
    std::filesystem::create_directories(store.parent_path());
    // One good value, then an unterminated string, a dword that is not hex, and an unclosed key
    // line.
    const std::string damaged =
        "[HKLM\\SOFTWARE\\X]\n\"Good\"=\"1\"\n\"Broken\"=\"no end\n\"Bad\"=dword:xyz\n[HKLM\\Unclosed\n";
    writeFile(store, damaged);
    Registry registry(store);
    EXPECT_EQ(registry.getString("HKLM\\SOFTWARE\\X", "Good"), "1");
    // An unreadable line is skipped rather than half-read.
    EXPECT_EQ(registry.value("HKLM\\SOFTWARE\\X", "Broken"), std::nullopt);

    // The first save copies the damaged file to the .bad path before rewriting the store.
    ASSERT_TRUE(registry.setString("HKLM\\SOFTWARE\\X", "New", "2"));
    auto backup = store;
    backup += ".bad";
    EXPECT_EQ(readFile(backup), damaged);
    EXPECT_EQ(Registry(store).getString("HKLM\\SOFTWARE\\X", "Good"), "1");
}

TEST_F(RegistryTest, EscapedBackslashInAKeyNameIsAnUnreadableLine) {
    std::filesystem::create_directories(store.parent_path());
    // %5C would decode to a backslash and split the name into nested keys, so this key line is
    // refused along with the value under it.
    const std::string damaged = "[HKLM\\SOFTWARE\\A%5CB]\n\"V\"=\"1\"\n[HKLM\\SOFTWARE\\C]\n\"W\"=\"2\"\n";
    writeFile(store, damaged);
    Registry registry(store);
    // Only C is read; the refused key shows up neither as A%5CB nor as A with B below it.
    EXPECT_EQ(registry.subKeys("HKLM\\SOFTWARE"), std::vector<std::string>{"C"});
    EXPECT_FALSE(registry.keyExists("HKLM\\SOFTWARE\\A\\B"));

    // A save keeps the file as read aside and moves no value into nested keys.
    ASSERT_TRUE(registry.setString("HKLM\\SOFTWARE\\C", "X", "3"));
    auto backup = store;
    backup += ".bad";
    EXPECT_EQ(readFile(backup), damaged);
    EXPECT_FALSE(Registry(store).keyExists("HKLM\\SOFTWARE\\A"));

    // readRegistryText parses text without a file, counting unreadable lines in errors and giving
    // in written the text that a save would produce.
    const RegistryTextCheck check = readRegistryText(damaged);
    EXPECT_EQ(check.errors, 2u);  // the key line and the value under it
    // Reading the rewritten text again reproduces it unchanged.
    EXPECT_EQ(readRegistryText(check.written).written, check.written);
}

TEST(RegistryPath, EnvironmentNamesTheStore) {
    TempFolder folder;
    auto file = folder.path() / "env.reg";
    const char* old = std::getenv("PLATFORM_REGISTRY");
    // The old value is kept so the variable can be restored, since setenv and unsetenv change the
    // whole process.
    std::string saved = old ? old : "";
    ::setenv("PLATFORM_REGISTRY", file.c_str(), 1);
    EXPECT_EQ(Registry::defaultPath(), file);
    ::unsetenv("PLATFORM_REGISTRY");
    // With the variable unset, defaultPath falls back to a file named registry.reg.
    EXPECT_EQ(Registry::defaultPath().filename(), "registry.reg");
    if (old) ::setenv("PLATFORM_REGISTRY", saved.c_str(), 1);
}

}  // namespace
