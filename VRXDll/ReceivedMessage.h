// What a Listener makes of the bytes it receives, as functions over a byte buffer: the
// length check of a stream message's header, the checks on a datagram, and the
// hand-over of one whole message (dropped, answered, or an item for MessageDelivery).
#pragma once

#include <cstdint>
#include <memory>

#include "Runtime.h"

// The total length a stream message's 4-byte header announces when it is 4 to 60,000;
// 0 otherwise (the connection cannot be read on).
uint16_t StreamMessageLength(const uint8_t* header);

enum class DatagramCheck {
    Drop,   // shorter than a header: taken out of the socket and forgotten
    Close,  // its header announces a length no datagram of ours can have
    Read,   // receive it; its size must then equal *length
};
// Judges a datagram from its first `count` bytes (count is its size, or the bytes
// peeked when it is longer).
DatagramCheck CheckDatagram(const uint8_t* bytes, int count, uint16_t* length);

enum class ReceivedAction {
    Drop,             // ACK, a game message shorter than its header, or undecodable
    AnswerHeartbeat,  // a HEARTBEAT: answered with an ACK, never delivered
    Deliver,          // *item is ready for MessageDelivery (server fields left to the caller)
};
// One whole message of `length` bytes, header included.
ReceivedAction DecodeReceived(const uint8_t* buffer, uint16_t length, std::unique_ptr<ReadItem>* item);

// The answer to one UDP handshake datagram of `count` bytes (a receive result): 4 bytes
// or more prove the path, and *opcode is its header's opcode.
bool HandshakeAnswered(const uint8_t* bytes, int count, uint16_t* opcode);
