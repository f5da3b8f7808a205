#include "StageTree.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Common/VRXLib/Src/LogStream.h"
#include "platform/WindowsPath.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolderThere = -1;

// mkdir of one folder: 0 when made, kFolderThere when a folder of that name is already
// there, else the system's error (a file of that name is an error).
int makeOne(const fs::path& folder)
{
    std::error_code error;
    if (fs::create_directory(folder, error))
        return 0;
    std::error_code ignored;
    if (fs::is_directory(folder, ignored))
        return kFolderThere;
    return error ? error.value() : EEXIST;
}

}  // namespace

bool CreateDirectoryPath(const std::string& path)
{
    const fs::path target = platform::mapPath(path);
    if (target.empty()) {
        VRXLOG(<< "Failed Dir create because loop exited");
        return false;
    }
    const int first = makeOne(target);
    if (first == 0) {
        VRXLOG(<< "Dir created: " << path);
        return true;
    }
    if (first == kFolderThere)
        return true;

    // One folder at a time, from the first folder below the root of the mapped path
    // ("/" or a drive's folder), so every missing parent is made in order.
    fs::path prefix = target.root_path();
    for (const fs::path& component : target.relative_path()) {
        if (component.empty())
            continue;
        prefix /= component;
        const int result = makeOne(prefix);
        if (result != 0 && result != kFolderThere) {
            VRXLOG(<< "Failed Dir create(" << result << "): " << prefix.string());
            return false;
        }
        if (prefix == target) {
            VRXLOG(<< "Dir created in loop: " << path);
            return true;
        }
    }
    VRXLOG(<< "Failed Dir create because loop exited");
    return false;
}

namespace {

void deleteContents(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator walk(folder, error);
    if (error) {
        VRXLOG(<< "findfirst: " << folder.string());
        return;
    }
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_iterator end; walk != end; walk.increment(error)) {
        if (error)
            break;
        entries.push_back(*walk);
    }
    for (const fs::directory_entry& entry : entries) {
        const fs::path& item = entry.path();
        // symlink_status: a link to a folder is a link, deleted as one and never entered.
        const fs::file_status status = fs::symlink_status(item, error);
        if (!error && fs::is_directory(status)) {
            VRXLOG(<< "  recursing subdir: " << item.string());
            deleteContents(item);
            if (!fs::remove(item, error) || error)
                VRXLOG(<< "ERR: Failed removing subdir: " << item.string());
        } else if (!fs::remove(item, error) || error) {
            VRXLOG(<< "ERR: Failed deleting file: " << item.string());
        }
    }
}

}  // namespace

void DeleteDirectoryTree(const std::string& path)
{
    const fs::path folder = platform::mapPath(path);
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(folder, error))) {
        // A stage that is a link: the link goes, the folder it names stays as it is.
        if (!fs::remove(folder, error) || error)
            VRXLOG(<< "ERR: Failed deleting file: " << folder.string());
        return;
    }
    deleteContents(folder);
}
