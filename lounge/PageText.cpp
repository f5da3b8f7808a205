/*
 * Converts an HTTP body to lounge text: pageText decides whether the body is HTML and whether it
 * is UTF-8, then runs one Converter pass over the bytes. The Converter sends each '<' to markup
 * and each '&' to entity, and every other byte to character; these, together with literal,
 * lineBreak and blockEdge, share flags that hold back blanks and block breaks until real text
 * follows. Hidden elements are skipped by a forward scan to their closing tag, and pre elements
 * turn collapsing white space into kept line breaks. For a UTF-8 page the output stays UTF-8 until
 * htmlText brings it to Latin-1 at the end.
 */
#include "lounge/PageText.h"

#include <QString>

#include <array>
#include <cstdint>

namespace lounge {

namespace {

// Every look-ahead below is bounded or consumes what it passes over, so each byte of the
// page is looked at a fixed number of times.
constexpr std::size_t kMaxEntityLength = 32;
// A name longer than this is cut to 17 characters, which can match none of the short element names
// tested below.
constexpr std::size_t kMaxTagName = 16;

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Names of the Latin-1 characters 160..255, in order.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy",
    "ordf", "laquo", "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute",
    "micro", "para", "middot", "cedil", "sup1", "ordm", "raquo", "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig",
    "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml",
    "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash",
    "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute",
    "acirc", "atilde", "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc",
    "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde", "ograve", "oacute",
    "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml",
    "yacute", "thorn", "yuml"};

// The code point of a named entity, or -1.
long namedEntity(std::string_view name) {
    // A bare "&" or "&;" gives an empty name, which is no entity, so the '&' stays as text.
    if (name.empty())
        return -1;
    if (name == "amp") return '&';
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "quot") return '"';
    if (name == "apos") return '\'';
    // Matching is exact and case-sensitive, so "&AMP;" stays text; the index i gives code point
    // 160 + i, e.g. "copy" at index 9 gives 169.
    for (std::size_t i = 0; i < kLatin1Names.size(); ++i) {
        if (name == kLatin1Names[i])
            return static_cast<long>(160 + i);
    }
    return -1;
}

bool isBlockElement(std::string_view name) {
    static constexpr std::string_view kBlocks[] = {
        "p", "div", "li", "ul", "ol", "dl", "dt", "dd", "tr", "td", "th", "table",
        "caption", "thead", "tbody", "tfoot", "h1", "h2", "h3", "h4", "h5", "h6",
        "blockquote", "pre", "hr", "address", "center", "form", "fieldset", "body",
        "html", "section", "article", "header", "footer", "nav", "aside", "main"};
    for (std::string_view block : kBlocks) {
        if (name == block)
            return true;
    }
    return false;
}

// Elements whose content is not text of the page.
bool isHiddenElement(std::string_view name) {
    return name == "title" || name == "script" || name == "style" || name == "template" ||
           name == "noscript" || name == "textarea" || name == "select";
}

// Each handler returns the index at which scanning resumes, always past the byte it started at, so
// run ends after one pass over the page.
class Converter {
public:
    Converter(std::string_view html, bool utf8) : m_html(html), m_utf8(utf8) {
        m_out.reserve(html.size());
    }

    std::string run() {
        std::size_t i = 0;
        while (i < m_html.size()) {
            const char c = m_html[i];
            if (c == '<')
                i = markup(i);
            else if (c == '&')
                i = entity(i);
            else {
                // A raw no-break space of a Latin-1 page never collapses.
                if (!m_utf8 && static_cast<unsigned char>(c) == 0xA0)
                    literal(0xA0);
                else
                    character(c);
                ++i;
            }
        }
        return std::move(m_out);
    }

private:
    // Text content. Collapsible white space only marks a blank to come; the blank is
    // written when more text follows on the same line.
    void character(char c) {
        // Outside pre, white space never reaches the output directly: at a line start it is
        // dropped, elsewhere it only sets m_pendingSpace, so "a  \n b" gives "a b".
        if (m_preDepth == 0 && isSpace(c)) {
            if (!m_atLineStart)
                m_pendingSpace = true;
            return;
        }
        if (m_preDepth > 0 && (c == '\n' || c == '\r')) {
            // In preformatted text each source line break is a line break ("\r\n" once).
            if (c == '\r' || m_lastPreCr == false)
                lineBreak();
            m_lastPreCr = c == '\r';
            return;
        }
        m_lastPreCr = false;
        // A block break owed from an earlier edge is written only now that text follows, so block
        // edges at the end of the page add no line.
        flushBreaks();
        if (m_pendingSpace && !m_atLineStart)
            m_out += ' ';
        m_pendingSpace = false;
        m_out += c;
        m_atLineStart = false;
    }

