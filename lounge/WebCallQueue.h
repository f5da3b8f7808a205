// The lounge's queue of pending calls to its web scripts: `inet` is one call, `multiinet`
// a first-in first-out queue of at most 101 of them. Nothing in the lounge places a call
// yet; an info message drops the front call.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace lounge {

// One pending web call, as six texts.
struct inet {
    std::string tag;         // the caller's label of the call
    std::string site;        // "1" first web site, "2" second
    std::string parameters;  // query text appended to the script name
    std::string stamp;       // when it was queued; nothing reads it back
    std::string tries;       // failed attempts, decimal
    std::string script;      // script name, e.g. "server1.php"
};

class multiinet {
public:
    static constexpr std::size_t kEntries = 101;

    multiinet() = default;  // Create: 101 empty entries, count 0

    // Queues a call behind the others; false (nothing changes) when 101 are queued.
    bool push(std::string_view tag, std::string_view site, std::string_view tries, std::string_view script,
              std::string_view parameters);
    // Drops the front call; an empty queue stays empty.
    void pop();

    // Fields of the front call (empty texts when none is queued).
    const std::string& gettag() const { return front().tag; }
    const std::string& getsite() const { return front().site; }
    const std::string& getparams() const { return front().parameters; }
    const std::string& gettries() const { return front().tries; }
    const std::string& getscript() const { return front().script; }

    std::size_t count() const { return m_count; }
    const inet& entry(std::size_t index) const { return m_entries.at(index); }

private:
    const inet& front() const { return m_entries[m_cursor]; }

    std::array<inet, kEntries> m_entries;
    std::size_t m_count = 0;
    std::size_t m_cursor = 0;  // stays 0: the getters read the front entry
};

}  // namespace lounge
