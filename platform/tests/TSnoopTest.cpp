/*
 * Tests TSnoop, a packet capture reader, by writing pcap files with the capture helpers and
 * opening them as offline input in place of an adapter. Handlers reach the test thread only
 * through Dispatch. TaskQueue plays the owner's event loop, so the tests decide when each
 * handed-over task runs and can check order, the calling thread, and that Close stops later
 * callbacks. wire connects one snoop to a queue and a Capture record. The last test tries a live
 * loopback capture and skips when there is no adapter or permission.
 */
#include "platform/TSnoop.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "platform/tests/TempFolder.h"
#include "tests/peers/capture/FrameBuilder.h"
#include "tests/peers/capture/PcapFile.h"

using namespace platform;

namespace {

// A real-time limit for every wait, so a stuck reader fails its test instead of hanging it.
constexpr auto kBound = std::chrono::seconds(10);

// The owner's event loop: tasks posted from the reading thread, run by the test thread.
class TaskQueue {
public:
    // Called from the snoop's reading thread; it wakes both runUntil and waitForTask.
    void post(std::function<void()> task)
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        m_posted.notify_all();
    }
    // Runs tasks until `done()` holds; false when that takes longer than the bound.
    template <class Done>
    bool runUntil(Done done)
    {
        // One deadline covers the whole run, not each task.
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                // This fails only when no task arrives before the deadline; done() is checked
                // again after each task.
                if (!m_posted.wait_until(lock, deadline, [&] { return !m_tasks.empty(); }))
                    return false;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            // The task runs outside the lock, so it can post further tasks or call Close without
            // deadlocking on m_mutex.
            task();
        }
        return true;
    }
    // Waits for a task without running it, leaving it queued for take.
    bool waitForTask(std::chrono::milliseconds bound = kBound)
    {
        std::unique_lock lock(m_mutex);
        return m_posted.wait_for(lock, bound, [&] { return !m_tasks.empty(); });
    }
    std::deque<std::function<void()>> take()
    {
        std::lock_guard lock(m_mutex);
        // Hands every queued task to the caller at once and empties the queue, so tests can run
        // the tasks after Close.
        return std::exchange(m_tasks, {});
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_tasks;
};

struct Capture {
    std::vector<std::vector<uint8_t>> payloads;  // the first payload byte onwards (UDP/TCP, no options)
    // The thread of each OnCapture call, to check that delivery happens on the owner's thread.
    std::vector<std::thread::id> threads;
    bool ended = false;
    std::string endError;
};

// A snoop reading `file` whose handlers run through `queue` and fill `capture`.
void wire(TSnoop& snoop, TaskQueue& queue, Capture& capture, const std::string& file, const std::string& filter)
{
    snoop.OfflineFile = file;
    snoop.Filter = filter;
    // Every handler call is posted to the queue, so handlers run only when the test thread runs
    // tasks.
    snoop.Dispatch = [&queue](std::function<void()> task) { queue.post(std::move(task)); };
    snoop.OnCapture = [&capture](const SnoopFrameHeader& header, std::span<const uint8_t> frame) {
        EXPECT_EQ(header.capturedLength, frame.size());
        // Byte 23 is the IPv4 protocol field after the 14-byte Ethernet header; 17 means UDP,
        // giving 14 + 20 + 8 = 42 header bytes, and otherwise TCP gives 14 + 20 + 20 = 54.
        const std::size_t headers = frame[23] == 17 ? 42 : 54;
        capture.payloads.emplace_back(frame.begin() + static_cast<long>(headers), frame.end());
        capture.threads.push_back(std::this_thread::get_id());
    };
    snoop.OnEnd = [&capture](const std::string& error) {
        capture.ended = true;
        capture.endError = error;
    };
}

// The first payload byte is fixed and the next two hold i, low byte first, so each frame's
// position can be checked.
std::vector<uint8_t> numbered(int i) { return {0x3D, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}; }

TEST(Snoop, DeliversFramesInOrderOnTheOwnersThread)
{
    test::TempFolder folder;
    const std::string file = (folder.path() / "race.pcap").string();
    {
        capturepeer::PcapFile pcap(file);
        // 300 frames let the reading thread run ahead of the owner, so order is tested under that
        // race.
        for (int i = 0; i < 300; ++i)
            pcap.add(capturepeer::udpFrame(numbered(i)));
    }
    TaskQueue queue;
    Capture capture;
    TSnoop snoop;
    wire(snoop, queue, capture, file, "udp");
    ASSERT_TRUE(snoop.Open()) << snoop.ErrorText();
    EXPECT_TRUE(snoop.Active());
    // OnEnd arrives only after every frame has been handed over.
    ASSERT_TRUE(queue.runUntil([&] { return capture.ended; }));
    ASSERT_EQ(capture.payloads.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(capture.payloads[i], numbered(i));
        // Frames are read on the reading thread but handled on the test thread, by way of
        // Dispatch.
        EXPECT_EQ(capture.threads[i], std::this_thread::get_id());
    }
    // An empty error means the file ended normally.
    EXPECT_EQ(capture.endError, "");
    snoop.Close();
    EXPECT_FALSE(snoop.Active());
}

