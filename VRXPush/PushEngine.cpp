/*
 * Runs the process-wide push engine. Exports check packages and append channels to the queue, and
 * post operations to the AsyncOps worker, which handles them in HandleOperation. Status exports
 * read atomics only. DeQueuePatch has to change channels that the worker may be stepping, so it
 * uses CallerRunLock together with the worker's LockRun, and a caller gets in between two phase
 * steps. Instance creates the engine lazily and starts it. DestroyInstance aborts the engine,
 * stops the worker and then frees every channel.
 */
#include "PushEngine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "Common/VRXLib/Src/LogStream.h"
#include "PushConfig.h"
#include "StageTree.h"
#include "platform/WindowsPath.h"

namespace fs = std::filesystem;

namespace {

constexpr char kLogName[] = "Push_Log.txt";
constexpr char kOldLogName[] = "Push_Log_Old.txt";
constexpr std::size_t kFieldSize = 256;
constexpr std::size_t kCancelNameLimit = 255;

std::mutex g_instanceLock;
std::atomic<PushEngine*> g_instance{nullptr};

// Status words are 32-bit, so byte counts are clamped rather than wrapped: 5,000,000,000 becomes
// 0xFFFFFFFF.
uint32_t saturate(uint64_t value)
{
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

// Start calls this before OpenLog, so the previous run's log is copied aside before the new log
// replaces it. Copy errors go into the error_code and are ignored.
void keepPreviousLog()
{
    std::error_code error;
    const fs::path log = platform::mapPath(kLogName);
    if (fs::exists(log, error))
        fs::copy_file(log, platform::mapPath(kOldLogName), fs::copy_options::overwrite_existing, error);
}

}  // namespace

// Double-checked creation. The unlocked acquire load is the fast path. The check is repeated under
// the lock so that two first callers cannot both build an engine. The release store publishes the
// engine only after Start has succeeded. On failure g_instance stays null, so the next call tries
// again.
PushEngine* PushEngine::Instance()
{
    if (PushEngine* engine = g_instance.load(std::memory_order_acquire))
        return engine;
    std::lock_guard guard(g_instanceLock);
    if (PushEngine* engine = g_instance.load(std::memory_order_acquire))
        return engine;
    PushEngine* engine = new (std::nothrow) PushEngine;
    if (!engine)
        return nullptr;
    if (!engine->Start()) {
        delete engine;
        return nullptr;
    }
    g_instance.store(engine, std::memory_order_release);
    return engine;
}

void PushEngine::DestroyInstance()
{
    std::lock_guard guard(g_instanceLock);
    // The pointer is cleared before the delete, under the same lock Instance uses, so no caller
    // can obtain an engine that is being destroyed.
    delete g_instance.exchange(nullptr);
}

PushEngine::PushEngine() = default;

// The log is opened first so that everything after it can log. A missing installer is fatal. A
// failed EnsureLocation is not, because EnQueuePatch asks again. The worker is created last
// because it calls back into the rest of the engine.
bool PushEngine::Start()
{
    keepPreviousLog();
    OpenLog(kLogName);
    LogModuleVersion("VRXPush.DLL");
    m_installer = MakeStageInstaller();
    if (!m_installer)
        return false;
    EnsureLocation();
    m_worker = std::make_unique<AsyncOps>();
    return m_worker->Started();
}

PushEngine::~PushEngine()
{
    // A run in progress ends at the updater's next callback instead of running to its end.
    m_abort = 1;
    // The worker is stopped before any channel is freed, so no step or updater callback can still
    // use a channel address.
    m_worker.reset();
    ReleaseAllChannels();
    VRXLOG(<< "End Log");
    CloseLog();
}

// The count rises before the caller takes m_runLock. This makes LockRun hold the worker back from
// its next step even while this caller is still waiting for the current one.
PushEngine::CallerRunLock::CallerRunLock(PushEngine& engine) : m_engine(engine)
{
    std::lock_guard guard(m_engine.m_callerLock);
    ++m_engine.m_callersWaiting;
}

void PushEngine::CallerRunLock::Lock()
{
    if (!m_locked) {
        m_engine.m_runLock.lock();
        m_locked = true;
    }
}

// m_runLock is released before the count drops. The notify wakes a worker blocked in LockRun so it
// can check for zero callers again.
PushEngine::CallerRunLock::~CallerRunLock()
{
    if (m_locked)
        m_engine.m_runLock.unlock();
    {
        std::lock_guard guard(m_engine.m_callerLock);
        --m_engine.m_callersWaiting;
    }
    m_engine.m_callerLeft.notify_all();
}

// The worker first waits until no caller is announced, and only then competes for m_runLock. This
// is how DeQueuePatch waits for at most one step.
std::unique_lock<std::mutex> PushEngine::LockRun()
{
    {
        std::unique_lock wait(m_callerLock);
        m_callerLeft.wait(wait, [this] { return m_callersWaiting == 0; });
    }
    return std::unique_lock(m_runLock);
}

// Called from the destructor once the worker is gone. Queued channels are popped and freed until
// Pop stops returning 1. Run channels, including dequeued ones whose handle is already null, are
// terminated and freed.
void PushEngine::ReleaseAllChannels()
{
    PatchChannel* channel = nullptr;
    while (m_channels.Pop(nullptr, &channel) == 1) {
        if (channel)
            Terminate(*channel);
        delete channel;
    }
    std::lock_guard guard(m_runLock);
    for (PatchChannel* running : m_run) {
        Terminate(*running);
        delete running;
    }
    m_run.clear();
    m_runCount = 0;
}

// The location is cached once found. An empty host means unknown, so the registry is read again on
// each call until it supplies a non-empty host.
bool PushEngine::EnsureLocation()
{
    std::lock_guard guard(m_locationLock);
    if (!m_host.empty())
        return true;
    std::optional<PatchServerLocation> location = ReadPatchServerLocation();
    if (!location || location->host.empty()) {
        m_host.clear();
        m_port.clear();
        return false;
    }
    m_host = location->host;
    m_port = location->port;
    return true;
}

int32_t PushEngine::EnQueuePatch(const PatchPackage* package)
{
    if (!EnsureLocation()) {
        VRXLOG(<< "Patch server location not found in registry");
        return 0;
    }
    if (!package) {
        VRXLOG(<< "Error: paramater 1 is NULL to EnQPatch()\n");
        return 0;
    }
    // Both texts must end inside their fields: nothing past a field is ever read.
    const std::size_t dirLength = strnlen(package->dir, kFieldSize);
    const std::size_t nameLength = strnlen(package->name, kFieldSize);
    if (dirLength == kFieldSize) {
        VRXLOG(<< "Error: EnQPatch()... pkg->dir is not terminated\n");
        return 0;
    }
    if (dirLength == 0) {
        VRXLOG(<< "Error: EnQPatch()... pkg->dir is empty\n");
        return 0;
    }
    if (nameLength == kFieldSize) {
        VRXLOG(<< "Error: EnQPatch()... pkg->name is not terminated\n");
        return 0;
    }
    if (nameLength == 0) {
        VRXLOG(<< "Error: EnQPatch()... pkg->name is empty\n");
        return 0;
    }
    uint32_t bandwidth = package->maxBandwidth;
    // Values outside 100..60,000 become 0, meaning full bandwidth: 50 and 70,000 become 0, while
    // 100 and 60,000 are kept.
    if (bandwidth != 0 && (bandwidth < kMinimumBandwidth || bandwidth > kMaximumBandwidth)) {
        VRXLOG(<< "Warning: EnQPatch()... pkg->maxBandwidth = " << bandwidth
               << " is invalid, setting to 0=FULL Bandwidth\n");
        bandwidth = 0;
    }
    return EnQueue(std::string(package->dir, dirLength), std::string(package->name, nameLength),
                   bandwidth);
}

// Trailing backslashes are removed: "C:\Game\\" becomes "C:\Game". A dir made only of backslashes
// becomes empty and is refused. The stage folder is created before queueing. The unique_ptr owns
// the channel until AppendCopied has stored its pointer, so the channel is freed on every refusal.
int32_t PushEngine::EnQueue(std::string dir, const std::string& name, uint32_t maxBandwidth)
{
    VRXLOG(<< "EnQPatch(" << dir << " , " << name << ")");
    while (!dir.empty() && dir.back() == '\\') {
        VRXLOG(<< "  Removing a '\\'");
        dir.pop_back();
    }
    if (dir.empty()) {
        VRXLOG(<< "ERROR: No directory specified");
        return 0;
    }
    auto channel = std::make_unique<PatchChannel>();
    channel->dir = dir;
    channel->name = name;
    channel->maxBandwidth = maxBandwidth;
    channel->stage = dir + "\\Stage";
    channel->owner = this;
    if (!CreateDirectoryPath(channel->stage)) {
        VRXLOG(<< "ERROR: Unable to create directory: " << channel->stage);
        return 0;
    }
    {
        std::lock_guard guard(m_locationLock);
        // The host can be cleared by a concurrent EnsureLocation between the check in EnQueuePatch
        // and this point, so it is checked again under the lock.
        if (m_host.empty())
            return 0;
        channel->url = "http://" + m_host + ":" + m_port + "/" + name;
    }
    VRXLOG(<< "  URL = " << channel->url);
    PatchChannel* cell = channel.get();
    if (m_channels.AppendCopied(&cell) != 1)
        return 0;
    channel.release();
    return 1;
}

// kind selects one of three fixed packages. With install path "D:\X", kind 1 gives dir
// "D:\X\Push".
int32_t PushEngine::EnQueueSystemPatch(int32_t kind)
{
    static constexpr struct {
        const char* folder;
        const char* name;
    } kSystemPackages[] = {
        {"\\System", "Lib/VRX/System"},
        {"\\Push", "Lib/VRX/Push"},
        {"\\Pelloran", "Lib/VRX/Pelloran"},
    };
    PatchPackage package{};
    if (kind < 0 || kind > 2)
        return EnQueuePatch(&package);  // the empty package, refused with its log line
    // Without an install folder the package would land in a folder at the root.
    const std::optional<std::string> installPath = ReadInstallPath();
    if (!installPath)
        return 0;
    const std::string dir = *installPath + kSystemPackages[kind].folder;
    // The dir must leave room for its zero: 256 characters are refused and 255 are accepted.
    // Because the package is zero-initialised, the memcpy leaves the text terminated.
    if (dir.size() >= sizeof(package.dir)) {
        VRXLOG(<< "ERR: InstallPath too long: " << *installPath);
        return 0;
    }
    std::memcpy(package.dir, dir.data(), dir.size());
    std::strcpy(package.name, kSystemPackages[kind].name);
    return EnQueuePatch(&package);
}

void PushEngine::DeQueuePatch(const char* name)
{
    // Announced before the abort flag is set: the transfer that the flag ends must not let
    // the worker run on past this caller.
    CallerRunLock run(*this);
    // A null name removes every channel. Queued channels are freed. Running channels are only
    // terminated and marked, because Finish frees them after the run. The status is set to
    // finished at once.
    if (!name) {
        m_abort = 1;
        run.Lock();
        PatchChannel* channel = nullptr;
        while (m_channels.Pop(nullptr, &channel) == 1) {
            if (channel)
                Terminate(*channel);
            delete channel;
        }
        for (PatchChannel* running : m_run) {
            if (!running->dequeued) {
                Terminate(*running);
                running->dequeued = true;
            }
        }
        m_runCount = 0;
        m_status = kStatusFinished;
        return;
    }

    // The name is read up to 256 characters, the same bound as the package fields.
    const std::string_view key(name, strnlen(name, kFieldSize));
    // Counted without waiting for the run: the abort flag has to reach a running transfer
    // before this caller waits for the step that runs it.
    const int32_t queued = m_channels.Count() + m_runCount.load();
    // The abort flag affects the whole engine. It is raised only when at most one channel exists,
    // so removing one package does not also end the transfers of the others.
    if (queued < 2) {
        m_abort = 1;
    } else {
        VRXLOG(<< "Warning: DeQing (" << key
               << ") when other channels exist. May cause a block until current operation is complete");
    }

    // A channel of the running update is taken between two phase steps; it stays in the
    // run list (terminated) until the run ends, as the updater may still hold its address.
    run.Lock();
    // Only the first running channel with the name that is not yet dequeued is taken. It leaves
    // m_runCount but stays in m_run until Finish.
    for (PatchChannel* running : m_run) {
        if (!running->dequeued && running->name == key) {
            Terminate(*running);
            running->dequeued = true;
            --m_runCount;
            return;
        }
    }
    PatchChannel* channel = nullptr;
    // A channel still waiting for a run is not known to the updater, so it can be terminated and
    // freed at once.
    if (m_channels.Pop(&key, &channel) == 1 && channel) {
        Terminate(*channel);
        delete channel;
        return;
    }
    VRXLOG(<< "Warning: Could not find Qed item: " << key);
}

// Clears the abort flag, the error and the sums before posting, so an earlier Abort does not stop
// this run. This always returns 1, because the run itself is asynchronous.
int32_t PushEngine::StartUpdates()
{
    m_abort = 0;
    m_status = kStatusInitializing;
    m_lastError = 0;
    {
        std::lock_guard guard(m_sumsLock);
        m_totalSize = 0;
        m_downloadedTotal = 0;
        m_inProgress = 0;
    }
    m_updatesAvailable = false;
    PushOperation operation;
    operation.code = kOperationRunUpdates;
    Post(operation);
    return 1;
}

int32_t PushEngine::GetUpdateStatus(uint32_t* total, uint32_t* downloaded)
{
    const int32_t status = m_status.load();
    uint64_t a = 0;
    uint64_t b = 0;
    // Example during updating: total 1000, finished bytes 600 and in-progress bytes 500 report
    // 1000 of 1000, because of the cap. Installing and finished report complete, with 100 of 100
    // when the total is 0. All other statuses, failures included, report 0 of 0.
    if (status == kStatusUpdating) {
        a = m_totalSize.load();
        b = std::min(a, m_downloadedTotal.load() + m_inProgress.load());
    } else if (status == kStatusInstalling || status == kStatusFinished) {
        a = m_totalSize.load();
        if (a == 0)
            a = 100;
        b = a;
    }
    if (total)
        *total = saturate(a);
    if (downloaded)
        *downloaded = saturate(b);
    return status;
}

int32_t PushEngine::GetStatus(uint32_t* words)
{
    if (!words)
        return m_status.load();
    // words holds four entries: total, downloaded, last updater error and status.
    const int32_t status = GetUpdateStatus(&words[0], &words[1]);
    words[2] = m_lastError.load();
    words[3] = static_cast<uint32_t>(status);
    return status;
}

int32_t PushEngine::Cancel(const char* name)
{
    if (!name)
        return 0;
    PushOperation operation;
    operation.code = kOperationCancel;
    // At most 255 characters are copied into the zero-filled data, so the name stays terminated.
    std::memcpy(operation.data, name, strnlen(name, kCancelNameLimit));
    Post(operation);
    return 1;
}

int32_t PushEngine::Abort()
{
    // Set here, not only by the queued operation: the worker is busy with the run that
    // should stop, and would reach the operation only after it.
    m_abort = 1;
    PushOperation operation;
    operation.code = kOperationAbort;
    Post(operation);
    return 1;
}

char* PushEngine::GetPelloranPath(char* buffer, uint32_t size)
{
    if (!buffer)
        return nullptr;
    std::optional<std::string> path;
    // Passing size as the buffer size means only a path that fits with its zero is returned, so
    // the memcpy below stays inside the buffer. With size 0 nothing is read and nothing is
    // written.
    if (size != 0)
        path = ReadRegistryText(kPelloranKey, "PELLORAN.EXE", size);
    if (!path) {
        VRXLOG(<< "Can't read reg 'PELLORAN.EXE'\n");
        if (size != 0)
            buffer[0] = '\0';
        return buffer;
    }
    std::replace(path->begin(), path->end(), '/', '\\');
    std::memcpy(buffer, path->c_str(), path->size() + 1);
    return buffer;
}

void PushEngine::Post(const PushOperation& operation)
{
    AsyncClient::Post(*m_worker, operation);
}

bool PushEngine::WaitIdle(uint32_t milliseconds)
{
    return m_worker->WaitIdle(milliseconds);
}

// Runs on the worker. RunPhases occupies the worker for a whole run, so a Cancel or Abort posted
// during a run is handled only after the run ends.
void PushEngine::HandleOperation(const PushOperation& operation)
{
    switch (operation.code) {
    case kOperationNone:
        break;
    case kOperationRunUpdates:
        RunPhases();
        break;
    case kOperationCancel:
        VRXLOG(<< "Note: Canceling update of: "
               << std::string_view(operation.data, strnlen(operation.data, kCancelNameLimit)));
        break;
    case kOperationAbort:
        VRXLOG(<< "Note: Aborting all patching operations.\n");
        m_abort = 1;
        break;
    default:
        VRXLOG(<< "BUG: Invalid op code = " << operation.code);
        break;
    }
}
