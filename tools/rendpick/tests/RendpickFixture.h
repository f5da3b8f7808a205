// Shared set-up of rendpick's tests: a temporary drive C with the game folder, the
// Windows folder and the Glide wrapper's folder, a registry store of the test's own,
// recorded message boxes, and renderer archives from the tests' RAR writer.
#pragma once

#include "platform/Registry.h"
#include "platform/WindowsFolder.h"
#include "platform/qt/MessageBoxes.h"
#include "tests/peers/RarWriter.h"
#include "tools/rendpick/Publics.h"
#include "tools/rendpick/Registry.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace rendpick::testing {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::vector<std::string> listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The variants most tests install from: one in a sub-folder, one named like the
// renderer itself, one that a game file of the same name shadows, entries that must
// never be listed, and one whose name does not end in ".dll".
inline peers::RarWriter standardArchive()
{
    peers::RarWriter rar;
    rar.file("Variants\\DirectX 7 - Highpoly Cars Patch.dll", "highpoly renderer")
        .file("Voodoo.dll", "voodoo renderer")
        .file("D3DA.dll", "renamed renderer")
        .file("readme.txt", "notes")
        .file("..\\..\\escape.dll", "bad")
        .file("c:drive.dll", "bad")
        .file("pipe|name.dll", "bad")
        .file("sub\\..", "bad")
        .folder("folder.dll")
        .unixSymlink("link.dll", "/etc/passwd")
        .file("LOUD.DLL", "upper case");
    return rar;
}

class Install {
public:
    Install()
    {
        std::string pattern = (fs::temp_directory_path() / "rendpick-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) root = pattern;
        driveC = root / "drive_c";
        game = driveC / "Games" / "Ostreline";
        windows = driveC / "WINDOWS";
        fs::create_directories(game / "rendpick");
        fs::create_directories(windows);
        ::setenv("PLATFORM_DRIVE_C", driveC.c_str(), 1);
        ::setenv("PLATFORM_REGISTRY", (root / "process-registry.reg").c_str(), 1);
        store = std::make_unique<platform::Registry>(root / "registry.reg");
        program = std::make_unique<Rendpick>(*store);
        program->unrarLibrary = UNRAR_LIBRARY_PATH;
        program->showRun3Dfrm = [this] { ++run3DfrmShown; };
        store->setString(platform::kWindowsNtKey, platform::kSystemRootValue, "C:\\WINDOWS");
        platform::setMessageBoxes(&boxes);
    }
    ~Install()
    {
        platform::setMessageBoxes(nullptr);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Install(const Install&) = delete;
    Install& operator=(const Install&) = delete;

    static constexpr const char* kInstallPath = "C:\\Games\\Ostreline";
    std::string gameKey() const { return std::string(HKEY_LOCAL_MACHINE) + "\\" + kGameKey; }
    std::string glideKey() const { return std::string(HKEY_LOCAL_MACHINE) + "\\" + kGlideKey; }

    void registerGame()
    {
        store->setString(gameKey(), "InstallPath", kInstallPath);
        program->InstallPath = kInstallPath;
    }
    bool writeArchive(const peers::RarWriter& rar) { return rar.save(game / "rendpick" / "d3da.rar"); }
    std::string currentD3da() const { return store->getString(gameKey(), "CurrentD3DA").value_or("<none>"); }

    // A store whose file lies under a plain file: nothing can be saved in it.
    void breakStore()
    {
        writeFile(root / "plain", "not a folder");
        program.reset();
        store = std::make_unique<platform::Registry>(root / "plain" / "registry.reg");
        program = std::make_unique<Rendpick>(*store);
        program->unrarLibrary = UNRAR_LIBRARY_PATH;
        program->InstallPath = kInstallPath;
        program->showRun3Dfrm = [this] { ++run3DfrmShown; };
    }

    fs::path root, driveC, game, windows;
    std::unique_ptr<platform::Registry> store;
    std::unique_ptr<Rendpick> program;
    platform::RecordingMessageBoxes boxes;
    int run3DfrmShown = 0;
};

}  // namespace rendpick::testing
