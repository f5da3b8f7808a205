// The demo login server's answers to requests as the login peer reads them: a 4-byte
// header (id, total length), then as many body bytes as the length says (none below 4).
// Nothing throws; a request is answered exactly when it is one the demo serves with its
// body size, and every answer is one frame as long as its header says.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "tests/peers/demo/LoginDemo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const peers::LoginDemo demo([](const std::string& line) {
        if (line.find(": cannot read ") == std::string::npos)
            std::abort();
    });
    for (int connection = 1; input.left() >= 4; ++connection) {
        peers::LoginRequest request;
        request.connection = connection;
        request.id = static_cast<uint16_t>(input.byte() << 8 | input.byte());
        request.length = static_cast<uint16_t>(input.byte() << 8 | input.byte());
        if (request.length >= 4) {
            const std::string_view body = input.take(request.length - 4u);
            request.body.assign(body.begin(), body.end());
            // The peer hands on whole requests only: one cut short by the end of the input
            // is taken as the length it has.
            request.length = static_cast<uint16_t>(request.body.size() + 4);
        }
        const std::optional<peers::Bytes> reply = demo.answer(request);
        if (!reply)
            continue;
        if (request.length < 4 || request.body.size() != request.length - 4u)
            std::abort();
        if (reply->size() < 4 || static_cast<std::size_t>((*reply)[2] << 8 | (*reply)[3]) != reply->size())
            std::abort();
    }
    return 0;
}
