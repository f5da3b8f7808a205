/*
 * Carries out what the two windows decide. Main reads the game's InstallPath and checks for the
 * archive. Each Set*Mode writes one column of ModeValues into the game key, then reports or opens
 * the next step. InstallRenderer extracts a variant under a temporary name, renames it over
 * d3da.dll and records it as "CurrentD3DA". Paths are built in Windows form and mapped with
 * platform::mapPath before use. Main must succeed first, since gameFolder and the archive paths
 * come from the InstallPath it stores.
 */
#include "tools/rendpick/d3dSpot.h"

#include "platform/Process.h"
#include "platform/WindowsPath.h"
#include "platform/qt/MessageBoxes.h"
#include "tools/rendpick/RAR_Modul.h"
#include "tools/rendpick/Registry.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace rendpick {
namespace fs = std::filesystem;
namespace {

constexpr const char* kRendererFile = "d3da.dll";

bool writeColumn(Rendpick& program, Mode mode)
{
    // The mode's value indexes each row's column, so it must be below the column count of three.
    const auto index = static_cast<size_t>(mode);
    for (const ModeValue& row : ModeValues()) {
        // Number rows go through SaveDword, which refuses text that is not a whole 32-bit integer.
        const bool written = row.number
                                 ? SaveDword(program.registry, HKEY_LOCAL_MACHINE, kGameKey, row.name, row.column[index])
                                 : SaveString(program.registry, HKEY_LOCAL_MACHINE, kGameKey, row.name, row.column[index]);
        // Writing stops at the first failure; rows already written stay written.
        if (!written) {
            ErrorBox(std::string("The registry value \"") + row.name + "\" could not be written.");
            return false;
        }
    }
    return true;
}

// A name in the game folder that no file has yet.
std::string unusedName(const std::string& gameFolder)
{
    static std::random_device seed;
    // A fresh generator is seeded per call from the shared random_device.
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // Eight hex digits give names like "~rendpick0000abcd.tmp", well inside the 32-byte
        // buffer.
        std::snprintf(name, sizeof name, "~rendpick%08x.tmp", static_cast<unsigned>(random()));
        std::error_code ec;
        // symlink_status also counts a dangling link as taken.
        if (!fs::exists(fs::symlink_status(platform::mapPath(gameFolder + name), ec))) return name;
    }
    // After 100 taken names the empty result tells the caller to give up.
    return {};
}

}  // namespace

const std::vector<ModeValue>& ModeValues()
{
    // One row per registry value. The columns are in the order software, Direct3D, Glide, the same
    // as the item indexes of FillModes and RunChosenMode.
    static const std::vector<ModeValue> rows{
        {"3D Device Description", false, {"Software Renderer", "Unknown D3D", "3Dfx Voodoo2"}},
        {"3D Card", false, {"Software Renderer", "Unknown D3D", "3Dfx Voodoo2"}},
        {"Quarve Driver", false, {"softtri", "d3d", "voodoo2"}},
        {"Group", false, {"Software", "D3D", "3Dfx"}},
        {"Quarve Resolution", false, {"640x480", "640x480", "800x600"}},
        {"D3D Device", true, {"0", "1", "0"}},
        {"Triple Buffer", true, {"0", "0", "0"}},
        {"Hardware Acceleration", true, {"0", "1", "1"}},
    };
    return rows;
}

bool Main(Rendpick& program)
{
    // Stored in the program state, because gameFolder and both archive paths are built from it.
    program.InstallPath = GetSetting(program.registry, HKEY_LOCAL_MACHINE, kGameKey, "InstallPath");
    if (program.InstallPath.empty()) {
        platform::messageBoxes().message(nullptr, "Run rendpick Error", "VTR TZ not found !", platform::BoxIcon::Error);
        return false;
    }
    return CheckFile(program.archiveAtStart());
}

