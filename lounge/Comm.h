// Lounge protocol messages: "~" + code character + "~" + payload, no terminator.
// comm is one message; multicomm splits socket reads into messages.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

// One received message: the whole three-character marker ("~T~") and its payload.
class comm {
public:
    std::string code;
    std::string payload;
};

// Splits the text of socket reads into messages. Messages are delivered in batches of
// up to 101 slots walked with a cursor. Since the protocol has no terminator, the last
// message of a read may still continue in the next read: it is held back until the next
// read shows where it ends (a read that begins with a marker ends it; other leading text
// is its continuation), or until flush() says the connection went quiet. Text that is
// not part of a message (leading junk, text after a stray "~") is skipped up to the next
// marker. Messages beyond one batch of 101 wait for the next call.
class multicomm : public comm {
public:
    static constexpr std::size_t kSlots = 101;
    // Most text held back for one unfinished message. A peer that never sends the next
    // marker cannot grow the buffer beyond this: the held text is then delivered as a
    // message of its own, as if the connection had gone quiet.
    static constexpr std::size_t kMaxHeldText = 1u << 20;

    multicomm();

    // Adds one read and fills the slots with the next batch of complete messages;
    // returns the count. Slots are filled from count on: clear() after walking them.
    int parse(std::string_view read);
    // As parse, taking the end of the text received so far as the end of its last
    // message (a trailing partial marker is dropped). Called when no further read has
    // come for a short while. The end stays final for the batches still pending, and
    // text of a later read that does not begin with a marker is skipped.
    int flush();
    // True while complete messages wait for a further batch: after clear(), call
    // parse({}) again to fetch them.
    bool pending() const;
    // The text received but not yet delivered (after the pending batches): the held,
    // unfinished message, or empty.
    std::string_view heldText() const;

    void rewind();
    void next();
    const std::string& getcode() const;
    const std::string& getpayload() const;
    void clear();
    int count() const { return m_count; }

private:
    // Where the next message lies in m_carry, or why there is none yet.
    struct Scan {
        enum Kind { Message, Hold, Exhausted } kind;
        std::size_t start;  // marker position (Message, Hold) or end of the scanned text
        std::size_t end;    // end of the payload (Message)
    };
    Scan scanFrom(std::size_t pos) const;
    int fill();
    void compact();

    std::array<comm, kSlots> m_slots;
    std::size_t m_cursor = 0;
    int m_count = 0;
    // Text not yet delivered, from m_offset on: complete messages beyond a batch, or an
    // incomplete tail. Delivered text before m_offset is dropped once per call, so long
    // backlogs are not copied again for every message.
    std::string m_carry;
    std::size_t m_offset = 0;
    // Set by flush(), ascending: the text before each position ends with the end of a
    // message, and what follows starts afresh. Several may be outstanding while a
    // backlog of batches is still undelivered.
    std::vector<std::size_t> m_boundaries;
    // The held, unfinished message: its marker and how far its payload has been searched
    // for the next marker without finding one. A message that arrives a byte at a time is
    // then searched once in all, not once per read.
    mutable std::size_t m_heldMarker = std::string::npos;
    mutable std::size_t m_heldSearched = 0;
};

}  // namespace lounge
