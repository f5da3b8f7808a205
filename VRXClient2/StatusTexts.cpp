/*
 * Builds a status text by looking up VRXStatusNameTable at the negated code of both the status and
 * the last error, then copies it, cut to size characters, into the caller's buffer. It always
 * returns 0.
 */
#include "VRXClient2/StatusTexts.h"

#include <cstring>
#include <string>

#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXClient2/ClientServices.h"

namespace {

// Accepts 0 down to -(kVRXStatusNameCount - 1), so -code is always a valid table index. With a
// count of 10 it accepts 0 to -9.
bool inRange(int32_t code) { return code <= 0 && code > -kVRXStatusNameCount; }

}  // namespace

int32_t WriteErrorString(int32_t status, int32_t lastError, char* buffer, uint32_t size)
{
    std::string text;
    if (inRange(status)) {
        text = FormatText("%s [%d]", VRXStatusNameTable[-status], status);
        if (inRange(lastError))
            text += FormatText(" : %s [%d].", VRXStatusNameTable[-lastError], lastError);
        else
            text += FormatText(" : OUT OF VRXSTATUS ERROR RANGE [%d].", lastError);
    } else {
        text = FormatText("OUT OF VRXSTATUS RANGE [%d]", status);
    }
    // With a null buffer the text is built and dropped, and the result is still 0.
    if (!buffer)
        return 0;
    const std::size_t n = std::min<std::size_t>(text.size(), size);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 0;
}
