// The engine's queue of channels waiting for the next update run. Cells hold pointers to
// heap channels (the queue never owns them: whoever takes a channel out terminates and
// deletes it); the key of a search is a package name, compared exactly.
#pragma once

#include <string_view>

#include "PushQueue.h"

class ChannelQueue : public PushQueue {
public:
    ChannelQueue();
    // key: a std::string_view* naming the package.
    int32_t Compare(const void* key, const void* element) override;
};
