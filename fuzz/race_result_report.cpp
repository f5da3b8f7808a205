// The post-race report "~G~" over any values the step may hand it (names from the lounge
// server and the user, the caller word setting): the builder never throws; a report it
// builds carries every value whole through the digit codec, but a race host longer than
// the codec carries, which is cut to that; a report it refuses has a value longer than
// the codec carries that may not be cut.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "lounge/TextCodecs.h"
#include "lounge/race/PostRace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The values in field order a..h and the caller word, separated by line breaks.
    fuzz::FuzzInput input(data, size);
    const std::string_view text = input.rest();
    std::vector<std::string> values;
    std::size_t at = 0;
    while (values.size() < 9) {
        const std::size_t end = text.find('\n', at);
        values.emplace_back(text.substr(std::min(at, text.size()), end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    lounge::ResultReport report;
    std::string* const fields[] = {&report.loginName, &report.finishTime, &report.track,
                                   &report.mode,      &report.carCode,    &report.modded,
                                   &report.raceHost,  &report.laps,       &report.callerWord};
    for (std::size_t i = 0; i < 9; ++i)
        *fields[i] = values[i];

    std::string refused;
    const std::optional<std::string> message = lounge::tryResultReportMessage(report, &refused);
    const auto tooLong = [](const std::string& value) {
        return lounge::spacestrip(value).size() > lounge::kDigitCodecMaxLength;
    };
    if (!message) {
        static const std::string names = "abcdefghj";
        const std::size_t field = names.find(refused);
        if (refused.size() != 1 || field == std::string::npos || refused == "g" || !tooLong(*fields[field]))
            std::abort();
        try {
            lounge::resultReportMessage(report);
            std::abort();
        } catch (const lounge::CodecError&) {
        }
        return 0;
    }

    // "~G~aa=" + W, then "&<name>=<digits>" for a..j.
    const std::string head = "~G~aa=" + lounge::spacestrip(report.callerWord);
    if (message->compare(0, head.size(), head) != 0)
        std::abort();
    std::string_view rest = std::string_view(*message).substr(head.size());
    const std::string expected[] = {report.loginName, report.finishTime, report.track, report.mode,
                                    report.carCode,   report.modded,     report.raceHost, report.laps,
                                    "0",              report.callerWord};
    const char names[] = "abcdefghij";
    for (std::size_t i = 0; i < 10; ++i) {
        const std::string key = std::string("&") + names[i] + "=";
        if (rest.substr(0, key.size()) != key)
            std::abort();
        rest.remove_prefix(key.size());
        const std::size_t end = std::min(rest.find('&'), rest.size());
        const std::string_view digits = rest.substr(0, end);
        rest.remove_prefix(end);
        if (digits.size() % 3 != 0 || lounge::numbercheck(digits) != 0)
            std::abort();
        std::string plain = lounge::spacestrip(expected[i]);
        if (names[i] == 'g' && plain.size() > lounge::kDigitCodecMaxLength)
            plain.resize(lounge::kDigitCodecMaxLength);
        if (lounge::passdec2(digits) != plain)
            std::abort();
    }
    if (!rest.empty())
        std::abort();
    return 0;
}
