// Folders of their own for the fuzz targets that work on files: made on a memory file
// system when there is one (the code under test syncs what it writes, which a disk makes
// slow) and removed when the program ends; and a snapshot of what lies in a folder, to
// show that a run changed nothing there.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fuzz {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new folder "<name>-XXXXXX"; the program ends when none can be made.
inline std::filesystem::path scratchFolder(const std::string& name)
{
    static std::mutex lock;
    static std::vector<std::filesystem::path> made;
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    std::lock_guard guard(lock);
    if (made.empty()) {
        std::atexit([] {
            std::error_code ignored;
            for (const auto& folder : made)
                std::filesystem::remove_all(folder, ignored);
        });
    }
    made.push_back(pattern);
    return pattern;
}

// Every entry below `root` but `skipped` (and what lies below it): its kind and bytes,
// or where a link leads.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& root,
                                                   const std::filesystem::path& skipped)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (auto walk = fs::recursive_directory_iterator(root); walk != fs::recursive_directory_iterator(); ++walk) {
        if (walk->path() == skipped) {
            walk.disable_recursion_pending();
            continue;
        }
        const std::string name = fs::relative(walk->path(), root).string();
        if (walk->is_symlink())
            entries[name] = "link " + fs::read_symlink(walk->path()).string();
        else if (walk->is_directory())
            entries[name] = "folder";
        else
            entries[name] = "file " + readFile(walk->path());
    }
    return entries;
}

}  // namespace fuzz
