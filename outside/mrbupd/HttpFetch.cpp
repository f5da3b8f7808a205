/*
 * Fetches a plain-HTTP URL with libcurl and streams the body of a 200 answer to a caller's sink.
 * HttpGet sets up one easy handle and a Transfer record that both curl callbacks share. onBody
 * passes bytes to the sink and, through keepRate, holds them to a byte rate. onProgress detects
 * stalls and asks the caller's progress hook whether to go on. Whichever callback stops the
 * transfer sets a flag, and HttpGet checks the flags before curl's own code to choose the outcome.
 */
#include "outside/mrbupd/HttpFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace mrb {

namespace {

// Shared by onBody and onProgress for one curl_easy_perform, so it has to outlive that call.
struct Transfer {
    CURL* curl = nullptr;
    const FetchSink* sink = nullptr;
    const FetchProgress* progress = nullptr;
    bool refused = false;
    bool aborted = false;
    long status = 0;
    bool stalled = false;
    uint32_t rate = 0;
    // Seconds without a new byte before onProgress gives up; HttpGet overwrites this from the
    // settings.
    uint32_t stallSeconds = 30;
    uint64_t received = 0;
    std::chrono::steady_clock::time_point start;
    // When a byte last came in (or the transfer began).
    curl_off_t lastCount = 0;
    std::chrono::steady_clock::time_point lastByte;
};

// Keeps the transfer at or below its rate: bytes ahead of the schedule wait in short
// slices, between which the progress hook is asked, so a stop is heard while waiting.
bool keepRate(Transfer& transfer)
{
    if (transfer.rate == 0)
        return true;
    using namespace std::chrono;
    // The time by which the bytes so far are allowed. At 10000 bytes/s, 50000 bytes received are
    // due 5 s after the start.
    const auto due = transfer.start + microseconds(transfer.received * 1000000 / transfer.rate);
    for (auto now = steady_clock::now(); now < due; now = steady_clock::now()) {
        // Sleeps at most 50 ms per slice, so a stop request is heard within about that long.
        std::this_thread::sleep_for(std::min<steady_clock::duration>(due - now, milliseconds(50)));
        if (*transfer.progress && !(*transfer.progress)()) {
            transfer.aborted = true;
            return false;
        }
    }
    return true;
}

size_t onBody(char* bytes, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<Transfer*>(context);
    // The response code is fetched once, at the first body piece, and kept for the rest.
    if (transfer->status == 0)
        curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &transfer->status);
    if (transfer->status != 200)
        return size * count;  // an error page is read and dropped
    // Returning a count other than size × count makes curl end the transfer with a write error.
    // The refused flag is what lets HttpGet report the sink's refusal instead.
    if (!(*transfer->sink)(bytes, size * count)) {
        transfer->refused = true;
        return 0;
    }
    transfer->received += size * count;
    // A stop heard while keepRate waits also returns 0 and ends the transfer.
    return keepRate(*transfer) ? size * count : 0;
}

int onProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(context);
    // A stall is time without a byte (curl's own limit averages over several seconds).
    const auto now = std::chrono::steady_clock::now();
    // Any change in the count resets the stall clock; curl also calls this hook while nothing
    // arrives, which is what lets the else branch see a stall.
    if (received != transfer->lastCount) {
        transfer->lastCount = received;
        transfer->lastByte = now;
    } else if (now - transfer->lastByte >= std::chrono::seconds(transfer->stallSeconds)) {
        transfer->stalled = true;
        return 1;
    }
    if (*transfer->progress && !(*transfer->progress)()) {
        transfer->aborted = true;
        return 1;
    }
    return 0;
}

// call_once means concurrent first calls run the global curl setup only once.
void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

FetchResult HttpGet(const std::string& url, const FetchSettings& settings, const FetchSink& sink,
                    const FetchProgress& progress)
{
    initialiseOnce();
    FetchResult result;
    Transfer transfer;
    transfer.curl = curl_easy_init();
    if (!transfer.curl) {
        result.outcome = FetchOutcome::Connect;
        result.detail = "cannot start a transfer";
        return result;
    }
    transfer.sink = &sink;
    transfer.progress = &progress;
    char error[CURL_ERROR_SIZE] = {};
    CURL* curl = transfer.curl;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only plain http is allowed, and redirects are not followed, so a 3xx answer ends as
    // HttpError.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // NOSIGNAL keeps curl from using signals for its timeouts, which matters when several threads
    // fetch at once.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // An empty proxy text switches off the proxies the environment may name.
    curl_easy_setopt(curl, CURLOPT_PROXY, settings.proxy.c_str());
    // 30 s to connect; after that only the stall check limits a transfer's length.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    transfer.rate = settings.maxBytesPerSecond;
    transfer.stallSeconds = settings.stallSeconds;
    transfer.start = std::chrono::steady_clock::now();
    transfer.lastByte = transfer.start;
    if (transfer.rate) {
        // Small reads under a cap, so that the bytes arrive evenly rather than in bursts.
        const long piece = static_cast<long>(std::clamp<uint32_t>(transfer.rate / 20, 1024, 16384));
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, piece);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(curl);
    // curl's own message is preferred over the generic text for the code.
    result.detail = error[0] ? error : curl_easy_strerror(code);

    // The flags come first because each of them ends the transfer with a curl error code that
    // would otherwise be misread as a plain transfer failure.
    if (transfer.aborted)
        result.outcome = FetchOutcome::Aborted;
    else if (transfer.stalled) {
        result.outcome = FetchOutcome::Transfer;
        result.detail = "no byte for " + std::to_string(settings.stallSeconds) + " s";
    }
    else if (transfer.refused)
        result.outcome = FetchOutcome::SinkRefused;
    else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_PROXY)
        result.outcome = FetchOutcome::Connect;
    else if (code == CURLE_COULDNT_RESOLVE_HOST)
        result.outcome = FetchOutcome::Resolve;
    else if (code != CURLE_OK)
        result.outcome = FetchOutcome::Transfer;
    else if (result.status == 404)
        result.outcome = FetchOutcome::NotFound;
    else if (result.status != 200)
        result.outcome = FetchOutcome::HttpError;
    return result;
}

std::string EscapeComponent(const std::string& component)
{
    initialiseOnce();
    // Escaping runs after the global setup, and a failed escape yields empty text.
    char* escaped = curl_easy_escape(nullptr, component.c_str(), static_cast<int>(component.size()));
    std::string text = escaped ? escaped : "";
    curl_free(escaped);
    return text;
}

}  // namespace mrb
