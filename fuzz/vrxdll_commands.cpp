// The system library's command processor, fed what the listener hands it: a received
// system message decoded by UnCompress, then processed for a server that has a comm
// channel open, with a command callback that reads every byte it is given.
#include <cstdint>
#include <memory>

#include "VRXDll/CommandCodec.h"
#include "VRXDll/Runtime.h"
#include "fuzz/FuzzInput.h"

namespace {

void readAll(uint32_t, uint32_t, void* record, uint32_t length, void* context)
{
    const auto* bytes = static_cast<const volatile uint8_t*>(record);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i)
        sum += bytes[i];
    *static_cast<uint32_t*>(context) += sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    cMessage message;
    MsgPack::CodecResult decoded = MsgPack::UnCompress(message, data, size);
    if (!decoded)
        return 0;
    // Heartbeats, force-logoffs and force-leaves act on the running library; without one
    // they only log, which is what is fuzzed here.
    cServerData server(0, 1);
    auto channel = std::make_shared<cCommChannel>();
    channel->record.commId = 5;
    server.AddChannel(channel);
    uint32_t sum = 0;
    server.commandCallback = &readAll;
    server.commandContext = &sum;
    server.BeginWaitingForReply();
    ProcessCommands(message.opcode, MsgPack::DecodedRecord(decoded), message.decodedSize, &server);
    server.EndWaitingForReply();
    return 0;
}
