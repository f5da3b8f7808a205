// The lobby client's message box: a library has no window of its own, so the box's text
// goes to the log and the debugger output, and the platform's system message box shows
// it (tests install that box's hook and answer it).
#pragma once

#include <cstdint>

// Shows the box with an OK button and returns the answer (platform::kBoxAnswerOk...).
int LibraryMessageBox(const char* text, const char* caption);
