// Text rules of the lounge conversation: what free text may carry onto the wire, how a
// received chat line and whisper are cut, and which parts of a chat line are links.
#pragma once

#include "lounge/TextCodecs.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

// Free text typed or pasted by the user (chat line, whisper, user name, race
// description) without "~" and the field separator 0xAC: either would let the text end
// its field or start a message of its own at the server and at every other client.
std::string freeText(std::string_view text);

// A received chat line: the text before the first separator and the colour after it
// (none when the payload holds no separator).
struct ChatLine {
    std::string text;
    std::optional<Rgb> colour;
};
ChatLine chatLineOf(std::string_view payload);

// A received whisper: sender before the first separator, text after it; with no
// separator the sender is empty and the text is the whole payload.
struct Whisper {
    std::string sender;
    std::string text;
};
Whisper whisperOf(std::string_view payload);

// A link found in a chat line: byte range and the address it opens.
struct ChatLink {
    std::size_t start = 0;
    std::size_t length = 0;
    std::string address;
    friend bool operator==(const ChatLink&, const ChatLink&) = default;
};
// Links in a line: words starting with "http://", "https://", "mailto:" or "www."
// (opened as "http://www..."), up to the next blank or control character, without
// trailing punctuation.
std::vector<ChatLink> findLinks(std::string_view text);
// Only web pages and mail addresses are opened from the chat box: the lines come from
// other users, and any other scheme could start a program or open a local file.
bool isOpenableLink(std::string_view address);

// A web address as a system line may show it: without the user name and password that
// an address may carry before its host.
std::string shownAddress(std::string_view address);

inline constexpr const char* kNoBrowserLine = "No web browser to open ";

}  // namespace lounge
