// Exports that read or change what the library knows of a server and its users, the
// heartbeat settings, and the few that only report that something is not offered.
#include <cstring>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/VRXComm.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "Operations.h"
#include "Runtime.h"
#include "VRXDllExports.h"
#include "VRXOpcodes.h"

namespace {

// Server flag bits.
constexpr uint32_t kAskServerForCount = 0x400;
// Each of the four request bits, when set in VRXSetServerFlags, sends its opcode to the server.
// The 0x400 bit also makes VRXGetUserCount ask the server instead of counting locally.
constexpr uint32_t kDisableFilter = 0x800;
constexpr uint32_t kSleepServer = 0x1000;
constexpr uint32_t kWakeServer = 0x2000;

// Heartbeat flag bits: the server's own timeout, the library's.
constexpr uint32_t kServerHeartbeat = 0x1000;
// Either bit or both may be given. A flags value with neither bit is rejected as an invalid
// parameter 2, even when the server is not connected.
constexpr uint32_t kLibraryHeartbeat = 0x2000;

// Rate values stored by VRXSetTimeoutRate; nothing reads them.
std::atomic<uint32_t> g_timeoutRate[2] = {};

// Shorthand for SendCommand with 0 as its second argument and, by default, no record. The exports
// that return its result return SendCommand's status unchanged.
int32_t Send(int32_t serverId, uint16_t opcode, const void* record = nullptr, uint32_t length = 0)
{
    return SendCommand(serverId, 0, opcode, record, length);
}

// Returns an empty LockedServer when the library is not attached. Callers therefore test one
// condition for both "no runtime" and "no such server", and report both as VRX_NOT_CONNECTED.
cServers::LockedServer Lock(int32_t serverId)
{
    const auto runtime = Runtime::Current();
    return runtime ? runtime->Registry().LockServer(serverId) : cServers::LockedServer();
}

}  // namespace

// Reads the flag and the local count together under the server lock. With 0x400 set, the value
// returned is SendCommand's status rather than a user count.
extern "C" int32_t VRXGetUserCount(int32_t serverId)
{
    try {
        bool askServer = false;
        int count = 0;
        {
            // The block ends the lock before SendCommand runs, so the command is queued without
            // the server held.
            auto server = Lock(serverId);
            if (!server)
                return VRX_NOT_CONNECTED;
            askServer = (server->serverFlags.load() & kAskServerForCount) != 0;
            count = server->UserCount();
        }
        if (!askServer)
            return count;
        // The server counts: GET_CLIENT_COUNT for the control channel, as
        // VRXGetCommChannelCount (server, 0) asks it.
        const uint32_t commId = 0;
        return SendCommand(serverId, 0, VRX_GET_CLIENT_COUNT, &commId, sizeof commId);
    } catch (...) {
        return VRX_ERR;
    }
}

// The client's own record is answered from ownUser before the user list is searched. An id
// matching neither gives VRX_USER_NOT_FOUND.
extern "C" int32_t VRXGetUserData(int32_t serverId, uint32_t userId, UserRecord* user)
{
    try {
        if (!user)
            return VRX_PARAMETER_3_INVALID;
        auto server = Lock(serverId);
        if (!server)
            return VRX_NOT_CONNECTED;
        if (userId == server->ownUser.userId) {
            *user = server->ownUser;
            return VRX_OK;
        }
        return server->FindUser(userId, user) ? VRX_OK : VRX_USER_NOT_FOUND;
    } catch (...) {
        return VRX_ERR;
    }
}

