// The lounge message splitter fed as the receive loop feeds it: reads of any size, quiet
// spells (flush) between some of them, every pending batch drained. Whatever the split,
// the messages equal those of the same text in one read followed by a quiet spell, and
// each is a marker "~X~" followed by a payload without "~".
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "lounge/Comm.h"

namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

void drain(lounge::multicomm& splitter, int count, Messages& out)
{
    for (;;) {
        splitter.rewind();
        for (int i = 0; i < count; ++i) {
            out.emplace_back(splitter.getcode(), splitter.getpayload());
            splitter.next();
        }
        splitter.clear();
        if (!splitter.pending())
            return;
        count = splitter.parse({});
    }
}

void check(const Messages& messages)
{
    for (const auto& [code, payload] : messages) {
        if (code.size() != 3 || code[0] != '~' || code[2] != '~' || payload.find('~') != std::string::npos)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    // The first bytes say where the reads split: a length each, 0 meaning a quiet spell.
    const std::size_t splits = input.byte() % 16;
    std::vector<uint8_t> lengths;
    for (std::size_t i = 0; i < splits; ++i)
        lengths.push_back(input.byte());
    const std::string_view text = input.rest();

    lounge::multicomm whole;
    Messages expected;
    drain(whole, whole.parse(text), expected);
    drain(whole, whole.flush(), expected);
    check(expected);

    lounge::multicomm pieces;
    Messages got;
    bool quietInside = false;
    std::size_t at = 0;
    for (uint8_t length : lengths) {
        if (length == 0) {
            drain(pieces, pieces.flush(), got);
            quietInside = quietInside || (at > 0 && at < text.size());
            continue;
        }
        const std::string_view read = text.substr(at, length);
        at += read.size();
        drain(pieces, pieces.parse(read), got);
    }
    drain(pieces, pieces.parse(text.substr(at)), got);
    drain(pieces, pieces.flush(), got);
    check(got);
    // A quiet spell inside the text may end a message early; otherwise the split does not
    // change what arrives.
    if (!quietInside && got != expected)
        std::abort();
    return 0;
}
