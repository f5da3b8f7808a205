// The links of a received chat line, as the chat box marks them: in order, apart, inside
// the line, each starting a word with one of the link starts, free of blanks, controls
// and markup characters, without trailing punctuation, and opening an address the chat
// box may open (the characters that spell it, "http://" put before "www.").
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lounge/LoungeText.h"

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    std::size_t after = 0;
    for (const lounge::ChatLink& link : lounge::findLinks(line)) {
        if (link.start < after || link.length == 0 || link.start + link.length > line.size())
            std::abort();
        after = link.start + link.length;
        const std::string_view spelt = line.substr(link.start, link.length);
        for (const char c : spelt) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte <= ' ' || byte == 0x7F || c == '"' || c == '<' || c == '>')
                std::abort();
        }
        if (std::string_view(".,;:!?)]}'").find(spelt.back()) != std::string_view::npos)
            std::abort();
        if (link.start > 0) {
            const auto before = static_cast<unsigned char>(line[link.start - 1]);
            if (before > ' ' && before != 0x7F && before != '"' && before != '<' && before != '>' &&
                before != '(' && before != '[')
                std::abort();
        }
        const bool www = startsWithNoCase(spelt, "www.");
        if (!www && !startsWithNoCase(spelt, "http://") && !startsWithNoCase(spelt, "https://") &&
            !startsWithNoCase(spelt, "mailto:"))
            std::abort();
        if (link.address != (www ? "http://" : "") + std::string(spelt) || !lounge::isOpenableLink(link.address))
            std::abort();
    }
    return 0;
}
