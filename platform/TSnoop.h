// The packet-capture component: reads Ethernet frames from a network adapter (or from a
// capture file) on a worker thread, through libpcap, and hands a copy of each one to its
// capture handler on the owner's thread, waiting until the handler returns. Live capture
// needs the capture rights (CAP_NET_RAW and CAP_NET_ADMIN); without them Open fails and
// ErrorText says why.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct SnoopAdapter {
    std::string name;         // "eth0", "lo"
    std::string description;  // may be empty
};

struct SnoopFrameHeader {
    int64_t seconds = 0;
    int64_t microseconds = 0;
    uint32_t capturedLength = 0;  // bytes handed over
    uint32_t wireLength = 0;      // bytes the frame had on the wire
};

class TSnoop {
public:
    using CaptureHandler = std::function<void(const SnoopFrameHeader& header, std::span<const uint8_t> frame)>;
    // Runs a task on the owner's thread (its event loop), soon, in posting order.
    using Dispatcher = std::function<void(std::function<void()> task)>;
    // Reading ended on its own: the end of a capture file (error empty) or a read error.
    using EndHandler = std::function<void(const std::string& error)>;

    // The environment variable that, when set, makes every Open read that capture file
    // in place of a live adapter; with the second one set as well, the file's frames come
    // at the pace they were recorded (gaps of at most two seconds), as a live race would.
    static constexpr const char* kOfflineFileVariable = "SNOOP_OFFLINE_FILE";
    static constexpr const char* kOfflinePacedVariable = "SNOOP_OFFLINE_PACED";

    TSnoop();
    ~TSnoop();  // closes
    TSnoop(const TSnoop&) = delete;
    TSnoop& operator=(const TSnoop&) = delete;

    // The capture adapters, in the order AdapterIndex counts them. Empty (with the reason
    // in `error`, when given) when none can be listed.
    static std::vector<SnoopAdapter> adapters(std::string* error = nullptr);

    int AdapterIndex = -1;
    std::string Filter;           // a capture filter expression ("udp"), compiled at Open
    bool Promiscuous = true;
    int SnapLen = 1600;
    int ReadTimeout = 100;        // milliseconds
    bool ThreadSafe = true;       // deliver through Dispatcher (on the owner's thread)
    std::string OfflineFile;      // when not empty, Open reads this file
    bool OfflinePaced = false;    // a file's frames at their recorded pace
    CaptureHandler OnCapture;     // "Snoop1Capture"
    Dispatcher Dispatch;
    EndHandler OnEnd;             // through Dispatcher, like the frames

    // Opens the adapter (or file), applies the filter and starts reading. False, with
    // ErrorText set, when it cannot; nothing when already active.
    bool Open();
    // Stops reading: no handler runs after this returns. Safe from inside a handler.
    void Close();
    bool Active() const;
    std::string ErrorText() const;

private:
    struct Worker;
    std::shared_ptr<Worker> m_worker;
    std::string m_error;
};

}  // namespace platform
