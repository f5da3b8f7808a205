// The two catalogues shipped in the install folder that the setup check judges cars by:
// the car catalogue "specfile.rdn" (which 3D model, physics, sound and spec files each car
// code has) and the parts catalogue (which part ids each car may carry). Both are read
// whole, once per check; text fields keep no more characters than their field holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

inline constexpr const char* kCarSpecFile = "specfile.rdn";
inline constexpr const char* kPartsFile = "parts.log";
inline constexpr std::size_t kCarSpecRecordSize = 55;
inline constexpr std::size_t kPartRecordSize = 132;

struct CarSpecRecord {
    std::string codeField;  // the car code as two hex digits at characters 3 and 4
    std::string model;
    std::string physics;
    std::string sound;
    std::string spec;
};

struct PartRecord {
    std::string carCode;  // two upper-case hex digits
    std::string carName;  // the car description without its mod mark
    std::string partId;   // four hex digits
    std::string partName;
};

// Records from a file's bytes; a partial record at the end is left out.
std::vector<CarSpecRecord> parseCarSpecs(std::string_view bytes);
std::vector<PartRecord> parsePartRecords(std::string_view bytes);

struct Catalogues {
    std::optional<std::vector<CarSpecRecord>> carSpecs;  // nothing: the file is missing
    std::optional<std::vector<PartRecord>> parts;

    // Both files from a Windows-style folder ending in "\" (or empty: the current
    // folder). A missing file is a missing catalogue; a file that exists but cannot be
    // read throws std::runtime_error.
    static Catalogues load(std::string_view installFolder);
};

}  // namespace lounge
