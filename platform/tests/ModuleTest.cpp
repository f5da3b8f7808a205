#include "platform/Module.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TempFolder.h"

PLATFORM_FILE_VERSION("7.1.2.3")

extern "C" int platform_version_probe();
extern "C" int platform_plain_probe();

using namespace platform;
using platform::test::readFile;
using platform::test::TempFolder;
using platform::test::writeFile;
namespace fs = std::filesystem;

namespace {

int localFunction() { return 7; }

fs::path probeLibrary() { return modulePathOf(reinterpret_cast<const void*>(&platform_version_probe)); }
fs::path plainLibrary() { return modulePathOf(reinterpret_cast<const void*>(&platform_plain_probe)); }

TEST(Module, ProgramAndModulePaths) {
    // The sum checks that both probes and localFunction (7) run as expected before their addresses
    // are used.
    ASSERT_EQ(platform_version_probe() + platform_plain_probe() + localFunction(), 324);
    fs::path program = programPath();
    EXPECT_TRUE(program.is_absolute());
    EXPECT_TRUE(fs::equivalent(program, "/proc/self/exe"));
    EXPECT_EQ(modulePathOf(reinterpret_cast<const void*>(&localFunction)), program);
    EXPECT_EQ(probeLibrary().filename(), "libplatform_version_probe.so");
    EXPECT_TRUE(probeLibrary().is_absolute());
    // A null address belongs to no module and gives an empty path.
    EXPECT_EQ(modulePathOf(nullptr), fs::path());
}

TEST(Module, LoadedModuleByName) {
    const fs::path probe = probeLibrary();
    ASSERT_FALSE(probe.empty());
    // Matching ignores case, a ".dll" or ".so" suffix, a "lib" prefix and a Windows folder.
    for (const char* name : {"platform_version_probe", "PLATFORM_VERSION_PROBE.DLL", "libplatform_version_probe.so",
                             "LibPlatform_Version_Probe", "C:\\Games\\platform_version_probe.dll"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loadedModulePath(name), probe);
    }
    EXPECT_EQ(loadedModulePath(programPath().filename().string()), programPath());
    // A mere prefix of the name, extra text after ".so" and the empty name all find nothing.
    for (const char* name : {"", "platform_version", "not_loaded_anywhere.dll", "libplatform_version_probe.so.x"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loadedModulePath(name), fs::path());
    }
}

TEST(Module, FileVersionOfProgramsAndLibraries) {
    EXPECT_EQ(fileVersion(programPath()), "7.1.2.3");
    EXPECT_EQ(fileVersion(probeLibrary()), "3.16.0.0");
    EXPECT_EQ(fileVersion(plainLibrary()), std::nullopt);
    EXPECT_EQ(fileVersion("/nonexistent/file.dll"), std::nullopt);
    TempFolder folder;
    EXPECT_EQ(fileVersion(folder.path()), std::nullopt);
}

// Damaged copies of the probe library: every answer is the true version or nothing.
TEST(Module, DamagedFilesNeverMislead) {
    const std::string image = readFile(probeLibrary());
    ASSERT_GT(image.size(), 64u);
    TempFolder folder;
    const fs::path copy = folder.path() / "damaged.so";
    auto check = [&](const std::string& bytes, const std::string& what) {
        writeFile(copy, bytes);
        auto version = fileVersion(copy);
        EXPECT_TRUE(!version || *version == "3.16.0.0") << what;
    };

    // These cuts cover the start of the file: 4 bytes is the ELF magic, 52 the 32-bit header size
    // and 64 the 64-bit header size.
    for (size_t length : {size_t{0}, size_t{3}, size_t{4}, size_t{20}, size_t{52}, size_t{63}, size_t{64}})
        check(image.substr(0, length), "truncated to " + std::to_string(length));
    // After the header, a cut every 97 bytes through the rest of the file.
    for (size_t length = 64; length < image.size(); length += 97)
        check(image.substr(0, length), "truncated to " + std::to_string(length));
    // The section table sits at the end; without it the note segment still tells.
    writeFile(copy, image.substr(0, image.size() - 1));
    // Unlike the cuts above, this one must return the version, not merely nothing.
    EXPECT_EQ(fileVersion(copy), "3.16.0.0");

    // Header fields turned hostile: table offsets, counts and entry sizes.
    const struct {
        size_t offset, width;
    } fields[] = {{32, 8}, {40, 8}, {54, 2}, {56, 2}, {58, 2}, {60, 2}, {62, 2}};
    for (const auto& field : fields) {
        for (unsigned char fill : {0x00, 0x7f, 0xff}) {
            std::string bytes = image;
            std::memset(&bytes[field.offset], fill, field.width);
            check(bytes, "field " + std::to_string(field.offset) + " = " + std::to_string(fill));
        }
    }
    // The note itself with absurd sizes.
    auto note = image.find("FileVersion");
    ASSERT_NE(note, std::string::npos);
    // ELF notes put two four-byte size words and a type word before the name, so 0xff goes into
    // the words 12 and 8 bytes before "FileVersion".
    for (size_t word : {note - 12, note - 8}) {
        std::string bytes = image;
        std::memset(&bytes[word], 0xff, 4);
        check(bytes, "note size word at " + std::to_string(word));
    }

    std::string garbage;
    // A fixed pattern, so failures repeat. Since 131 is odd, i*131+7 mod 256 runs through every
    // byte value in each 256 bytes.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) & 0xff);
    check(garbage, "garbage");
    check("\x7f" "ELF" + garbage, "garbage after the magic");
    // The last file written is the garbage behind an ELF magic, which must give no version at all.
    EXPECT_EQ(fileVersion(copy), std::nullopt);
}

}  // namespace
