// Server-list web script: address, reply parsing, page text and the fetcher against a
// loopback HTTP peer.
#include <gtest/gtest.h>

#include "lounge/tests/TestTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include "lounge/LoungeSettings.h"
#include "lounge/ServerList.h"
#include "lounge/TextCodecs.h"
#include "tests/peers/HttpPeer.h"

using lounge::ServerSlot;
using lounge::ServerTable;

using loungetest::undigits;

namespace {

// Slots from the web list always carry source "A", so expected entries only need a name, a host
// and a port.
ServerSlot web(std::string name, std::string host, std::string port) {
    return {std::move(name), std::move(host), std::move(port), "A"};
}

// Letters, digits and "-_.~" pass through, and every other byte becomes %XX in upper-case hex. The
// raw byte 0xAC stays one byte and becomes %AC, and an empty string stays empty.
TEST(ServerListAddress, QueryValuesArePercentEncoded) {
    struct Case {
        const char *plain, *encoded;
    };
    for (const Case& c : {Case{"quiver", "quiver"}, Case{"a b&c=d", "a%20b%26c%3Dd"},
                          Case{"A-z_0.9~", "A-z_0.9~"}, Case{"\xAC/?#+%", "%AC%2F%3F%23%2B%25"},
                          Case{"", ""}})
        EXPECT_EQ(lounge::urlEncode(c.plain), c.encoded) << c.plain;

    // The seed makes the random part of the password repeatable. The checks below still only rely
    // on its length, its digits and the round trip through undigits.
    lounge::seedCodecRandom(3);
    const std::string address = lounge::serverListAddress("http://lounge.example/rdn/", "q u&v");
    const std::string head = "http://lounge.example/rdn/server1.php?callername=q%20u%26v&callerpass=";
    ASSERT_EQ(address.substr(0, head.size()), head);
    const std::string pass = address.substr(head.size());
    // The five-character name "q u&v" gives 21 digits, which is 3 × (2 + 5).
    EXPECT_EQ(pass.size(), 3u * (2 + 5));
    EXPECT_EQ(pass.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(undigits(pass), "q u&v");

    lounge::LoungeSettings settings;
    settings.webBase = "http://w/";
    // rfind at position 0 checks for a prefix. Default settings use the caller name "quiver", and
    // the address is built on settings.webBase.
    EXPECT_EQ(lounge::serverListAddress(settings).rfind("http://w/server1.php?callername=quiver&callerpass=", 0), 0u);
}

TEST(ServerListReply, EntriesAreParsedAsTheScriptSendsThem) {
    struct Case {
        const char* label;
        std::string reply;
        std::vector<ServerSlot> entries;
    };
    // Each entry here is preceded by a three-character separator such as "<3>", like "\r\n1" and
    // "---" in the cases below.
    std::string twelve = "ok";
    std::vector<ServerSlot> firstTen;
    for (int i = 0; i < 12; ++i) {
        twelve += "<" + std::to_string(i % 10) + ">AX - S" + std::to_string(i) + "(10.0.0." + std::to_string(i) +
                  "/" + std::to_string(2300 + i) + ")";
        if (i < 10)
            firstTen.push_back(web("AX - S" + std::to_string(i), "10.0.0." + std::to_string(i), std::to_string(2300 + i)));
    }
    // The reply must start with lowercase "ok" at byte 0, and each entry skips three characters
    // first. Within an entry, the last '(' ends the name and the last '/' splits host from port.
    // Entries lacking these, with an empty name or host, a ':' in the host, or a port outside
    // 1–65535 or not all digits are skipped. "080" comes back as "80".
    const Case cases[] = {
        {"two entries", "ok\r\n1AX - Home(10.0.0.1/2300)\r\n2TZ - Club (x(club.example/80)",
         {web("AX - Home", "10.0.0.1", "2300"), web("TZ - Club (x", "club.example", "80")}},
        {"twelve entries take ten", twelve, firstTen},
        {"no ok", "OK   AX - Home(10.0.0.1/2300)", {}},
        {"ok later", " ok  AX - Home(10.0.0.1/2300)", {}},
        {"empty", "", {}},
        {"ok alone", "ok", {}},
        {"last ( and / delimit", "ok---AX - a/b(c(host/x/2300)", {web("AX - a/b(c", "host/x", "2300")}},
        {"no ( skipped", "ok---AX - Bad host/80)---AX - Good(h/81)", {web("AX - Good", "h", "81")}},
        {"no / skipped", "ok---AX - Bad(host 80)---AX - Good(h/81)", {web("AX - Good", "h", "81")}},
        {"/ before ( skipped", "ok---AX - a/b(host)---AX - Good(h/81)", {web("AX - Good", "h", "81")}},
        {"short entry skipped", "ok-)---AX - Good(h/81)", {web("AX - Good", "h", "81")}},
        {"bad ports skipped", "ok---A(h/0)---B(h/65536)---C(h/8a)---D(h/)---E(h/65535)", {web("E", "h", "65535")}},
        {"empty name or host skipped", "ok---(h/80)---N(/80)---M(h/080)", {web("M", "h", "80")}},
        {"host with : skipped", "ok---AX - Six(::1/80)---AX - HostPort(h:81/82)---AX - Good(h/81)",
         {web("AX - Good", "h", "81")}},
        {"trailing text ignored", "ok---AX - A(h/1)\r\n<end", {web("AX - A", "h", "1")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lounge::parseServerListReply(c.reply), c.entries) << c.label;

    // Malformed entries do not use up slots: ten good ones after five bad ones all count.
    std::string mixed = "ok";
    // Even i adds an entry whose host holds ':', and odd i adds one with no '(' at all; both kinds
    // are skipped.
    for (int i = 0; i < 5; ++i)
        mixed += i % 2 ? "---bad)" : "---AX - V6(fe80::1/80)";
    for (int i = 0; i < 11; ++i)
        mixed += "---AX - G" + std::to_string(i) + "(h/1)";
    const auto entries = lounge::parseServerListReply(mixed);
    // Eleven good entries follow the five bad ones, but only ten are kept, so the last one kept is
    // G9.
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.back().name, "AX - G9");
}

// applyServerList fills slots from index 0 in reply order and returns how many it filled. The
// slots after them keep what clear left in them.
TEST(ServerListReply, EntriesFillTheTableAndEmptyTheRest) {
    ServerTable table;
    for (int i = 0; i < 10; ++i)
        table.addserver("AX - Old" + std::to_string(i), "old", 1);
    table.clear();  // getservers empties name, host and port first
    const auto entries = lounge::parseServerListReply("ok\r\n1AX - Home(10.0.0.1/2300)\r\n2TZ - Club(club/80)");
    EXPECT_EQ(lounge::applyServerList(table, entries), 2);
    EXPECT_EQ(table.slot(0), web("AX - Home", "10.0.0.1", "2300"));
    EXPECT_EQ(table.slot(1), web("TZ - Club", "club", "80"));
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(table.slot(i), ServerSlot{}) << i;
    EXPECT_EQ(table.usedCount(), 2);

    // No entry: nothing is filled and the sources stay.
    ServerTable untouched;
    // A source on an otherwise empty slot shows whether an empty list touches the table at all.
    untouched.slot(3).source = "U";
    EXPECT_EQ(lounge::applyServerList(untouched, {}), 0);
    EXPECT_EQ(untouched.slot(3).source, "U");
}

// Plain text comes back unchanged. A page is read as HTML by its content type, or by a first
// non-blank '<' when there is no type. Tags, comments and script are dropped, entities are decoded
// to Latin-1, characters outside Latin-1 become '?', and unknown entities stay as written. Blocks
// and <br> become "\r\n", and runs of white space collapse to one space.
TEST(ServerListPage, TextContentOfThePage) {
    struct Case {
        const char* label;
        QByteArray body, contentType;
        std::string text;
    };
    const Case cases[] = {
        {"plain text as is", "ok\r\n1AX - A(h/1)", "text/plain", "ok\r\n1AX - A(h/1)"},
        {"plain text keeps leading blank", " ok", "text/plain", " ok"},
        {"html by type", "<html><head><title>ok</title></head><body>\nok<br>1AX - A&amp;B(h/1)</body></html>",
         "text/html; charset=iso-8859-1", "ok\r\n1AX - A&B(h/1)"},
        {"html by first byte", "  <HTML><BODY>ok<!-- (x/1) --><SCRIPT>a(b/2)</SCRIPT>-->AX(h/3)</BODY></HTML>", "",
         "ok-->AX(h/3)"},
        {"entities", "<p>&lt;&gt;&quot;&#39;&#65;&#x42;&nbsp;&bogus; &#300;&eacute;&amp</p>", "text/html",
         "<>\"'AB &bogus; ?\xE9&"},
        {"unterminated tag", "<b>ok<i", "text/html", "ok"},
        {"white space collapses", "<p>  a \r\n\t b  </p>  <p>\n c</p>", "text/html", "a b\r\nc"},
        {"break then blank", "ok<br>\r\n   AX<br><br>TZ", "text/html", "ok\r\nAX\r\n\r\nTZ"},
        {"blocks meet once", "<div><p>a</p></div><div><ul><li>b</li><li>c</li></ul></div>", "text/html",
         "a\r\nb\r\nc"},
        {"no-break spaces stay", "<p>&nbsp;&nbsp;a\xA0 b</p>", "text/html", "  a  b"},
        {"preformatted keeps lines", "<pre>a  b\r\nc\n</pre>d", "text/html", "a  b\r\nc\r\nd"},
        {"quoted '>' inside a tag", "<a title='x>y'>ok</a>", "text/html", "ok"},
        {"stray '<'", "<p>a < b <3</p>", "text/html", "a < b <3"},
        {"utf-8 page", "<meta charset=\"utf-8\"><p>K\xC3\xB6ln \xE2\x82\xAC &#8364;</p>", "text/html",
         "K\xF6ln ? ?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lounge::pageText(c.body, c.contentType), c.text) << c.label;
}

// Ordinary pages give the same text as Qt's own rich-text document (its paragraph and
// line separators taken as "\r\n").
TEST(ServerListPage, OrdinaryPagesReadAsQtReadsThem) {
    // The application object is static so it outlives the test and is made only once. argc stays
    // static because Qt holds on to the reference it is given.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "lounge_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    const char* pages[] = {
        "ok<br>&nbsp;AX - Home(127.0.0.1/2000)<br>&nbsp;TZ - B(h/1)",
        "<html><head><title>x</title><style>p{}</style></head><body>\n<p>ok<br>\n&nbsp;AX  -   Fish &amp; "
        "Chips(127.0.0.1/2000)<br>\r\n&nbsp;TZ - x(h/2)</p>\n<p>&nbsp;AX - p(h/3)</p><div>&nbsp;AX - d(h/4)</div>"
        "</body></html>",
        "<body>ok<p>one</p><p>two <b>bold</b> &lt;three&gt;</p><div>four</div><p>five</p></body>",
        "<h1>Title</h1><ul><li>a</li><li>b&#233;</li></ul><p>end</p>",
    };
    for (const char* page : pages) {
        QTextDocument document;
        document.setHtml(QString::fromLatin1(page));
        // Qt's newlines are widened to "\r\n" and the text is narrowed to Latin-1, to match the
        // form pageText returns.
        const std::string expected = document.toPlainText().replace(QChar('\n'), QStringLiteral("\r\n")).toLatin1().toStdString();
        EXPECT_EQ(lounge::pageText(page, "text/html"), expected) << page;
    }
}

// Each test gets its own loopback HTTP peer and its own temporary folder for the settings store.
class ServerListFetchTest : public ::testing::Test {
protected:
    // Runs once for the suite, so the QCoreApplication exists before any fetcher or event loop is
    // made. A test earlier in the run may have created it already.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "lounge_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    void SetUp() override {
        // A folder per test, so that runs side by side never share a store.
        ASSERT_TRUE(dir.isValid());
        ::setenv("PLATFORM_REGISTRY", (dir.path() + "/registry.reg").toLocal8Bit().constData(), 1);
        // The peer must be listening before a test asks it for baseUrl or sets replies.
        ASSERT_TRUE(peer.start());
    }

    // Runs the event loop until the fetcher reports, at most 10 s; returns the reports.
    std::vector<bool> runUntilFinished(lounge::ServerListFetcher& fetcher, int expected = 1) {
        std::vector<bool> reports;
        QEventLoop loop;
        // Collects every finished report and quits the loop once the expected number has arrived.
        // If there are too few reports, only the timer below ends the loop.
        QObject::connect(&fetcher, &lounge::ServerListFetcher::finished, &loop, [&](bool loaded) {
            reports.push_back(loaded);
            if (static_cast<int>(reports.size()) >= expected)
                loop.quit();
        });
        // A hung fetcher ends the loop after 10 s, so the test fails on the report count instead
        // of hanging.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // Let anything queued behind the report run, so a second report would show.
        QCoreApplication::processEvents();
        return reports;
    }

    // Each fixture instance owns its own folder, and QTemporaryDir removes it when the fixture is
    // destroyed.
    QTemporaryDir dir;
    peers::HttpPeer peer;
};

TEST_F(ServerListFetchTest, LoadsTheScriptWithTheEncodedQueryAndParsesTheReply) {
    peer.setReply("/server1.php", peers::HttpReply::text("ok\r\n1AX - Home(127.0.0.1/2300)\r\n2TZ - Club(club/80)"));
    lounge::seedCodecRandom(5);
    lounge::ServerListFetcher fetcher;
    fetcher.start(lounge::serverListAddress(peer.baseUrl(), "qu iver&x"));
    // The fetcher is busy from the moment start returns, before any event loop has run.
    EXPECT_TRUE(fetcher.busy());
    EXPECT_EQ(runUntilFinished(fetcher), std::vector<bool>{true});
    EXPECT_FALSE(fetcher.busy());

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/server1.php");
    const std::string prefix = "callername=qu%20iver%26x&callerpass=";
    ASSERT_EQ(requests[0].query.substr(0, prefix.size()), prefix) << requests[0].requestLine;
    // callerpass carries the name as digits, so undigits must give back "qu iver&x". queryValue
    // decodes callername to the same text.
    EXPECT_EQ(undigits(peers::HttpPeer::queryValue(requests[0].query, "callerpass")), "qu iver&x");
    EXPECT_EQ(peers::HttpPeer::queryValue(requests[0].query, "callername"), "qu iver&x");

    EXPECT_TRUE(fetcher.loaded());
    EXPECT_EQ(fetcher.entries(), (std::vector<ServerSlot>{web("AX - Home", "127.0.0.1", "2300"), web("TZ - Club", "club", "80")}));
    EXPECT_EQ(fetcher.failure(), "");
    // An empty failure maps to the loaded line. Any other failure gives "Server List Not Loaded -
    // " followed by the failure text.
    EXPECT_EQ(lounge::serverListLine(fetcher.failure()), lounge::kServersLoadedLine);
    ServerTable table;
    lounge::applyServerList(table, fetcher.entries());
    EXPECT_EQ(table.usedNames(), (std::vector<std::string>{"AX - Home", "TZ - Club"}));
}

// finished reports true when a page arrived but gave no server, and false for an HTTP error or a
// closed connection. In every case the entries stay empty and the failure text names the cause; a
// 500 stays empty even with a valid body.
TEST_F(ServerListFetchTest, EveryFailureStillFinishesWithNoEntry) {
    struct Case {
        const char* label;
        peers::HttpReply reply;
        bool loaded;
        std::string failure;
    };
    const Case cases[] = {
        {"no ok", peers::HttpReply::text("error: bad caller (x/1)"), true, "the reply does not begin with \"ok\""},
        {"malformed only", peers::HttpReply::text("ok---broken)---(h/1)---x(h/0)"), true, "the reply lists no server"},
        {"error status", peers::HttpReply::error(500, "Internal Server Error", "ok---AX - A(h/1)"), false,
         "HTTP status 500"},
        {"closed without reply", [] {
             peers::HttpReply r;
             r.kind = peers::HttpReply::Kind::Close;
             return r;
         }(), false, "the server closed the connection"},
    };
    // Each case uses a new fetcher against the same peer, with the reply for the path replaced
    // first.
    for (const Case& c : cases) {
        peer.setReply("/server1.php", c.reply);
        lounge::ServerListFetcher fetcher;
        fetcher.start(lounge::serverListAddress(peer.baseUrl(), "quiver"));
        EXPECT_EQ(runUntilFinished(fetcher), std::vector<bool>{c.loaded}) << c.label;
        EXPECT_TRUE(fetcher.entries().empty()) << c.label;
        EXPECT_EQ(fetcher.failure(), c.failure) << c.label;
        EXPECT_EQ(lounge::serverListLine(fetcher.failure()), "Server List Not Loaded - " + c.failure) << c.label;
    }

    lounge::ServerListFetcher fetcher;
    // Replacing the first four characters turns "http" into "ftp:". The fetcher still reports
    // finished(false), with "unsupported address" as the failure.
    fetcher.start(lounge::serverListAddress(peer.baseUrl(), "quiver").replace(0, 4, "ftp:"));
    EXPECT_EQ(runUntilFinished(fetcher), std::vector<bool>{false}) << "unsupported address";
    EXPECT_EQ(fetcher.failure(), "unsupported address");
}

TEST_F(ServerListFetchTest, SilentServerEndsAtTheTimeOut) {
    peer.setReply("/server1.php", peers::HttpReply::silent());
    lounge::ServerListFetcher fetcher;
    // A 200 ms limit keeps the test short; the silent peer accepts the request but never answers.
    fetcher.setTimeout(std::chrono::milliseconds(200));
    fetcher.start(lounge::serverListAddress(peer.baseUrl(), "quiver"));
    EXPECT_EQ(runUntilFinished(fetcher), std::vector<bool>{false});
    EXPECT_TRUE(fetcher.entries().empty());
    EXPECT_EQ(fetcher.failure(), "no reply in time");
}

TEST_F(ServerListFetchTest, RestartAbandonsTheRunningLoad) {
    peer.setReply("/slow/server1.php", peers::HttpReply::silent());
    peer.setReply("/server1.php", peers::HttpReply::text("ok---AX - New(h/1)"));
    lounge::ServerListFetcher fetcher;
    fetcher.start(lounge::serverListAddress(peer.baseUrl() + "slow/", "quiver"));
    // The request goes out from the event loop: run it until the peer has it (bounded).
    QElapsedTimer waited;
    waited.start();
    // Polls in 10 ms steps until the peer has seen the slow request, giving up after 10 s.
    while (peer.requests().empty() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(peer.requests().size(), 1u);
    // Starting again abandons the silent load. Only the new load reports, so exactly one true is
    // expected.
    fetcher.start(lounge::serverListAddress(peer.baseUrl(), "quiver"));
    EXPECT_EQ(runUntilFinished(fetcher), std::vector<bool>{true});
    EXPECT_EQ(fetcher.entries(), std::vector<ServerSlot>{web("AX - New", "h", "1")});
}

TEST_F(ServerListFetchTest, CancelAbandonsTheRunningLoadWithoutReport) {
    peer.setReply("/slow/server1.php", peers::HttpReply::silent());
    peer.setReply("/server1.php", peers::HttpReply::text("ok---AX - New(h/1)"));
    lounge::ServerListFetcher fetcher;
    fetcher.cancel();  // nothing running: nothing happens
    EXPECT_FALSE(fetcher.busy());

    fetcher.start(lounge::serverListAddress(peer.baseUrl() + "slow/", "quiver"));
    QElapsedTimer waited;
    waited.start();
    while (peer.requests().empty() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(peer.requests().size(), 1u);
    // Cancelling a running load leaves the fetcher idle right away, and that load never reports.
    fetcher.cancel();
    EXPECT_FALSE(fetcher.busy());

    // The next load reports alone: the cancelled one never adds a report of its own.
    fetcher.start(lounge::serverListAddress(peer.baseUrl(), "quiver"));
    EXPECT_EQ(runUntilFinished(fetcher), std::vector<bool>{true});
    EXPECT_EQ(fetcher.entries(), std::vector<ServerSlot>{web("AX - New", "h", "1")});
}

}  // namespace
