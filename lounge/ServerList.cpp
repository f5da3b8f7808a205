#include "lounge/ServerList.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cctype>

#include "lounge/LoungeSettings.h"
#include "lounge/TextCodecs.h"

namespace lounge {

std::string urlEncode(std::string_view value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string serverListAddress(std::string_view webBase, std::string_view callerName) {
    std::string address(webBase);
    address += "server1.php";
    address += "?callername=";
    address += urlEncode(callerName);
    address += "&callerpass=";
    address += urlEncode(passenc(callerName));
    return address;
}

std::string serverListAddress(const LoungeSettings& settings) {
    return serverListAddress(settings.webBase, settings.callerName);
}

std::vector<ServerSlot> parseServerListReply(std::string_view text) {
    std::vector<ServerSlot> entries;
    if (text.substr(0, 2) != "ok")
        return entries;
    std::size_t pos = 2;
    while (entries.size() < static_cast<std::size_t>(ServerTable::kSlots)) {
        const std::size_t close = text.find(')', pos);
        if (close == std::string_view::npos)
            break;
        const std::string_view segment = text.substr(pos, close - pos);
        pos = close + 1;
        // An entry without its delimiters is skipped whole rather than turned into a
        // slot of fragments; it does not use up one of the ten slots.
        if (segment.size() < 3)
            continue;
        const std::string_view entry = segment.substr(3);
        const std::size_t open = entry.rfind('(');
        const std::size_t slash = entry.rfind('/');
        if (open == std::string_view::npos || slash == std::string_view::npos || slash < open)
            continue;
        ServerSlot slot;
        slot.name = entry.substr(0, open);
        slot.host = entry.substr(open + 1, slash - open - 1);
        const auto port = parsePort(entry.substr(slash + 1));
        if (!port || slot.name.empty() || slot.host.empty() || !isStorableHost(slot.host))
            continue;
        slot.port = std::to_string(*port);
        slot.source = kServerSourceWeb;
        entries.push_back(std::move(slot));
    }
    return entries;
}

int applyServerList(ServerTable& table, const std::vector<ServerSlot>& entries) {
    int taken = 0;
    for (const auto& entry : entries) {
        if (taken >= ServerTable::kSlots)
            break;
        ServerSlot& slot = table.slot(taken++);
        slot = entry;
        slot.source = kServerSourceWeb;
    }
    if (taken > 0)
        table.clearFrom(taken);
    return taken;
}

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(text[at + i]) != word[i])
            return false;
    }
    return true;
}

std::size_t findNoCase(std::string_view text, std::string_view word, std::size_t from) {
    for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
        if (startsWithNoCase(text, i, word))
            return i;
    }
    return std::string_view::npos;
}

// Decodes the entity at text[at] == '&'; returns the bytes and how many were used.
std::pair<std::string, std::size_t> decodeEntity(std::string_view text, std::size_t at) {
    const std::size_t semi = text.find(';', at);
    if (semi == std::string_view::npos || semi - at > 10)
        return {"&", 1};
    const std::string_view name = text.substr(at + 1, semi - at - 1);
    const std::size_t used = semi - at + 1;
    if (name == "amp")
        return {"&", used};
    if (name == "lt")
        return {"<", used};
    if (name == "gt")
        return {">", used};
    if (name == "quot")
        return {"\"", used};
    if (name == "apos" || name == "#39")
        return {"'", used};
    if (name == "nbsp")
        return {" ", used};
    if (name.size() >= 2 && name[0] == '#') {
        const bool hexForm = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hexForm ? 2 : 1);
        unsigned long code = 0;
        bool ok = !digits.empty();
        for (char c : digits) {
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hexForm && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hexForm && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0 || code > 0x10FFFF) {
                ok = false;
                break;
            }
            code = code * (hexForm ? 16 : 10) + static_cast<unsigned long>(d);
        }
        // Lounge texts are single bytes: anything beyond a byte cannot appear in them.
        if (ok)
            return {std::string(1, code < 256 ? static_cast<char>(code) : '?'), used};
    }
    return {"&", 1};
}

bool looksLikeHtml(const QByteArray& body, const QByteArray& contentType) {
    if (contentType.toLower().contains("html"))
        return true;
    for (char c : body) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '<';
    }
    return false;
}

}  // namespace

std::string pageText(const QByteArray& body, const QByteArray& contentType) {
    const std::string_view html(body.constData(), static_cast<std::size_t>(body.size()));
    if (!looksLikeHtml(body, contentType))
        return std::string(html);

    std::string text;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '&') {
            auto [bytes, used] = decodeEntity(html, i);
            text += bytes;
            i += used;
            continue;
        }
        if (c != '<') {
            text += c;
            ++i;
            continue;
        }
        if (html.substr(i, 4) == "<!--") {
            const std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const std::size_t close = html.find('>', i);
        if (close == std::string_view::npos)
            break;
        std::size_t nameStart = i + 1;
        const bool closing = nameStart < close && html[nameStart] == '/';
        if (closing)
            ++nameStart;
        std::size_t nameEnd = nameStart;
        while (nameEnd < close && std::isalnum(static_cast<unsigned char>(html[nameEnd])))
            ++nameEnd;
        std::string name;
        for (std::size_t k = nameStart; k < nameEnd; ++k)
            name += lower(html[k]);
        i = close + 1;
        if (closing)
            continue;
        if (name == "br") {
            text += '\n';
        } else if (name == "head" || name == "script" || name == "style" || name == "title") {
            // Not rendered: skip to the element's end tag.
            const std::size_t end = findNoCase(html, "</" + name, i);
            if (end == std::string_view::npos) {
                i = html.size();
            } else {
                const std::size_t gt = html.find('>', end);
                i = gt == std::string_view::npos ? html.size() : gt + 1;
            }
        }
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first);
}

ServerListFetcher::ServerListFetcher(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Ends in onReplyFinished with an "operation cancelled" error: a failed load.
        if (m_reply)
            m_reply->abort();
    });
}

ServerListFetcher::~ServerListFetcher() {
    cancel();
}

void ServerListFetcher::cancel() {
    m_timer->stop();
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        // Deleting the reply ends its request. No abort(): an error the request has
        // already posted would then arrive as a second error of the reply.
        reply->deleteLater();
    }
}

void ServerListFetcher::start(const std::string& address) {
    cancel();
    m_loaded = false;
    m_text.clear();
    m_entries.clear();

    QNetworkRequest request(QUrl::fromEncoded(QByteArray::fromStdString(address)));
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &ServerListFetcher::onReplyFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > kMaxBodyBytes && m_reply == reply)
            reply->abort();
    });
    m_timer->start(m_timeout);
}

void ServerListFetcher::onReplyFinished() {
    QNetworkReply* reply = m_reply;
    if (!reply || sender() != reply)
        return;
    m_timer->stop();
    m_reply = nullptr;
    reply->deleteLater();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        const QByteArray body = reply->read(kMaxBodyBytes);
        const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        m_loaded = true;
        m_text = pageText(body, contentType);
        m_entries = parseServerListReply(m_text);
    }
    emit finished(m_loaded);
}

}  // namespace lounge
