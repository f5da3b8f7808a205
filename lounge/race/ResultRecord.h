// One race result as the lounge keeps it while a race is examined (currentResult) and
// as the results log holds it: the own car's setup integers, gear texts and part ids,
// and the race's texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lounge {

struct ResultRecord {
    // 0 ride height, 1 stiffness, 2 travel, 3 toe-in, 4 brake balance, 5 reserved,
    // 6 front downforce, 7 rear downforce, 8 front tyre pressure, 9 rear tyre pressure,
    // 10 to 12 reserved.
    std::array<int32_t, 13> integers{};
    std::array<std::string, 8> gears;  // 1st to 6th, final drive, reverse
    std::string track;
    std::string carCode;
    std::string mode;
    std::string laps;
    std::string carDescription;
    std::string reserved;
    std::string time;
    std::string carType;
    std::array<std::string, 20> partIds;
};

}  // namespace lounge
