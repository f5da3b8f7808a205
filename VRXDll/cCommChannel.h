// One comm channel of a server: its wire description and what the library keeps beside
// it (the socket it uses, the UDP addresses, the stop flag its Listener watches).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "SharedRecords.h"
#include "SharedSocket.h"

class cCommChannel {
public:
    cCommChannel() = default;
    // Logs the channel's end; the control channel and a channel with its own socket let
    // go of the socket here (it closes once no queued send holds it any more).
    ~cCommChannel();
    cCommChannel(const cCommChannel&) = delete;
    cCommChannel& operator=(const cCommChannel&) = delete;

    CommChannelRecord record{};
    SharedSocket socket;  // the control socket, or the channel's own UDP socket
    platform::SOCKADDR_IN remoteUdpAddress{};
    platform::SOCKADDR_IN localUdpAddress{};
    uint32_t createdTick = 0;
    std::atomic<bool> stop{false};  // asks the channel's Listener to end
    // Set by our own log-off on the control channel as it shuts the sending side: the
    // Listener reads and drops what the server still sends until the server closes its
    // side or the tick count reaches closeByTick, and then ends. closeByTick is stored
    // first.
    std::atomic<bool> closing{false};
    std::atomic<uint32_t> closeByTick{0};
    bool ownsSocket = false;
    // The rate set through the channel flags: two counters and the start of the period
    // (tick count), reset when a rate is set. Under the server's lock.
    uint16_t rateCounters[2] = {};
    uint32_t ratePeriodTick = 0;

    uint32_t CommId() const { return record.commId; }

    // The control channel: "CTRL", mode 2, channel byte 1, rate 250, protocol 33.
    static std::shared_ptr<cCommChannel> MakeControl(uint32_t port, SharedSocket controlSocket, uint32_t userId);
    // A channel as a caller asks for it: a control channel's start with the request's
    // comm id, name (at most 30 characters), protocol, tag, channel word, rate, channel
    // data and channel value, and mode, drop, flags 0x20 and 0x800 and the flags word
    // from flags. No socket, port or user id yet.
    static std::shared_ptr<cCommChannel> FromRequest(const ChannelRequest& request, uint32_t flags);
};

inline constexpr uint32_t kProtocolTcp = 33;
inline constexpr uint32_t kProtocolUdp = 44;
inline constexpr uint32_t kProtocolUdpPreferred = 55;
inline constexpr uint32_t kProtocolTcpWithDrop = 66;
