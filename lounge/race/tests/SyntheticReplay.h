// A replay file as the game writes it, built field by field for the tests: zero-filled,
// of full size, with the header fields and the fields of each car record set by name.
// The offsets here are written out on their own, not taken from the parser.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace racetest {

class SyntheticReplay {
public:
    // Car records start after a 3236-byte header, and each takes 1408 bytes.
    static constexpr std::size_t kCarStart = 3236;
    static constexpr std::size_t kCarStride = 1408;
    // 3236 + 8 * 1408 = 14500 bytes: eight car records fill the file.
    static constexpr std::size_t kFileSize = kCarStart + 8 * kCarStride;

    class Car {
    public:
        // Holds a reference to the replay's byte string, so a Car must not outlive the
        // SyntheticReplay that made it; several Car objects for one slot edit the same bytes.
        Car(std::string& bytes, std::size_t start) : m_bytes(bytes), m_start(start) {}

        // The text setters write zero-padded fixed widths: 10 bytes for driver, model, physics,
        // spec and sound, and 50 for the description.
        Car& driver(std::string_view name) { return text(380, name, 10); }
        Car& description(std::string_view text50) { return text(1332, text50, 50); }
        Car& model(std::string_view name) { return text(552, name, 10); }
        Car& physics(std::string_view name) { return text(616, name, 10); }
        Car& spec(std::string_view name) { return text(680, name, 10); }
        Car& sound(std::string_view name) { return text(744, name, 10); }
        // Single-byte fields keep only the low eight bits; code 169 is stored as A9.
        Car& code(uint8_t value) { return byte(1396, value); }
        Car& automatic(bool on) { return byte(12, on ? 1 : 0); }
        Car& oversize(bool on) { return byte(1304, on ? 1 : 0); }
        // Two-byte little-endian fields: brake balance 55 becomes 37 00 at 286 and 287.
        Car& frontDownforce(unsigned value) { return word(278, value); }
        Car& rearDownforce(unsigned value) { return word(282, value); }
        Car& brakeBalance(unsigned value) { return word(286, value); }
        // The amount goes at 290 and the sign at 291: -20 is written as amount 235 with sign 1,
        // and +20 as 20 with sign 0.
        Car& rideHeightBytes(uint8_t amount, uint8_t sign) { return byte(290, amount).byte(291, sign); }
        // A signed ride height as the game stores it: a negative value v as 255 + v with the sign byte set.
        Car& rideHeight(int value) { return value < 0 ? rideHeightBytes(static_cast<uint8_t>(255 + value), 1) : rideHeightBytes(static_cast<uint8_t>(value), 0); }
        Car& travelByte(uint8_t value) { return byte(294, value); }
        // Travel and toe-in use the same 255 + v form for negatives but have no sign byte, so -30
        // becomes 225 alone.
        Car& travel(int value) { return travelByte(static_cast<uint8_t>(value < 0 ? 255 + value : value)); }
        Car& toeInByte(uint8_t value) { return byte(298, value); }
        Car& toeIn(int value) { return toeInByte(static_cast<uint8_t>(value < 0 ? 255 + value : value)); }
        Car& frontTyrePressure(uint8_t value) { return byte(318, value); }
        Car& rearTyrePressure(uint8_t value) { return byte(322, value); }
        // A 24-bit little-endian value across 308 to 310; the standard 0x010000 (65536) is written
        // as 00 00 01.
        Car& stiffnessRaw(uint32_t value) { return byte(308, value & 0xFF).byte(309, (value >> 8) & 0xFF).byte(310, (value >> 16) & 0xFF); }
        // Gear 0..5 is 1st..6th, 6 the final drive, 7 reverse.
        Car& gear(int gear, unsigned value, uint8_t sign = 0)
        {
            // Gears 1st to 6th sit at 252, 256 and so on up to 272, the final drive at 240 and
            // reverse at 244. Each takes a 16-bit value and a sign byte: gear(3, 6553) writes 99
            // 19 00 at 264.
            const std::size_t at = gear < 6 ? 252 + 4 * static_cast<std::size_t>(gear) : (gear == 6 ? 240 : 244);
            return byte(at, value & 0xFF).byte(at + 1, (value >> 8) & 0xFF).byte(at + 2, sign);
        }
        // Part slot n is a 16-bit id at 40 + 4n, so slot 4 lands at 56.
        Car& part(int slot, unsigned id) { return word(40 + 4 * static_cast<std::size_t>(slot), id); }

        // A car with every setting at its standard value.
        Car& standard()
        {
            // Ride height, travel, toe and gears stay zero. A car with only these values counts as
            // unchanged in the stock-car check.
            return stiffnessRaw(0x010000).brakeBalance(50).frontDownforce(50).rearDownforce(50)
                .frontTyrePressure(30).rearTyrePressure(30);
        }

        // Public, so a test can set any byte of the record directly.
        Car& byte(std::size_t offset, unsigned value)
        {
            m_bytes[m_start + offset] = static_cast<char>(value & 0xFF);
            return *this;
        }

    private:
        Car& word(std::size_t offset, unsigned value) { return byte(offset, value & 0xFF).byte(offset + 1, (value >> 8) & 0xFF); }
        // Longer values are cut. Shorter ones are zero-filled, so rewriting with a shorter name
        // leaves nothing of an earlier, longer one.
        Car& text(std::size_t offset, std::string_view value, std::size_t width)
        {
            for (std::size_t i = 0; i < width; ++i)
                m_bytes[m_start + offset + i] = i < value.size() ? value[i] : '\0';
            return *this;
        }

        std::string& m_bytes;
        std::size_t m_start;
    };

    // Zero-filled at full size, so unset fields read as zero numbers and empty names.
    SyntheticReplay() : m_bytes(kFileSize, '\0') {}

    // The track folder name is a 10-byte zero-padded field at 92; longer names are cut.
    SyntheticReplay& track(std::string_view folder)
    {
        for (std::size_t i = 0; i < 10; ++i)
            m_bytes[92 + i] = i < folder.size() ? folder[i] : '\0';
        return *this;
    }
    SyntheticReplay& firstCheat(uint8_t v) { return set(16, v); }
    SyntheticReplay& secondCheat(uint8_t v) { return set(20, v); }
    SyntheticReplay& mode(uint8_t v) { return set(28, v); }
    SyntheticReplay& connection(uint8_t v) { return set(32, v); }
    SyntheticReplay& collisionsOff(uint8_t v) { return set(36, v); }
    SyntheticReplay& mirror(uint8_t v) { return set(68, v); }
    SyntheticReplay& direction(uint8_t v) { return set(72, v); }
    SyntheticReplay& damage(uint8_t v) { return set(1604, v); }
    SyntheticReplay& set(std::size_t offset, uint8_t v)
    {
        m_bytes[offset] = static_cast<char>(v);
        return *this;
    }

    // n from 0 to 7 addresses the eight records; car 7 ends exactly at kFileSize.
    Car car(int n) { return Car(m_bytes, kCarStart + kCarStride * static_cast<std::size_t>(n)); }

    const std::string& bytes() const { return m_bytes; }

    // size lets a test write a truncated file, and the min keeps a larger size from reading past
    // the buffer.
    void write(const std::filesystem::path& path, std::size_t size = kFileSize) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(m_bytes.data(), static_cast<std::streamsize>(std::min(size, m_bytes.size())));
    }

private:
    std::string m_bytes;
};

}  // namespace racetest
