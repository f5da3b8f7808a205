// What a Listener makes of received bytes: the input is one datagram of a UDP channel
// (judged by its header, then handed on when its size matches), the answer to one UDP
// handshake round, and the start of a stream whose first message is handed on when its
// header's length is acceptable and all of it is there.
#include <cstdint>
#include <memory>

#include "VRXDll/ReceivedMessage.h"

namespace {

void touch(const std::unique_ptr<ReadItem>& item)
{
    if (!item || !item->data)
        return;
    const auto* bytes = static_cast<const volatile uint8_t*>(item->data.get());
    uint32_t sum = 0;
    for (uint32_t i = 0; i < item->length; ++i)
        sum += bytes[i];
    (void)sum;
}

void handOn(const uint8_t* data, uint16_t length)
{
    std::unique_ptr<ReadItem> item;
    if (DecodeReceived(data, length, &item) == ReceivedAction::Deliver)
        touch(item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const int count = size > 65535 ? 65535 : static_cast<int>(size);
    uint16_t length = 0;
    if (CheckDatagram(data, count, &length) == DatagramCheck::Read && length == count)
        handOn(data, length);
    uint16_t opcode = 0;
    (void)HandshakeAnswered(data, count > 40 ? 40 : count, &opcode);
    if (size >= 4) {
        const uint16_t announced = StreamMessageLength(data);
        if (announced != 0 && announced <= size)
            handOn(data, announced);
    }
    return 0;
}
