// The push engine: one per process, created by the first export call. It keeps the
// queued packages, runs the update phases on its AsyncOps worker through the updater
// library, and answers the status exports.
//
// Threads and locks:
// - Exports run on callers' threads. They post operations, append to the channel queue
//   (its own lock) and read the status words, which are atomics, without any lock.
// - The worker runs the phases. At the start of a run it moves the channels queued so far
//   into the run list; channels queued later wait for the next run.
// - m_runLock guards the run list and the channels in it. The worker holds it for each
//   phase step of one channel (the updater's callbacks come back inside the step, on the
//   worker); VRXPush_DeQPatch takes it to terminate a running channel, so it waits for
//   the step in progress at most: the worker lets a waiting caller in before it takes the
//   lock for its next step.
// - m_sumsLock guards recomputing the byte sums; taken after m_runLock, never before.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AsyncOps.h"
#include "ChannelQueue.h"
#include "PatchChannel.h"
#include "PatchPackage.h"
#include "StageInstaller.h"
#include "outside/mrbupd/mrbupd.h"
#include "platform/Sync.h"

// Engine status: the phase the run is in, then 5 or the first failed channel's phase.
enum EngineStatus : int32_t {
    kStatusInitializing = 0,
    kStatusPreparing = 1,
    kStatusChecking = 2,
    kStatusUpdating = 3,
    kStatusInstalling = 4,
    kStatusFinished = 5,
};

class PushEngine final : public AsyncClient {
public:
    // The process's engine, made on first use. Null when it could not be made; the next
    // call tries again.
    static PushEngine* Instance();
    // Aborts what runs, stops the worker, ends every channel and closes the log. For the
    // library's unload (and tests, which start each case with a fresh engine).
    static void DestroyInstance();

    // The exports' work; see VRXPushExports.h.
    int32_t EnQueuePatch(const PatchPackage* package);
    int32_t EnQueueSystemPatch(int32_t kind);
    void DeQueuePatch(const char* name);
    int32_t StartUpdates();
    int32_t GetUpdateStatus(uint32_t* total, uint32_t* downloaded);
    int32_t GetStatus(uint32_t* words);
    int32_t Cancel(const char* name);
    int32_t Abort();
    char* GetPelloranPath(char* buffer, uint32_t size);

    void Post(const PushOperation& operation);
    // True once every posted operation has been handled (bounded by the clock's ms).
    bool WaitIdle(uint32_t milliseconds);
    int32_t Status() const { return m_status.load(); }
    bool AbortRequested() const { return m_abort.load() != 0; }
    uint32_t LastError() const { return m_lastError.load(); }

private:
    PushEngine();
    ~PushEngine() override;
    bool Start();

    void HandleOperation(const PushOperation& operation) override;
    bool EnsureLocation();
    int32_t EnQueue(std::string dir, const std::string& name, uint32_t maxBandwidth);
    void ReleaseAllChannels();

    // The phase run (PushPhases.cpp).
    void RunPhases();
    void Walk();
    void Step(PatchChannel& channel);
    void StepInit(PatchChannel& channel);
    void StepPrepare(PatchChannel& channel);
    void StepCheck(PatchChannel& channel);
    void StepUpdate(PatchChannel& channel);
    void StepInstall(PatchChannel& channel);
    void Terminate(PatchChannel& channel);
    void Finish();
    // Caller holds m_runLock.
    void RecomputeSums();
    // The worker's way to m_runLock: first waits while callers wait for it.
    std::unique_lock<std::mutex> LockRun();
    // A caller's hold of m_runLock. Made, it announces the caller, so the worker takes no
    // further step until the caller is done; Lock() then waits for the step in progress.
    class CallerRunLock {
    public:
        explicit CallerRunLock(PushEngine& engine);
        ~CallerRunLock();
        CallerRunLock(const CallerRunLock&) = delete;
        CallerRunLock& operator=(const CallerRunLock&) = delete;
        void Lock();

    private:
        PushEngine& m_engine;
        bool m_locked = false;
    };
    void ApplyProxy(PatchChannel& channel);
    int OnStatus(PatchChannel& channel, uint16_t code, const char* text);
    void OnError(PatchChannel& channel, uint16_t code);
    void OnProgress(PatchChannel& channel, const char* text);

    static int StatusCallback(uint16_t code, const char* text, void* context);
    static int ProxyAuthorityCallback(mrbProxyAuthority* authority, void* context);

    std::unique_ptr<StageInstaller> m_installer;
    ChannelQueue m_channels;

    std::mutex m_runLock;
    std::vector<PatchChannel*> m_run;  // guarded by m_runLock
    // Channels of the run not taken out by VRXPush_DeQPatch; read without the lock.
    std::atomic<int32_t> m_runCount{0};
    std::mutex m_callerLock;
    std::condition_variable m_callerLeft;
    int32_t m_callersWaiting = 0;  // guarded by m_callerLock

    std::mutex m_locationLock;
    std::string m_host;  // guarded by m_locationLock; empty while unknown
    std::string m_port;

    std::atomic<int32_t> m_status{kStatusInitializing};
    std::atomic<uint32_t> m_lastError{0};
    std::atomic<bool> m_updatesAvailable{false};
    std::atomic<int32_t> m_abort{0};
    // Written under m_sumsLock (or by the worker's progress events), read without it.
    platform::CriticalSection m_sumsLock;
    std::atomic<uint64_t> m_totalSize{0};
    std::atomic<uint64_t> m_downloadedTotal{0};
    std::atomic<uint64_t> m_inProgress{0};

    // Last member: made when everything it calls back into exists, gone first.
    std::unique_ptr<AsyncOps> m_worker;
};
