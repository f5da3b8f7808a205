// Guards for a library's exported functions: no exception leaves an export (a C caller
// cannot catch one, and one leaving an extern "C" function ends the process).
#pragma once

#include <cstdint>
#include <new>

#include "Common/VRXLib/Src/VRXStatus.h"

// Runs an export's body; an allocation failure gives `outOfMemory`, any other exception
// VRX_ERR. The system library reports both as VRX_ERR, as its other exports always have.
template <typename Body>
int32_t guarded(Body body, int32_t outOfMemory = VRX_OUT_OF_MEMORY) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (...) {
        return VRX_ERR;
    }
}

// The same for an export whose result is no status: any exception gives `failed`.
template <typename Result, typename Body>
Result guardedOr(Result failed, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failed;
    }
}
