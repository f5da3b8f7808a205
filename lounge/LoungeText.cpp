/*
 * Implements the lounge's byte-level text rules, and none of them keeps any state. freeText strips
 * the marker and separator characters from user text. chatLineOf and whisperOf cut a received
 * payload at its first field separator. findLinks scans a chat line for words that start a link,
 * isOpenableLink limits which schemes may be opened, and shownAddress removes the credentials from
 * an address's authority.
 */
#include "lounge/LoungeText.h"

#include "lounge/ProtocolCodes.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace lounge {

namespace {

// Only the text side is lowercased, so prefix must already be lowercase, as every entry of
// kLinkStarts is.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

constexpr std::array<std::string_view, 4> kLinkStarts{"http://", "https://", "mailto:", "www."};

bool endsLink(unsigned char c)
{
    // Any byte up to and including space (the control characters and blanks), DEL, a quote or an
    // angle bracket ends a link. Bytes of 0x80 and above stay inside it.
    return c <= ' ' || c == 0x7F || c == '"' || c == '<' || c == '>';
}

bool trailingPunctuation(char c)
{
    return std::string_view(".,;:!?)]}'").find(c) != std::string_view::npos;
}

}  // namespace

std::string freeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != protocol::kMarkerChar && c != protocol::kFieldSeparator)
            out += c;
    return out;
}

ChatLine chatLineOf(std::string_view payload)
{
    const std::size_t separator = payload.find(protocol::kFieldSeparator);
    if (separator == std::string_view::npos)
        return {std::string(payload), std::nullopt};
    // Only the first separator splits the payload; any later separator stays in the part handed to
    // StrToColor.
    return {std::string(payload.substr(0, separator)), StrToColor(payload.substr(separator + 1))};
}

Whisper whisperOf(std::string_view payload)
{
    const std::size_t separator = payload.find(protocol::kFieldSeparator);
    if (separator == std::string_view::npos)
        return {{}, std::string(payload)};
    // Later separators stay inside the whisper text.
    return {std::string(payload.substr(0, separator)), std::string(payload.substr(separator + 1))};
}

std::vector<ChatLink> findLinks(std::string_view text)
{
    std::vector<ChatLink> links;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A link starts a word.
        const bool wordStart = pos == 0 || endsLink(static_cast<unsigned char>(text[pos - 1])) ||
                               text[pos - 1] == '(' || text[pos - 1] == '[';
        const auto start = std::find_if(kLinkStarts.begin(), kLinkStarts.end(),
                                        [&](std::string_view prefix) { return startsWithNoCase(text.substr(pos), prefix); });
        if (!wordStart || start == kLinkStarts.end()) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !endsLink(static_cast<unsigned char>(text[end])))
            ++end;
        while (end > pos && trailingPunctuation(text[end - 1]))
            --end;
        // A bare prefix gives no link. For example, "mailto:" followed by a blank is trimmed to
        // "mailto", six bytes, which is not longer than the seven-byte prefix.
        if (end - pos > start->size()) {
            std::string address(text.substr(pos, end - pos));
            if (*start == "www.")
                address = "http://" + address;
            links.push_back({pos, end - pos, std::move(address)});
        }
        // The scan resumes after the word just examined, so its inner text is not matched again.
        // The max guarantees that each pass moves at least one byte.
        pos = std::max(end, pos + 1);
    }
    return links;
}

bool isOpenableLink(std::string_view address)
{
    return startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://") ||
           startsWithNoCase(address, "mailto:");
}

std::string shownAddress(std::string_view address)
{
    // scheme "://" [user [":" password] "@"] host ...: the part before the last "@" of
    // the authority goes.
    const std::size_t scheme = address.find("://");
    // Addresses without "://", such as mailto: ones, are returned unchanged.
    if (scheme == std::string_view::npos)
        return std::string(address);
    const std::size_t authority = scheme + 3;
    const std::size_t end = address.find_first_of("/?#", authority);
    const std::string_view host = address.substr(authority, end == std::string_view::npos ? std::string_view::npos
                                                                                          : end - authority);
    const std::size_t at = host.rfind('@');
    if (at == std::string_view::npos)
        return std::string(address);
    std::string shown(address.substr(0, authority));
    shown.append(address.substr(authority + at + 1));
    return shown;
}

}  // namespace lounge
