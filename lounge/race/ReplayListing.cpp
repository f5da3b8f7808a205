/*
 * Turns a loaded replay into what the window lists: one row per present car, a car's part names
 * looked up in the parts catalogue, and its eight gear texts. Only when the car is the own car and
 * `current` is given do loadparts and loadgears also write its raw part ids and gear texts into
 * that result.
 */
#include "lounge/race/ReplayListing.h"

#include "lounge/race/SetupCheck.h"

namespace lounge {

std::vector<ReplayRow> replayRows(const Replay& replay)
{
    std::vector<ReplayRow> rows;
    for (int car = 0; car < kReplayCars; ++car) {
        if (!replay.present(car))
            continue;
        const std::string driver = replay.getdriver(car);
        // Only the previous row is compared, so a driver who reappears after a different driver
        // gets a second row.
        if (!rows.empty() && rows.back().driver == driver)
            continue;
        rows.push_back({car, driver, replay.getcardesc(car), replay.getcartype(car), replay.gettrans(car)});
    }
    return rows;
}

std::vector<std::string> loadparts(const Replay& replay, int car, const Catalogues& catalogues, int ownCarIndex,
                                   ResultRecord* current)
{
    std::vector<std::string> inventory;
    const int codeValue = replay.getcarcode(car);
    // A car code of 0 becomes an empty code, which matches only catalogue records whose car code
    // is empty.
    const std::string code = codeValue == 0 ? std::string() : carCodeHex(codeValue);
    const bool own = current && car == ownCarIndex;
    for (int slot = 0; slot < kPartSlots; ++slot) {
        const std::string id = replay.partId(car, slot);
        if (id == kNoPart)
            continue;
        if (own)
            current->partIds[static_cast<std::size_t>(slot)] = id;
        // Without a catalogue the inventory is this one line and the loop stops at the first id.
        if (!catalogues.parts) {
            inventory.push_back(kNoPartsFileLine);
            break;
        }
        bool found = false;
        for (const PartRecord& record : *catalogues.parts) {
            if (record.partId != id || record.carCode != code)
                continue;
            found = true;
            // Consecutive matches with the same name collapse into one line.
            if (inventory.empty() || inventory.back() != record.partName)
                inventory.push_back(record.partName);
        }
        // An unmatched id gets an "unable to ID" line, except kPartAlwaysKnown on car code "9D",
        // which is left out silently.
        if (!found && !(id == kPartAlwaysKnown && code == "9D"))
            inventory.push_back(id + kUnknownPartSuffix);
    }
    return inventory;
}

std::array<std::string, kGearCount> loadgears(const Replay& replay, int car, int ownCarIndex, ResultRecord* current)
{
    std::array<std::string, kGearCount> gears;
    for (int gear = 0; gear < kGearCount; ++gear)
        gears[static_cast<std::size_t>(gear)] = replay.gear(car, gear);
    if (current && car == ownCarIndex)
        current->gears = gears;
    return gears;
}

}  // namespace lounge
