// MsgPack's Unpack over formats drawn from its five letters, one field at a time and in
// a few fixed multi-field formats. A "p" field never writes past its capacity; the
// fixed-width letters and "b" read back equal after Pack.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "VRXDll/MsgPack.h"
#include "fuzz/FuzzInput.h"

namespace {

// Bytes placed after each destination's capacity; a changed guard byte shows that Unpack wrote
// past the size it was given.
constexpr std::size_t kGuard = 16;

// A destination of `capacity` bytes followed by guard bytes that must stay untouched.
struct Guarded {
    // Every byte, capacity and guard alike, starts as 0xA5, so check only has to compare the guard
    // tail with that one value.
    explicit Guarded(std::size_t capacity) : bytes(capacity + kGuard, 0xA5), capacity(capacity) {}
    uint8_t* data() { return bytes.data(); }
    void check() const
    {
        for (std::size_t i = capacity; i < bytes.size(); ++i)
            if (bytes[i] != 0xA5)
                std::abort();
    }
    std::vector<uint8_t> bytes;
    std::size_t capacity;
};

// Unpacks one field of the given letter from the start of source; for the fixed-width letters and
// "b", Pack must give back the same leading bytes. size is the destination capacity for "b" and
// "p".
void oneField(char letter, uint8_t size, std::string_view source)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(source.data());
    const char format[2] = {letter, 0};
    uint8_t packed[300] = {};
    switch (letter) {
    case 'c': {
        uint8_t value = 0;
        // A "c" field that consumed one byte must repack to that byte; a source starting 0x7F
        // gives value 0x7F and packed[0] 0x7F.
        if (MsgPack::Unpack(bytes, source.size(), format, {&value}) == 1 &&
            (MsgPack::Pack(packed, sizeof packed, format, {value}) != 1 || packed[0] != bytes[0]))
            std::abort();
        break;
    }
    case 's': {
        uint16_t value = 0;
        if (MsgPack::Unpack(bytes, source.size(), format, {&value}) == 2 &&
            (MsgPack::Pack(packed, sizeof packed, format, {value}) != 2 || std::memcmp(packed, bytes, 2) != 0))
            std::abort();
        break;
    }
    case 'l': {
        uint32_t value = 0;
        if (MsgPack::Unpack(bytes, source.size(), format, {&value}) == 4 &&
            (MsgPack::Pack(packed, sizeof packed, format, {value}) != 4 || std::memcmp(packed, bytes, 4) != 0))
            std::abort();
        break;
    }
    case 'b': {
        Guarded out(size);
        // The round trip is compared only when Unpack reports exactly size bytes; the guard check
        // runs whether or not it succeeded.
        if (MsgPack::Unpack(bytes, source.size(), format, {static_cast<void*>(out.data()), size}) == size &&
            (MsgPack::Pack(packed, sizeof packed, format, {static_cast<const void*>(out.data()), size}) != size ||
             std::memcmp(packed, bytes, size) != 0))
            std::abort();
        out.check();
        break;
    }
    case 'p': {
        Guarded out(size);
        const int32_t used = MsgPack::Unpack(bytes, source.size(), format, {static_cast<void*>(out.data()), size});
        // A successful "p" read consumes at least four bytes and never more than source holds; -1
        // is the only failure value accepted.
        if (used != -1 && (used < 4 || static_cast<std::size_t>(used) > source.size()))
            std::abort();
        out.check();
        break;
    }
    // Only 'x' from kLetters reaches here, and Unpack must refuse it with -1.
    default:
        if (MsgPack::Unpack(bytes, source.size(), format, {}) != -1)
            std::abort();
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    // Six letters plus the terminating zero; the % 6 below picks only among the letters, never the
    // zero.
    static const char kLetters[] = "cslbpx";
    const std::size_t fields = input.byte() % 8;
    std::vector<std::pair<char, uint8_t>> format;
    for (std::size_t i = 0; i < fields; ++i) {
        const char letter = kLetters[input.byte() % 6];
        format.emplace_back(letter, input.byte());
    }
    const std::string_view source = input.rest();
    // Each field reads from the same start of source, not one after another.
    for (const auto& [letter, capacity] : format)
        oneField(letter, capacity, source);

    // Fixed formats as the command bodies use them.
    const auto* bytes = reinterpret_cast<const uint8_t*>(source.data());
    uint32_t word = 0;
    uint16_t half = 0;
    uint8_t small = 0;
    // Capacities match the sizes passed below; name and text serve two calls each, so checking
    // after all three covers both.
    Guarded name(32), text(64), raw(12);
    MsgPack::Unpack(bytes, source.size(), "lsp", {&word, &half, static_cast<void*>(name.data()), 32});
    MsgPack::Unpack(bytes, source.size(), "pbl",
                    {static_cast<void*>(text.data()), 64, static_cast<void*>(raw.data()), 12, &word});
    MsgPack::Unpack(bytes, source.size(), "cpsp",
                    {&small, static_cast<void*>(name.data()), 32, &half, static_cast<void*>(text.data()), 64});
    name.check();
    text.check();
    raw.check();
    return 0;
}
