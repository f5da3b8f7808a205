// The update run of the push engine: every phase over all channels of the run, then the
// finish. Runs on the AsyncOps worker only.
#include <cstdio>
#include <fstream>

#include "Common/VRXLib/Src/LogStream.h"
#include "PushConfig.h"
#include "PushEngine.h"
#include "StageTree.h"
#include "UpdaterText.h"
#include "platform/WindowsPath.h"

namespace {

constexpr char kApplicationName[] = "VRXPush.DLL";
constexpr char kProxyProperty[] = "http.proxy";
// The key the updater checks the package index's signature with (hex); without one it
// installs nothing.
constexpr char kPatchKeyName[] = "PatchPublicKey";

// A channel's phase changes only while it has not failed: the first failure a channel
// meets is the one it reports.
void setPhase(PatchChannel& channel, int32_t phase)
{
    if (channel.phase < kPhaseFailed)
        channel.phase = phase;
}

// The phase an updater error puts a channel in, or kPhaseFailed for the default level.
int32_t errorPhase(uint16_t code)
{
    // Codes not listed return the default level. OnError treats that level differently and also
    // writes the code to the stage's error file.
    switch (code) {
    case 1000: case 1001: case 1002:
        return kPhaseFailedNetwork;
    case 1004: case 1007:
        return kPhaseFailedMissing;
    case 1010:
        return kPhaseFailedWrite;
    case 1006: case 1011: case 1016: case 1019: case 1020: case 1021: case 1022: case 1048:
        return kPhaseFailedIncomplete;
    default:
        return kPhaseFailed;
    }
}

// Labels of the events that are only logged (or that feed the manifest or progress).
const char* eventLabel(uint16_t code)
{
    switch (code) {
    case 100: case 101: case 102: case 103: case 104: return "transfer: ";
    case 105: return "installing: ";
    case 106: return "install: ";
    case 107: return "repairing";
    case 108: return "no changes necessary";
    case 109: return "update available:\t";
    case 110: return "done";
    case 200: return "create: ";
    case 201: return "update: ";
    case 202: return "mkdir: ";
    case 203: return "delete: \t";
    case 204: return "Build: ";
    case 300: return "missing:\t";
    case 301: return "can't read:\t";
    case 302: return "can't write:\t";
    case 303: return "not directory:\t";
    case 304: return "not file:\t";
    case 305: return "read error:\t";
    case 306: return "modified:\t";
    case 400: return "undo create:   ";
    case 401: return "undo replace:  ";
    case 402: return "undo mkdir:    ";
    case 403: return "undo delete: ";
    case 500: return "signed: ";
    case 501: return "signed but no security support: ";
    case 502: return "signed new certificate: ";
    case 503: return "not signed: ";
    case 504: return "no longer signed: ";
    case 505: return "secure connection: ";
    case 506: return "no longer using secure sockets: ";
    case 5009: return "start progress:\t";
    case 5011: return "";
    case 5012: return "done progress:\t";
    default: return nullptr;
    }
}

// Events whose label stands alone.
bool labelOnly(uint16_t code)
{
    return code == 107 || code == 108 || code == 110;
}

}  // namespace

// The count is read once, so channels appended while the move is in progress stay queued for the
// next run. Null entries are skipped.
void PushEngine::RunPhases()
{
    {
        // Only the channels queued by now take part; later ones wait for the next run.
        auto guard = LockRun();
        for (int32_t count = m_channels.Count(); count > 0; --count) {
            PatchChannel* channel = nullptr;
            if (m_channels.Pop(nullptr, &channel) != 1)
                break;
            if (channel) {
                m_run.push_back(channel);
                ++m_runCount;
            }
        }
    }

    // Each Walk moves every active channel on by at most one phase. Three walks take a channel
    // from init to an update decision.
    VRXLOG(<< "----------\n**Initializing\n");
    m_status = kStatusInitializing;
    Walk();
    VRXLOG(<< "----------\n**Preparing\n");
    m_status = kStatusPreparing;
    Walk();
    VRXLOG(<< "----------\n**Checking for updates\n");
    m_status = kStatusChecking;
    Walk();

    // When no channel found an update, the update and install walks are skipped and Finish
    // terminates every channel.
    if (m_updatesAvailable.load()) {
        {
            // RecomputeSums reads m_run, so the run lock is required.
            auto guard = LockRun();
            RecomputeSums();
        }
        VRXLOG(<< "  Total Download size = " << m_totalSize.load() << " bytes");
        VRXLOG(<< "----------\n**Updating\n");
        m_status = kStatusUpdating;
        Walk();
        VRXLOG(<< "----------\n**Installing\n");
        m_status = kStatusInstalling;
        Walk();
    } else {
        VRXLOG(<< "----------\n**No Updates available, terminating updates\n");
    }
    Finish();
}

