#include "tests/peers/demo/LoginDemo.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace peers {

namespace {

// The requests the demo serves and their body sizes.
struct Served {
    uint16_t id;
    std::size_t bodySize;
};
constexpr Served kServed[] = {
    {0x021F, 64},    // game version: the game name
    {0x0501, 107},   // login: user name, password, game name
    {0x0506, 1000},  // new account: customer record, creation form
    {0x0508, 1000},  // account update: customer record, full form
    {0x050F, 4},     // game logout: the game user id
    {0x0521, 1104},  // bug report
};

// The demo customer record in the full form (big-endian where that form says so).
Bytes demoCustomer()
{
    Bytes body(1000, 0);
    auto put = [&](size_t offset, const std::string& text) { std::memcpy(&body[offset], text.data(), text.size()); };
    auto u32 = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) body[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    u32(0, 1001);
    put(4, "Demo");
    put(37, "Player");
    put(192, "Loopback");
    put(263, "Local");
    put(273, "player@example.invalid");
    u32(340, 1);
    put(344, "demo");
    u32(560, 1700000000);
    u32(564, 1700000000);
    return body;
}

// Why the demo cannot read a request; empty when it can.
std::string unreadable(const LoginRequest& request)
{
    if (request.length < 4)
        return "its length " + std::to_string(request.length) + " is shorter than its header";
    for (const Served& served : kServed)
        if (served.id == request.id)
            return request.body.size() == served.bodySize
                       ? std::string()
                       : std::to_string(request.body.size()) + " body bytes where it takes " +
                             std::to_string(served.bodySize);
    return "no request this server answers";
}

}  // namespace

LoginDemo::LoginDemo(DemoComplaint complain)
    : m_complain(std::move(complain)), m_customer(loginMessage(0x0601, demoCustomer()))
{
}

std::optional<Bytes> LoginDemo::answer(const LoginRequest& request) const
{
    std::string why;
    try {
        why = unreadable(request);
        if (why.empty()) {
            switch (request.id) {
            case 0x0501:
            case 0x0506:
            case 0x0508:
                return m_customer;
            case 0x050F:
                return loginMessage(0x0207);
            case 0x021F: {
                Bytes version(32, 0);
                std::memcpy(version.data(), "1.0.0.0", 7);
                return loginMessage(0x021F, version);
            }
            default:  // 0x0521
                return loginMessage(0x060C);
            }
        }
    } catch (const std::exception& error) {
        why = error.what();
    }
    char what[64];
    std::snprintf(what, sizeof what, "request 0x%04X of connection %d", static_cast<unsigned>(request.id),
                  request.connection);
    Bytes frame;
    appendU16(frame, request.id);
    appendU16(frame, request.length);
    frame.insert(frame.end(), request.body.begin(), request.body.end());
    complainCannotRead(m_complain, "login-demo-server", what, why,
                       std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
    return std::nullopt;
}

}  // namespace peers
