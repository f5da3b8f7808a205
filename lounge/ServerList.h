// The server list from the lounge's web script: the script address, the reply parser
// and the fetcher that loads the page.
//
// Reply: the page's text begins with "ok"; then entries, each three skipped characters,
// name, "(", host, "/", port, ")". Within an entry the last "(" and the last "/" before
// its ")" delimit the fields. An entry that lacks either, whose name or host is empty,
// whose host holds a ":" (the server files could not store it), or whose port is not a
// number in 1..65535 is skipped without using up a slot. At most ten entries are taken.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lounge/PageText.h"
#include "lounge/ServerTable.h"

class QNetworkAccessManager;
class QTimer;

namespace lounge {

struct LoungeSettings;

// Percent-encoding of a query value: every byte but A-Z a-z 0-9 "-" "_" "." "~" as
// "%XX" (upper-case hex).
std::string urlEncode(std::string_view value);

// webBase + "server1.php" + "?callername=" + callerName + "&callerpass=" +
// passenc(callerName), the two query values percent-encoded. Throws CodecError (from
// passenc) for a caller name longer than the digit codec carries.
std::string serverListAddress(std::string_view webBase, std::string_view callerName);
std::string serverListAddress(const LoungeSettings& settings);

// The entries of a reply text, in order, at most ServerTable::kSlots, each with
// source "A"; empty when the text does not begin with "ok".
std::vector<ServerSlot> parseServerListReply(std::string_view text);

// Reply steps 1 and 2: the entries fill slots 0, 1, ... of the table; when at least one
// was taken, name, host, port and source of the remaining slots up to 9 become empty.
// Returns the number of entries taken.
int applyServerList(ServerTable& table, const std::vector<ServerSlot>& entries);

// What went wrong when a list gives no server: a reply that does not begin with "ok",
// or one that does but holds no usable entry; "" for a reply with entries.
std::string serverListReplyFailure(std::string_view text, std::size_t entries);

// The system line that ends a server-list load: "IP Servers Loaded - Please Login" for
// a list that loaded, "Server List Not Loaded - " + failure otherwise.
std::string serverListLine(std::string_view failure);
inline constexpr const char* kServersNotLoadedPrefix = "Server List Not Loaded - ";

// Loads the script page and parses it. One request at a time: start() while a load is
// running abandons the running one (its result is never reported), and so does
// cancel(). Every start() that is not abandoned ends in exactly one finished(): also a
// failed load (no connection, error status, time-out) completes, with no entry (as a
// reply without "ok"). Lives on the GUI thread.
class ServerListFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};
    static constexpr qint64 kMaxBodyBytes = 1 << 20;

    explicit ServerListFetcher(QObject* parent = nullptr);
    ~ServerListFetcher() override;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // GET the address (as made by serverListAddress).
    void start(const std::string& address);
    // Abandons a running load: it never reports. Nothing happens when none runs.
    void cancel();
    bool busy() const { return m_reply != nullptr; }

    // Results of the last finished load.
    bool loaded() const { return m_loaded; }            // a 2xx page arrived
    const std::string& text() const { return m_text; }  // its text content
    const std::vector<ServerSlot>& entries() const { return m_entries; }
    // Why the last load gave no server ("" when it gave some): the status, the network
    // failure, or what was wrong with the reply. Never holds the address (its query
    // carries the caller's pass).
    const std::string& failure() const { return m_failure; }

signals:
    // The load ended; entries() holds what was parsed (empty on failure).
    void finished(bool loaded);

private:
    void onReplyFinished();

    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_timer = nullptr;  // bounds the whole load, not just a quiet spell
    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    bool m_loaded = false;
    const char* m_abortReason = nullptr;  // why we aborted the running reply
    std::string m_failure;
    std::string m_text;
    std::vector<ServerSlot> m_entries;
};

}  // namespace lounge
