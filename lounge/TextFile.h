// Reading the lounge's small text files. They are written with
// platform::writeFileAtomically (platform/AtomicFile.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

// Splits file text into lines. Lines end at "\r\n" or "\n" (a lone "\r" also ends a
// line, as text files written on other systems may use it); a final line without an
// ending still counts. At most `maxLines` lines are returned; the rest is ignored.
std::vector<std::string> splitTextLines(std::string_view text, std::size_t maxLines);

// Reads the first `maxBytes` bytes of a file (all of a shorter one): the lounge's text
// files are small and only their first lines count, so a hostile size costs nothing.
// Returns false when the file cannot be opened or read.
bool readFileHead(const std::filesystem::path& file, std::string& bytes,
                  std::size_t maxBytes = 1u << 20);

// Reads a whole file. Throws std::runtime_error ("cannot open <name>" or "cannot read
// <name>", with `name` as the caller knows the file) when it cannot be opened or read.
std::string readWholeFile(const std::filesystem::path& file, std::string_view name);

}  // namespace lounge
