// Helpers of the login library's tests: golden bytes written with the test's own byte
// code (never the codec under test), a registry store in a temporary folder, and
// captured debugger output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "VRXLogin/WireBytes.h"
#include "tests/peers/sockets/LoginPeer.h"

namespace logintest {

using peers::Bytes;

// A zero-filled body of `size` bytes, patched at offsets.
class Golden {
public:
    explicit Golden(size_t size) : m_bytes(size, 0) {}
    Golden& u16(size_t offset, uint16_t value);
    Golden& u32(size_t offset, uint32_t value);
    Golden& u32le(size_t offset, uint32_t value);
    Golden& u16le(size_t offset, uint16_t value);
    Golden& text(size_t offset, const std::string& text);
    Golden& raw(size_t offset, const Bytes& bytes);
    Golden& fill(size_t offset, size_t count, uint8_t value);
    const Bytes& bytes() const { return m_bytes; }
    operator const Bytes&() const { return m_bytes; }

private:
    Golden& put(size_t offset, std::initializer_list<uint8_t> bytes);
    Bytes m_bytes;
};

inline Bytes toBytes(const WireBytes& wire) { return Bytes(wire.begin(), wire.end()); }

// Hex dump for failure messages: "05 01 00 6f ...".
std::string hex(const Bytes& bytes);

// Folder of this test program's registry store and other temporary files.
const std::filesystem::path& testFolder();

// Collects debugger output while it lives.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    std::string joined() const;

private:
    mutable std::mutex m_lock;
    std::string m_text;
};

// Collects what the message pump hook sees.
int pumpedMessages();
void resetPumpedMessages();

}  // namespace logintest
