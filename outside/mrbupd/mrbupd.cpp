// The updater: fetches a package's signed index from the patch server, compares each
// listed file with the file at the location the caller gave for it, and fetches what
// differs into the stage, hashing as it receives. Nothing it fetched is ever used before
// its size and SHA-256 match the signed index. Its only state between runs is
// "properties.txt" in the stage (the locations).
#include "outside/mrbupd/mrbupd.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Common/VRXLib/Src/ExportGuard.h"
#include "outside/mrbupd/HttpFetch.h"
#include "outside/mrbupd/Locations.h"
#include "outside/mrbupd/PackageIndex.h"
#include "platform/ConfinedFolder.h"
#include "platform/WindowsPath.h"

namespace {

using mrb::IndexEntry;
using platform::ConfinedFolder;

// These are the stage file that holds the locations, and the property names that change the fetch
// settings or give the public key FetchIndex requires.
constexpr char kProperties[] = "properties.txt";
constexpr char kProxyProperty[] = "http.proxy";
constexpr char kKeyProperty[] = "PatchPublicKey";
constexpr char kStallProperty[] = "http.stalltimeout";
constexpr auto kProgressEvery = std::chrono::milliseconds(200);

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A relative name as the caller may write it ("\" or "/"), as the key of a location.
std::string locationKey(std::string name)
{
    // Makes "Data\\A.bin" and "data/a.bin" one key, the form Matches looks up from the lowercased
    // index path.
    std::replace(name.begin(), name.end(), '\\', '/');
    return lower(name);
}

// A temporary of the updater, created anew: a leftover of an earlier run is ours (no
// listed name ends in the suffix) and goes first; O_EXCL then makes sure the file
// written is the one just made.
int CreateTemporary(const ConfinedFolder& stage, const ConfinedFolder::Name& name, uint32_t& error)
{
    stage.Remove(name);
    return stage.OpenFile(name, O_WRONLY | O_CREAT | O_EXCL, 0666, error);
}

}  // namespace

// Holds everything one handle carries between calls. mrbPrepareEx fills index,
// mrbIsUpdateAvailable fills pending with pointers into index->entries, and mrbUpdate fetches
// them. FetchIndex resets pending together with index, so those pointers never outlive their
// entries.
struct mrbUpdateState {
    std::string stagePath;
    mrbStatusCallback callback = nullptr;
    void* context = nullptr;
    std::string baseUrl;  // "http://host:port/name", no trailing "/"
    std::map<std::string, std::string> properties;
    mrb::FetchSettings fetch;
    mrb::Locations locations;  // locationKey -> full path
    std::optional<mrb::PackageIndex> index;
    std::optional<std::vector<const IndexEntry*>> pending;
    // Cleared by mrbPrepareEx, mrbVerifyEx and mrbUpdate, set by Send, and read by the fetch hooks
    // to abort a transfer.
    bool stopped = false;  // the callback asked to stop