TEST(Snoop, EnvironmentNamesAFileInPlaceOfTheAdapter)
{
    test::TempFolder folder;
    const std::string file = (folder.path() / "demo.pcap").string();
    {
        capturepeer::PcapFile pcap(file);
        pcap.add(capturepeer::udpFrame(numbered(7)));
    }
    ::setenv(TSnoop::kOfflineFileVariable, file.c_str(), 1);
    TaskQueue queue;
    Capture capture;
    TSnoop snoop;
    wire(snoop, queue, capture, "", "udp");
    snoop.AdapterIndex = 123456;  // no such adapter: the file stands in
    const bool opened = snoop.Open();
    ::unsetenv(TSnoop::kOfflineFileVariable);
    ASSERT_TRUE(opened) << snoop.ErrorText();
    ASSERT_TRUE(queue.runUntil([&] { return capture.ended; }));
    EXPECT_EQ(capture.payloads, std::vector<std::vector<uint8_t>>{numbered(7)});
}

TEST(Snoop, FilterPassesOnlyItsTransport)
{
    test::TempFolder folder;
    const std::string file = (folder.path() / "mixed.pcap").string();
    {
        capturepeer::PcapFile pcap(file);
        for (int i = 0; i < 10; ++i)
            pcap.add(i % 2 ? capturepeer::tcpFrame(numbered(i)) : capturepeer::udpFrame(numbered(i)));
        capturepeer::FrameSpec arp;
        arp.etherType = 0x0806;
        pcap.add(capturepeer::buildFrame(arp));
    }
    const struct {
        const char* filter;
        std::vector<int> expected;
    } cases[] = {{"udp", {0, 2, 4, 6, 8}}, {"tcp", {1, 3, 5, 7, 9}}};
    for (const auto& c : cases) {
        TaskQueue queue;
        Capture capture;
        TSnoop snoop;
        wire(snoop, queue, capture, file, c.filter);
        ASSERT_TRUE(snoop.Open()) << snoop.ErrorText();
        ASSERT_TRUE(queue.runUntil([&] { return capture.ended; }));
        std::vector<std::vector<uint8_t>> expected;
        for (int i : c.expected)
            expected.push_back(numbered(i));
        EXPECT_EQ(capture.payloads, expected) << c.filter;
    }
    TSnoop bad;
    bad.OfflineFile = file;
    // A filter that does not compile makes Open fail, with an error text that mentions the filter.
    bad.Filter = "udp and and";
    EXPECT_FALSE(bad.Open());
    EXPECT_NE(bad.ErrorText().find("filter"), std::string::npos) << bad.ErrorText();
}

TEST(Snoop, TruncatedFileDeliversWholeRecordsThenStopsWithAnError)
{
    test::TempFolder folder;
    const std::string file = (folder.path() / "cut.pcap").string();
    {
        capturepeer::PcapFile pcap(file);
        for (int i = 0; i < 5; ++i)
            pcap.add(capturepeer::udpFrame(numbered(i)));
    }
    // Cutting 10 bytes breaks the last record, so four whole records arrive before the error.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 10);
    TaskQueue queue;
    Capture capture;
    TSnoop snoop;
    // An empty filter passes every frame.
    wire(snoop, queue, capture, file, "");
    ASSERT_TRUE(snoop.Open()) << snoop.ErrorText();
    ASSERT_TRUE(queue.runUntil([&] { return capture.ended; }));
    EXPECT_EQ(capture.payloads.size(), 4u);
    EXPECT_NE(capture.endError, "");
    // The same error stays readable through ErrorText after the end.
    EXPECT_EQ(snoop.ErrorText(), capture.endError);
}

TEST(Snoop, RefusesWhatItCannotRead)
{
    test::TempFolder folder;
    const std::string raw = (folder.path() / "raw.pcap").string();
    {
        // DLT_RAW frames start at the IP header with no Ethernet header, which TSnoop refuses.
        capturepeer::PcapFile pcap(raw, DLT_RAW);
        pcap.add(std::vector<uint8_t>(40, 0x45));
    }
    const std::string garbage = (folder.path() / "garbage.pcap").string();
    test::writeFile(garbage, "not a capture file at all");
    const struct {
        std::string file;
        const char* says;
    } cases[] = {
        {raw, "not an Ethernet capture"},
        {garbage, ""},
        {(folder.path() / "missing.pcap").string(), ""},
    };
    for (const auto& c : cases) {
        TSnoop snoop;
        snoop.OfflineFile = c.file;
        EXPECT_FALSE(snoop.Open()) << c.file;
        EXPECT_FALSE(snoop.Active());
        EXPECT_NE(snoop.ErrorText(), "");
        // An empty says matches any text, so only the raw file's case checks the wording.
        EXPECT_NE(snoop.ErrorText().find(c.says), std::string::npos) << snoop.ErrorText();
    }
    TSnoop noAdapter;
    // An index past the adapter list fails, and the error names the index.
    noAdapter.AdapterIndex = 100000;
    EXPECT_FALSE(noAdapter.Open());
    EXPECT_NE(noAdapter.ErrorText().find("100000"), std::string::npos) << noAdapter.ErrorText();
}

