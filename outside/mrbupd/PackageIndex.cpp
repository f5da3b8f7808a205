/*
 * Parses and checks the signed package index. ParsePackageIndex splits the text into lines and
 * checks the two header lines. It then decodes each entry's hex hash and decimal size, and refuses
 * a path that SplitConfinedName rejects, that clashes with a stage name or the temporary suffix,
 * or that collides with another file or folder when case is ignored. Each refusal goes through
 * refuse, which returns nullopt. VerifyIndexSignature checks the raw bytes with libsodium on its
 * own, apart from parsing.
 */
#include "outside/mrbupd/PackageIndex.h"

#include <sodium.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

#include "platform/ConfinedFolder.h"

namespace mrb {

namespace {

// At most this many entry lines may follow the two header lines, and no listed size may exceed
// 2^48 bytes.
constexpr std::size_t kEntryLimit = 1000000;
constexpr uint64_t kSizeLimit = uint64_t{1} << 48;

// What the stage keeps besides the package's files.
constexpr const char* kStageNames[] = {"manifest.txt", "ReLoc.txt", "locked.txt", "Err_Log.txt",
                                       "properties.txt"};

// Gives the value of one hex digit of either case, or -1 so that DecodeHex can refuse the text.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Sets *why only when the caller passed a place for it, and always yields nullopt, so each check
// can end in one return.
std::optional<PackageIndex> refuse(std::string* why, std::string reason)
{
    if (why)
        *why = std::move(reason);
    return std::nullopt;
}

}  // namespace

// Two digits make one byte, high digit first: "0aFf" with size 2 gives {0x0a, 0xff}. A wrong
// length or any non-hex digit gives nullopt.
std::optional<std::vector<uint8_t>> DecodeHex(std::string_view text, std::size_t size)
{
    if (text.size() != size * 2)
        return std::nullopt;
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return bytes;
}

std::string EncodeHex(const uint8_t* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::optional<PackageIndex> ParsePackageIndex(std::string_view text, std::string* why)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Every line must end in "\n", the last one too. A trailing "\r" is dropped, so CRLF text
        // parses the same way.
        if (end == std::string_view::npos)
            return refuse(why, "last line not ended");
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end + 1);
    }
    // Empty text yields no lines and fails here. A header with a version line and nothing else is
    // a valid index with no entries.
    if (lines.size() < 2 || lines[0] != "MRBINDEX 1")
        return refuse(why, "not an index of version 1");
    if (lines[1].substr(0, 8) != "version " || lines[1].size() == 8)
        return refuse(why, "no version line");
    if (lines.size() - 2 > kEntryLimit)
        return refuse(why, "too many entries");

    PackageIndex index;
    index.version = std::string(lines[1].substr(8));
    for (const char c : index.version) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return refuse(why, "control character in the version");
    }
    std::set<std::string> files;
    std::set<std::string> folders;
    for (std::size_t n = 2; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        const std::string where = "entry " + std::to_string(n - 1) + ": ";
        IndexEntry entry;
        // The shortest entry is 64 hex digits, a space, one size digit and a space, which is 67
        // characters; the path follows.
        if (line.size() < 67 || line[64] != ' ')
            return refuse(why, where + "malformed");
        const auto hash = DecodeHex(line.substr(0, 64), 32);
        if (!hash)
            return refuse(why, where + "bad SHA-256");
        std::copy(hash->begin(), hash->end(), entry.sha256.begin());
        std::size_t pos = 65;
        std::size_t digits = 0;
        // At most 16 digits are read, so the value cannot overflow uint64_t. A 17th digit sits
        // where the space should be and fails the check below, as does any size above 2^48.
        for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && digits < 16; ++pos, ++digits)
            entry.size = entry.size * 10 + static_cast<uint64_t>(line[pos] - '0');
        if (digits == 0 || pos >= line.size() || line[pos] != ' ' || entry.size > kSizeLimit)
            return refuse(why, where + "bad size");
        entry.path = std::string(line.substr(pos + 1));
        auto components = platform::SplitConfinedName(entry.path);
        if (!components || entry.path.find('\\') != std::string::npos)
            return refuse(why, where + "refused path");
        if (components->size() == 1) {
            for (const char* own : kStageNames) {
                if (::strcasecmp(components->front().c_str(), own) == 0)
                    return refuse(why, where + "refused path (a name the stage keeps)");
            }
        }
        for (const std::string& component : *components) {
            const std::size_t suffix = sizeof kTemporarySuffix - 1;
            if (component.size() >= suffix &&
                ::strcasecmp(component.c_str() + component.size() - suffix, kTemporarySuffix) == 0)
                return refuse(why, where + "refused path (a name of the updater's temporaries)");
        }
        entry.components = std::move(*components);
        // Case is ignored where the files land, so "A/b" and "a/B" are one file.
        std::string prefix;
        // Each proper prefix of the path is lowercased and recorded as a folder: "A/b/c" records
        // "a" and "a/b". A later file "a/B" is then refused, and an earlier file "a" fails this
        // loop.
        for (std::size_t i = 0; i + 1 < entry.components.size(); ++i) {
            prefix += lower(entry.components[i]);
            if (files.count(prefix))
                return refuse(why, where + "a file is also a folder");
            folders.insert(prefix);
            prefix += '/';
        }
        const std::string key = lower(entry.path);
        if (!files.insert(key).second || folders.count(key))
            return refuse(why, where + "listed twice or also a folder");
        index.entries.push_back(std::move(entry));
    }
    return index;
}

bool VerifyIndexSignature(std::string_view index, std::string_view signatureHex,
                          std::string_view publicKeyHex)
{
    // libsodium is set up once per process under call_once. If that fails, every later
    // verification answers false.
    static std::once_flag ready;
    static bool usable = false;
    std::call_once(ready, [] { usable = ::sodium_init() >= 0; });
    if (!usable)
        return false;
    // Trailing white space, such as the final newline of index.sig, is dropped. Leading white
    // space still fails the length check.
    while (!signatureHex.empty() && std::isspace(static_cast<unsigned char>(signatureHex.back())))
        signatureHex.remove_suffix(1);
    const auto signature = DecodeHex(signatureHex, crypto_sign_BYTES);
    const auto key = DecodeHex(publicKeyHex, crypto_sign_PUBLICKEYBYTES);
    if (!signature || !key)
        return false;
    return ::crypto_sign_verify_detached(signature->data(),
                                         reinterpret_cast<const unsigned char*>(index.data()),
                                         index.size(), key->data()) == 0;
}

}  // namespace mrb
