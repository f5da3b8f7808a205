/*
 * Tests library loading on Linux: LoadLibrary maps Windows-style paths and names onto files, and
 * FreeLibrary unmaps a library after its last reference. PinLibraryOf keeps a library mapped,
 * LoadLibraryBeside searches next to a given library, and GetProcAddress returns only a module's
 * own exports. Each test copies the system zlib into a fresh temporary folder under a new name.
 * isMapped then scans /proc/self/maps to tell whether that copy is currently mapped into the
 * process.
 */
#include "platform/LibraryLoader.h"

#include <dlfcn.h>
#include <link.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/Module.h"

// These tests load copies of a small system library (zlib), placed in temporary folders
// under names of their own.

namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so pattern.data() must
    // be writable. A failure throws instead of leaving an empty path.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "loader-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder() {
        // The error_code overload keeps remove_all from throwing inside a destructor.
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        if (const char* previous = std::getenv(name)) m_previous = previous;
        // m_had is kept apart from m_previous, so a variable that was set to an empty string is
        // restored as empty rather than unset.
        m_had = std::getenv(name) != nullptr;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_had)
            setenv(m_name.c_str(), m_previous.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_previous;
    bool m_had = false;
};

// The file of the system's zlib, found through the system's own loader.
fs::path systemZlib() {
    // RTLD_LOCAL keeps zlib's symbols out of the global scope. The handle is closed as soon as the
    // path is read, so only the file name is kept.
    void* handle = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {};
    link_map* map = nullptr;
    fs::path path;
    // The link map holds the path the loader actually opened, and canonical resolves symbolic
    // links so the real file gets copied.
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = fs::canonical(map->l_name);
    dlclose(handle);
    return path;
}

bool isMapped(const fs::path& file) {
    // Each maps line ends with the mapped file's path, so a match is a line ending with the
    // canonical form of the wanted path.
    const std::string wanted = fs::weakly_canonical(file).string();
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.size() >= wanted.size() && line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
            return true;
    }
    return false;
}

class LibraryLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_zlib = systemZlib();
        // GTEST_SKIP in SetUp also skips the test body.
        if (m_zlib.empty()) GTEST_SKIP() << "the system's zlib is not installed";
    }

    // Places a copy of zlib at folder/relative.
    fs::path place(const fs::path& relative) {
        const fs::path target = m_temp.path() / relative;
        fs::create_directories(target.parent_path());
        // Without copy options copy_file throws if the target exists, so each name can be placed
        // only once per test.
        fs::copy_file(m_zlib, target);
        return target;
    }

    fs::path m_zlib;
    TempFolder m_temp;
};

// Windows names: separators, drive letters, any case, ".so" for a name without extension.
TEST_F(LibraryLoaderTest, WindowsNamesAreMapped) {
    const fs::path file = place("Games/Lib/Compress.so");
    // Paths starting with Q: are expected to resolve to the temporary folder through this
    // variable.
    ScopedEnvironment drive("PLATFORM_DRIVE_Q", m_temp.path().string());
    const std::string names[] = {
        "Q:\\games\\LIB\\compress",      // ".so" added, case found
        "Q:\\Games\\Lib\\Compress.so",
        "Q:\\Games\\Lib\\COMPRESS.DLL",  // a ".dll" that is not there is looked for as ".so"
        "q:/games/lib/compress",
        m_temp.path().string() + "/GAMES/lib/compress",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        platform::ModuleHandle module = platform::LoadLibrary(name);
        ASSERT_NE(module, nullptr);
        // Every spelling must map the one copied file.
        EXPECT_TRUE(isMapped(file));
        EXPECT_TRUE(platform::FreeLibrary(module));
    }
    // Each of these must fail: a missing file, the right file name in the wrong folder, and a name
    // ending in a bare dot.
    for (const std::string name : {"Q:\\Games\\Lib\\Missing", "Q:\\Games\\Compress", "Q:\\Games\\Lib\\compress."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::LoadLibrary(name), nullptr);
    }
}

TEST_F(LibraryLoaderTest, FreeLibraryUnmapsAfterTheLastReference) {
    const fs::path file = place("Compress.so");
    platform::ModuleHandle first = platform::LoadLibrary(file.string());
    platform::ModuleHandle second = platform::LoadLibrary(file.string());
    ASSERT_NE(first, nullptr);
    // Loading the same file twice yields the same handle, and only the second FreeLibrary unmaps
    // it, so each load adds a reference.
    ASSERT_EQ(first, second);
    EXPECT_TRUE(platform::FreeLibrary(second));
    EXPECT_TRUE(isMapped(file));
    EXPECT_TRUE(platform::FreeLibrary(first));
    EXPECT_FALSE(isMapped(file));
    // Freeing a null handle reports failure.
    EXPECT_FALSE(platform::FreeLibrary(nullptr));
}

