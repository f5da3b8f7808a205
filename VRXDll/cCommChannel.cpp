#include "cCommChannel.h"

#include <cstring>

#include "platform/Clock.h"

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
