// Names of the network-play message ids (lobby and room commands and events, login
// requests and replies) for log text. An id without a name reads
// "VRX_<UNDEFINED COMMAND %3X>"; that text lives in a buffer of the calling thread and
// stays valid until the thread's next miss.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

class CommandNameTable {
public:
    CommandNameTable();
    const char* Lookup(uint32_t id) const;
    std::size_t Size() const { return m_names.size(); }

private:
    std::map<uint32_t, const char*> m_names;
};

// The library's one table.
const char* CommandName(uint32_t id);
