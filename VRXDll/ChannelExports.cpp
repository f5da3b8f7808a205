// Exports that read or change a comm channel of a server, or ask the server about one.
#include <cstring>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "Operations.h"
#include "Runtime.h"
#include "VRXDllExports.h"
#include "VRXOpcodes.h"
#include "platform/Clock.h"

namespace {

// Channel flag bits.
constexpr uint32_t kMode1 = 0x1;
// Bits 0x1, 0x2 and 0x4 each set record.channelMode to their own value in VRXSetCommChannelFlags.
constexpr uint32_t kMode2 = 0x2;
constexpr uint32_t kMode4 = 0x4;
// Stripped from the stored flags, and reported as VRX_ACCESS_DENIED, when the channel's
// record.granted is 0.
constexpr uint32_t kFlag20 = 0x20;
constexpr uint32_t kRateLocal = 0x400;
constexpr uint32_t kRateServer = 0x1000;
// Without this bit VRXSetCommChannelFlags skips the rate step entirely, and SetCommChannelRate
// also needs it for a local change.
constexpr uint32_t kRate = 0x2000;
constexpr uint32_t kDropOn = 0x4000;
constexpr uint32_t kDropOff = 0x8000;

// Gives an empty LockedServer when no Runtime is current, so callers treat a missing runtime like
// an unknown server.
cServers::LockedServer Lock(int32_t serverId)
{
    const auto runtime = Runtime::Current();
    return runtime ? runtime->Registry().LockServer(serverId) : cServers::LockedServer();
}

// Copies a zero-terminated text of a field of `capacity` bytes into one of the same
// size: at most capacity - 1 characters and a zero, whatever the source holds.
void CopyText(char* to, const char* from, size_t capacity)
{
    // capacity must be at least 1; with capacity 64, "abc" copies 3 bytes and zeroes the other 61,
    // while a 70-byte source copies 63 and zeroes only the last byte.
    const size_t length = strnlen(from, capacity - 1);
    std::memcpy(to, from, length);
    std::memset(to + length, 0, capacity - length);
}

// The rate part of the channel flags: 0x1000 asks the server, 0x400 sets the rate here.
int32_t SetCommChannelRate(int32_t serverId, uint32_t commId, uint32_t rate, uint32_t flags)
{
    VRXLOG(<< "SetCommChannelRate entered For Server(" << serverId << "," << commId << ") Rate(" << rate << ")");
    {
        // The server lock lives only in this block, so it is released before SendCommand runs
        // below.
        auto server = Lock(serverId);
        if (!server)
            return VRX_NOT_CONNECTED;
        auto channel = server->FindChannel(commId);
        if (!channel)
            return VRX_BAD_COMM_CHANNEL;
        // Local path: flags 0x2400 set the rate here, while 0x2000 alone or 0x400 alone return
        // VRX_ERR.
        if (!(flags & kRateServer)) {
            if (!((flags & kRate) && (flags & kRateLocal)))
                return VRX_ERR;
            channel->record.rate = rate;
            // Both counters and the period restart, so the new rate is measured over a fresh
            // period starting now.
            channel->rateCounters[0] = channel->rateCounters[1] = 0;
            channel->ratePeriodTick = platform::GetTickCount();
            return VRX_OK;
        }
    }
    // Server path: the record goes to the server and the local channel record is left as it is.
    const ChannelRateRecord record{commId, rate, flags};
    return SendCommand(serverId, 0, VRX_SET_COMM_CHANNEL_RATE, &record, sizeof record);
}

}  // namespace

