#include "lounge/Comm.h"

#include <algorithm>
#include <cstring>

#include "lounge/ProtocolCodes.h"

namespace lounge {

namespace {

constexpr char kTilde = protocol::kMarkerChar;
constexpr std::size_t kMarker = protocol::kMarkerLength;

}  // namespace

multicomm::multicomm() = default;

multicomm::Scan multicomm::scanFrom(std::size_t pos) const
{
    const char* text = m_carry.data();
    for (;;) {
        // Before a flush boundary the text is known to end there; after the last one,
        // the end of the buffer may still be continued by the next read.
        const auto boundary = std::upper_bound(m_boundaries.begin(), m_boundaries.end(), pos);
        const bool endIsFinal = boundary != m_boundaries.end();
        const std::size_t limit = endIsFinal ? *boundary : m_carry.size();
        if (pos >= limit)
            return {Scan::Exhausted, pos, pos};

        if (text[pos] != kTilde) {
            // Not part of any message: skip to the next possible marker.
            const void* tilde = std::memchr(text + pos, kTilde, limit - pos);
            pos = tilde ? static_cast<std::size_t>(static_cast<const char*>(tilde) - text) : limit;
            continue;
        }
        if (limit - pos < kMarker) {
            // "~" or "~X": the rest of the marker may be in the next read.
            if (!endIsFinal)
                return {Scan::Hold, pos, pos};
            pos = limit;
            continue;
        }
        if (text[pos + 2] != kTilde) {
            ++pos;  // a stray "~"
            continue;
        }
        const std::size_t payload = pos + kMarker;
        // Text of a held message searched before holds no marker: go on after it.
        const std::size_t from =
            pos == m_heldMarker ? std::clamp(m_heldSearched, payload, limit) : payload;
        const void* tilde = std::memchr(text + from, kTilde, limit - from);
        if (tilde)
            return {Scan::Message, pos, static_cast<std::size_t>(static_cast<const char*>(tilde) - text)};
        if (!endIsFinal) {
            m_heldMarker = pos;
            m_heldSearched = limit;
            return {Scan::Hold, pos, pos};  // the payload may go on in the next read
        }
        return {Scan::Message, pos, limit};
    }
}

int multicomm::fill()
{
    while (m_count < static_cast<int>(kSlots)) {
        const Scan scan = scanFrom(m_offset);
        if (scan.kind != Scan::Message) {
            m_offset = scan.start;
            break;
        }
        comm& slot = m_slots[static_cast<std::size_t>(m_count)];
        // assign() reuses the slot's capacity: steady traffic allocates nothing here.
        slot.code.assign(m_carry, scan.start, kMarker);
        slot.payload.assign(m_carry, scan.start + kMarker, scan.end - scan.start - kMarker);
        ++m_count;
        m_offset = scan.end;
    }
    return m_count;
}

void multicomm::compact()
{
    if (m_offset == 0)
        return;
    m_carry.erase(0, m_offset);
    if (m_heldMarker != std::string::npos && m_heldMarker >= m_offset) {
        m_heldMarker -= m_offset;
        m_heldSearched -= m_offset;
    } else {
        m_heldMarker = std::string::npos;
    }
    // Boundaries at or before the delivered text no longer limit anything.
    std::erase_if(m_boundaries, [this](std::size_t boundary) { return boundary <= m_offset; });
    for (std::size_t& boundary : m_boundaries)
        boundary -= m_offset;
    m_offset = 0;
}

int multicomm::parse(std::string_view read)
{
    // Only a new read moves the undelivered text to the front; fetching further batches
    // of the same read just advances the offset.
    if (!read.empty()) {
        compact();
        m_carry.append(read);
    }
    fill();
    if (m_count < static_cast<int>(kSlots) && m_carry.size() - m_offset > kMaxHeldText)
        return flush();
    return m_count;
}

int multicomm::flush()
{
    if (m_boundaries.empty() || m_boundaries.back() != m_carry.size())
        m_boundaries.push_back(m_carry.size());
    return fill();
}

bool multicomm::pending() const
{
    return scanFrom(m_offset).kind == Scan::Message;
}

std::string_view multicomm::heldText() const
{
    return std::string_view(m_carry).substr(m_offset);
}

void multicomm::rewind()
{
    m_cursor = 0;
}

void multicomm::next()
{
    if (m_cursor + 1 < kSlots)
        ++m_cursor;
}

const std::string& multicomm::getcode() const
{
    return m_slots[m_cursor].code;
}

const std::string& multicomm::getpayload() const
{
    return m_slots[m_cursor].payload;
}

void multicomm::clear()
{
    // Slots at and beyond count are already empty.
    for (int i = 0; i < m_count; ++i) {
        m_slots[static_cast<std::size_t>(i)].code.clear();
        m_slots[static_cast<std::size_t>(i)].payload.clear();
    }
    m_count = 0;
    m_cursor = 0;
}

}  // namespace lounge
