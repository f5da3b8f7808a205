/*
 * Captures Ethernet frames with libpcap, from a live adapter or a capture file, and hands each one
 * to OnCapture. Open builds and checks the pcap handle, then starts a reading thread on a shared
 * Worker. Close sets the stop flags, breaks the pcap loop and joins that thread. When ThreadSafe
 * is set, each frame is posted through Dispatch and the reader waits until it has run, or until
 * Close comes, before it reads the next. OnEnd reports the end of the capture once, unless Close
 * came first.
 */
#include "platform/TSnoop.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Deleter that lets the unique_ptr close the pcap handle on each early return of Open, and when
// the last Worker reference goes.
struct PcapCloser {
    void operator()(pcap_t* handle) const { pcap_close(handle); }
};
using PcapHandle = std::unique_ptr<pcap_t, PcapCloser>;

}  // namespace

// Shared between the owner, the reading thread and the tasks posted to the owner's
// thread; a task that runs after Close finds `stopped` set and calls nothing.
struct TSnoop::Worker {
    PcapHandle handle;
    CaptureHandler onCapture;
    Dispatcher dispatch;
    EndHandler onEnd;
    std::thread thread;
    bool paced = false;

    std::mutex mutex;
    std::condition_variable handed;
    bool stop = false;           // guarded by mutex; set by Close
    bool frameDone = true;       // guarded by mutex
    std::atomic<bool> stopped = false;  // set by Close; checked by every task before it calls out
    std::string readError;       // guarded by mutex

    void run(const std::shared_ptr<Worker>& self);
    // Runs `task` on the owner's thread and waits until it ran or Close came.
    void handOver(const std::shared_ptr<Worker>& self, std::function<void()> task);
};

void TSnoop::Worker::handOver(const std::shared_ptr<Worker>& self, std::function<void()> task)
{
    // Without a dispatcher the task runs on the reading thread itself.
    if (!dispatch) {
        task();
        return;
    }
    {
        std::lock_guard lock(mutex);
        // Cleared before posting, or the wait below would see the previous frame's true and return
        // at once.
        frameDone = false;
    }
    // The posted task holds self, so the Worker outlives a detached or finished reader. It marks
    // frameDone even when it skips the handler, so the reader always wakes.
    dispatch([self, task = std::move(task)] {
        if (!self->stopped)
            task();
        std::lock_guard lock(self->mutex);
        self->frameDone = true;
        self->handed.notify_all();
    });
    std::unique_lock lock(mutex);
    // Stop also ends the wait, so Close never depends on a posted task running.
    handed.wait(lock, [this] { return frameDone || stop; });
}

void TSnoop::Worker::run(const std::shared_ptr<Worker>& self)
{
    std::string error;
    // -1 means there is no earlier frame, so the first paced frame is not delayed.
    int64_t lastStamp = -1;  // microseconds
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stop)
                return;
        }
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        const int result = pcap_next_ex(handle.get(), &header, &data);
        // Looping after a read time-out lets the stop check run again.
        if (result == 0)
            continue;  // read time-out
        if (result == PCAP_ERROR_BREAK)
            break;     // end of a capture file, or Close
        if (result < 0) {
            error = pcap_geterr(handle.get());
            break;
        }
        if (paced) {
            const int64_t stamp = int64_t{header->ts.tv_sec} * 1000000 + header->ts.tv_usec;
            // Example: stamps of 10.00 s and 10.25 s give a gap of 250000 µs. A stamp that goes
            // backwards gives 0, and a gap of 5 s is cut to 2000000.
            const int64_t gap = lastStamp < 0 ? 0 : std::clamp<int64_t>(stamp - lastStamp, 0, 2000000);
            lastStamp = stamp;
            std::unique_lock lock(mutex);
            // True only when stop was set, so Close ends a paced wait at once.
            if (handed.wait_for(lock, std::chrono::microseconds(gap), [this] { return stop; }))
                return;
        }
        SnoopFrameHeader frameHeader;
        frameHeader.seconds = header->ts.tv_sec;
        frameHeader.microseconds = header->ts.tv_usec;
        frameHeader.capturedLength = header->caplen;
        frameHeader.wireLength = header->len;
        // Copied because pcap's data is valid only until the next pcap_next_ex, while the posted
        // task may run later.
        auto frame = std::make_shared<std::vector<uint8_t>>(data, data + header->caplen);
        handOver(self, [self, frameHeader, frame] {
            if (self->onCapture)
                self->onCapture(frameHeader, *frame);
        });
    }
    {
        std::lock_guard lock(mutex);
        // After Close, neither the read error nor OnEnd is reported.
        if (stop)
            return;
        readError = error;
    }
    if (onEnd) {
        // Without a dispatcher, OnEnd runs on the reading thread.
        auto post = dispatch ? dispatch : [](std::function<void()> task) { task(); };
        post([self, error] {
            if (!self->stopped && self->onEnd)
                self->onEnd(error);
        });
    }
}

TSnoop::TSnoop() = default;

TSnoop::~TSnoop()
{
    Close();
}

