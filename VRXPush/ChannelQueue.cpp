/*
 * Sets up the channel queue as a locked queue of pointer-sized cells, and matches a search key
 * against the name of the channel a cell points to.
 */
#include "ChannelQueue.h"

#include "PatchChannel.h"

namespace {

cQConfig channelQueueConfig()
{
    cQConfig config;
    config.elementSize = kPointerElementSize;
    config.useLock = 1;
    return config;
}

const cQConfig kChannelQueue = channelQueueConfig();

}  // namespace

ChannelQueue::ChannelQueue() : PushQueue(&kChannelQueue) {}

int32_t ChannelQueue::Compare(const void* key, const void* element)
{
    // Gives 1 for a match and 0 otherwise, including for a null key, a null cell or a cell holding
    // a null channel.
    if (!key || !element)
        return 0;
    const PatchChannel* channel = *static_cast<PatchChannel* const*>(element);
    return channel && channel->name == *static_cast<const std::string_view*>(key) ? 1 : 0;
}
