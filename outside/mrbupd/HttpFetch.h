// One HTTP GET of the updater over libcurl: plain http only, no redirects, the proxy
// given or none (never one from the environment), a receive-rate cap and a stall limit.
// The body goes to a sink; a progress hook is asked often (at least once a second even
// while nothing arrives) whether to go on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mrb {

struct FetchSettings {
    std::string proxy;              // empty: no proxy
    uint32_t maxBytesPerSecond = 0; // 0: no cap
    uint32_t stallSeconds = 30;     // no byte for this long ends the transfer
};

enum class FetchOutcome {
    Ok,
    NotFound,     // 404
    HttpError,    // another status than 200
    Connect,      // the server (or proxy) cannot be reached
    Resolve,      // the host name does not resolve
    Transfer,     // the connection broke off, came short or stalled
    SinkRefused,  // the sink answered false
    Aborted,      // the progress hook answered false
};

struct FetchResult {
    FetchOutcome outcome = FetchOutcome::Ok;
    long status = 0;
    std::string detail;  // curl's text
};

// Sink: bytes of the body as they arrive (only for a 200 reply); false stops.
using FetchSink = std::function<bool(const char* bytes, std::size_t size)>;
// Hook: false stops at once.
using FetchProgress = std::function<bool()>;

FetchResult HttpGet(const std::string& url, const FetchSettings& settings, const FetchSink& sink,
                    const FetchProgress& progress);

// The percent-encoded form of one path component.
std::string EscapeComponent(const std::string& component);

}  // namespace mrb
