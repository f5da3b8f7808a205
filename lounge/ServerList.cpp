/*
 * Fetches and applies the lounge's server list from its web script. serverListAddress builds the
 * GET address, and ServerListFetcher requests it under a single-shot deadline and a body-size cap.
 * When the reply finishes, the fetcher turns it into text, then into entries with
 * parseServerListReply, and into a failure reason with serverListReplyFailure. The caller can copy
 * the entries into a ServerTable with applyServerList and show serverListLine. The fetcher tracks
 * one reply in m_reply; cancel, start and onReplyFinished all clear that pointer, and a reply that
 * is no longer tracked is ignored.
 */
#include "lounge/ServerList.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "lounge/LoungeSettings.h"
#include "lounge/TextCodecs.h"

namespace lounge {

std::string urlEncode(std::string_view value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte is tested as unsigned, so bytes above 0x7F are escaped as well. For example a
    // space becomes "%20" and the 0xAC byte becomes "%AC".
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
    // The pass is derived from the caller name alone through passenc, and it is percent-encoded
    // like the name.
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
        // Taking the last "(" and last "/" lets a name contain "(" or "/". Requiring the slash
        // after the parenthesis keeps the host length from going negative.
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
    // An empty list leaves the table unchanged, so a failed load keeps the slots that were already
    // there. Otherwise every slot after the taken ones is reset whole.
    if (taken > 0)
        table.clearFrom(taken);
    return taken;
}

std::string serverListReplyFailure(std::string_view text, std::size_t entries) {
    if (text.substr(0, 2) != "ok")
        return "the reply does not begin with \"ok\"";
    if (entries == 0)
        return "the reply lists no server";
    return {};
}

std::string serverListLine(std::string_view failure) {
    if (failure.empty())
        return kServersLoadedLine;
    return kServersNotLoadedPrefix + std::string(failure);
}

namespace {

// Our own words for a failed request: Qt's error strings may quote the address.
std::string networkFailure(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return "connection refused";
    case QNetworkReply::RemoteHostClosedError:
        return "the server closed the connection";
    case QNetworkReply::HostNotFoundError:
        return "server not found";
    case QNetworkReply::TimeoutError:
        return "no reply in time";
    case QNetworkReply::ProtocolUnknownError:
        return "unsupported address";
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError:
        return "broken reply";
    default:
        // Any other error is shown by its numeric enum value.
        return "network error " + std::to_string(static_cast<int>(error));
    }
}

}  // namespace

ServerListFetcher::ServerListFetcher(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_timer(new QTimer(this)) {
    // Single-shot: each start() arms one deadline covering the whole load.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Ends in onReplyFinished with an "operation cancelled" error: a failed load.
        if (m_reply) {
            m_abortReason = "no reply in time";
            m_reply->abort();
        }
    });
}

ServerListFetcher::~ServerListFetcher() {
    cancel();
}

void ServerListFetcher::cancel() {
    m_timer->stop();
    if (QNetworkReply* reply = m_reply) {
        // The pointer is cleared and the reply disconnected before deletion, so onReplyFinished
        // never sees this reply and finished() is not emitted for it.
        m_reply = nullptr;
        reply->disconnect(this);
        // Deleting the reply ends its request. No abort(): an error the request has
        // already posted would then arrive as a second error of the reply.
        reply->deleteLater();
    }
}

void ServerListFetcher::start(const std::string& address) {
    // The previous load is abandoned and all results are reset, so the getters never mix data from
    // two loads.
    cancel();
    m_loaded = false;
    m_abortReason = nullptr;
    m_failure.clear();
    m_text.clear();
    m_entries.clear();

    QNetworkRequest request(QUrl::fromEncoded(QByteArray::fromStdString(address)));
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &ServerListFetcher::onReplyFinished);
    // Aborts once more than kMaxBodyBytes (1048576) bytes have arrived. The m_reply check stops a
    // reply that has already been dropped from setting the reason of the current load.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > kMaxBodyBytes && m_reply == reply) {
            m_abortReason = "the reply is too large";
            reply->abort();
        }
    });
    m_timer->start(m_timeout);
}

void ServerListFetcher::onReplyFinished() {
    QNetworkReply* reply = m_reply;
    // Ignores a finished() from a reply that was cancelled or replaced.
    if (!reply || sender() != reply)
        return;
    m_timer->stop();
    m_reply = nullptr;
    // deleteLater keeps the reply valid for the rest of this method.
    reply->deleteLater();

    // The status is 0 when no HTTP response arrived.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        const QByteArray body = reply->read(kMaxBodyBytes);
        const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        // A 2xx page counts as loaded even when it yields no entries; m_failure then explains why.
        m_loaded = true;
        m_text = pageText(body, contentType);
        m_entries = parseServerListReply(m_text);
        m_failure = serverListReplyFailure(m_text, m_entries.size());
    } else if (m_abortReason) {
        m_failure = m_abortReason;
    } else if (status != 0) {
        // For example a 404 gives "HTTP status 404".
        m_failure = "HTTP status " + std::to_string(status);
    } else {
        m_failure = networkFailure(reply->error());
    }
    emit finished(m_loaded);
}

}  // namespace lounge
