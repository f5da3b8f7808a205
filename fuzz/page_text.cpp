// The text of a loaded server-list page: first byte picks the content type (plain, HTML,
// HTML in UTF-8), the rest is the body. The text is never more than twice the body (a
// line break of one byte becomes "\r\n"), and the reply parser takes it whole. (A page
// may well begin with a blank or a line break: a leading non-breaking space or "<br>".)
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "lounge/PageText.h"
#include "lounge/ServerList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    static const char* const kTypes[] = {"text/plain", "text/html", "text/html; charset=utf-8"};
    const char* type = kTypes[input.byte() % 3];
    const std::string_view rest = input.rest();
    const QByteArray body(rest.data(), static_cast<qsizetype>(rest.size()));
    const std::string text = lounge::pageText(body, type);
    if (text.size() > 2 * rest.size())
        std::abort();
    if (lounge::parseServerListReply(text).size() > static_cast<std::size_t>(lounge::ServerTable::kSlots))
        std::abort();
    return 0;
}
