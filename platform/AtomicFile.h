// Whole-file replacement: the bytes go to "<target>.tmp" beside the target, are flushed
// to disk and renamed over it, so a failed write never leaves a half-written file and the
// previous content stays until the new one is complete.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

enum class FileAccess {
    Default,       // permissions as the process creates files (umask)
    OwnerOnly,     // 0600, set before any content exists: files that hold secrets
    KeepExisting,  // the target's permissions; 0600 for a new file
};

// Replaces `target` with `bytes`. A target that is a symbolic link (or a chain of them)
// stays a link: the file it points to is the one replaced, atomically, beside itself. Returns false (target untouched, temporary removed)
// when the temporary file cannot be created, written, flushed or renamed; `error` then
// says which step failed (never the content).
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         FileAccess access = FileAccess::Default, std::string* error = nullptr);

}  // namespace platform
