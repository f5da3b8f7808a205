#include "lounge/WebCallQueue.h"

#include "platform/Clock.h"

#include <cstdio>
#include <utility>

namespace lounge {

bool multiinet::push(std::string_view tag, std::string_view site, std::string_view tries, std::string_view script,
                     std::string_view parameters)
{
    if (m_count >= kEntries)
        return false;
    const platform::SystemTime now = platform::clock().localTime();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u", unsigned(now.hour) % 100u, unsigned(now.minute) % 100u,
                  unsigned(now.second) % 100u);
    inet& slot = m_entries[m_count];
    slot.tag = tag;
    slot.site = site;
    slot.parameters = parameters;
    slot.stamp = stamp;
    slot.tries = tries;
    slot.script = script;
    ++m_count;
    return true;
}

void multiinet::pop()
{
    if (m_count == 0)
        return;
    // Exactly the queued calls move up one place: an entry with an empty tag is a call
    // like any other, and nothing past the last entry is read.
    for (std::size_t i = 0; i + 1 < m_count; ++i)
        m_entries[i] = std::move(m_entries[i + 1]);
    m_entries[m_count - 1] = inet{};
    --m_count;
}

}  // namespace lounge
