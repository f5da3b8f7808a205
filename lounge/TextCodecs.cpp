/*
 * Implements the text codecs. passenc and passdec2 form the digit codec: a random two-character
 * prefix is added, then each byte becomes three decimal digits shifted by its position. passenc2
 * and passdec are the same position shift without digits. There are also hex and colour
 * conversions, dotted-IP reversal, and space and digit checks. One shared mt19937 engine, seeded
 * once at first use, supplies the prefixes; passenc and seedCodecRandom each hold the mutex while
 * touching it.
 */
#include "lounge/TextCodecs.h"

#include <chrono>
#include <mutex>

namespace lounge {

namespace {

// Guards draws from the generator: the digit codec may be used off the GUI thread too.
std::mutex& randomMutex()
{
    static std::mutex mutex;
    return mutex;
}

uint32_t startupSeed()
{
    // The clock's tick count alone seeds the engine when the random device below is unavailable.
    uint32_t seed = static_cast<uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        seed ^= device();
    } catch (const std::exception&) {
        // No entropy source: the clock alone still varies the prefix between runs.
    }
    return seed;
}

unsigned char byteAt(std::string_view text, std::size_t index)
{
    return static_cast<unsigned char>(text[index]);
}

// Example: -1 gives 255 and 257 gives 1.
char toByte(int64_t code)
{
    // Wrap into 0..255 also for negative values.
    return static_cast<char>(static_cast<unsigned char>(((code % 256) + 256) % 256));
}

}  // namespace

std::mt19937& codecRandom()
{
    // A function-local static, created and seeded on first call.
    static std::mt19937 engine{startupSeed()};
    return engine;
}

void seedCodecRandom(uint32_t seed)
{
    std::lock_guard lock(randomMutex());
    // After this, prefixes repeat the same sequence for the same seed.
    codecRandom().seed(seed);
}

std::string passenc(std::string_view plain)
{
    if (plain.size() > kDigitCodecMaxLength) {
        throw CodecError("passenc: text of " + std::to_string(plain.size())
                         + " characters is longer than the digit codec's limit of "
                         + std::to_string(kDigitCodecMaxLength));
    }
    std::string text;
    text.reserve(plain.size() + 2);
    {
        std::lock_guard lock(randomMutex());
        // Prefix characters are bytes 46..64.
        std::uniform_int_distribution<int> draw(0, 18);
        for (int i = 0; i < 2; ++i)
            text.push_back(static_cast<char>(46 + draw(codecRandom())));
    }
    text.append(plain);

    std::string digits;
    digits.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Within the length limit this lies in 101..899: always three digits.
        const unsigned value = byteAt(text, i) + static_cast<unsigned>(i + 1) + 100;
        digits.push_back(static_cast<char>('0' + value / 100));
        digits.push_back(static_cast<char>('0' + value / 10 % 10));
        digits.push_back(static_cast<char>('0' + value % 10));
    }
    return digits;
}

std::string passdec2(std::string_view digits)
{
    std::string plain;
    plain.reserve(digits.size() / 3);
    int64_t group = 0;
    // group counts every three-character chunk, skipped ones included, so later chunks keep their
    // position.
    for (std::size_t start = 0; start < digits.size(); start += 3) {
        ++group;
        const std::string_view part = digits.substr(start, 3);
        // The first two groups are the random prefix; a chunk holding a non-digit yields no byte.
        if (group <= 2 || numbercheck(part) != 0)
            continue;
        int64_t value = 0;
        for (char c : part)
            value = value * 10 + (c - '0');
        // Reverses passenc: "168" in group 3 gives 168 - 3 - 100 = 65, 'A'.
        plain.push_back(toByte(value - group - 100));
    }
    return plain;
}

std::string passenc2(std::string_view plain)
{
    std::string shifted(plain.size(), '\0');
    for (std::size_t i = 0; i < plain.size(); ++i)
        shifted[i] = toByte(static_cast<int64_t>(byteAt(plain, i)) + static_cast<int64_t>(i + 1));
    return shifted;
}

std::string passdec(std::string_view shifted)
{
    std::string plain(shifted.size(), '\0');
    for (std::size_t i = 0; i < shifted.size(); ++i)
        plain[i] = toByte(static_cast<int64_t>(byteAt(shifted, i)) - static_cast<int64_t>(i + 1));
    return plain;
}

int64_t HexToDec(std::string_view hex)
{
    // Unsigned arithmetic: a text of more than 15 digits wraps instead of overflowing.
    uint64_t total = 0;
    uint64_t place = 1;
    // Reads from the rightmost digit, multiplying the place by 16: "1F" gives 15 + 1 * 16 = 31.
    for (std::size_t i = hex.size(); i-- > 0;) {
        unsigned char c = byteAt(hex, i);
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        // '0' adds nothing. Letters past F and other characters also add nothing, but still
        // advance the place.
        if (c >= '1' && c <= '9')
            total += static_cast<uint64_t>(c - '0') * place;
        else if (c >= 'A' && c <= 'F')
            total += static_cast<uint64_t>(c - 55) * place;
        place *= 16;
    }
    return static_cast<int64_t>(total);
}

Rgb StrToColor(std::string_view rrggbb)
{
    auto component = [rrggbb](std::size_t start) {
        // Each component is a two-character slice; past the end it is empty and gives 0, so "FF"
        // yields red 255, green 0 and blue 0.
        const std::string_view pair = start < rrggbb.size() ? rrggbb.substr(start, 2) : std::string_view{};
        return static_cast<uint8_t>(HexToDec(pair));
    };
    return Rgb{component(0), component(2), component(4)};
}

std::string ColorToHex(Rgb colour)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(6);
    for (uint8_t part : {colour.red, colour.green, colour.blue}) {
        // Upper-case digits, two per component: 10 gives "0A".
        hex.push_back(kDigits[part >> 4]);
        hex.push_back(kDigits[part & 0x0F]);
    }
    return hex;
}

std::string spacestrip(std::string_view text)
{
    std::string stripped;
    stripped.reserve(text.size());
    for (char c : text) {
        if (c != ' ')
            stripped.push_back(c);
    }
    return stripped;
}

std::string reverseip(std::string_view dottedIp)
{
    std::string_view parts[4];
    std::size_t start = 0;
    // At most four parts are taken; anything after a fourth dot is dropped and missing parts stay
    // empty.
    for (int i = 0; i < 4 && start <= dottedIp.size(); ++i) {
        const std::size_t dot = dottedIp.find('.', start);
        if (dot == std::string_view::npos) {
            parts[i] = dottedIp.substr(start);
            break;
        }
        parts[i] = dottedIp.substr(start, dot - start);
        start = dot + 1;
    }
    std::string reversed;
    reversed.reserve(dottedIp.size() + 3);
    for (int i = 3; i >= 0; --i) {
        reversed.append(parts[i]);
        if (i > 0)
            reversed.push_back('.');
    }
    return reversed;
}

// Returns 0 when every character is a decimal digit, the empty text included, and 1 otherwise.
int numbercheck(std::string_view text)
{
    for (char c : text) {
        if (c < '0' || c > '9')
            return 1;
    }
    return 0;
}

}  // namespace lounge
