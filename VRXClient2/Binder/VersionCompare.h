// Comparison of two "major.API.struct.code" version texts, shared by the network-play
// libraries' exported version checks.
#pragma once

#include <cstdint>

namespace VersionCompare {

// Results of CompareVersionStrings. (Not VRXSTATUS codes: the status table has similar
// names with other values, which is why these live in a namespace.)
enum Result : uint32_t {
    VRX_VERSION_OK = 0,
    VRX_VERSION_INCOMPATABLE_MAJOR = 1,
    VRX_VERSION_INCOMPATABLE_API = 2,
    VRX_VERSION_INCOMPATABLE_STRUCT = 3,
    VRX_VERSION_INCOMPATABLE_CODE = 4,
    VRX_VERSION_INCOMPATABLE_STRING = 5,  // a text is null or has fewer than three dots
};
constexpr int32_t kResultCount = 6;

// Names of the results, indexed by result.
extern const char* const kResultNames[kResultCount];

}  // namespace VersionCompare

// Compares the parts 0 (major) up to depth of the two texts: depth 0 compares the major
// parts only, 3 all four, a negative depth none. Each part reads as atoi would (leading
// blanks, a sign, digits up to the first other character); a malformed first text gives
// VRX_VERSION_INCOMPATABLE_STRING without the second being looked at.
uint32_t CompareVersionStrings(const char* first, const char* second, int32_t depth);

// The name of a result, "unknown" for any value outside 0 to 5.
const char* VersionResultName(int32_t result);