// The lock is taken again for each channel and released between channels, so a DeQueuePatch caller
// can get in. The size is checked under the lock every time. Failed and dequeued channels are
// skipped.
void PushEngine::Walk()
{
    for (std::size_t index = 0;; ++index) {
        auto guard = LockRun();
        if (index >= m_run.size())
            return;
        PatchChannel& channel = *m_run[index];
        if (!channel.dequeued && channel.phase < kPhaseFailed)
            Step(channel);
    }
}

void PushEngine::Step(PatchChannel& channel)
{
    switch (channel.phase) {
    case kPhaseInit: StepInit(channel); break;
    case kPhaseInitialised: StepPrepare(channel); break;
    case kPhasePrepared: StepCheck(channel); break;
    case kPhaseUpdateAvailable: StepUpdate(channel); break;
    case kPhaseDownloaded: StepInstall(channel); break;
    // A channel that reached done early, for example one with no update at the check, gives up its
    // updater handle in the next walk.
    case kPhaseDone: Terminate(channel); break;
    default: break;
    }
}

// The channel's address is the updater's callback context, so it must stay valid until
// mrbTermUpdate, which Terminate calls.
void PushEngine::StepInit(PatchChannel& channel)
{
    VRXLOG(<< "Calling mrbInitUpdate:");
    VRXLOG(<< " baseDir = " << channel.stage);
    VRXLOG(<< " url     = " << channel.url);
    mrbInitParams params{};
    params.baseDirectory = channel.stage.c_str();
    params.statusCallback = &PushEngine::StatusCallback;
    params.reserved1 = 0;
    params.proxyAuthorityCallback = &PushEngine::ProxyAuthorityCallback;
    params.applicationName = kApplicationName;
    params.context = &channel;
    params.options = MRB_INIT_OPTIONS;
    params.url = channel.url.c_str();
    params.reserved2 = 0;

    MRBHANDLE handle = mrbInitUpdate(&params);
    // The retry runs only when the failed call also failed the channel through an error callback.
    // The stage is deleted first, so the second call starts from an empty stage.
    if (!handle && channel.phase >= kPhaseFailed) {
        VRXLOG(<< "ERR: MrbInitUpdate returned NULL, deleting stage and retrying mrbInitUpdate\n");
        DeleteDirectoryTree(channel.stage);
        // The retry starts clean: the failure it answers is behind it.
        channel.phase = kPhaseInit;
        handle = mrbInitUpdate(&params);
    }
    if (!handle) {
        VRXLOG(<< "ERR: mrbInitUpdate returned NULL\n");
        setPhase(channel, kPhaseFailed);
        return;
    }
    channel.handle = handle;
    setPhase(channel, kPhaseInitialised);
    // Resetting the progress of a fresh handle keeps bytes from an earlier run out of the sums.
    channel.downloaded = 0;
    ApplyProxy(channel);
    if (channel.maxBandwidth != 0) {
        VRXLOG(<< "Setting maxBandwidth = " << channel.maxBandwidth);
        mrbSetMaxReceiveRate(handle, channel.maxBandwidth);
    }
    m_installer->PrepareStage(channel);
}

void PushEngine::ApplyProxy(PatchChannel& channel)
{
    const std::optional<std::string> proxy = ReadProxy();
    if (proxy) {
        // The proxy text may carry a user name and password: the log shows neither.
        VRXLOG(<< "Proxy Key found = " << MaskProxyCredentials(*proxy));
        mrbSetProperty(channel.handle, kProxyProperty, proxy->c_str());
    } else {
        // Without a proxy value, the property is removed instead of being left unset.
        mrbRemoveProperty(channel.handle, kProxyProperty);
    }
    if (const std::optional<std::string> key = ReadRegistryText(kSystemKey, kPatchKeyName, 0))
        mrbSetProperty(channel.handle, kPatchKeyName, key->c_str());
}

