// Files that only their owner may read, opened without following a symbolic link at the
// named place (a link planted there cannot point our writes at another file).
#pragma once

#include <cstdio>
#include <filesystem>

namespace platform {

// Opens the file for writing, truncated (created with mode 0600; an existing file of ours
// is set to 0600), close-on-exec. nullptr when the name is a symbolic link or the file
// cannot be opened.
std::FILE* openPrivateFileForWriting(const std::filesystem::path& file);

}  // namespace platform
