// The whole install of a channel's stage into its target folder: the stage cleaned when
// an earlier run left it failed or locked, the relocations of "ReLoc.txt" redone, then
// Local_Transplant_Tree over a hostile manifest, with links in the stage and the target
// folder that lead out of them, with and without a real updater keeping the locations.
// Whatever the lists say, nothing outside the target folder changes (the registry store,
// which a package's "reg.upd" may change, lies elsewhere); an install reported complete
// has put every listed name into the target folder as a file (names found ignoring case,
// as the install finds them) and left no "locked.txt".
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "VRXPush/PatchChannel.h"
#include "VRXPush/TransplantInstaller.h"
#include "VRXPush/UpdaterText.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "outside/mrbupd/mrbupd.h"
#include "platform/WindowsPath.h"

namespace fs = std::filesystem;

namespace {

struct Harness {
    fs::path root;     // the target folder "Game" and, beside it, what must not change
    fs::path target;
    fs::path stage;
    fs::path outside;
    std::map<std::string, std::string> before;

    Harness()
    {
        const fs::path store = fuzz::scratchFolder("fuzz-vrxpush-install-registry");
        ::setenv("PLATFORM_REGISTRY", (store / "registry.reg").c_str(), 1);
        root = fuzz::scratchFolder("fuzz-vrxpush-install");
        target = root / "Game";
        stage = target / "Stage";
        outside = root / "outside";
        fs::create_directories(outside / "folder");
        std::ofstream(outside / "keep.txt") << "keep";
        std::ofstream(outside / "folder" / "a.txt") << "outside a.txt";
        std::ofstream(root / "Game.txt") << "beside the target folder";
        before = fuzz::snapshot(root, target);
    }
};

Harness& harness()
{
    static Harness* instance = new Harness;
    return *instance;
}

// The components of a name as the harness may create it in the stage: plainly relative.
std::vector<std::string> plainComponents(const std::string& name)
{
    std::vector<std::string> components(1);
    for (const char c : name) {
        if (c == '/' || c == '\\')
            components.emplace_back();
        else
            components.back() += c;
    }
    for (const std::string& component : components) {
        if (component.empty() || component == "." || component == ".." || component.size() > 64)
            return {};
    }
    return components.size() <= 4 ? components : std::vector<std::string>{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Harness& h = harness();
    fuzz::FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    // The manifest, "ReLoc.txt" and "reg.upd", apart at NUL bytes.
    std::vector<std::string> parts(3);
    std::size_t part = 0;
    for (const char c : input.rest()) {
        if (c == '\0' && part < 2)
            ++part;
        else
            parts[part] += c;
    }
    const std::string& manifest = parts[0];

    std::error_code ignored;
    fs::remove_all(h.target, ignored);
    fs::create_directories(h.stage);
    // Links that lead out of the stage and the target folder, and the marks an earlier
    // failed or locked run leaves.
    if (flags & 1)
        fs::create_directory_symlink(h.outside / "folder", h.stage / "link", ignored);
    if (flags & 2)
        fs::create_directory_symlink(h.outside / "folder", h.target / "sub", ignored);
    if (flags & 4)
        fs::create_symlink(h.outside / "keep.txt", h.target / "keep.txt", ignored);
    if (flags & 8)
        fs::create_symlink(h.outside / "keep.txt", h.stage / "keep.txt", ignored);
    if (flags & 16)
        std::ofstream(h.stage / "locked.txt") << "locked";
    if (flags & 32)
        std::ofstream(h.stage / "Err_Log.txt") << "1099";
    // The staged files the manifest lists, where no link is on the way.
    std::istringstream lines(manifest);
    const std::vector<std::string> names = ReadManifestLines(lines);
    for (const std::string& name : names) {
        const std::vector<std::string> components = plainComponents(name);
        bool linked = components.empty();
        fs::path path = h.stage;
        for (const std::string& component : components) {
            path /= component;
            linked = linked || fs::is_symlink(fs::symlink_status(path, ignored));
        }
        if (linked)
            continue;
        fs::create_directories(path.parent_path(), ignored);
        if (!ignored)
            std::ofstream(path, std::ios::binary) << "staged " << name;
    }
    std::ofstream(h.stage / "manifest.txt", std::ios::binary) << manifest;
    if (!parts[1].empty())
        std::ofstream(h.stage / "ReLoc.txt", std::ios::binary) << parts[1];
    if (!parts[2].empty())
        std::ofstream(h.stage / "reg.upd", std::ios::binary) << parts[2];

    PatchChannel channel;
    channel.dir = h.target.string();
    channel.name = "Game";
    channel.stage = channel.dir + "\\Stage";
    if (flags & 64) {
        // The real updater, which keeps the locations in the stage's "properties.txt".
        const std::string stagePath = h.stage.string();
        mrbInitParams params{};
        params.baseDirectory = stagePath.c_str();
        params.applicationName = "VRXPush.DLL";
        params.options = MRB_INIT_OPTIONS;
        params.url = "http://127.0.0.1:9/Game";
        channel.handle = mrbInitUpdate(&params);
    }
    TransplantInstaller::CleanStage(channel);
    TransplantInstaller::RedoRelocations(channel);
    const bool complete = TransplantInstaller::Local_Transplant_Tree(channel);
    if (channel.handle)
        mrbTermUpdate(channel.handle);

    if (fuzz::snapshot(h.root, h.target) != h.before)
        std::abort();  // something outside the target folder changed
    if (complete) {
        if (fs::exists(h.stage / "locked.txt"))
            std::abort();
        for (const std::string& name : names) {
            if (::strcasecmp(name.c_str(), "properties.txt") == 0)
                continue;
            // Found as the install finds it: existing components ignoring case.
            const fs::path installed = platform::mapPath(h.target.string() + "\\" + name);
            if (!fs::is_regular_file(fs::symlink_status(installed)))
                std::abort();
        }
    }
    return 0;
}
