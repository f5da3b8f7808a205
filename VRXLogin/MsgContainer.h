// One heap buffer holding a whole login message, header and body.
//
// MsgContainer is the plain kind: destroying it leaves the buffer alone, because the
// code that built a request sends it and then releases it itself (ReleaseMessageBuffer,
// or a RequestMessage that does so on every way out). OwningMsgContainer releases its
// buffer when destroyed and before it takes, builds or allocates another one.
// Released buffers are wiped first: a request may carry a password.
#pragma once

#include <cstddef>
#include <cstdint>

class MsgContainer {
public:
    MsgContainer() = default;
    virtual ~MsgContainer() = default;
    MsgContainer(const MsgContainer&) = delete;
    MsgContainer& operator=(const MsgContainer&) = delete;

    // Takes a buffer made by AllocateMessageBuffer (and its size).
    virtual void Take(uint8_t* buffer, size_t size);
    // bodyLength + 4 bytes (at least 4): the header (id, total length, big-endian) and
    // the body. False when the total exceeds 65,535 bytes or memory runs out.
    virtual bool Build(uint16_t id, const void* body, size_t bodyLength);
    // The extended header form with two or one 32-bit words after the first 4 bytes.
    virtual bool BuildExtended(uint16_t id, uint32_t word1, uint32_t word2, const void* body, size_t bodyLength);
    virtual bool BuildExtended(uint16_t id, uint32_t word1, const void* body, size_t bodyLength);
    // Id and total length in host order; 0 and 0 without a buffer.
    virtual void ReadHeader(uint16_t& id, uint16_t& length) const;
    virtual void ReadHeaderFields(uint16_t& id, uint16_t& length) const;
    virtual void ReadExtendedHeader(uint16_t& id, uint16_t& length, uint32_t& word1, uint32_t& word2) const;
    virtual void ReadExtendedHeader(uint16_t& id, uint16_t& length, uint32_t& word1) const;
    // A zeroed buffer of size bytes (at least 4). False when memory runs out.
    virtual bool Allocate(size_t size);

    uint8_t* Buffer() const { return m_buffer; }
    size_t Size() const { return m_size; }

protected:
    bool install(size_t size);
    uint8_t* m_buffer = nullptr;
    size_t m_size = 0;
};

class OwningMsgContainer final : public MsgContainer {
public:
    OwningMsgContainer() = default;
    ~OwningMsgContainer() override;

    void Take(uint8_t* buffer, size_t size) override;
    bool Build(uint16_t id, const void* body, size_t bodyLength) override;
    bool BuildExtended(uint16_t id, uint32_t word1, uint32_t word2, const void* body, size_t bodyLength) override;
    bool BuildExtended(uint16_t id, uint32_t word1, const void* body, size_t bodyLength) override;
    bool Allocate(size_t size) override;
    void Release();
};

// Allocation and release of message buffers; release wipes the bytes first.
uint8_t* AllocateMessageBuffer(size_t size);
void ReleaseMessageBuffer(uint8_t* buffer, size_t size);

// A request built in a plain container, released when it goes out of scope.
class RequestMessage {
public:
    RequestMessage() = default;
    ~RequestMessage() { ReleaseMessageBuffer(m_container.Buffer(), m_container.Size()); }
    RequestMessage(const RequestMessage&) = delete;
    RequestMessage& operator=(const RequestMessage&) = delete;

    bool Build(uint16_t id, const void* body, size_t bodyLength) { return m_container.Build(id, body, bodyLength); }
    uint8_t* Buffer() const { return m_container.Buffer(); }
    size_t Size() const { return m_container.Size(); }

private:
    MsgContainer m_container;
};
