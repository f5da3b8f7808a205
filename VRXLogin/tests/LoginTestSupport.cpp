/*
 * Sets up a temporary folder for the whole test program before main runs. It points the registry
 * store there, forces UTC and counts every message-pump call through a hook. It also supplies the
 * shared helpers: Golden builds expected bodies by patching big- or little-endian integers, text
 * and raw bytes into a zero-filled buffer of fixed size, hex dumps bytes for failure messages, and
 * DebugCapture gathers debug output under a mutex while it lives.
 */
#include "LoginTestSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/Debug.h"
#include "platform/MessagePump.h"
#include "tests/support/WorkingFolder.h"

namespace logintest {
namespace fs = std::filesystem;

namespace {

// The registry store and the log of every test in this program live in a temporary
// folder, set before main so that nothing reaches the user's own store first.
struct TestFolder {
    testsupport::WorkingFolder folder{"login-test"};
    TestFolder()
    {
        // The final 1 overwrites any value the environment already has.
        setenv("PLATFORM_REGISTRY", (folder.path() / "registry.reg").c_str(), 1);
        setenv("TZ", "UTC", 1);
        // tzset makes the new TZ take effect for later local-time conversions in this process.
        tzset();
        // The unary plus turns the captureless lambda into a plain function pointer for the hook.
        platform::setMessagePumpHook(+[] { s_pumped.fetch_add(1); });
    }
    static inline std::atomic<int> s_pumped{0};
} g_folder;

}  // namespace

Golden& Golden::put(size_t offset, std::initializer_list<uint8_t> bytes)
{
    // at() throws std::out_of_range past the end instead of growing, so the size given to the
    // constructor bounds every write.
    for (uint8_t b : bytes) m_bytes.at(offset++) = b;
    return *this;
}

// Big-endian: 0x0102 gives bytes 01 02, where u16le gives 02 01.
Golden& Golden::u16(size_t offset, uint16_t v) { return put(offset, {uint8_t(v >> 8), uint8_t(v)}); }
Golden& Golden::u32(size_t offset, uint32_t v)
{
    return put(offset, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
Golden& Golden::u32le(size_t offset, uint32_t v)
{
    return put(offset, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
Golden& Golden::u16le(size_t offset, uint16_t v) { return put(offset, {uint8_t(v), uint8_t(v >> 8)}); }
Golden& Golden::text(size_t offset, const std::string& text)
{
    for (char c : text) m_bytes.at(offset++) = static_cast<uint8_t>(c);
    return *this;
}
Golden& Golden::raw(size_t offset, const Bytes& bytes)
{
    for (uint8_t b : bytes) m_bytes.at(offset++) = b;
    return *this;
}
Golden& Golden::fill(size_t offset, size_t count, uint8_t value)
{
    for (size_t i = 0; i < count; ++i) m_bytes.at(offset + i) = value;
    return *this;
}

std::string hex(const Bytes& bytes)
{
    std::string out;
    // Four chars hold two hex digits, the space and the terminator.
    char piece[4];
    for (uint8_t b : bytes) {
        std::snprintf(piece, sizeof piece, "%02x ", b);
        out += piece;
    }
    return out;
}

const fs::path& testFolder() { return g_folder.folder.path(); }

DebugCapture::DebugCapture()
{
    // The hook captures this, so the destructor must clear it before the object goes.
    platform::setDebugOutputHook([this](std::string_view text) {
        std::lock_guard guard(m_lock);
        m_text.append(text);
    });
}

DebugCapture::~DebugCapture() { platform::setDebugOutputHook(nullptr); }

std::string DebugCapture::joined() const
{
    std::lock_guard guard(m_lock);
    // Returns a copy taken under the lock, since the hook may append from another thread.
    return m_text;
}

int pumpedMessages() { return TestFolder::s_pumped.load(); }
void resetPumpedMessages() { TestFolder::s_pumped.store(0); }

}  // namespace logintest
