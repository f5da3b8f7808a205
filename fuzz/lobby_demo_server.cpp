// The demo lobby's answers to what its clients send: frames as the lobby peer cuts them
// (opcode, the length the header says, the body that came; a length below 4 with no
// body), each from one of four connections, with steps of the script (and clients gone)
// between some. Nothing throws; everything the demo sends is whole frames, each as long
// as its header says, and goes only to connections that logged in, or the asker.
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/FuzzInput.h"
#include "tests/peers/demo/LobbyDemo.h"

namespace {

void checkFrames(const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4)
            std::abort();
        const std::size_t length = static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]);
        if (length < 4 || length > bytes.size() - at)
            std::abort();
        at += length;
    }
    if (bytes.empty())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    peers::LobbyDemo demo(true, [](const std::string& line) {
        if (line.find(": cannot read ") == std::string::npos)
            std::abort();
    });
    std::set<std::size_t> loggedIn, closed;
    std::size_t tick = 0;
    while (!input.empty()) {
        const uint8_t control = input.byte();
        const std::size_t connection = control & 3;
        std::vector<peers::LobbyDemo::Send> sent;
        if (control & 0x80) {
            // A step of the script; the connection may have closed before it.
            if (control & 0x40)
                closed.insert(connection);
            sent = demo.step(tick++, [&closed](std::size_t which) { return closed.count(which) != 0; });
        } else {
            peers::LobbyPeer::Received message;
            message.opcode = static_cast<uint16_t>(input.byte() << 8 | input.byte());
            message.length = static_cast<uint16_t>(input.byte() << 8 | input.byte());
            if (message.length >= 4)
                message.body = std::string(input.take(message.length - 4u));
            if (message.length >= 4 && message.body.size() != message.length - 4u)
                message.length = static_cast<uint16_t>(message.body.size() + 4);  // the peer frames whole ones
            const bool readable = peers::LobbyDemo::readable(message);
            sent = demo.received(connection, message);
            if (!readable && !sent.empty())
                std::abort();
            if (readable && message.opcode == 0x100)
                loggedIn.insert(connection);
            for (const auto& each : sent)
                if (each.connection != connection && !loggedIn.count(each.connection))
                    std::abort();
        }
        for (const auto& each : sent) {
            if (each.connection > 3)
                std::abort();
            checkFrames(each.bytes);
        }
    }
    return 0;
}
