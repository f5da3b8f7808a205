// Exports that only ask the server for something: each queues one command on the
// server's control socket, and the answer arrives later as an event.
#include <cstring>
#include <string_view>

#include "Common/VRXLib/Src/ExportGuard.h"
#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "Operations.h"
#include "Runtime.h"
#include "VRXDllExports.h"
#include "VRXOpcodes.h"

namespace {

// An export's body, with no exception out: the library's exports report any as VRX_ERR.
template <typename Body>
int32_t Guard(Body body)
{
    return guarded(body, VRX_ERR);
}

int32_t Send(int32_t serverId, uint16_t opcode)
{
    // A command tied to no channel goes with comm id 0 and an empty body.
    return SendCommand(serverId, 0, opcode, nullptr, 0);
}

int32_t SendWord(int32_t serverId, uint16_t opcode, uint32_t word)
{
    // The body is the four bytes of word as it sits in memory.
    return SendCommand(serverId, 0, opcode, &word, sizeof word);
}

int32_t SendSlotRequest(int32_t serverId, const SlotRequestRecord& record)
{
    // The whole SlotRequestRecord struct is the body, sizeof record bytes of it.
    return SendCommand(serverId, 0, kOpSlotRequest, &record, sizeof record);
}

bool ServerExists(int32_t serverId)
{
    const auto runtime = Runtime::Current();
    // True only while a runtime exists and its registry knows serverId.
    return runtime && runtime->Registry().FindServer(serverId);
}

// The longest host text a caller's field holds.
constexpr size_t kHostField = 64;

}  // namespace

extern "C" int32_t VRXGetUserList(int32_t serverId, uint32_t commId)
{
    return Guard([&] { return SendWord(serverId, VRX_GET_USER_LIST, commId); });
}

extern "C" int32_t VRXGetServerInfo(int32_t serverId, uint32_t word)
{
    return Guard([&] { return SendWord(serverId, VRX_GET_SERVER_INFO, word); });
}

extern "C" int32_t VRXGetServerList(int32_t serverId)
{
    return Guard([&] { return Send(serverId, VRX_SEND_SERVER_LIST); });
}

extern "C" int32_t VRXGetRIFFList(int32_t serverId)
{
    return Guard([&] { return Send(serverId, VRX_SEND_RIFF_LIST); });
}

extern "C" int32_t VRXGetReadyList(int32_t serverId, uint32_t commId)
{
    return Guard([&] { return SendWord(serverId, VRX_GET_READY_LIST, commId); });
}

extern "C" int32_t VRXGetSlotList(int32_t serverId, uint32_t commId)
{
    return Guard([&] { return SendWord(serverId, kOpSlotListRequest, commId); });
}

extern "C" int32_t VRXRequestSlotPosition(int32_t serverId, uint32_t commId, uint32_t slot, uint32_t thirdWord)
{
    // The same command as VRXFreeSlotPosition; only the values differ. Here the fourth field is 1,
    // and there every field but commId is 0.
    return Guard([&] { return SendSlotRequest(serverId, SlotRequestRecord{commId, slot, thirdWord, 1}); });
}

extern "C" int32_t VRXFreeSlotPosition(int32_t serverId, uint32_t commId)
{
    return Guard([&] { return SendSlotRequest(serverId, SlotRequestRecord{commId, 0, 0, 0}); });
}

extern "C" int32_t VRXStartGame(int32_t serverId, uint32_t commId, uint32_t startFlag)
{
    return Guard([&] {
        // Any non-zero startFlag is sent as 1. Unlike Send and SendWord, commId is also passed as
        // the command's comm id.
        const StartGameBody record{commId, startFlag ? 1u : 0u};
        return SendCommand(serverId, commId, VRX_START_GAME, &record, sizeof record);
    });
}

extern "C" int32_t VRXGetGameServersList(int32_t serverId)
{
    return Guard([&] { return Send(serverId, VRX_SEND_GAME_SERVERS_LIST); });
}

int32_t StartGameServerOnHost(int32_t serverId, uint32_t commId, const char* host)
{
    // A null host is turned away here, before strnlen would read through it.
    if (!host)
        return VRX_PARAMETER_3_INVALID;
    VRXLOG(<< "calling VRXStartGameServerOnHost(" << serverId << "," << commId << ","
           << std::string_view(host, strnlen(host, kHostField)) << ")");
    StartGameServerRecord record{};
    record.commId = commId;
    // A dotted address: 15 characters and the zero.
    std::memcpy(record.host, host, strnlen(host, sizeof record.host - 1));
    return SendCommand(serverId, commId, VRX_START_GAME_SERVER, &record, sizeof record);
}

extern "C" int32_t VRXStartGameServerOnHost(int32_t serverId, uint32_t commId, const char* host)
{
    return Guard([&] { return StartGameServerOnHost(serverId, commId, host); });
}

extern "C" int32_t VRXTerminateGameServer(int32_t serverId, uint32_t word)
{
    return Guard([&] { return SendWord(serverId, VRX_TERMINATE_GAME_SERVER, word); });
}

extern "C" int32_t VRXRestartRoomServer(int32_t serverId, uint32_t word)
{
    return Guard([&] {
        // These two exports check for the server themselves and return VRX_NOT_CONNECTED before
        // any command is built.
        if (!ServerExists(serverId))
            return VRX_NOT_CONNECTED;
        return SendWord(serverId, VRX_RESTART_ROOM_SERVER, word);
    });
}

extern "C" int32_t VRXGetStatistics(int32_t serverId)
{
    return Guard([&] {
        if (!ServerExists(serverId))
            return VRX_NOT_CONNECTED;
        return Send(serverId, VRX_SEND_STATISTICS);
    });
}

extern "C" int32_t VRXLocatePlayer(int32_t serverId, uint32_t userId)
{
    // The userId travels as the word body of VRX_LOCATE_USER.
    return Guard([&] { return SendWord(serverId, VRX_LOCATE_USER, userId); });
}
