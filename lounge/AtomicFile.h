// Whole-file replacement for the lounge's small text files: the bytes go to a temporary
// file beside the target, which is then renamed over it, so a failed write never leaves
// a half-written file and the previous content stays until the new one is complete.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

enum class FileAccess {
    Default,    // permissions as the process creates files (umask)
    OwnerOnly,  // 0600: files that hold saved passwords
};

// Replaces `target` with `bytes`. Returns false (target untouched) when the temporary
// file cannot be created, written or renamed; `error` then says which step failed
// (never the content).
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         FileAccess access = FileAccess::Default, std::string* error = nullptr);

// Splits file text into lines. Lines end at "\r\n" or "\n" (a lone "\r" also ends a
// line, as text files written on other systems may use it); a final line without an
// ending still counts. At most `maxLines` lines are returned; the rest is ignored.
std::vector<std::string> splitTextLines(std::string_view text, std::size_t maxLines);

// Reads the first `maxBytes` bytes of a file (all of a shorter one): the lounge's text
// files are small and only their first lines count, so a hostile size costs nothing.
// Returns false when the file cannot be opened or read.
bool readFileHead(const std::filesystem::path& file, std::string& bytes,
                  std::size_t maxBytes = 1u << 20);

}  // namespace lounge
