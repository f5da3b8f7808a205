// The lounge's two keyless text scramblings (digit codec, shift codec) and its small
// text helpers. Texts are single-byte strings: every byte value 0..255, 0xAC included,
// passes through unchanged in meaning; nothing here goes through UTF-8.
#pragma once

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lounge {

// Raised by passenc for text that the digit codec cannot represent (groups would need
// four digits): more than kDigitCodecMaxLength characters.
class CodecError : public std::length_error {
public:
    using std::length_error::length_error;
};

inline constexpr std::size_t kDigitCodecMaxLength = 642;

// The program's pseudo-random generator for the codec prefix. Seeded from the clock and
// the system's entropy source on first use unless seedCodecRandom() came first (tests
// seed it to get fixed prefixes). passenc and seedCodecRandom serialise their use of it;
// other users of the engine itself must keep to one thread.
std::mt19937& codecRandom();
void seedCodecRandom(uint32_t seed);

std::string passenc(std::string_view plain);      // digit codec, encode (throws CodecError)
std::string passdec2(std::string_view digits);    // digit codec, decode
std::string passenc2(std::string_view plain);     // shift codec, encode
std::string passdec(std::string_view shifted);    // shift codec, decode

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

int64_t HexToDec(std::string_view hex);
Rgb StrToColor(std::string_view rrggbb);
std::string ColorToHex(Rgb colour);
std::string spacestrip(std::string_view text);
std::string reverseip(std::string_view dottedIp);
int numbercheck(std::string_view text);

}  // namespace lounge
