// The connect to the login server and the wait for its reply, shared by every operation.
//
// Limits (30 s for a connect without cancel callback and for a wait without one) are
// measured with the time-of-day stamp of the replaceable clock and stay right across
// midnight UTC. The sockets layer measures its own waits with the same clock.
#pragma once

#include <cstdint>

#include "Common/VRXLib/Src/VRXComm.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXLogin/MsgContainer.h"
#include "VRXLogin/WireBytes.h"

// The game's cancel callback: called with its argument while the library waits; 1 asks
// the library to give up the wait in progress.
typedef int (*VRXCancelCallback)(void* argument);

inline constexpr uint32_t kLoginLimitMilliseconds = 30000;

// Connects to the login server under the connection lock (as writer). Returns the
// connected socket, which the caller owns, or INVALID_SOCKET (-1) on every failure, after
// which nothing stays open or locked.
SOCKET AttachToServer(VRXCancelCallback cancel, void* cancelArgument);

// Waits until the socket is readable: 0; -2 when the wait was given up; -1 when waiting
// kept failing; -28 for an invalid socket. timeout null waits in 50-microsecond steps;
// a time-out of 0 means 10 seconds.
VRXSTATUS WaitForMessage(VRXComm& comm, SOCKET socket, const timeval* timeout, VRXCancelCallback cancel,
                         void* cancelArgument);

// Reads one whole message into `message`: the header is peeked, then exactly its total
// length is read. 0; a wait or read error (its code, the failing step in `step`);
// VRX_SHORT_READ for a message that ended early (`message` then holds the bytes that
// did arrive, header first) or whose header claims fewer than its own 4 bytes.
// `report` tells the caller's log what happened.
enum class ReceiveStep { None, Wait, Peek, Read, Short, BadLength };
struct ReceiveReport {
    ReceiveStep step = ReceiveStep::None;
    int bytesRead = 0;          // the peek's or the read's result
    uint16_t id = 0;            // from the peeked header
    uint16_t length = 0;
};
VRXSTATUS ReceiveMessage(VRXComm& comm, SOCKET& socket, VRXCancelCallback cancel, void* cancelArgument,
                         OwningMsgContainer& message, ReceiveReport& report);

// What a direct exchange makes of a reply that ends before the length its header claims:
// a failure (VRX_SHORT_READ), or the bytes that arrived, so that the reply's id decides
// and the operation's decoder refuses (-107) a body whose bytes it reads are missing.
enum class ShortReply { Fails, IdDecides };

// The exchange of the operations that use no request object: connect, send one message,
// read one reply, close. 0 with the reply in `reply`; -1 when the connect, the send, the
// wait or the header peek failed; VRX_SHORT_READ for a reply that ended early (with
// ShortReply::IdDecides: 0 and the bytes that arrived, when at least its header did).
// `report`, when given, says which step failed and the peek's or the read's result.
VRXSTATUS DirectExchange(uint16_t id, const WireBytes& body, VRXCancelCallback cancel, void* cancelArgument,
                         OwningMsgContainer& reply, ShortReply shortReply = ShortReply::Fails,
                         ReceiveReport* report = nullptr);

// Connect, send one message, close, reading nothing: 0, -1 when the connect failed or
// the message cannot be built, or the send's error.
VRXSTATUS DirectSend(uint16_t id, const WireBytes& body, VRXCancelCallback cancel, void* cancelArgument);