extern "C" int32_t VRXAddCommChannel(int32_t serverId, uint32_t protocol, uint32_t commId, ChannelRequest* request,
                                     uint32_t flags)
{
    // Exceptions never cross the C boundary: any one becomes VRX_ERR, as in every export here.
    try {
        // Same as VRXAddCommChannelAtSlot with slot -1 and join word 1.
        return AddCommChannelAtSlot(serverId, protocol, commId, request, flags, -1, 1);
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXQueryCommChannel(int32_t serverId, uint32_t commId, uint32_t* protocol, char* name,
                                       char* host, uint32_t* port, UserRecord* user)
{
    try {
        if (!protocol)
            return VRX_PARAMETER_3_INVALID;
        if (!name)
            return VRX_PARAMETER_4_INVALID;
        if (!host)
            return VRX_PARAMETER_5_INVALID;
        // port and user share one generic error code, unlike the first three pointers.
        if (!port || !user)
            return VRX_BAD_PARAM;
        // The lock is held for the rest of the call, so the channel and server fields below are
        // read together.
        auto server = Lock(serverId);
        if (!server)
            return VRX_NOT_CONNECTED;
        auto channel = server->FindChannel(commId);
        if (!channel)
            return VRX_BAD_COMM_CHANNEL;
        *protocol = channel->record.protocol;
        CopyText(name, channel->record.channelName, sizeof channel->record.channelName);
        // The caller's host field holds 64 bytes.
        CopyText(host, server->host, 64);
        *port = channel->record.port;
        *user = server->ownUser;
        return VRX_OK;
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXGetCommChannelFlags(int32_t serverId, uint32_t commId, uint32_t* flags)
{
    try {
        if (!flags)
            return VRX_PARAMETER_3_INVALID;
        auto server = Lock(serverId);
        if (!server)
            return VRX_NOT_CONNECTED;
        auto channel = server->FindChannel(commId);
        if (!channel)
            return VRX_BAD_COMM_CHANNEL;
        *flags = channel->record.channelFlags;
        return VRX_OK;
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXSetCommChannelFlags(int32_t serverId, uint32_t commId, uint32_t flags)
{
    try {
        bool refused = false;
        uint32_t rate = 0;
        {
            auto server = Lock(serverId);
            // An unknown server and an unknown channel both give VRX_NOT_CONNECTED here, unlike
            // the other exports.
            auto channel = server ? server->FindChannel(commId) : nullptr;
            if (!channel) {
                VRXLOG(<< " SetCommChannelFlags Failed, server.com (" << serverId << "," << commId
                       << ") doesn't exist");
                return VRX_NOT_CONNECTED;
            }
            VRXLOG(<< " SetCommChannelFlags server.com (" << serverId << "," << commId << ")");
            CommChannelRecord& record = channel->record;
            // The last mode bit present wins.
            if (flags & kMode1)
                record.channelMode = 1;
            if (flags & kMode2)
                record.channelMode = 2;
            if (flags & kMode4)
                record.channelMode = 4;
            if (flags & kDropOn)
                record.drop = 1;
            // Checked after kDropOn, so flags holding both drop bits end with drop 0.
            if (flags & kDropOff)
                record.drop = 0;
            // Mode, drop and rate bits are stored in channelFlags as well; only 0x20 is ever
            // removed.
            uint32_t kept = flags;
            // A channel the server granted only conditionally cannot take 0x20.
            if ((flags & kFlag20) && record.granted == 0) {
                kept &= ~kFlag20;
                refused = true;
            }
            record.channelFlags = kept;
            // The stored rate is read under the lock and passed on, since SetCommChannelRate locks
            // the server itself.
            rate = record.rate;
        }
        // Of the rate step only its message to the server counts: one that could not be
        // queued fails the call, as SET_COMM_FLAGS does.
        bool rateQueued = true;
        // With flags 0x2400 the local rate is set to its own value, so only the counters and
        // period restart.
        if (flags & kRate)
            rateQueued = SetCommChannelRate(serverId, commId, rate, flags) != VRX_ERR || !(flags & kRateServer);
        // The server gets the flags as passed, 0x20 included even when it was stripped locally.
        const uint32_t body[2] = {commId, flags};
        const int32_t sent = SendCommand(serverId, 0, VRX_SET_COMM_FLAGS, body, sizeof body);
        // A message that did not go weighs more than the refusal of 0x20.
        if (!rateQueued || sent == VRX_ERR)
            return VRX_ERR;
        return refused ? VRX_ACCESS_DENIED : sent;
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXGetCommChannelData(int32_t /*serverId*/, void* record)
{
    try {
        if (!record)
            return VRX_PARAMETER_2_INVALID;
        VRXLOG(<< " VRXGetCommChannelData not implemented");
        return VRX_OK;
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXSetCommChannelData(int32_t serverId, const ChannelRequest* request)
{
    try {
        if (!request)
            return VRX_PARAMETER_2_INVALID;
        // Zero-initialised, so every field not filled below goes to the server as zero.
        ChannelUpdateRecord update{};
        CommChannelRecord& record = update.channel;
        {
            auto server = Lock(serverId);
            auto channel = server ? server->FindChannel(request->commId) : nullptr;
            if (!channel)
                return VRX_NOT_CONNECTED;
            // Protocol and mode come from the local channel; comm id, texts, data, word and rate
            // come from the request.
            record.protocol = channel->record.protocol;
            record.channelMode = channel->record.channelMode;
        }
        record.commId = request->commId;
        CopyText(record.channelName, request->channelName, sizeof record.channelName);
        CopyText(record.channelTag, request->channelTag, sizeof record.channelTag);
        // channelData is copied as raw bytes in full, not as zero-terminated text.
        std::memcpy(record.channelData, request->channelData, sizeof record.channelData);
        record.channelWord = request->channelWord;
        record.rate = request->rate;
        // The channel here changes when the server's CHANNEL_UPDATE comes back.
        return SendCommand(serverId, 0, VRX_SET_CHANNEL_DATA, &update, sizeof update);
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXGetCommChannelCount(int32_t serverId, uint32_t commId, uint32_t /*unused*/)
{
    try {
        // Returns whatever SendCommand returns for GET_CLIENT_COUNT; no local channel state is
        // read.
        return SendCommand(serverId, 0, VRX_GET_CLIENT_COUNT, &commId, sizeof commId);
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXBootUserFromChannel(int32_t serverId, uint32_t commId, uint32_t userId)
{
    try {
        // Only the pair 0,0 is refused; comm 0 on any other server id passes on to the server.
        if (serverId == 0 && commId == 0) {
            VRXLOG(<< "Err: BootUserFromChannel (booting not allowed from CTRL)\n");
            return VRX_PARAMETERS_INVALID;
        }
        VRXLOG(<< " VRXBootUserFromChannel: server,com (" << serverId << "," << commId << ") userId: " << userId);
        // The server is asked to do the boot; nothing about the channel changes locally here.
        const uint32_t body[2] = {commId, userId};
        return SendCommand(serverId, 0, VRX_BOOT_USER_FROM_CHANNEL, body, sizeof body);
    } catch (...) {
        return VRX_ERR;
    }
}
