// Helpers shared by the exported operations: no exception leaves an export, and a text
// field of a caller's record is never read past the field.
#pragma once

#include <cstring>
#include <new>
#include <string>

#include "Common/VRXLib/Src/VRXStatus.h"

inline std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Runs an export's body; an allocation failure gives VRX_OUT_OF_MEMORY, anything else VRX_ERR.
template <typename Body>
int32_t guarded(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return VRX_OUT_OF_MEMORY;
    } catch (...) {
        return VRX_ERR;
    }
}