std::vector<SnoopAdapter> TSnoop::adapters(std::string* error)
{
    std::vector<SnoopAdapter> list;
    char errorBuffer[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* devices = nullptr;
    if (pcap_findalldevs(&devices, errorBuffer) != 0) {
        if (error)
            *error = errorBuffer;
        return list;
    }
    for (pcap_if_t* device = devices; device; device = device->next)
        list.push_back({device->name ? device->name : "", device->description ? device->description : ""});
    pcap_freealldevs(devices);
    if (error)
        *error = list.empty() ? "no capture adapters" : "";
    return list;
}

bool TSnoop::Open()
{
    if (Active())
        return true;
    m_error.clear();
    char errorBuffer[PCAP_ERRBUF_SIZE] = {};
    PcapHandle handle;

    std::string file = OfflineFile;
    bool paced = OfflinePaced;
    // The environment names a capture file only when OfflineFile is empty, and pacing then also
    // comes from the environment.
    if (file.empty()) {
        if (const char* fromEnvironment = std::getenv(kOfflineFileVariable)) {
            file = fromEnvironment;
            paced = std::getenv(kOfflinePacedVariable) != nullptr;
        }
    }
    if (!file.empty()) {
        handle.reset(pcap_open_offline(file.c_str(), errorBuffer));
        if (!handle) {
            m_error = errorBuffer;
            return false;
        }
    } else {
        std::string listError;
        const std::vector<SnoopAdapter> list = adapters(&listError);
        if (AdapterIndex < 0 || static_cast<std::size_t>(AdapterIndex) >= list.size()) {
            m_error = "no capture adapter number " + std::to_string(AdapterIndex) +
                      (listError.empty() ? "" : " (" + listError + ")");
            return false;
        }
        handle.reset(pcap_create(list[AdapterIndex].name.c_str(), errorBuffer));
        if (!handle) {
            m_error = errorBuffer;
            return false;
        }
        pcap_set_snaplen(handle.get(), SnapLen);
        pcap_set_promisc(handle.get(), Promiscuous ? 1 : 0);
        pcap_set_timeout(handle.get(), ReadTimeout);
        // Negative results are failures. Positive warnings are accepted.
        const int activated = pcap_activate(handle.get());
        if (activated < 0) {
            const std::string detail = pcap_geterr(handle.get());
            m_error = list[AdapterIndex].name + ": " + pcap_statustostr(activated) +
                      (detail.empty() ? "" : " (" + detail + ")");
            if (activated == PCAP_ERROR_PERM_DENIED)
                m_error += "; live capture needs CAP_NET_RAW and CAP_NET_ADMIN";
            return false;
        }
    }
    // Only Ethernet link-layer captures are accepted, from files and adapters alike.
    if (pcap_datalink(handle.get()) != DLT_EN10MB) {
        const char* linkName = pcap_datalink_val_to_name(pcap_datalink(handle.get()));
        m_error = std::string("not an Ethernet capture (link type ") + (linkName ? linkName : "unknown") + ")";
        return false;
    }
    if (!Filter.empty()) {
        bpf_program program{};
        if (pcap_compile(handle.get(), &program, Filter.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0) {
            m_error = "filter \"" + Filter + "\": " + pcap_geterr(handle.get());
            return false;
        }
        const int set = pcap_setfilter(handle.get(), &program);
        // The compiled program is freed right after pcap_setfilter, which keeps its own copy.
        pcap_freecode(&program);
        if (set != 0) {
            m_error = "filter \"" + Filter + "\": " + pcap_geterr(handle.get());
            return false;
        }
    }

    auto worker = std::make_shared<Worker>();
    worker->handle = std::move(handle);
    worker->onCapture = OnCapture;
    worker->dispatch = ThreadSafe ? Dispatch : nullptr;
    worker->onEnd = OnEnd;
    // Pacing applies only to file captures.
    worker->paced = paced && !file.empty();
    // The thread holds its own reference, so the Worker lives until the thread ends, even after
    // Close drops m_worker.
    worker->thread = std::thread([worker] { worker->run(worker); });
    m_worker = std::move(worker);
    return true;
}

void TSnoop::Close()
{
    if (!m_worker)
        return;
    // Cleared first, so Active turns false and a second Close returns at once.
    std::shared_ptr<Worker> worker = std::move(m_worker);
    // Set before stop, so tasks that were already posted skip their handlers.
    worker->stopped = true;
    {
        std::lock_guard lock(worker->mutex);
        worker->stop = true;
        worker->handed.notify_all();
    }
    pcap_breakloop(worker->handle.get());
    // A thread cannot join itself (std::thread throws), so a reader closing from its own handler
    // is detached and lives on through its reference.
    if (worker->thread.get_id() == std::this_thread::get_id())
        worker->thread.detach();  // Close from a handler run on the reading thread itself
    else
        worker->thread.join();
    {
        std::lock_guard lock(worker->mutex);
        if (!worker->readError.empty())
            m_error = worker->readError;
    }
}

bool TSnoop::Active() const
{
    return m_worker != nullptr;
}

std::string TSnoop::ErrorText() const
{
    // While the capture is active, a read error from the thread takes precedence over m_error.
    if (m_worker) {
        std::lock_guard lock(m_worker->mutex);
        if (!m_worker->readError.empty())
            return m_worker->readError;
    }
    return m_error;
}

}  // namespace platform
