// The text content of a loaded web page, as a browser's page control gives its inner
// text: tags vanish, runs of white space collapse to one blank (none at the start or end
// of a line), "<br>" and the edges of block elements (p, div, li, tr, headings, ...)
// break lines, a line break is "\r\n", entities decode, and title, script and style
// elements are not text. The work is linear in the size of the page, whatever it holds.
#pragma once

#include <QByteArray>

#include <string>
#include <string_view>

namespace lounge {

// Lounge texts are single bytes: a page in UTF-8 (by its content type or a meta charset)
// is brought to Latin-1, characters beyond it become "?". A body that is not HTML
// (content type without "html" and a first non-blank byte other than "<") is taken as
// it is.
std::string pageText(const QByteArray& body, const QByteArray& contentType);

// The HTML conversion alone, for a page whose bytes are Latin-1 (utf8 false) or UTF-8.
std::string htmlText(std::string_view html, bool utf8);

}  // namespace lounge