// On entry, *count is the capacity of users in records and must be at least 1. On success it is
// replaced by whatever CopyUsers returns.
extern "C" int32_t VRXGetUsersOnServer(int32_t serverId, int32_t* count, UserRecord* users)
{
    try {
        if (!count || *count < 1)
            return VRX_PARAMETER_2_INVALID;
        if (!users)
            return VRX_PARAMETER_3_INVALID;
        auto server = Lock(serverId);
        if (!server)
            return VRX_NOT_CONNECTED;
        *count = server->CopyUsers(*count, users);
        return VRX_OK;
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXGetMyUserData(int32_t serverId, UserRecord* user)
{
    try {
        if (!user)
            return VRX_PARAMETER_2_INVALID;
        auto server = Lock(serverId);
        if (!server)
            return VRX_NOT_CONNECTED;
        *user = server->ownUser;
        return VRX_OK;
    } catch (...) {
        return VRX_ERR;
    }
}

// When the 64 user-data bytes equal the stored ones, the call returns VRX_OK without sending, and
// *user is left as the caller passed it.
extern "C" int32_t VRXSetMyUserData(int32_t serverId, UserRecord* user)
{
    try {
        if (!user)
            return VRX_PARAMETER_2_INVALID;
        UserRecord own;
        {
            auto server = Lock(serverId);
            if (!server)
                return VRX_NOT_CONNECTED;
            if (std::memcmp(server->ownUser.userData, user->userData, sizeof user->userData) == 0) {
                VRXLOG(<< "Note: VRXSetMyUserData() skipping send, data has not changed");
                return VRX_OK;
            }
            // Only the user data is the caller's to change; id, names and address stay
            // the library's and go back to the caller.
            std::memcpy(server->ownUser.userData, user->userData, sizeof user->userData);
            // The snapshot is taken under the lock, so the record sent and copied back matches
            // what was stored, even if another thread changes ownUser after the lock ends.
            own = server->ownUser;
        }
        *user = own;
        return Send(serverId, VRX_SET_MY_USER_DATA, &own, sizeof own);
    } catch (...) {
        return VRX_ERR;
    }
}

// Fills all five fields. serverId comes from the server object, not from the id the caller asked
// with.
extern "C" int32_t VRXGetServerData(int32_t serverId, ServerDataBlock* block)
{
    try {
        if (!block)
            return VRX_PARAMETER_2_INVALID;
        auto server = Lock(serverId);
        if (!server)
            return VRX_NOT_CONNECTED;
        block->serverId = server->Id();
        block->gameMessageCallback = server->gameMessageCallback;
        block->gameContext = server->gameContext;
        block->commandCallback = server->commandCallback;
        block->commandContext = server->commandContext;
        return VRX_OK;
    } catch (...) {
        return VRX_ERR;
    }
}

// Replaces both callbacks and both contexts together. block->serverId is not read, so a block
// taken from VRXGetServerData can be passed back as it is.
extern "C" int32_t VRXSetServerData(int32_t serverId, const ServerDataBlock* block)
{
    try {
        VRXLOG(<< "SetServerData entered For Server " << serverId);
        if (!block)
            return VRX_PARAMETER_2_INVALID;
        auto server = Lock(serverId);
        if (!server)
            return VRX_NOT_CONNECTED;
        server->gameMessageCallback = block->gameMessageCallback;
        server->gameContext = block->gameContext;
        server->commandCallback = block->commandCallback;
        server->commandContext = block->commandContext;
        return VRX_OK;
    } catch (...) {
        return VRX_ERR;
    }
}

// Stores the whole flags word, replacing the earlier one, and then sends one request per set bit.
// The return is VRX_OK even when a Send fails.
extern "C" int32_t VRXSetServerFlags(int32_t serverId, uint32_t flags)
{
    try {
        {
            auto server = Lock(serverId);
            if (!server)
                return VRX_NOT_CONNECTED;
            VRXLOG(<< "SetServerFlags entered For Server " << serverId);
            server->serverFlags = flags;
        }
        // 0x100 and 0x200 are kept but send nothing.
        constexpr struct {
            uint32_t bit;
            uint16_t opcode;
        } kRequests[] = {{kAskServerForCount, VRX_ENABLE_FILTER},
                         {kDisableFilter, VRX_DISABLE_FILTER},
                         {kSleepServer, VRX_SLEEP_SERVER},
                         {kWakeServer, VRX_WAKE_SERVER}};
        // Requests go out in table order. For example, flags 0x3000 sends SLEEP_SERVER first and
        // then WAKE_SERVER.
        for (const auto& request : kRequests)
            if (flags & request.bit)
                Send(serverId, request.opcode);
        return VRX_OK;
    } catch (...) {
        return VRX_ERR;
    }
}

// The server's existence is checked without taking its lock. The library timeout is a single
// runtime-wide value shared by every server.
extern "C" int32_t VRXSetHeartbeatTimeout(int32_t serverId, uint32_t flags, uint32_t seconds)
{
    try {
        const auto runtime = Runtime::Current();
        if (!runtime || !runtime->Registry().FindServer(serverId))
            return VRX_NOT_CONNECTED;
        if (!(flags & (kServerHeartbeat | kLibraryHeartbeat)))
            return VRX_PARAMETER_2_INVALID;
        // With both bits set, the library value is stored first. The server request's status is
        // then what the call returns.
        if (flags & kLibraryHeartbeat)
            runtime->heartbeatTimeout = seconds;
        if (flags & kServerHeartbeat)
            return Send(serverId, VRX_SET_HEARTBEAT_TIMEOUT, &seconds, sizeof seconds);
        return VRX_OK;
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXGetHeartbeatTimeout(int32_t serverId, uint32_t flags, uint32_t* seconds)
{
    try {
        if (!seconds)
            return VRX_PARAMETER_3_INVALID;
        if (!(flags & (kServerHeartbeat | kLibraryHeartbeat)))
            return VRX_PARAMETER_2_INVALID;
        // When the library is not attached, the library timeout is reported as 60, the same as the
        // runtime's initial value.
        if (flags & kLibraryHeartbeat) {
            const auto runtime = Runtime::Current();
            *seconds = runtime ? runtime->heartbeatTimeout.load() : 60;
        }
        // The server's answer arrives as an event; a request that could not be queued
        // is reported rather than passed off as asked.
        if (flags & kServerHeartbeat)
            return Send(serverId, VRX_GET_HEARTBEAT_TIMEOUT);
        return VRX_OK;
    } catch (...) {
        return VRX_ERR;
    }
}

// Without a runtime or with no servers registered, the call returns VRX_OK and stores nothing.
// Rates 0 and 0 are stored as 5 and 0, and then a HEARTBEAT is sent with server id 0.
extern "C" int32_t VRXSetTimeoutRate(uint32_t first, uint32_t second)
{
    try {
        const auto runtime = Runtime::Current();
        if (!runtime || runtime->Registry().Count() == 0)
            return VRX_OK;
        g_timeoutRate[0] = (first == 0 && second == 0) ? 5 : first;
        g_timeoutRate[1] = second;
        return Send(0, VRX_HEARTBEAT);
    } catch (...) {
        return VRX_ERR;
    }
}

// The value comes from the LastError of a newly constructed VRXComm object.
extern "C" int32_t VRXGetLastCommError(void)
{
    try {
        VRXComm comm;
        return static_cast<int32_t>(comm.LastError());
    } catch (...) {
        return VRX_ERR;
    }
}

// Always fails.
extern "C" int32_t VRXReadGameMessage(void) { return VRX_ERR; }

// Always fails.
extern "C" int32_t VRXGetCommProfile(void) { return VRX_ERR; }

// Returns VRX_ERR whether or not the log write throws, because the catch swallows any exception
// from logging.
extern "C" int32_t VRXInitializeCommProfile(void)
{
    try {
        VRXLOG(<< "Comm Profiler not implemented\n");
    } catch (...) {
    }
    return VRX_ERR;
}
