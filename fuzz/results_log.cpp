// The results log as the history reads it: whole 768-byte records only, texts never
// longer than their fields, and a parsed record writes back to bytes that parse the same.
#include <cstdlib>
#include <string_view>

#include "lounge/race/ResultRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto records = lounge::parseResultsLog(bytes, 10001);
    if (records.size() != std::min<std::size_t>(size / lounge::kResultRecordSize, 10001))
        std::abort();
    for (const auto& record : records) {
        for (const auto& gear : record.gears)
            if (gear.size() > 10)
                std::abort();
        for (const auto& part : record.partIds)
            if (part.size() > 10)
                std::abort();
        for (const auto* text : {&record.track, &record.carCode, &record.mode, &record.laps,
                                 &record.carDescription, &record.reserved, &record.time, &record.carType})
            if (text->size() > 50)
                std::abort();
        if (!(lounge::parseResultRecord(lounge::serialise(record)) == record))
            std::abort();
    }
    return 0;
}
