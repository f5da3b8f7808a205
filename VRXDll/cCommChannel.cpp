/*
 * Builds comm channels and ends them. MakeControl fills a zeroed record with the control channel's
 * fixed values and its socket. FromRequest starts from such a channel and overwrites it with a
 * caller's request and flags. The destructor lets go of the socket.
 */
#include "cCommChannel.h"

#include <cstring>

#include "Common/VRXLib/Src/LogStream.h"
#include "platform/Clock.h"

cCommChannel::~cCommChannel()
{
    // MakeControl never sets a comm id, so a zero id marks the control channel; any other channel
    // lets go of its socket here only when it owns one.
    if (CommId() == 0 || ownsSocket) {
        VRXLOG(<< "Closing socket for Comm " << CommId());
        socket.reset();
    }
    VRXLOG(<< "Deleted Comm " << CommId());
}

std::shared_ptr<cCommChannel> cCommChannel::MakeControl(uint32_t port, SharedSocket controlSocket, uint32_t userId)
{
    auto channel = std::make_shared<cCommChannel>();
    std::strcpy(channel->record.channelName, "CTRL");
    channel->record.channelMode = 2;
    channel->record.channelByte = 1;
    channel->record.rate = 250;
    channel->record.protocol = kProtocolTcp;
    channel->record.port = port;
    channel->record.userId = userId;
    channel->socket = std::move(controlSocket);
    channel->createdTick = platform::GetTickCount();
    return channel;
}

std::shared_ptr<cCommChannel> cCommChannel::FromRequest(const ChannelRequest& request, uint32_t flags)
{
    auto channel = MakeControl(0, nullptr, 0);
    CommChannelRecord& r = channel->record;
    r.commId = request.commId;
    std::memset(r.channelName, 0, sizeof r.channelName);
    std::memcpy(r.channelName, request.channelName, strnlen(request.channelName, 30));
    r.protocol = request.protocol;
    std::memset(r.channelTag, 0, sizeof r.channelTag);
    // The copy stops one byte short of the zeroed field, so the tag always keeps its terminator.
    std::memcpy(r.channelTag, request.channelTag, strnlen(request.channelTag, sizeof r.channelTag - 1));
    r.channelWord = request.channelWord;
    r.rate = request.rate;
    std::memcpy(r.channelData, request.channelData, sizeof r.channelData);
    r.channelValue = request.channelValue;
    // Bit 1 wins over bit 4: flags 5 give mode 1, flags 4 give mode 4, and flags 0 give mode 2.
    r.channelMode = (flags & 1) ? 1 : (flags & 4) ? 4 : 2;
    r.drop = (flags & 0x4000) ? 1 : 0;
    r.flag20 = (flags & 0x20) ? 1 : 0;
    r.flag800 = (flags & 0x800) ? 1 : 0;
    r.channelFlags = flags;
    return channel;
}