    // A character that never collapses (a no-break space, or text from an entity).
    void literal(long code) {
        flushBreaks();
        if (m_pendingSpace && !m_atLineStart)
            m_out += ' ';
        m_pendingSpace = false;
        m_atLineStart = false;
        // A no-break space is written as an ordinary blank, but unlike collapsible white space it
        // appears even at a line start and right after another blank.
        if (code == 0xA0) {
            m_out += ' ';
        } else if (code < 0x80 || (!m_utf8 && code < 0x100)) {
            m_out += static_cast<char>(code);
        } else if (!m_utf8 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            m_out += '?';
        } else {
            // Kept as UTF-8 here; the whole text is brought to Latin-1 at the end.
            const auto u = static_cast<std::uint32_t>(code);
            // Two bytes below 0x800, three below 0x10000, else four; e.g. 0x20AC gives E2 82 AC.
            if (u < 0x800) {
                m_out += static_cast<char>(0xC0 | (u >> 6));
            } else {
                if (u < 0x10000) {
                    m_out += static_cast<char>(0xE0 | (u >> 12));
                } else {
                    m_out += static_cast<char>(0xF0 | (u >> 18));
                    m_out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
                }
                m_out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            }
            m_out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }

    void flushBreaks() {
        // Writing the break clears any pending blank, so the new line never starts with one.
        if (m_pendingBlockBreak && !m_out.empty()) {
            m_out += "\r\n";
            m_atLineStart = true;
            m_pendingSpace = false;
        }
        m_pendingBlockBreak = false;
    }

    // Unlike a block edge, a <br> always writes a break, so two in a row leave an empty line; an
    // owed block break is written before it.
    void lineBreak() {
        flushBreaks();
        m_out += "\r\n";
        m_atLineStart = true;
        m_pendingSpace = false;
    }

    // The edge of a block element: the text after it starts a line of its own, however
    // many edges meet.
    void blockEdge() {
        // The flag is set once however many edges meet, so "</p><p>" between two texts gives one
        // "\r\n"; a blank pending before the edge is dropped.
        if (!m_atLineStart)
            m_pendingBlockBreak = true;
        m_pendingSpace = false;
    }

    std::size_t entity(std::size_t at) {
        // At most 32 bytes after the '&' are read, so each '&' costs a bounded scan however long
        // the run of letters or digits behind it.
        const std::string_view rest = m_html.substr(at + 1, kMaxEntityLength);
        std::size_t n = 0;
        long code = -1;
        if (!rest.empty() && rest[0] == '#') {
            const bool hexForm = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            n = hexForm ? 2 : 1;
            const std::size_t first = n;
            long value = 0;
            while (n < rest.size()) {
                const char d = rest[n];
                int digit = -1;
                if (isDigit(d))
                    digit = d - '0';
                else if (hexForm && d >= 'a' && d <= 'f')
                    digit = d - 'a' + 10;
                else if (hexForm && d >= 'A' && d <= 'F')
                    digit = d - 'A' + 10;
                if (digit < 0)
                    break;
                // Once the value passes 0x10FFFF further digits are consumed but no longer added,
                // so the long cannot overflow; such a value then becomes '?'.
                if (value <= 0x10FFFF)
                    value = value * (hexForm ? 16 : 10) + digit;
                ++n;
            }
            if (n > first)
                code = (value == 0 || value > 0x10FFFF) ? '?' : value;
        } else {
            while (n < rest.size() && (isLetter(rest[n]) || isDigit(rest[n])))
                ++n;
            // The name runs to the first byte that is neither letter nor digit, so "&ampx;" is
            // looked up as "ampx" and fails.
            code = namedEntity(rest.substr(0, n));
        }
        // An unknown entity writes '&' and resumes right after it, so the rest of its name is read
        // again as ordinary text.
        if (code < 0) {
            literal('&');
            return at + 1;
        }
        // The ';' is optional: "&amp" and "&amp;" both give '&'.
        if (n < rest.size() && rest[n] == ';')
            ++n;
        literal(code);
        return at + 1 + n;
    }

    // Index just past the '>' that ends the tag opened at `from`, quotes honoured; the
    // end of the page when there is none.
    std::size_t tagEnd(std::size_t from) const {
        // A '>' inside a quoted attribute value such as title="a>b" does not end the tag; an
        // unclosed quote makes the tag run to the end of the page.
        char quote = 0;
        for (std::size_t i = from; i < m_html.size(); ++i) {
            const char c = m_html[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i + 1;
            }
        }
        return m_html.size();
    }

    // Index just past "</name ...>", or the end of the page. Case-insensitive; one pass.
    std::size_t skipTo(std::size_t from, std::string_view name) const {
        // The name is already lower case; it must be followed by a byte that is neither letter nor
        // digit, so "</scripts>" does not close a script.
        for (std::size_t i = from; i + 2 + name.size() <= m_html.size(); ++i) {
            if (m_html[i] != '<' || m_html[i + 1] != '/')
                continue;
            bool same = true;
            for (std::size_t k = 0; k < name.size() && same; ++k)
                same = lower(m_html[i + 2 + k]) == name[k];
            const std::size_t after = i + 2 + name.size();
            if (same && (after == m_html.size() || (!isLetter(m_html[after]) && !isDigit(m_html[after]))))
                return tagEnd(after);
        }
        return m_html.size();
    }

    std::size_t markup(std::size_t at) {
        const std::string_view rest = m_html.substr(at + 1);
        // The search for "-->" starts four bytes after the '<', so "<!-->" does not close itself;
        // without any "-->" the rest of the page is dropped.
        if (rest.substr(0, 3) == "!--") {
            const std::size_t end = m_html.find("-->", at + 4);
            return end == std::string_view::npos ? m_html.size() : end + 3;
        }
        // Declarations such as "<!DOCTYPE html>" and processing instructions are dropped whole.
        if (!rest.empty() && (rest[0] == '!' || rest[0] == '?'))
            return tagEnd(at + 1);
        const bool closing = !rest.empty() && rest[0] == '/';
        const std::size_t nameStart = at + 1 + (closing ? 1 : 0);
        // A '<' not followed by a letter, or by '/' and a letter, is text, as in "a < b".
        if (nameStart >= m_html.size() || !isLetter(m_html[nameStart])) {
            // Not a tag: a plain "<".
            character('<');
            return at + 1;
        }
        std::string name;
        std::size_t i = nameStart;
        while (i < m_html.size() && (isLetter(m_html[i]) || isDigit(m_html[i]))) {
            if (name.size() <= kMaxTagName)
                name += lower(m_html[i]);
            ++i;
        }
        const std::size_t end = tagEnd(i);
        if (closing) {
            // The depth never goes below zero, so a stray "</pre>" changes nothing; nested pre
            // elements need as many closing tags.
            if (name == "pre" && m_preDepth > 0)
                --m_preDepth;
            if (isBlockElement(name))
                blockEdge();
            return end;
        }
        if (name == "br") {
            lineBreak();
            return end;
        }
        if (isHiddenElement(name)) {
            // A hidden element written as "<script/>" has no content to skip; otherwise everything
            // up to its closing tag is dropped, and without one the rest of the page.
            const bool selfClosed = end >= 2 && m_html[end - 2] == '/';
            return selfClosed ? end : skipTo(end, name);
        }
        if (isBlockElement(name))
            blockEdge();
        // A pre is also a block element, so it both starts a new line and makes white space count
        // until its closing tag.
        if (name == "pre")
            ++m_preDepth;
        return end;
    }

    std::string_view m_html;
    bool m_utf8;
    std::string m_out;
    // True while nothing has been written since the last line break or the start; blanks are never
    // written here.
    bool m_atLineStart = true;
    bool m_pendingSpace = false;
    // Set by a block edge after text; turned into "\r\n" only when more text comes.
    bool m_pendingBlockBreak = false;
    bool m_lastPreCr = false;
    // Number of open pre elements; white space is kept and line breaks are copied while it is
    // above zero.
    int m_preDepth = 0;
};

bool looksLikeHtml(const QByteArray& body, const QByteArray& contentType) {
    // A content type naming html decides alone; otherwise the first non-blank byte must be '<',
    // and an empty or all-blank body is not HTML.
    if (contentType.toLower().contains("html"))
        return true;
    for (char c : body) {
        if (isSpace(c))
            continue;
        return c == '<';
    }
    return false;
}

// The charset named in the content type, or else in a meta element near the top of the
// page.
bool isUtf8(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray type = contentType.toLower();
    // A charset in the content type overrides any meta element; any charset other than UTF-8 there
    // means Latin-1.
    if (type.contains("charset"))
        return type.contains("utf-8") || type.contains("utf8");
    // Only the first 1024 bytes are searched, and only 20 bytes from the first "charset" are
    // checked, enough for charset="utf-8".
    const QByteArray head = body.left(1024).toLower();
    const qsizetype at = head.indexOf("charset");
    if (at < 0)
        return false;
    const QByteArray value = head.mid(at, 20);
    return value.contains("utf-8") || value.contains("utf8");
}

}  // namespace

std::string htmlText(std::string_view html, bool utf8) {
    std::string text = Converter(html, utf8).run();
    if (!utf8)
        return text;
    // Raw page bytes passed through unchanged and entity text was encoded as UTF-8, so the whole
    // output is UTF-8 here.
    QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // A raw no-break space of a UTF-8 page would otherwise survive the conversion as byte 0xA0;
    // here it becomes a blank like one from an entity.
    decoded.replace(QChar(0xA0), QLatin1Char(' '));
    const QByteArray latin1 = decoded.toLatin1();
    return std::string(latin1.constData(), static_cast<std::size_t>(latin1.size()));
}

std::string pageText(const QByteArray& body, const QByteArray& contentType) {
    // A non-HTML body is returned byte for byte, with no charset conversion.
    const std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));
    if (!looksLikeHtml(body, contentType))
        return std::string(bytes);
    return htmlText(bytes, isUtf8(body, contentType));
}

}  // namespace lounge