void PushEngine::StepPrepare(PatchChannel& channel)
{
    // The result is ignored: without a manifest, appends do nothing and the channel goes on.
    channel.OpenManifest();
    VRXLOG(<< "Checking if Prepare Needed for: " << channel.name);
    if (mrbIsPrepareNeeded(channel.handle) != 0) {
        VRXLOG(<< "Preparing update\n");
        if (mrbPrepareEx(channel.handle, MRB_PREPARE_FLAGS, nullptr, nullptr) != 0) {
            VRXLOG(<< "Prepare failed\n");
            setPhase(channel, kPhaseFailed);
            return;
        }
    }
    m_installer->SetLocationsFromManifest(channel);
    VRXLOG(<< "  Verifing...\n");
    // A failed verify only logs a warning, and the channel still becomes prepared.
    if (mrbVerifyEx(channel.handle, MRB_PREPARE_FLAGS) != 0)
        VRXLOG(<< "!!Warning: Verify failed on: " << channel.name);
    m_installer->SetLocationsFromManifest(channel);
    setPhase(channel, kPhasePrepared);
}

void PushEngine::StepCheck(PatchChannel& channel)
{
    VRXLOG(<< "Checking4Updates for: " << channel.name);
    uint64_t bytes = 0;
    const int result = mrbIsUpdateAvailable(channel.handle, &bytes);
    switch (result) {
    case MRB_UPDATE_ERROR:
        VRXLOG(<< "Update Error on Ch: " << channel.name);
        setPhase(channel, kPhaseFailed);
        break;
    case MRB_NO_UPDATE:
        VRXLOG(<< "  No update avail for: " << channel.name);
        setPhase(channel, kPhaseDone);
        break;
    case MRB_UPDATE_AVAILABLE:
        VRXLOG(<< bytes << " bytes avail for pkg " << channel.name);
        setPhase(channel, kPhaseUpdateAvailable);
        // A callback during mrbIsUpdateAvailable may already have failed the channel, and setPhase
        // then leaves it failed. Such a channel adds no bytes and does not set m_updatesAvailable.
        if (channel.phase == kPhaseUpdateAvailable) {
            channel.total = bytes;
            m_updatesAvailable = true;
        }
        break;
    default:
        // Left in its phase; the finish fails a channel that never got further.
        VRXLOG(<< "Unknown Update Error (" << result << ") on Ch: " << channel.name);
        break;
    }
}

void PushEngine::StepUpdate(PatchChannel& channel)
{
    // Cleared so that the previous channel's in-progress bytes, already folded into the sums, are
    // not counted again.
    m_inProgress = 0;
    VRXLOG(<< "Updating channel: " << channel.name);
    if (mrbUpdate(channel.handle, 0, 0) > 0) {
        VRXLOG(<< "Update Failed\n");
        setPhase(channel, kPhaseFailed);
    }
    // This adds this channel's downloaded bytes to m_downloadedTotal and resets m_inProgress. On a
    // failed channel, the later setPhase to downloaded has no effect.
    RecomputeSums();
    VRXLOG(<< "  channel downloaded: " << channel.name);
    channel.CloseManifest();
    setPhase(channel, kPhaseDownloaded);
}

void PushEngine::StepInstall(PatchChannel& channel)
{
    VRXLOG(<< "InstallingUpdates for: " << channel.name);
    const bool complete = m_installer->Install(channel);
    // An incomplete install is recorded as failed-incomplete (7), which Finish reports as the
    // engine status.
    setPhase(channel, complete ? kPhaseDone : kPhaseFailedIncomplete);
}

void PushEngine::Terminate(PatchChannel& channel)
{
    channel.CloseManifest();
    if (channel.handle) {
        VRXLOG(<< "TermUpdate for: " << channel.name);
        mrbTermUpdate(channel.handle);
        channel.handle = nullptr;
    }
    // This overwrites a failed phase with done, so Finish reads the phase before it calls
    // Terminate. A null handle makes a repeated Terminate only close the manifest again.
    channel.phase = kPhaseDone;
}

void PushEngine::Finish()
{
    auto guard = LockRun();
    bool failed = false;
    for (PatchChannel* channel : m_run) {
        // A dequeued channel was already terminated by DeQueuePatch, so it is only freed.
        if (channel->dequeued) {
            delete channel;
            continue;
        }
        int32_t phase = channel->phase;
        if (phase < kPhaseDone) {
            // A channel that never got through is a failure, not work in progress.
            VRXLOG(<< "ERR: Channel " << channel->name << " ended in phase " << phase
                   << ", setting it failed");
            phase = kPhaseFailed;
            channel->phase = phase;
        }
        // The first channel not done sets the status. For channels done, 8 and 10 the status
        // becomes 8. Phases below done have already been turned into 6.
        if (phase != kPhaseDone && !failed) {
            VRXLOG(<< "Setting Final update status to: " << phase);
            m_status = phase;
            failed = true;
        }
        Terminate(*channel);
        // Deleted only now that mrbTermUpdate has returned: the updater held its address.
        delete channel;
    }
    m_run.clear();
    m_runCount = 0;
    if (!failed)
        m_status = kStatusFinished;
}

