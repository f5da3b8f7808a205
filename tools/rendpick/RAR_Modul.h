// rendpick's use of the RAR reader library ("UnRAR.dll", bound at run time): listing
// the archive's entries by base name and extracting one of them.
//
// Entry names come from outside: an entry whose stored name climbs out of a folder
// (a ".." component), names a drive or starts at a root, or whose base name is empty,
// "." or "..", or holds ":", "|" or a control character, is neither listed nor
// extracted, so every file this module writes lands directly in the folder it is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rendpick {

// The entry's base name when the stored name passes the rules above.
std::optional<std::string> SafeBaseName(std::string_view storedName);

// The safe base names of the archive's entries that contain `filter`, each followed by
// "|", in archive order; empty when the library or the archive cannot be opened.
std::string ListArchive(std::string_view library, std::string_view archive, std::string_view filter,
                        std::string_view password);

// Extracts the one entry whose safe base name equals `baseName` (case-sensitive) to
// `folder` + `destName` (by default the base name itself). With `onlyDotted` an entry
// whose stored name holds no "." is passed over. True when an entry was extracted whole.
bool ExtractOne(std::string_view library, std::string_view archive, std::string_view folder,
                std::string_view baseName, std::string_view password, bool onlyDotted,
                std::string_view destName = {});

}  // namespace rendpick