    // Sends an event; a non-zero answer stops the call in progress.
    bool Send(uint16_t code, const std::string& text)
    {
        // Once set, stopped stays set. Later events still reach the callback, but Send answers
        // false until a call clears the flag.
        if (callback && callback(code, text.c_str(), context) != 0)
            stopped = true;
        return !stopped;
    }
    std::optional<ConfinedFolder> Stage()
    {
        std::error_code ignored;
        std::filesystem::create_directories(stagePath, ignored);
        return ConfinedFolder::Open(stagePath);
    }
    void LoadLocations();
    void SaveLocations();
    bool Matches(const IndexEntry& entry) const;
    bool FetchIndex();
    bool FetchEntry(ConfinedFolder& stage, const IndexEntry& entry, uint64_t done, uint64_t total);
    uint16_t ErrorFor(const mrb::FetchResult& result, uint16_t missing) const;
};

void mrbUpdateState::LoadLocations()
{
    std::optional<ConfinedFolder> stage = Stage();
    if (!stage)
        return;
    const std::optional<std::string> bytes = stage->ReadFile({kProperties}, mrb::kIndexLimit);
    if (!bytes)
        return;
    locations = mrb::ParseLocations(*bytes);
}

void mrbUpdateState::SaveLocations()
{
    std::optional<ConfinedFolder> stage = Stage();
    if (!stage)
        return;
    const std::string bytes = mrb::FormatLocations(locations);
    // Writes under the temporary name first and moves it over properties.txt only after a full
    // write and fsync, so a failed write never replaces properties.txt.
    const std::string temporary = std::string(kProperties) + mrb::kTemporarySuffix;
    uint32_t error = 0;
    const int fd = CreateTemporary(*stage, {temporary}, error);
    if (fd < 0)
        return;
    bool written = true;
    for (std::size_t put = 0; put < bytes.size() && written;) {
        const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
        written = n > 0;
        put += written ? static_cast<std::size_t>(n) : 0;
    }
    written = written && ::fsync(fd) == 0;
    ::close(fd);
    // On any failure the temporary is removed and the save is dropped silently; the map in memory
    // still holds the new location.
    if (!written || stage->MoveFrom(*stage, {temporary}, {kProperties}) != 0)
        stage->Remove({temporary});
}

// A file matches only when a location is known for its lowercased path and the file there has the
// listed size and SHA-256. Every failure counts as differing, so that file gets fetched.
bool mrbUpdateState::Matches(const IndexEntry& entry) const
{
    const auto found = locations.find(lower(entry.path));
    if (found == locations.end())
        return false;
    const int fd = ::open(platform::mapPath(found->second).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool same = false;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // The size is compared first, so a file of the wrong length is never hashed. The seek back to
    // 0 is needed after measuring.
    if (size >= 0 && static_cast<uint64_t>(size) == entry.size && ::lseek(fd, 0, SEEK_SET) == 0) {
        crypto_hash_sha256_state hash;
        crypto_hash_sha256_init(&hash);
        unsigned char buffer[1 << 16];
        ssize_t got = 0;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            crypto_hash_sha256_update(&hash, buffer, static_cast<unsigned long long>(got));
        mrb::Sha256 digest{};
        crypto_hash_sha256_final(&hash, digest.data());
        // got == 0 means the read loop reached end of file. A read error leaves got at -1, and the
        // file then counts as differing.
        same = got == 0 && digest == entry.sha256;
    }
    ::close(fd);
    return same;
}

// `missing` is the code for a 404, which differs between the index files and package files.
// Outcomes with no code of their own, such as HTTP error, sink refused and aborted, become
// MRB_ERROR_GENERAL.
uint16_t mrbUpdateState::ErrorFor(const mrb::FetchResult& result, uint16_t missing) const
{
    switch (result.outcome) {
    case mrb::FetchOutcome::NotFound: return missing;
    case mrb::FetchOutcome::Connect: return MRB_ERROR_CONNECT;
    case mrb::FetchOutcome::Resolve: return MRB_ERROR_HOST_NOT_FOUND;
    case mrb::FetchOutcome::Transfer: return MRB_ERROR_TRANSFER;
    default: return MRB_ERROR_GENERAL;
    }
}

bool mrbUpdateState::FetchIndex()
{
    // Both are dropped first, so a failed fetch leaves no index from an earlier run, and the later
    // calls then refuse.
    index.reset();
    pending.reset();
    const auto key = properties.find(kKeyProperty);
    if (key == properties.end() || key->second.empty()) {
        Send(MRB_ERROR_GENERAL, "no PatchPublicKey to check the index with");
        return false;
    }
    auto fetchText = [this](const std::string& name, std::size_t limit, std::string& text) {
        text.clear();
        const mrb::FetchResult result = mrb::HttpGet(
            baseUrl + "/" + name, fetch,
            [&](const char* bytes, std::size_t size) {
                // A body above the limit (16 MiB for the index, 1024 bytes for the signature)
                // makes the sink refuse, so the fetch ends without Ok.
                if (text.size() + size > limit)
                    return false;
                text.append(bytes, size);
                return true;
            },
            [this] { return !stopped; });
        if (result.outcome == mrb::FetchOutcome::Ok)
            return true;
        // An abort comes from the caller's own stop answer, so no error event follows it.
        if (result.outcome != mrb::FetchOutcome::Aborted)
            Send(ErrorFor(result, MRB_ERROR_NOT_ON_SERVER), name + ": " + result.detail);
        return false;
    };
    std::string text;
    std::string signature;
    if (!fetchText("index.txt", mrb::kIndexLimit, text) ||
        !fetchText("index.sig", mrb::kSignatureLimit, signature))
        return false;
    // The signature covers the exact bytes received, so it is checked before any parsing. A parse
    // refusal is reported only for signed text.
    if (!mrb::VerifyIndexSignature(text, signature, key->second)) {
        Send(MRB_ERROR_GENERAL, "index.txt: the signature does not verify");
        return false;
    }
    std::string why;
    index = mrb::ParsePackageIndex(text, &why);
    if (!index) {
        Send(MRB_ERROR_GENERAL, "index.txt: " + why);
        return false;
    }
    Send(MRB_EVENT_SIGNED, index->version);
    return true;
}

bool mrbUpdateState::FetchEntry(ConfinedFolder& stage, const IndexEntry& entry, uint64_t done,
                                uint64_t total)
{
    // For "a/b/c" the folder is {a, b}, and the file is received as {a, b, c.mrbpart}. It is moved
    // onto {a, b, c} only after it checks out.
    const ConfinedFolder::Name folder(entry.components.begin(), entry.components.end() - 1);
    ConfinedFolder::Name part = entry.components;
    part.back() += mrb::kTemporarySuffix;
    uint32_t error = folder.empty() ? 0 : stage.MakeFolders(folder);
    const int fd = error ? -1 : CreateTemporary(stage, part, error);
    if (fd < 0) {
        Send(MRB_ERROR_CANNOT_WRITE, entry.path);
        return false;
    }

    // Each component is escaped on its own, so the "/" between them stays a separator.
    std::string url = baseUrl + "/files";
    for (const std::string& component : entry.components) {
        url += '/';
        url += mrb::EscapeComponent(component);
    }
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    uint64_t received = 0;
    bool writeFailed = false;
    int shown = -1;
    auto lastAsked = std::chrono::steady_clock::now();
    const mrb::FetchResult result = mrb::HttpGet(
        url, fetch,
        [&](const char* bytes, std::size_t size) {
            // More than the index promises is already a mismatch: stop reading.
            if (received + size > entry.size)
                return false;
            for (std::size_t put = 0; put < size;) {
                const ssize_t n = ::write(fd, bytes + put, size - put);
                if (n <= 0) {
                    writeFailed = true;
                    return false;
                }
                put += static_cast<std::size_t>(n);
            }
            crypto_hash_sha256_update(&hash, reinterpret_cast<const unsigned char*>(bytes), size);
            received += size;
            return true;
        },
        [&] {
            // Progress whenever the percentage moves, and at least every 200 ms so that
            // the caller's answer (stop or go on) is heard while bytes trickle or stall.
            const uint64_t now = done + received;
            // done counts the bytes of earlier pending files. With total 1000, done 500 and
            // received 250, the event reads "75%". A total of 0 shows 100%.
            const int percent = total ? static_cast<int>(now * 100 / total) : 100;
            const auto time = std::chrono::steady_clock::now();
            if (percent != shown || time - lastAsked >= kProgressEvery) {
                shown = percent;
                lastAsked = time;
                char text[8];
                std::snprintf(text, sizeof text, "%d%%", percent);
                return Send(MRB_EVENT_PROGRESS, text);
            }
            return !stopped;
        });
    // The file is flushed and closed in every case, so the result below alone decides whether to
    // keep the temporary or remove it.
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);

    mrb::Sha256 digest{};
    crypto_hash_sha256_final(&hash, digest.data());
    bool good = false;
    // The order matters. An abort is checked first, then local write failures (which also make the
    // sink refuse), then a size or hash mismatch, and only then network outcomes.
    if (result.outcome == mrb::FetchOutcome::Aborted) {
        // Stopped by the caller: no event, the call fails.
    } else if (writeFailed || !flushed) {
        Send(MRB_ERROR_CANNOT_WRITE, entry.path);
    } else if (result.outcome == mrb::FetchOutcome::SinkRefused ||
               (result.outcome == mrb::FetchOutcome::Ok &&
                (received != entry.size || digest != entry.sha256))) {
        Send(MRB_ERROR_GENERAL, entry.path + ": size or SHA-256 differs from the index");
    } else if (result.outcome != mrb::FetchOutcome::Ok) {
        Send(ErrorFor(result, MRB_ERROR_FILE_NOT_ON_SERVER), entry.path + ": " + result.detail);
    } else {
        // Only at this point does the received file take its final name in the stage.
        good = stage.MoveFrom(stage, part, entry.components) == 0;
        if (!good)
            Send(MRB_ERROR_CANNOT_WRITE, entry.path);
    }
    // Any failure removes the partial temporary, so no partial file stays in the stage.
    if (!good)
        stage.Remove(part);
    return good;
}

// No exception leaves an export: a call that runs out of memory fails as a whole.
extern "C" {

MRBHANDLE mrbInitUpdate(const mrbInitParams* params)
{
    return guardedOr<MRBHANDLE>(nullptr, [&]() -> MRBHANDLE {
        // sodium_init must succeed before Matches and FetchEntry hash with libsodium; if it fails,
        // no handle is made.
        if (!params || !params->baseDirectory || !params->url || ::sodium_init() < 0)
            return nullptr;
        std::string url = params->url;
        // Only plain http to a named host, port and package.
        if (url.compare(0, 7, "http://") != 0 || url.find_first_of(" \t\r\n\"") != std::string::npos ||
            url.find('/', 7) == std::string::npos)
            return nullptr;
        while (url.size() > 7 && url.back() == '/')
            url.pop_back();
        // The state is owned by unique_ptr until it is returned, so an exception thrown before
        // release frees it. Afterwards the caller owns it and frees it with mrbTermUpdate.
        auto state = std::make_unique<mrbUpdateState>();
        state->stagePath = platform::mapPath(params->baseDirectory).string();
        state->callback = params->statusCallback;
        state->context = params->context;
        state->baseUrl = url;
        // Locations saved by earlier runs are loaded at once; the index is not fetched until
        // mrbPrepareEx.
        state->LoadLocations();
        return state.release();
    });
}

void mrbSetMaxReceiveRate(MRBHANDLE handle, uint32_t bytesPerSecond)
{
    if (handle)
        handle->fetch.maxBytesPerSecond = bytesPerSecond;
}

int mrbSetProperty(MRBHANDLE handle, const char* name, const char* value)
{
    return guardedOr<int>(1, [&]() -> int {
        if (!handle || !name || !value)
            return 1;
        // Every property is kept by name for FetchIndex. The proxy and the stall limit are also
        // copied into the fetch settings at once.
        handle->properties[name] = value;
        if (std::string(name) == kProxyProperty)
            handle->fetch.proxy = value;
        if (std::string(name) == kStallProperty) {
            const unsigned long seconds = std::strtoul(value, nullptr, 10);
            // A value of 0, or text strtoul cannot read, gives the 30-second default. Larger
            // values are capped, so "90000" gives 3600.
            handle->fetch.stallSeconds = seconds ? static_cast<uint32_t>(std::min(seconds, 3600ul)) : 30;
        }
        return 0;
    });
}

int mrbRemoveProperty(MRBHANDLE handle, const char* name)
{
    return guardedOr<int>(1, [&]() -> int {
        if (!handle || !name)
            return 1;
        handle->properties.erase(name);
        if (std::string(name) == kProxyProperty)
            handle->fetch.proxy.clear();
        if (std::string(name) == kStallProperty)
            handle->fetch.stallSeconds = 30;
        return 0;
    });
}

int mrbIsPrepareNeeded(MRBHANDLE handle)
{
    // The index is fetched and checked anew by every run.
    return handle ? 1 : 0;
}

int mrbPrepareEx(MRBHANDLE handle, int, void*, void*)
{
    return guardedOr<int>(1, [&]() -> int {
        if (!handle)
            return 1;
        // A stop answered during an earlier call must not stop this one.
        handle->stopped = false;
        return handle->FetchIndex() ? 0 : 1;
    });
}

int mrbVerifyEx(MRBHANDLE handle, int)
{
    return guardedOr<int>(1, [&]() -> int {
        if (!handle || !handle->index)
            return 1;
        handle->stopped = false;
        int differing = 0;
        // Every differing entry gets an event. A stop answer from the callback ends the check at
        // once, with failure.
        for (const IndexEntry& entry : handle->index->entries) {
            if (handle->Matches(entry))
                continue;
            ++differing;
            const bool known = handle->locations.count(lower(entry.path)) != 0;
            if (!handle->Send(known ? 306 : MRB_EVENT_MISSING, entry.path))
                return 1;
        }
        return differing ? 1 : 0;
    });
}

int mrbIsUpdateAvailable(MRBHANDLE handle, uint64_t* bytes)
{
    return guardedOr<int>(int{MRB_UPDATE_ERROR}, [&]() -> int {
        if (!handle || !handle->index)
            return MRB_UPDATE_ERROR;
        // The list also fills handle->pending for mrbUpdate, and total is the byte count of all
        // differing files.
        std::vector<const IndexEntry*> pending;
        uint64_t total = 0;
        for (const IndexEntry& entry : handle->index->entries) {
            if (!handle->Matches(entry)) {
                pending.push_back(&entry);
                total += entry.size;
            }
        }
        handle->pending = pending;
        if (bytes)
            *bytes = total;
        if (pending.empty()) {
            // The stop answers to these events are ignored here; only the return value reports the
            // outcome.
            handle->Send(MRB_EVENT_NO_CHANGES, "");
            return MRB_NO_UPDATE;
        }
        handle->Send(MRB_EVENT_UPDATE_AVAILABLE, handle->index->version);
        return MRB_UPDATE_AVAILABLE;
    });
}

int mrbUpdate(MRBHANDLE handle, int, int)
{
    return guardedOr<int>(1, [&]() -> int {
        if (!handle || !handle->index)
            return 1;
        handle->stopped = false;
        // pending is reused when mrbIsUpdateAvailable has already run. Otherwise it is computed
        // now, which also sends that call's event.
        if (!handle->pending) {
            uint64_t ignored = 0;
            if (mrbIsUpdateAvailable(handle, &ignored) == MRB_UPDATE_ERROR)
                return 1;
        }
        std::optional<ConfinedFolder> stage = handle->Stage();
        if (!stage) {
            handle->Send(MRB_ERROR_CANNOT_WRITE, handle->stagePath);
            return 1;
        }
        uint64_t total = 0;
        for (const IndexEntry* entry : *handle->pending)
            total += entry->size;
        if (!handle->Send(MRB_EVENT_START_PROGRESS, ""))
            return 1;
        uint64_t done = 0;
        // Files are fetched in index order, and the first failure ends the call. Earlier files
        // stay in the stage and pending stays set, so a rerun fetches all of them again.
        for (const IndexEntry* entry : *handle->pending) {
            if (!handle->FetchEntry(*stage, *entry, done, total))
                return 1;
            done += entry->size;
        }
        if (!handle->Send(MRB_EVENT_DONE_PROGRESS, ""))
            return 1;
        // The install events only report the list; the files already sit at their final names in
        // the stage.
        handle->Send(MRB_EVENT_INSTALLING, handle->index->version);
        for (const IndexEntry* entry : *handle->pending)
            handle->Send(MRB_EVENT_INSTALL, entry->path);
        handle->pending.reset();
        return 0;
    });
}

int mrbSetLocation(MRBHANDLE handle, const char* relativeName, const char* fullPath)
{
    return guardedOr<int>(1, [&]() -> int {
        if (!handle || !relativeName || !fullPath)
            return 1;
        // A line break or tab would split the line it is kept in.
        for (const char* text : {relativeName, fullPath}) {
            for (const char* c = text; *c; ++c) {
                if (*c == '\n' || *c == '\r' || *c == '\t')
                    return 1;
            }
        }
        // Stored under locationKey, so backslashes and case in relativeName do not matter. The
        // save happens at once, and a failed save is not reported.
        handle->locations[locationKey(relativeName)] = fullPath;
        handle->SaveLocations();
        return 0;
    });
}

int mrbClean(MRBHANDLE handle)
{
    return guardedOr<int>(1, [&]() -> int {
        if (!handle)
            return 1;
        handle->locations.clear();
        handle->pending.reset();
        // Only properties.txt is removed; files already fetched into the stage stay.
        if (std::optional<ConfinedFolder> stage = handle->Stage())
            stage->Remove({kProperties});
        return 0;
    });
}

void mrbTermUpdate(MRBHANDLE handle)
{
    // Deleting null does nothing, so a failed mrbInitUpdate result may be passed here. The handle
    // must not be used afterwards.
    delete handle;
}

}  // extern "C"
