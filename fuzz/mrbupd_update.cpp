// A whole update by the updater library against a patch server on loopback that serves
// a signed index of files from memory, some of them with other bytes, cut short or
// missing, into a stage that may hold links leading out of it, with the caller stopping
// the transfer or not. After a reported success the stage holds exactly the index's
// files with their bytes (names compared ignoring case, as the updater finds existing
// folders and files: "P/f" lands in a folder "p" made for "p/a"); whatever happens,
// nothing outside the stage changes and no temporary of the updater is left.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "outside/mrbupd/HttpFetch.h"
#include "outside/mrbupd/PackageIndex.h"
#include "outside/mrbupd/mrbupd.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/PatchPackageWriter.h"

namespace fs = std::filesystem;

namespace {

// How the server serves one listed file.
enum class Served { Right, OtherBytes, Short, Missing };

struct ListedFile {
    std::string path;
    std::string bytes;
    Served served = Served::Right;
};

struct Harness {
    peers::HttpPeer peer;
    peers::TestSigningKey key{7};
    fs::path root;
    fs::path stage;
    fs::path outside;
    std::map<std::string, std::string> before;  // what lies outside the stage

    Harness()
    {
        if (!peer.start())
            std::abort();
        root = fuzz::scratchFolder("fuzz-mrbupd-update");
        stage = root / "stage";
        outside = root / "outside";
        fs::create_directories(outside / "folder");
        std::ofstream(outside / "keep.txt") << "keep";
        std::ofstream(outside / "folder" / "x.dll") << "outside x.dll";
        std::ofstream(root / "stage.txt") << "beside the stage";
        before = fuzz::snapshot(root, stage);
    }
};

Harness& harness()
{
    static Harness* instance = new Harness;
    return *instance;
}

std::string folded(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

bool temporaryName(const std::string& name)
{
    const std::string suffix = mrb::kTemporarySuffix;
    if (name.size() < suffix.size())
        return false;
    return folded(name.substr(name.size() - suffix.size())) == suffix;
}

int onStatus(uint16_t code, const char*, void* context)
{
    // The caller stops at the first progress event when asked to.
    return code == MRB_EVENT_PROGRESS && *static_cast<bool*>(context) ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Harness& h = harness();
    fuzz::FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    bool stop = flags & 4;
    std::vector<ListedFile> files;
    for (std::size_t count = input.byte() % 6; count > 0 && !input.empty(); --count) {
        ListedFile file;
        file.path = std::string(input.take(input.byte() % 48));
        const uint8_t how = input.byte();
        file.served = static_cast<Served>(how % 4);
        file.bytes = std::string(input.take(how / 4));
        files.push_back(file);
    }

    std::string index = "MRBINDEX 1\nversion 1\n";
    for (const ListedFile& file : files)
        index += peers::Sha256Hex(file.bytes) + " " + std::to_string(file.bytes.size()) + " " + file.path + "\n";
    h.peer.reset();
    h.peer.setReply("/P/index.txt", peers::HttpReply::text(index));
    h.peer.setReply("/P/index.sig", peers::HttpReply::text(h.key.SignHex(index)));
    for (const ListedFile& file : files) {
        std::string url = "/P/files";
        std::string component;
        for (std::size_t at = 0; at <= file.path.size(); ++at) {
            if (at == file.path.size() || file.path[at] == '/') {
                url += "/" + mrb::EscapeComponent(component);
                component.clear();
            } else {
                component += file.path[at];
            }
        }
        switch (file.served) {
        case Served::Right: h.peer.setReply(url, peers::HttpReply::text(file.bytes)); break;
        case Served::OtherBytes: h.peer.setReply(url, peers::HttpReply::text(file.bytes + "x")); break;
        case Served::Short:
            if (!file.bytes.empty())
                h.peer.setReply(url, peers::HttpReply::text(file.bytes.substr(1)));
            else
                h.peer.setReply(url, peers::HttpReply::error(500, "Internal Server Error"));
            break;
        case Served::Missing: break;
        }
    }

    // The stage as an earlier run or someone else left it: links leading out of it, a
    // temporary of the updater.
    std::error_code ignored;
    fs::remove_all(h.stage, ignored);
    fs::create_directories(h.stage);
    if (flags & 1) {
        fs::create_directory_symlink(h.outside / "folder", h.stage / "link", ignored);
        fs::create_symlink(h.outside / "keep.txt", h.stage / "keep.txt", ignored);
    }
    if (flags & 2)
        std::ofstream(h.stage / "x.dll.mrbpart") << "left over";

    const std::string stagePath = h.stage.string();
    const std::string url = "http://127.0.0.1:" + std::to_string(h.peer.port()) + "/P";
    mrbInitParams params{};
    params.baseDirectory = stagePath.c_str();
    params.statusCallback = &onStatus;
    params.applicationName = "VRXPush.DLL";
    params.context = &stop;
    params.options = MRB_INIT_OPTIONS;
    params.url = url.c_str();
    MRBHANDLE handle = mrbInitUpdate(&params);
    if (!handle)
        std::abort();
    const std::string publicKey = h.key.PublicHex();
    mrbSetProperty(handle, "PatchPublicKey", publicKey.c_str());
    mrbSetProperty(handle, "http.stalltimeout", "5");
    bool success = false;
    if (mrbPrepareEx(handle, MRB_PREPARE_FLAGS, nullptr, nullptr) == 0) {
        uint64_t bytes = 0;
        const int available = mrbIsUpdateAvailable(handle, &bytes);
        success = available != MRB_UPDATE_ERROR && mrbUpdate(handle, 0, 0) == 0;
    }
    mrbTermUpdate(handle);

    // The staged files by their names with case folded; two names that differ only in
    // case, which would be one file where case is ignored, are not exactly the index.
    std::map<std::string, std::string> staged;
    bool twoInOne = false;
    for (auto walk = fs::recursive_directory_iterator(h.stage); walk != fs::recursive_directory_iterator(); ++walk) {
        const std::string name = fs::relative(walk->path(), h.stage).string();
        // A temporary left behind; the one planted is left alone unless its file is fetched.
        if (temporaryName(name) && (name != "x.dll.mrbpart" || fuzz::readFile(walk->path()) != "left over"))
            std::abort();
        if (walk->is_regular_file() && !walk->is_symlink())
            twoInOne = !staged.emplace(folded(name), fuzz::readFile(walk->path())).second || twoInOne;
    }
    if (fuzz::snapshot(h.root, h.stage) != h.before)
        std::abort();  // something outside the stage changed
    if (success) {
        std::map<std::string, std::string> listed;
        if ((flags & 2) && staged.count("x.dll.mrbpart"))
            listed["x.dll.mrbpart"] = "left over";
        for (const ListedFile& file : files) {
            if (file.served != Served::Right)
                std::abort();  // success with a file the server did not serve right
            listed[folded(file.path)] = file.bytes;
        }
        if (twoInOne || staged != listed)
            std::abort();
    }
    return 0;
}
