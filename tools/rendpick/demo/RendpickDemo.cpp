/*
 * Builds a demo folder on disk for the tool. prepareDemo creates the game and Windows folders
 * under drive_c and writes the variant archive from variantArchive on every call. It adds the
 * game's renderer and the Glide library through writeWhenMissing only where nothing exists yet,
 * and finally records "InstallPath" and the Windows folder in the store file that registryStore
 * names. registryStore and driveC only join fixed names onto the given folder, so prepareDemo and
 * its callers agree on the layout. The first step that fails returns false with a message, and no
 * later step runs.
 */
#include "tools/rendpick/demo/RendpickDemo.h"

#include "platform/Registry.h"
#include "platform/WindowsFolder.h"
#include "tests/peers/RarWriter.h"
#include "tools/rendpick/Publics.h"

#include <fstream>

namespace rendpick::demo {
namespace fs = std::filesystem;
namespace {

// The variants the renderer window offers: each stand-in file says which it is, so that
// the installed "d3da.dll" shows the choice. One lies in a folder of the archive, and the
// notes are no variant.
peers::RarWriter variantArchive()
{
    // Each variant's content holds its own name in quotes, so reading the installed "d3da.dll"
    // shows which entry was copied.
    const auto variant = [](const std::string& name) {
        return "Stand-in renderer variant \"" + name + "\" of the rendpick demo.\n";
    };
    peers::RarWriter rar;
    // The third entry's stored path has a backslash folder, but the lambda gets only its base
    // name, the name that LoadDllList lists and InstallRenderer is asked for.
    rar.file("DirectX 7 - Highpoly Cars Patch.dll", variant("DirectX 7 - Highpoly Cars Patch.dll"))
        .file("DirectX 7 - Standard.dll", variant("DirectX 7 - Standard.dll"))
        .file("Older\\DirectX 6 - Compatible.dll", variant("DirectX 6 - Compatible.dll"))
        .file("readme.txt", "The renderer variants of the rendpick demo.\n");
    return rar;
}

// Returns true without writing when anything already exists at the path, so a renderer the tool
// installed earlier survives a second prepareDemo.
bool writeWhenMissing(const fs::path& file, const std::string& bytes, std::string* error)
{
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as present; a missing
    // path and a failed status both read as absent, and the write is tried.
    if (fs::exists(fs::symlink_status(file, ec))) return true;
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    out.close();
    // The stream is checked after close, so a failure while flushing counts as a failed write too.
    if (out) return true;
    if (error) *error = "cannot write " + file.string();
    return false;
}

}  // namespace

fs::path registryStore(const fs::path& folder)
{
    return folder / "registry.reg";
}

fs::path driveC(const fs::path& folder)
{
    return folder / "drive_c";
}

bool prepareDemo(const fs::path& folder, std::string* error)
{
    // The path under drive_c matches kInstallPath, which is the value the store receives below.
    const fs::path game = driveC(folder) / "Games" / "Vartrell Ostreline";
    const fs::path windows = driveC(folder) / "Windows";
    std::error_code ec;
    // Errors land in ec and are judged afterwards by is_directory, which also catches a plain file
    // standing in the way.
    fs::create_directories(game / "rendpick", ec);
    fs::create_directories(windows, ec);
    if (!fs::is_directory(game / "rendpick") || !fs::is_directory(windows)) {
        if (error) *error = "cannot create the folders of " + driveC(folder).string();
        return false;
    }
    // Unlike the two files below, the archive is rewritten on every call.
    if (!variantArchive().save(game / "rendpick" / "d3da.rar")) {
        if (error) *error = "cannot write " + (game / "rendpick" / "d3da.rar").string();
        return false;
    }
    if (!writeWhenMissing(game / "d3da.dll", "Stand-in renderer the game came with.\n", error) ||
        !writeWhenMissing(windows / "glide2x.dll", "Stand-in Glide library.\n", error))
        return false;

    platform::Registry store(registryStore(folder));
    const std::string gameKey = std::string("HKEY_LOCAL_MACHINE\\") + kGameKey;
    if (!store.setString(gameKey, "InstallPath", kInstallPath) ||
        !store.setString(platform::kWindowsNtKey, platform::kSystemRootValue, kWindowsFolder)) {
        if (error) *error = "cannot write the registry store " + store.path().string();
        return false;
    }
    return true;
}

}  // namespace rendpick::demo