// Dequeued channels are left out, so the totals shrink when a running channel is removed.
void PushEngine::RecomputeSums()
{
    uint64_t total = 0;
    uint64_t downloaded = 0;
    for (const PatchChannel* channel : m_run) {
        if (channel->dequeued)
            continue;
        total += channel->total;
        downloaded += channel->downloaded;
    }
    std::lock_guard guard(m_sumsLock);
    m_totalSize = total;
    m_downloadedTotal = downloaded;
    m_inProgress = 0;
}

int PushEngine::StatusCallback(uint16_t code, const char* text, void* context)
{
    auto* channel = static_cast<PatchChannel*>(context);
    // Without a channel or owner the callback returns 1 without doing anything. Otherwise it
    // returns the abort flag, which the engine relies on to end a transfer at this callback.
    if (!channel || !channel->owner)
        return 1;
    return channel->owner->OnStatus(*channel, code, text);
}

int PushEngine::ProxyAuthorityCallback(mrbProxyAuthority* authority, void*)
{
    if (authority)
        VRXLOG(<< "   --- Recved ProxyAuthority callback\n");
    else
        VRXLOG(<< "   --- Recved ProxyAuthority callback with NULL auth\n");
    // The request is only logged, and 0 is returned without supplying any authority.
    return 0;
}

int PushEngine::OnStatus(PatchChannel& channel, uint16_t code, const char* text)
{
    const char* shown = text ? text : "";
    const char* label = eventLabel(code);
    // An unlabeled code is an error. The prefix pads to four digits ("error 0007:\t"), and 16
    // bytes hold even five digits.
    if (!label) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "error %04d:\t", code);
        VRXLOG(<< prefix << shown);
        OnError(channel, code);
        return m_abort.load();
    }
    if (code == 5011) {
        OnProgress(channel, text);
        return m_abort.load();
    }
    if (labelOnly(code))
        VRXLOG(<< label);
    else
        VRXLOG(<< label << shown);

    switch (code) {
    case 105:
        channel.OpenManifest();  // a new list begins: the file starts over empty
        break;
    case 106: case 200: case 204:
        // A manifest line is one relative path: a text that would split into several
        // lines is not taken.
        if (IsManifestLine(text))
            channel.AppendManifestLine(text);
        break;
    case 503: case 504:
        // An unsigned package is never installed.
        setPhase(channel, kPhaseFailed);
        break;
    // 5009 starts this channel's count at zero, and 5012 sets it to the channel's full size, so a
    // transfer without percentages still ends fully counted.
    case 5009:
        channel.downloaded = 0;
        m_inProgress = 0;
        break;
    case 5012:
        channel.downloaded = channel.total;
        m_inProgress = channel.total;
        break;
    default:
        break;
    }
    return m_abort.load();
}

void PushEngine::OnProgress(PatchChannel& channel, const char* text)
{
    // Any other text than a whole percentage is no progress.
    const std::optional<uint32_t> percent = ParseProgressPercent(text);
    // Text that is not a percentage leaves the current progress unchanged.
    if (!percent)
        return;
    channel.downloaded = PercentOf(channel.total, *percent);
    m_inProgress = channel.downloaded;
}

void PushEngine::OnError(PatchChannel& channel, uint16_t code)
{
    // The last error is recorded even for a channel that has already failed. Its phase keeps the
    // first failure.
    m_lastError = code;
    if (channel.phase >= kPhaseFailed)
        return;
    const int32_t phase = errorPhase(code);
    if (phase != kPhaseFailed) {
        channel.phase = phase;
        return;
    }
    VRXLOG(<< "Setting default error level\n");
    channel.phase = kPhaseFailed;
    // Only default-level errors write this file. It is truncated each time, so it holds only the
    // latest such code.
    std::ofstream errors(platform::mapPath(channel.stage + "\\Err_Log.txt"),
                         std::ios::out | std::ios::trunc | std::ios::binary);
    if (errors)
        errors << code << "\n";
}
