// The demo lounge's answers to what a client sends: the bytes cut into messages at each
// marker ("~" + code + "~"), from one of a few senders, in race mode or not, as the
// lounge peer hands them to the demo. Nothing throws; every line the demo sends is one
// message (a marker, then no "~"), to every client or to the sender alone.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "tests/peers/demo/LoungeDemo.h"

namespace {

bool markerAt(std::string_view text, std::size_t at)
{
    return at + 2 < text.size() && text[at] == '~' && text[at + 2] == '~';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const uint8_t mode = input.byte();
    const std::string_view text = input.rest();

    peers::LoungeDemoOptions options;
    options.raceMode = (mode & 1) != 0;
    options.print = [](const std::string&) {};
    options.complain = [](const std::string& line) {
        if (line.find(": cannot read ") == std::string::npos)
            std::abort();
    };
    peers::LoungeDemo demo(options);
    const std::string senders[] = {"ann", "", "Marta", std::string("c~y\xAC", 4)};

    std::size_t at = 0;
    while (at < text.size() && !markerAt(text, at))
        ++at;
    for (std::size_t message = 0; at < text.size(); ++message) {
        std::size_t end = at + 3;
        while (end < text.size() && !markerAt(text, end))
            ++end;
        const std::string code(text.substr(at, 3));
        const std::string payload(text.substr(at + 3, end - at - 3));
        const std::string& sender = senders[((mode >> 1) + message) & 3];
        for (const peers::LoungeDemo::Send& send : demo.answer(code, payload, sender)) {
            if (!send.to.empty() && send.to != sender)
                std::abort();
            const std::string& line = send.bytes;
            if (line.size() < 3 || line[0] != '~' || line[2] != '~' || line.find('~', 3) != std::string::npos)
                std::abort();
        }
        at = end;
    }
    return 0;
}
