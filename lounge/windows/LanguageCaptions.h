// Puts a language file's values on the lounge windows' controls, slot by slot as the
// table of lounge/LanguageFile.h names them.
#pragma once

#include <string>
#include <vector>

namespace lounge {

class LoungeWindows;

// Slot N gets values[N]; slots beyond the values keep their captions. Labels and
// column headings show "&&" as "&"; buttons keep the "&" shortcut marks. Afterwards
// the "Scroll Free" button shows the first scroll caption.
void applyLanguage(LoungeWindows& windows, const std::vector<std::string>& values);

}  // namespace lounge
