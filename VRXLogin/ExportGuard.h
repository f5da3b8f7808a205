// Helpers shared by the exported operations: no exception leaves an export (the guard is
// the support library's), and a text field of a caller's record is never read past the
// field.
#pragma once

#include <cstring>
#include <string>

#include "Common/VRXLib/Src/ExportGuard.h"

inline std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }
