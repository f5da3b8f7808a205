/*
 * Parses two dotted four-part version texts into integers and reports the first part, up to a
 * chosen depth, where they differ, as one of the result codes whose names sit in a parallel table.
 * readVersion finds where each part starts by following the dots, readPart turns each part into a
 * 32-bit number that saturates instead of overflowing, and CompareVersionStrings walks the parts
 * from major to code.
 */
#include "VRXClient2/Binder/VersionCompare.h"

#include <cctype>
#include <cstring>

namespace VersionCompare {

// Kept in the enum's order, so a result value is also its index here.
const char* const kResultNames[kResultCount] = {
    "VRX_VERSION_OK",
    "VRX_VERSION_INCOMPATABLE_MAJOR",
    "VRX_VERSION_INCOMPATABLE_API",
    "VRX_VERSION_INCOMPATABLE_STRUCT",
    "VRX_VERSION_INCOMPATABLE_CODE",
    "VRX_VERSION_INCOMPATABLE_STRING",
};

}  // namespace VersionCompare

namespace {

// atoi's reading, but a number too large for 32 bits saturates instead of being
// undefined: version texts come from other builds and from games.
int32_t readPart(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        // Capping at 2^31 inside the loop stops a long run of digits from overflowing int64, and
        // still lets -2147483648 come out exact once it is negated.
        if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
    }
    if (negative) value = -value;
    // Only positive values can leave the range: "4294967296" caps at 2147483648 and ends as
    // 2147483647, while "-9999999999" ends as -2147483648.
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// The four parts of a text; false when it is null or has fewer than three dots.
bool readVersion(const char* text, int32_t (&parts)[4]) {
    if (!text) return false;
    const char* start[4] = {text, nullptr, nullptr, nullptr};
    for (int i = 1; i < 4; ++i) {
        // Each search starts after the previous dot, so "1.2.3" fails at the third search, and
        // "1.2.3.4.5" reads 4 as its last part and ignores the rest.
        const char* dot = std::strchr(start[i - 1], '.');
        if (!dot) return false;
        start[i] = dot + 1;
    }
    for (int i = 0; i < 4; ++i) parts[i] = readPart(start[i]);
    return true;
}

}  // namespace

uint32_t CompareVersionStrings(const char* first, const char* second, int32_t depth) {
    using namespace VersionCompare;
    int32_t mine[4];
    int32_t theirs[4];
    if (!readVersion(first, mine)) return VRX_VERSION_INCOMPATABLE_STRING;
    if (!readVersion(second, theirs)) return VRX_VERSION_INCOMPATABLE_STRING;
    constexpr Result differs[4] = {VRX_VERSION_INCOMPATABLE_MAJOR, VRX_VERSION_INCOMPATABLE_API,
                                   VRX_VERSION_INCOMPATABLE_STRUCT, VRX_VERSION_INCOMPATABLE_CODE};
    for (int32_t part = 0; part < 4 && part <= depth; ++part) {
        if (mine[part] != theirs[part]) return differs[part];
    }
    return VRX_VERSION_OK;
}

const char* VersionResultName(int32_t result) {
    if (result < 0 || result >= VersionCompare::kResultCount) return "unknown";
    return VersionCompare::kResultNames[result];
}
