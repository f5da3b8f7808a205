/*
 * Moves a channel's staged files into its target folder and keeps the stage's bookkeeping files so
 * a later run can recover. Install reads manifest.txt through a ConfinedFolder and checks each
 * name. It applies a top-level reg.upd, makes parent folders, moves each file and passes each
 * moved name to the updater; names that fail go to locked.txt (source and destination) and
 * ReLoc.txt. Before the next update, PrepareStage empties a stage that still holds locked.txt or
 * Err_Log.txt, then replays ReLoc.txt into updater locations and removes it. A listed name is
 * acted on only after checkedName accepts it.
 */
#include "TransplantInstaller.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "Common/VRXLib/Src/LogStream.h"
#include "PatchChannel.h"
#include "RegistryScript.h"
#include "StageTree.h"
#include "UpdaterText.h"
#include "platform/ConfinedFolder.h"
#include "platform/WindowsPath.h"

namespace {

using platform::ConfinedFolder;

constexpr char kManifest[] = "manifest.txt";
constexpr char kReLoc[] = "ReLoc.txt";
constexpr char kLocked[] = "locked.txt";
constexpr char kErrLog[] = "Err_Log.txt";
constexpr char kProperties[] = "properties.txt";
constexpr char kRegistryScript[] = "reg.upd";
constexpr char kStageFolder[] = "Stage";
// Manifests and relocation lists are lists of names; anything larger is no such list.
constexpr std::size_t kListLimit = 64u << 20;
// This is the byte cap given to ReadFile for reg.upd, 16 MiB; the list cap above is 64 MiB.
constexpr std::size_t kScriptLimit = 16u << 20;

bool sameName(const std::string& a, const char* b)
{
    // The comparison ignores case, so "MANIFEST.TXT" counts as the stage's own manifest.
    return ::strcasecmp(a.c_str(), b) == 0;
}

std::string backslashes(std::string text)
{
    // This gives the updater one separator: "bin/a.dll" becomes "bin\\a.dll".
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

ConfinedFolder::Name one(const char* name)
{
    // A one-component name, used for the stage's own files at its top level.
    return {name};
}

// The components of a name from the patch server that may be moved from the stage into
// the target folder; nothing (logged) for a name that could lead elsewhere, that would
// land inside the stage, or that names the stage's own files or passes through one of
// their names ("locked.txt\a.txt" would make the stage hold a folder where the install
// writes its list of locked files).
std::optional<ConfinedFolder::Name> checkedName(const std::string& name)
{
    std::optional<ConfinedFolder::Name> components = platform::SplitConfinedName(name);
    if (components) {
        const std::string& first = components->front();
        // Only the first component is tested, so "sub\\locked.txt" passes; the comparison ignores
        // case.
        const bool own = sameName(first, kManifest) || sameName(first, kReLoc) || sameName(first, kLocked) ||
                         sameName(first, kErrLog);
        if (!own && !sameName(first, kStageFolder))
            return components;
    }
    VRXLOG(<< "  ERR: refused file name: " << name);
    return std::nullopt;
}

// Lines of a list file in the stage; nothing when it cannot be read.
std::optional<std::vector<std::string>> readList(const ConfinedFolder& stage, const char* file,
                                                 std::size_t& overlong)
{
    const std::optional<std::string> bytes = stage.ReadFile(one(file), kListLimit);
    if (!bytes)
        return std::nullopt;
    std::istringstream text(*bytes);
    // Lines come from ReadManifestLines, which is given overlong; callers report it when it is
    // non-zero.
    return ReadManifestLines(text, &overlong);
}

// A list file of the stage opened for writing, created empty.
class ListFile {
public:
    ListFile(const ConfinedFolder* stage, const char* name, const std::string& shownPath)
    {
        uint32_t error = 0;
        // A null stage leaves m_fd at -1, so no file is created and Add does nothing; O_TRUNC
        // empties any list an earlier run left.
        if (stage)
            m_fd = stage->OpenFile(one(name), O_WRONLY | O_CREAT | O_TRUNC, 0666, error);
        if (m_fd < 0)
            VRXLOG(<< " ERR: Local_Transplant_Tree failed to open output file: " << shownPath);
    }
    ~ListFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ListFile(const ListFile&) = delete;
    ListFile& operator=(const ListFile&) = delete;
    void Add(const std::string& line)
    {
        if (m_fd < 0)
            return;
        const std::string bytes = line + "\n";
        // write may accept fewer bytes than asked, so the loop runs until the whole line is out
        // and gives up silently on an error or a zero-byte write.
        for (std::size_t put = 0; put < bytes.size();) {
            const ssize_t n = ::write(m_fd, bytes.data() + put, bytes.size() - put);
            if (n <= 0)
                return;
            put += static_cast<std::size_t>(n);
        }
    }

private:
    // The descriptor is -1 until OpenFile succeeds and is closed only by the destructor; copying
    // is deleted so it is never closed twice.
    int m_fd = -1;
};

std::optional<ConfinedFolder> openFolder(const std::string& path)
{
    return ConfinedFolder::Open(platform::mapPath(path));
}

}  // namespace

void TransplantInstaller::PrepareStage(PatchChannel& channel)
{
    // Cleaning comes first: a stage that is emptied loses its ReLoc.txt, so no relocation is
    // replayed.
    CleanStage(channel);
    RedoRelocations(channel);
}

void TransplantInstaller::SetLocationsFromManifest(PatchChannel& channel)
{
    SetLocationsFromManifester(channel);
}

bool TransplantInstaller::Install(PatchChannel& channel)
{
    return Local_Transplant_Tree(channel);
}

void TransplantInstaller::CleanStage(PatchChannel& channel)
{
    const std::optional<ConfinedFolder> stage = openFolder(channel.stage);
    if (!stage)
        return;
    // Install keeps locked.txt only after an incomplete install. Either marker makes the whole
    // stage be cleaned; without one, the stage is left as it is.
    if (stage->IsFile(one(kLocked))) {
        VRXLOG(<< "  Deleting Stage: " << channel.stage);
    } else if (stage->IsFile(one(kErrLog))) {
        VRXLOG(<< "  Deleting Err File and cleaning Dir Tree: " << channel.stage << "\\" << kErrLog);
        const std::optional<std::string> text = stage->ReadFile(one(kErrLog), 4096);
        // This logs the leading decimal number of the file's first 4096 bytes, or 0 when it cannot
        // be read.
        VRXLOG(<< "    Err: " << (text ? std::strtol(text->c_str(), nullptr, 10) : 0L));
    } else {
        return;
    }
    // mrbClean runs only with an updater handle; the folder is emptied either way.
    if (channel.handle)
        mrbClean(channel.handle);
    DeleteDirectoryTree(channel.stage);
}

void TransplantInstaller::RedoRelocations(PatchChannel& channel)
{
    const std::string path = channel.stage + "\\" + kReLoc;
    const std::optional<ConfinedFolder> stage = openFolder(channel.stage);
    std::size_t overlong = 0;
    // A missing stage and an unreadable ReLoc.txt are treated alike and skipped.
    const std::optional<std::vector<std::string>> names =
        stage ? readList(*stage, kReLoc, overlong) : std::nullopt;
    if (!names) {
        VRXLOG(<< "  Skipping reloc, File Does not exist: " << path);
        return;
    }
    VRXLOG(<< "  Note: Reloc File exists: " << path);
    if (overlong)
        VRXLOG(<< "  ERR: " << overlong << " over-long line(s) in " << path << " ignored");
    for (const std::string& name : *names)
        UpdateLocation(channel, name);
    // The list is removed after replay so a later PrepareStage does not redo it; names is set only
    // when the stage opened, so stage is present here.
    stage->Remove(one(kReLoc));
}

void TransplantInstaller::SetLocationsFromManifester(PatchChannel& channel)
{
    if (!channel.manifest) {
        VRXLOG(<< "Warning: SetLocationsFromManifester() fObj == NULL\n");
        return;
    }
    // Each name the manifest yields goes through UpdateLocation, which passes over names
    // checkedName refuses.
    for (const std::string& name : channel.ReadManifestFromStart())
        UpdateLocation(channel, name);
}

bool TransplantInstaller::UpdateLocation(PatchChannel& channel, std::string_view name)
{
    const std::string text(name);
    // A refused name gets no SetLocation call; checkedName has already logged it.
    if (!checkedName(text))
        return false;
    const std::string relative = backslashes(text);
    // For example, dir "C:/App" and name "bin/a.dll" give the relative path "bin\\a.dll" and the
    // full path "C:\\App\\bin\\a.dll".
    const std::string full = backslashes(channel.dir + "\\" + text);
    VRXLOG(<< "    SetLocation");
    VRXLOG(<< "      From: " << relative);
    VRXLOG(<< "      To:   " << full);
    // -1 is logged when there is no handle; true is returned whatever the updater answers.
    const int result = channel.handle ? mrbSetLocation(channel.handle, relative.c_str(), full.c_str()) : -1;
    VRXLOG(<< "      Ret:  " << result);
    return true;
}

bool TransplantInstaller::Local_Transplant_Tree(PatchChannel& channel)
{
    const std::optional<ConfinedFolder> stage = openFolder(channel.stage);
    const std::optional<ConfinedFolder> target = openFolder(channel.dir);
    bool complete = true;
    {
        // Both lists are opened, and so emptied, before the manifest is read. They are closed when
        // this block ends, before the manifest and locked.txt are removed.
        ListFile locked(stage ? &*stage : nullptr, kLocked, channel.stage + "\\" + kLocked);
        ListFile relocations(stage ? &*stage : nullptr, kReLoc, channel.stage + "\\" + kReLoc);

        std::size_t overlong = 0;
        const std::optional<std::vector<std::string>> names =
            stage ? readList(*stage, kManifest, overlong) : std::nullopt;
        if (!names || !target) {
            // Without its list (or its target) nothing can be installed: never "complete".
            VRXLOG(<< " ERR: Local_Transplant_Tree failed to open input file: "
                   << (names ? channel.dir : channel.stage + "\\" + kManifest));
            return false;
        }
        if (overlong) {
            VRXLOG(<< "  ERR: " << overlong << " over-long manifest line(s) ignored");
            // Manifest lines that were dropped may name files that were never moved, so locked.txt
            // is kept.
            complete = false;
        }

        for (const std::string& name : *names) {
            VRXLOG(<< "  Patching file: " << name);
            // properties.txt stays in the stage and does not change the result.
            if (sameName(name, kProperties)) {
                VRXLOG(<< "  properties.txt file ignored.");
                continue;
            }
            const std::string source = channel.stage + "\\" + name;
            const std::string destination = channel.dir + "\\" + name;
            const std::optional<ConfinedFolder::Name> components = checkedName(name);
            if (!components) {
                complete = false;
                continue;
            }
            // Only a top-level reg.upd is applied, and then it is moved like any other file; its
            // lines take effect even if the move later fails.
            if (components->size() == 1 && sameName(name, kRegistryScript)) {
                const std::optional<std::string> script = stage->ReadFile(*components, kScriptLimit);
                if (script) {
                    std::istringstream lines(*script);
                    ApplyPackageRegistryScript(lines);
                } else {
                    VRXLOG(<< "  ERR: cannot read " << source);
                }
            }

            // The parent is every component but the last: "bin\\x\\a.dll" needs bin\\x in the
            // target before the move.
            const ConfinedFolder::Name parent(components->begin(), components->end() - 1);
            uint32_t error = 0;
            if (!parent.empty()) {
                // This folder text is for the log only; MakeFolders works on the checked
                // components.
                const std::string folder = destination.substr(0, destination.find_last_of("\\/"));
                bool created = false;
                error = target->MakeFolders(parent, &created);
                if (error != 0)
                    VRXLOG(<< "Failed Dir create(" << error << "): " << folder);
                else if (created)
                    VRXLOG(<< "Dir created in loop: " << folder);
            }
            // A failed MakeFolders skips the move and goes on to the failure path below.
            if (error == 0)
                error = target->MoveFrom(*stage, *components, *components);
            if (error == 0) {
                VRXLOG(<< "  File Copied");
                VRXLOG(<< "    From: " << source);
                VRXLOG(<< "    To:   " << destination);
                UpdateLocation(channel, name);
                continue;
            }
            // Lock errors and other failures share everything after this point and differ only in
            // the log text.
            if (error == platform::kFileSharingViolation || error == platform::kFileLockViolation) {
                VRXLOG(<< "  File Locked (" << error << "), use Pelloran to finish patch");
                VRXLOG(<< "    From: " << source);
                VRXLOG(<< "    To: " << destination);
            } else {
                VRXLOG(<< "!!File Copy Failed (" << error << ")");
                VRXLOG(<< "    From: " << source);
                VRXLOG(<< "    To  : " << destination);
            }
            // Source and destination each take a line in locked.txt, and the name goes to
            // ReLoc.txt for RedoRelocations on the next PrepareStage.
            locked.Add(source);
            locked.Add(destination);
            VRXLOG(<< "  Adding File (" << name << ") to ReLoc.Txt");
            relocations.Add(name);
            complete = false;
        }
        VRXLOG(<< "EOF encountered\n");
    }
    // The manifest is removed whatever the result; locked.txt stays after an incomplete install,
    // so the next CleanStage empties the stage.
    stage->Remove(one(kManifest));
    if (complete)
        stage->Remove(one(kLocked));
    return complete;
}