TEST_F(LibraryLoaderTest, PinnedLibraryStaysMappedAfterItsLastReference) {
    const fs::path file = place("Pinned.so");
    platform::ModuleHandle module = platform::LoadLibrary(file.string());
    ASSERT_NE(module, nullptr);
    const auto function = platform::GetProcAddress(module, "zlibVersion");
    ASSERT_NE(function, nullptr);
    // Pinning goes by an address inside the library, here one of its functions.
    EXPECT_TRUE(platform::PinLibraryOf(reinterpret_cast<const void*>(function)));
    EXPECT_TRUE(platform::FreeLibrary(module));
    EXPECT_TRUE(isMapped(file));
    // The program itself is no library to pin.
    static const int inProgram = 0;
    // An address in the test program itself, or null, cannot be pinned.
    EXPECT_FALSE(platform::PinLibraryOf(&inProgram));
    EXPECT_FALSE(platform::PinLibraryOf(nullptr));
}

// A bare name is looked for beside the library asking, as given and with "lib" in front,
// before the system's search.
TEST_F(LibraryLoaderTest, BareNamesAreFoundBesideTheLoadingLibrary) {
    const fs::path asking = place("Asking.so");
    const fs::path plain = place("Plain.so");
    const fs::path prefixed = place("libPrefixed.so");
    platform::ModuleHandle askingModule = platform::LoadLibrary(asking.string());
    ASSERT_NE(askingModule, nullptr);
    platform::FarProc inAsking = platform::GetProcAddress(askingModule, "zlibVersion");
    ASSERT_NE(inAsking, nullptr);
    // The address of a function in the asking library tells LoadLibraryBeside which folder to
    // search first.
    const void* address = reinterpret_cast<const void*>(inAsking);

    struct Case {
        const char* name;
        fs::path file;
    };
    // Case and an added ".dll" or ".so" are forgiven, and "Prefixed" only exists as
    // libPrefixed.so, so it must be found through the added "lib".
    const Case cases[] = {{"plain", plain}, {"PLAIN.DLL", plain}, {"Prefixed", prefixed}, {"prefixed.so", prefixed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ModuleHandle module = platform::LoadLibraryBeside(c.name, address);
        ASSERT_NE(module, nullptr);
        // modulePathOf the export's address names the file that was actually loaded. Both sides
        // are made canonical, so links in the temporary path do not matter.
        EXPECT_EQ(fs::canonical(platform::modulePathOf(reinterpret_cast<const void*>(
                      platform::GetProcAddress(module, "zlibVersion")))),
                  fs::canonical(c.file));
        EXPECT_TRUE(platform::FreeLibrary(module));
    }
    // Not beside the test program: LoadLibrary looks beside its caller.
    EXPECT_EQ(platform::LoadLibrary("plain"), nullptr);
    // The system's search comes last.
    platform::ModuleHandle system = platform::LoadLibraryBeside("libm.so.6", address);
    // libm.so.6 lies in no test folder, so finding it and its cos shows the system's search as the
    // fallback.
    ASSERT_NE(system, nullptr);
    EXPECT_NE(platform::GetProcAddress(system, "cos"), nullptr);
    EXPECT_TRUE(platform::FreeLibrary(system));
    EXPECT_TRUE(platform::FreeLibrary(askingModule));
}

// Only the module's own definitions count: zlib links the C library, which defines
// "malloc", and dlsym alone would hand that out.
TEST_F(LibraryLoaderTest, GetProcAddressFindsOnlyTheModulesOwnExports) {
    platform::ModuleHandle module = platform::LoadLibrary(place("Compress.so").string());
    ASSERT_NE(module, nullptr);
    // Plain dlsym does reach malloc through the module's dependencies, which is exactly what
    // GetProcAddress must refuse.
    ASSERT_NE(dlsym(module, "malloc"), nullptr);
    EXPECT_EQ(platform::GetProcAddress(module, "malloc"), nullptr);
    auto version = reinterpret_cast<const char* (*)()>(platform::GetProcAddress(module, "zlibVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(version(), nullptr);
    EXPECT_EQ(platform::GetProcAddress(module, "NoSuchExport"), nullptr);
    // An empty name and a null module both give null.
    EXPECT_EQ(platform::GetProcAddress(module, ""), nullptr);
    EXPECT_EQ(platform::GetProcAddress(nullptr, "zlibVersion"), nullptr);
    EXPECT_TRUE(platform::FreeLibrary(module));
}

}  // namespace
