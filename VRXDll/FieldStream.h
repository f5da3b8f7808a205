// Sequencing helpers for the codec: a run of MsgPack steps over one buffer that stops at
// the first failing step, so each record or body reads as its list of fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "MsgPack.h"
#include "RecordWire.h"

class FieldWriter {
public:
    FieldWriter(uint8_t* out, size_t capacity) : m_out(out), m_capacity(capacity) {}

    void fields(const char* format, std::initializer_list<MsgPack::PackValue> values)
    {
        if (!m_failed)
            nested(MsgPack::Pack(cursor(), room(), format, values));
    }
    // A text field of fieldCapacity bytes: at most fieldCapacity - 1 characters and a zero.
    void text(const char* value, size_t fieldCapacity)
    {
        textUpTo(value, fieldCapacity ? fieldCapacity - 1 : 0);
    }
    void textUpTo(const char* value, size_t maxChars)
    {
        if (!m_failed)
            nested(RecordWire::PackText(cursor(), room(), value, maxChars));
    }
    // Accounts for a step written at cursor() by another writer.
    void nested(int32_t written)
    {
        if (m_failed)
            return;
        if (written < 0 || static_cast<size_t>(written) > room())
            m_failed = true;
        else
            m_used += static_cast<size_t>(written);
    }

    uint8_t* cursor() const { return m_out ? m_out + m_used : nullptr; }
    size_t room() const { return m_capacity - m_used; }
    bool failed() const { return m_failed; }
    int32_t result() const { return m_failed ? -1 : static_cast<int32_t>(m_used); }

private:
    uint8_t* m_out;
    size_t m_capacity;
    size_t m_used = 0;
    bool m_failed = false;
};

class FieldReader {
public:
    FieldReader(const uint8_t* in, size_t available) : m_in(in), m_available(available) {}

    void fields(const char* format, std::initializer_list<MsgPack::UnpackTarget> targets)
    {
        if (!m_failed)
            nested(MsgPack::Unpack(cursor(), left(), format, targets));
    }
    void nested(int32_t consumed)
    {
        if (m_failed)
            return;
        if (consumed < 0 || static_cast<size_t>(consumed) > left())
            m_failed = true;
        else
            m_used += static_cast<size_t>(consumed);
    }

    const uint8_t* cursor() const { return m_in ? m_in + m_used : nullptr; }
    size_t left() const { return m_available - m_used; }
    size_t used() const { return m_used; }
    bool failed() const { return m_failed; }
    int32_t result() const { return m_failed ? -1 : static_cast<int32_t>(m_used); }

private:
    const uint8_t* m_in;
    size_t m_available;
    size_t m_used = 0;
    bool m_failed = false;
};
