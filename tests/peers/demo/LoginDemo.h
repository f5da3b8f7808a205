// The demo login server's answers, free of sockets: every login is accepted with the same
// demo customer record, account requests get it back, a game logout is acknowledged, the
// game version is "1.0.0.0" and bug reports are taken. A request it cannot read (a header
// shorter than itself, a body not of its request's size, a request it does not serve) is
// logged ("cannot read ...") and left unanswered; the server goes on serving.
#pragma once

#include "tests/peers/demo/DemoLog.h"
#include "tests/peers/sockets/LoginPeer.h"

#include <optional>

namespace peers {

class LoginDemo {
public:
    explicit LoginDemo(DemoComplaint complain = {});
    // The reply to a request, nothing for one it cannot read. Never throws.
    std::optional<Bytes> answer(const LoginRequest& request) const;

private:
    const DemoComplaint m_complain;
    const Bytes m_customer;  // the customer record reply (0x0601)
};

}  // namespace peers