TEST(Snoop, CloseWhileTheReaderWaitsReturnsAndCallsNothingAfter)
{
    test::TempFolder folder;
    const std::string file = (folder.path() / "race.pcap").string();
    {
        capturepeer::PcapFile pcap(file);
        for (int i = 0; i < 5; ++i)
            pcap.add(capturepeer::udpFrame(numbered(i)));
    }
    TaskQueue queue;
    Capture capture;
    TSnoop snoop;
    wire(snoop, queue, capture, file, "");
    ASSERT_TRUE(snoop.Open());
    // The reader has handed over its first frame and waits for the owner, who is busy.
    ASSERT_TRUE(queue.waitForTask());
    // Close is called from another thread, so a hang fails within kBound instead of blocking the
    // test.
    auto closing = std::async(std::launch::async, [&] { snoop.Close(); });
    ASSERT_EQ(closing.wait_for(kBound), std::future_status::ready);
    // The frame's task runs late, after Close: it calls nothing.
    for (auto& task : queue.take())
        task();
    EXPECT_TRUE(capture.payloads.empty());
    // Not even OnEnd runs once Close has returned.
    EXPECT_FALSE(capture.ended);
}

TEST(Snoop, PacedFileWaitsForTheNextFrameUntilClose)
{
    test::TempFolder folder;
    const std::string file = (folder.path() / "paced.pcap").string();
    {
        capturepeer::PcapFile pcap(file);
        pcap.add(capturepeer::udpFrame(numbered(0)));
        pcap.add(capturepeer::udpFrame(numbered(1)), 60'000'000);  // a minute later: waited for two seconds at most
    }
    TaskQueue queue;
    Capture capture;
    TSnoop snoop;
    wire(snoop, queue, capture, file, "");
    // Paced reading waits between frames by their timestamps, so the reader is waiting for frame 1
    // when Close is called.
    snoop.OfflinePaced = true;
    ASSERT_TRUE(snoop.Open());
    ASSERT_TRUE(queue.runUntil([&] { return capture.payloads.size() == 1; }));
    auto closing = std::async(std::launch::async, [&] { snoop.Close(); });
    ASSERT_EQ(closing.wait_for(kBound), std::future_status::ready);
    for (auto& task : queue.take())
        task();
    // Close ends the wait, so the second frame is never delivered.
    EXPECT_EQ(capture.payloads.size(), 1u);
}

TEST(Snoop, CloseFromInsideTheHandler)
{
    test::TempFolder folder;
    const std::string file = (folder.path() / "race.pcap").string();
    {
        capturepeer::PcapFile pcap(file);
        for (int i = 0; i < 5; ++i)
            pcap.add(capturepeer::udpFrame(numbered(i)));
    }
    TaskQueue queue;
    Capture capture;
    TSnoop snoop;
    wire(snoop, queue, capture, file, "");
    int calls = 0;
    snoop.OnCapture = [&](const SnoopFrameHeader&, std::span<const uint8_t>) {
        ++calls;
        // Closing from inside OnCapture, on the owner's thread, must not wait on itself; tasks
        // already queued then call nothing.
        snoop.Close();
    };
    ASSERT_TRUE(snoop.Open());
    ASSERT_TRUE(queue.runUntil([&] { return calls > 0; }));
    EXPECT_FALSE(snoop.Active());
    for (auto& task : queue.take())
        task();
    // Only the first frame was handled; Close dropped the rest.
    EXPECT_EQ(calls, 1);
}

TEST(Snoop, LiveCaptureOnLoopback)
{
    std::string error;
    const std::vector<SnoopAdapter> list = TSnoop::adapters(&error);
    int loopback = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Looks for the loopback interface by name; its position in the list is the index that
        // Open uses.
        if (list[i].name == "lo")
            loopback = static_cast<int>(i);
    }
    if (loopback < 0)
        GTEST_SKIP() << "no loopback capture adapter: " << error;

    TaskQueue queue;
    TSnoop snoop;
    snoop.AdapterIndex = loopback;
    snoop.Filter = "udp";
    snoop.Dispatch = [&queue](std::function<void()> task) { queue.post(std::move(task)); };
    const std::string marker = "snoop-live-test";
    bool seen = false;
    snoop.OnCapture = [&](const SnoopFrameHeader&, std::span<const uint8_t> frame) {
        seen = seen || std::search(frame.begin(), frame.end(), marker.begin(), marker.end()) != frame.end();
    };
    if (!snoop.Open())
        GTEST_SKIP() << "live capture not permitted here: " << snoop.ErrorText();

    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // UDP port 9 is the discard port; nothing needs to listen, since the datagram only has to
    // cross loopback to be captured.
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Datagrams until one is seen (the capture may start a moment after Open).
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        ::sendto(sender, marker.data(), marker.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // A short wait lets handlers run between sends without a busy loop.
        queue.waitForTask(std::chrono::milliseconds(20));
        for (auto& task : queue.take())
            task();
    }
    ::close(sender);
    snoop.Close();
    EXPECT_TRUE(seen);
}

}  // namespace
