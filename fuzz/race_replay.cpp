// The race monitor's file parsers: a replay file, the car catalogue "specfile.rdn" and the
// parts catalogue, then the setup check and the listings over what they gave. Texts never outgrow their
// fields, a replay is never read past its bytes, and the check's lamps and own car stay
// in range.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "lounge/race/Catalogues.h"
#include "lounge/race/Replay.h"
#include "lounge/race/ReplayListing.h"
#include "lounge/race/SetupCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    // The low nibble counts whole car-spec records and the high nibble adds up to 15 stray bytes.
    // For example, 0x23 takes 3 records plus 2 bytes, and the parts catalogue's slice is taken the
    // same way from the next byte.
    const uint8_t split = input.byte();
    const std::string_view specBytes = input.take(static_cast<std::size_t>(split & 0x0F) * lounge::kCarSpecRecordSize + (split >> 4));
    const uint8_t partSplit = input.byte();
    const std::string_view partBytes = input.take(static_cast<std::size_t>(partSplit & 0x0F) * lounge::kPartRecordSize + (partSplit >> 4));
    const std::string_view replayBytes = input.rest();

    lounge::Catalogues catalogues;
    catalogues.carSpecs = lounge::parseCarSpecs(specBytes);
    catalogues.parts = lounge::parsePartRecords(partBytes);
    // A trailing partial record must be dropped, not padded or rejected, so 3 records plus 2 bytes
    // must parse to exactly 3 entries.
    if (catalogues.carSpecs->size() != specBytes.size() / lounge::kCarSpecRecordSize ||
        catalogues.parts->size() != partBytes.size() / lounge::kPartRecordSize)
        std::abort();
    for (const auto& record : *catalogues.carSpecs)
        if (record.codeField.size() > 10 || record.model.size() > 10 || record.physics.size() > 10 ||
            record.sound.size() > 10 || record.spec.size() > 10)
            std::abort();
    for (const auto& record : *catalogues.parts)
        if (record.carCode.size() > 2 || record.carName.size() > 60 || record.partId.size() > 4 ||
            record.partName.size() > 62)
            std::abort();

    lounge::Replay replay;
    const lounge::ReplayLoad load = replay.load(replayBytes);
    // Loading must report the replay found, consume every one of its bytes, and read between 0 and
    // 8 cars.
    if (!load.found || load.bytes != replayBytes.size() || load.carsRead < 0 || load.carsRead > 8)
        std::abort();
    if (replay.trackFolder().size() > 10 || replay.noracers() > 8)
        std::abort();
    // Every slot is checked, including cars the replay lacks, so part ids must always be 4
    // characters and gears 5 even for empty slots.
    for (int car = 0; car < lounge::kReplayCars; ++car) {
        if (replay.getdriver(car).size() > 10 || replay.getcardesc(car).size() > 50)
            std::abort();
        for (int part = 0; part < lounge::kPartSlots; ++part)
            if (replay.partId(car, part).size() != 4)
                std::abort();
        for (int gear = 0; gear < lounge::kGearCount; ++gear)
            if (replay.gear(car, gear).size() != 5)
                std::abort();
    }

    lounge::ResultRecord current;
    // The driver name comes from car slot split & 7, which may be absent, and the low bit of
    // partSplit sets the second option.
    const lounge::CheckReport report = lounge::cheatcheck(replay, catalogues, {replay.getdriver(split & 7), (partSplit & 1) != 0}, current);
    if (report.ownCarIndex < -1 || report.ownCarIndex > 7 || (report.result != 0 && report.result != 1))
        std::abort();
    for (const lounge::ReplayRow& row : lounge::replayRows(replay)) {
        if (row.car < 0 || row.car > 7 || !replay.present(row.car))
            std::abort();
        if (lounge::loadparts(replay, row.car, catalogues, report.ownCarIndex, &current).size() > 20 * 131)
            std::abort();
        lounge::loadgears(replay, row.car, report.ownCarIndex, &current);
    }
    // With both catalogues emptied, the check must still run without them, using default options
    // and the record filled above.
    catalogues.carSpecs.reset();
    catalogues.parts.reset();
    lounge::cheatcheck(replay, catalogues, {}, current);
    return 0;
}