bool SetSoftwareMode(Rendpick& program)
{
    if (!writeColumn(program, Mode::Software)) return false;
    platform::messageBoxes().message(nullptr, kProgramTitle, "Software rendering enabled.", platform::BoxIcon::None);
    return true;
}

bool SetDirect3DMode(Rendpick& program)
{
    if (!writeColumn(program, Mode::Direct3D)) return false;
    // With no window hooked up, only the registry is written.
    if (program.showRun3Dfrm) program.showRun3Dfrm();
    return true;
}

std::string GlideConfigurator(const Rendpick& program)
{
    const std::string folder = GetSetting(program.registry, HKEY_LOCAL_MACHINE, kGlideKey, "Install_Dir");
    // Without a folder the name would point at the root of the drive.
    if (folder.empty()) return {};
    return AddBackslash(folder) + "configurator.exe";
}

bool SetGlideMode(Rendpick& program)
{
    if (!writeColumn(program, Mode::Glide)) return false;
    const std::string wrapper = GlideConfigurator(program);
    // Without the configurator, Glide is just confirmed.
    if (wrapper.empty() || !FileExists(wrapper)) {
        platform::messageBoxes().message(nullptr, kProgramTitle, "Glide enabled.", platform::BoxIcon::None);
        return true;
    }
    const std::string question =
        "Important settings in TZ to use Glide :\r"
        "- Don't turn Triple Buffer on\r"
        "- Keep Screen Size at 640 x 480, set your maximal resolution with Glide Wrapper Configurator\r"
        "\r"
        "Run Glide Wrapper Configurator now ?";
    if (platform::messageBoxes().ask(nullptr, kProgramTitle, question, platform::BoxIcon::Warning,
                                     platform::ConfirmButtons::YesNo)) {
        // The Glide folder is read again to serve as the configurator's working folder.
        const std::string folder = GetSetting(program.registry, HKEY_LOCAL_MACHINE, kGlideKey, "Install_Dir");
        std::string error;
        // A start failure is reported, but the mode still counts as set and true is returned.
        if (!platform::startProgram(platform::mapPath(wrapper), {}, platform::mapPath(folder), &error))
            ErrorBox("Glide Wrapper Configurator could not be started: " + error);
    }
    return true;
}

std::string UsingText(const std::string& name)
{
    return "Your using the " + name + " as d3da dll.";
}

InstallResult InstallRenderer(Rendpick& program, const std::string& name)
{
    InstallResult result;
    const std::string folder = program.gameFolder();
    const std::string temporary = unusedName(folder);
    // With no free temporary name, nothing is installed and no box is shown.
    if (temporary.empty()) return result;
    // Extracting under the temporary name keeps the old d3da.dll untouched if extraction fails;
    // onlyDotted passes over entries without a dot.
    if (!ExtractOne(program.unrarLibrary, program.archiveForList(), folder, name, "", true, temporary)) {
        std::error_code ec;
        // Removes whatever a failed extraction left under the temporary name.
        fs::remove(platform::mapPath(folder + temporary), ec);
        return result;
    }
    // rename replaces the old renderer in one step; a read-only "d3da.dll" is no obstacle.
    const fs::path from = platform::mapPath(folder + temporary);
    const fs::path to = platform::mapPath(folder + kRendererFile);
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        // The temporary file is removed so it does not pile up in the game folder.
        fs::remove(from, ec);
        ErrorBox(std::string("\"") + kRendererFile + "\" could not be replaced.");
        return result;
    }
    // The file is already replaced at this point, so a failed registry write leaves the new
    // renderer in place while the labels stay unchanged.
    if (!SaveString(program.registry, HKEY_LOCAL_MACHINE, kGameKey, "CurrentD3DA", name)) {
        ErrorBox("The registry value \"CurrentD3DA\" could not be written.");
        return result;
    }
    result.installed = true;
    result.lblFirst = "New D3DA file copied.";
    result.lblReg = UsingText(name);
    return result;
}

}  // namespace rendpick
