// The command processor: what each server event does inside the library before the
// server's command callback sees it.
#include <cstring>
#include <iomanip>

#include "CommandCodec.h"
#include "GameServerChoice.h"
#include "Common/VRXLib/Src/LogStream.h"
#include "Operations.h"
#include "Runtime.h"
#include "VRXDllExports.h"
#include "VRXOpcodes.h"

namespace {

// Reads the 32-bit word at `index` in host order through memcpy, so the record needs no alignment.
// It returns 0 when the record is null or too short: with length 6, index 1 needs 8 bytes and
// yields 0.
uint32_t word(const uint8_t* record, uint32_t length, size_t index)
{
    uint32_t value = 0;
    if (record && length >= (index + 1) * 4)
        std::memcpy(&value, record + index * 4, 4);
    return value;
}

// Hands a channel reply to the opener waiting in VRXAddCommChannelAtSlot.
void handOverChannelReply(uint16_t opcode, const uint8_t* record, uint32_t length, cServerData* server)
{
    // A denial is handed over with an empty body, and a grant with its first two record words
    // (logged by the caller as comm id and port). If encoding fails or DeliverReply returns false,
    // only an error is logged.
    cMessage message;
    MsgPack::CodecResult encoded;
    if (opcode == VRX_CHANNEL_DENIED) {
        encoded = MsgPack::Compress(message, opcode, nullptr, 0);
    } else {
        const uint32_t grant[2] = {word(record, length, 0), word(record, length, 1)};
        encoded = MsgPack::Compress(message, opcode, grant, sizeof grant);
    }
    if (!encoded || !server->DeliverReply(std::move(encoded.buffer)))
        VRXLOG(<< "ERROR: Received a channel Grant/Deny when the server wasn't expecting it\n");
}

void updateChannel(uint8_t* record, uint32_t length, cServerData* server, ChannelRequest* request)
{
    // Zeroed first, so a null or short record delivers an all-zero request with openHere 0.
    std::memset(request, 0, sizeof *request);
    if (!record || length < sizeof(ChannelUpdateRecord))
        return;
    ChannelUpdateRecord update;
    // Copied to a local record so the fields are read without depending on the alignment of the
    // received buffer.
    std::memcpy(&update, record, sizeof update);
    const CommChannelRecord& c = update.channel;
    request->commId = c.commId;
    std::memcpy(request->channelName, c.channelName, sizeof request->channelName);
    request->protocol = c.protocol;
    request->firstShort = c.firstShort;
    request->secondShort = c.secondShort;
    std::memcpy(request->channelTag, c.channelTag, sizeof request->channelTag);
    request->channelWord = c.channelWord;
    request->rate = c.rate;
    std::memcpy(request->channelData, c.channelData, sizeof request->channelData);
    request->channelValue = c.channelValue;
    request->channelByte = c.channelByte;
    request->channelMode = static_cast<uint16_t>(c.channelMode);
    auto channel = server->FindChannel(c.commId);
    // openHere is 1 only when this server already has the comm id as a channel; that channel's
    // stored record then takes the new name, tag, data and settings.
    request->openHere = channel ? 1 : 0;
    if (channel) {
        CommChannelRecord& mine = channel->record;
        std::memcpy(mine.channelData, c.channelData, sizeof mine.channelData);
        std::memcpy(mine.channelName, c.channelName, sizeof mine.channelName);
        std::memcpy(mine.channelTag, c.channelTag, sizeof mine.channelTag);
        mine.protocol = c.protocol;
        mine.channelWord = c.channelWord;
        mine.rate = c.rate;
        mine.channelValue = c.channelValue;
        mine.firstShort = c.firstShort;
        mine.secondShort = c.secondShort;
        mine.channelByte = c.channelByte;
    }
}

}  // namespace

void ProcessCommands(uint16_t opcode, uint8_t* record, uint32_t length, cServerData* server,
                     std::optional<uint32_t>* awaitedComm)
{
    if (!server) {
        VRXLOG(<< "ProcessCommands was sent a NULL server\n");
        return;
    }
    const int32_t id = server->Id();
    // Cleared for ACK, for heartbeat and for a game-server list the library answers itself; every
    // other opcode, unknown ones included, reaches the command callback.
    bool callback = true;
    ChannelRequest channelRequest;
    // The callback receives the raw record unless a case points these at a converted copy, as the
    // channel update does.
    void* delivered = record;
    uint32_t deliveredLength = length;
    switch (opcode) {
    case VRX_START_GAME:
        VRXLOG(<< "-recvCMD: VRX_START_GAME: " << id << "," << word(record, length, 0));
        break;
    case VRX_READY_FOR_GAME: {
        // Zero-initialised, so a short record logs zeros instead of stale stack bytes.
        ReadyRecord ready{};
        if (record && length >= sizeof ready)
            std::memcpy(&ready, record, sizeof ready);
        VRXLOG(<< "-recvCMD: VRX_READY_FOR_GAME (" << id << "," << ready.commId << ")" << " isMaster:" << ready.master
               << " isReady:" << ready.ready << " userId:" << ready.userId);
        break;
    }
    case VRX_FORCE_LOGOFF:
        VRXLOG(<< "-recvCMD: VRX_FORCE_LOGOFF\n");
        // Runtime::Current may give nothing, in which case the logoff is only logged.
        if (auto runtime = Runtime::Current())
            DisconnectAll(*runtime);
        break;
    case VRX_USER_LEFT:
        VRXLOG(<< "-recvCMD: VRX_USER_LEFT id=" << word(record, length, 0) << " Server:" << id);
        server->RemoveUser(word(record, length, 0));
        break;
    case VRX_USER_JOINED:
    case VRX_USER_INFO:
        VRXLOG(<< "-recvCMD: " << (opcode == VRX_USER_JOINED ? "VRX_USER_JOINED" : "VRX_USER_INFO")
               << " id=" << word(record, length, 0));
        // A record shorter than UserRecord is logged but adds no user.
        if (record && length >= sizeof(UserRecord)) {
            UserRecord user;
            std::memcpy(&user, record, sizeof user);
            server->AddUser(&user);
        }
        break;
    case VRX_CLIENT_COUNT:
        VRXLOG(<< "-recvCMD: VRX_CLIENT_COUNT commId=" << word(record, length, 0));
        break;
    case VRX_ACK:
        callback = false;
        break;
    case VRX_USER_LEFT_CHANNEL:
        VRXLOG(<< "-recvCMD: VRX_USER_LEFT_CHANNEL user=" << word(record, length, 0) << " (" << id << ","
               << word(record, length, 1) << ")");
        break;
    case VRX_CHANNEL_CLOSED:
        VRXLOG(<< "-recvCMD: VRX_CHANNEL_CLOSED (" << id << "," << word(record, length, 0) << ")");
        break;
    case VRX_USER_JOINED_CHANNEL:
        VRXLOG(<< "-recvCMD: VRX_USER_JOINED_CHANNEL for server " << id << " User: " << word(record, length, 0));
        break;
    case VRX_SERVER_INFO:
        VRXLOG(<< "-recvCMD: VRX_SERVER_INFO for server " << id);
        break;
    case VRX_CHANNEL_CREATED:
        VRXLOG(<< "-recvCMD: VRX_CHANNEL_CREATED (" << id << "," << word(record, length, 0) << ")");
        break;
    case VRX_CHANNEL_DELETED:
        VRXLOG(<< "-recvCMD: VRX_CHANNEL_DELETED (" << id << "," << word(record, length, 0) << ")");
        break;
    case VRX_READY_LIST:
        VRXLOG(<< "-recvCMD: VRX_READY_LIST for server:" << id << " numready:" << word(record, length, 0));
        break;
    case VRX_USER_LIST: {
        VRXLOG(<< "-recvCMD: VRX_USER_LIST for server:" << id);
        const uint32_t commId = word(record, length, 0);
        const uint32_t count = word(record, length, 1);
        // Only a server-wide list (comm id 0) replaces the user table. Dividing the spare length,
        // instead of multiplying the count, avoids overflow: with room for 3 records, a count of 3
        // passes and a count of 4 leaves the table untouched.
        if (commId == 0 && length >= 8 && (length - 8) / sizeof(UserRecord) >= count) {
            // The old users are removed before the list is added, so the table ends up holding
            // exactly the listed users.
            server->RemoveAllUsers();
            for (uint32_t i = 0; i < count; ++i) {
                UserRecord user;
                std::memcpy(&user, record + 8 + i * sizeof(UserRecord), sizeof user);
                server->AddUser(&user);
            }
        }
        break;
    }
    case VRX_SERVER_LIST:
        VRXLOG(<< "-recvCMD: VRX_SERVER_LIST for server:" << id << " NumServers:" << word(record, length, 0));
        break;
    case VRX_CHANNEL_DENIED:
        VRXLOG(<< "-recvCMD: VRX_CHANNEL_DENIED (" << id << ")");
        handOverChannelReply(opcode, record, length, server);
        break;
    case VRX_CHANNEL_GRANTED:
    case kOpConditionalGrant:
        VRXLOG(<< "-recvCMD: VRX_CHANNEL_GRANTED or CONDITIONAL (" << id << "," << word(record, length, 0)
               << ") port:" << word(record, length, 1));
        handOverChannelReply(opcode, record, length, server);
        break;
    case VRX_HEARTBEAT:
        VRXLOG(<< "-recvCMD: VRX_HEARTBEAT from serverId " << id);
        // The heartbeat is answered with an ACK on comm 0, and neither it nor the ACK reaches the
        // callback.
        SendCommand(id, 0, VRX_ACK, nullptr, 0);
        callback = false;
        break;
    case VRX_CHANNEL_UPDATE:
        VRXLOG(<< "-recvCMD: VRX_CHANNEL_UPDATE for server:" << id);
        updateChannel(record, length, server, &channelRequest);
        // Points at the local request, which lives until this function returns; the callback runs
        // before then.
        delivered = &channelRequest;
        deliveredLength = sizeof channelRequest;
        break;
    case VRX_FORCE_LEAVE_CHANNEL:
        VRXLOG(<< "-recvCMD: VRX_FORCE_LEAVE_CHANNEL (" << id << "," << word(record, length, 0) << ") from user:"
               << word(record, length, 1));
        // The comm id comes from the record; a short record gives 0, which CloseCommChannel
        // refuses.
        CloseCommChannel(id, word(record, length, 0));
        break;
    case VRX_USER_LOCATION:
        VRXLOG(<< "-recvCMD: VRX_USER_LOCATION:" << id);
        break;
    case VRX_GAME_SERVER_STARTED:
        VRXLOG(<< "-recvCMD: VRX_GAME_SERVER_STARTED:" << id << "," << word(record, length, 0));
        break;
    case VRX_GAME_SERVER_STATE_CHANGE:
        VRXLOG(<< "-recvCMD: VRX_GAME_SERVER_STATE_CHANGE:" << id);
        break;
    case VRX_SLOT_UPDATE:
        VRXLOG(<< "-recvCMD: VRX_SLOT_UPDATE:" << id);
        break;
    case VRX_SLOT_LIST:
        VRXLOG(<< "-recvCMD: VRX_SLOT_LIST:" << id << " numSlots:" << word(record, length, 0));
        break;
    case VRX_RIFF_LIST: {
        VRXLOG(<< "-recvCMD: VRX_RIFF_LIST for server " << id);
        VRXLOG(<< "  Riff List:");
        const uint32_t entrySize = word(record, length, 0);
        const uint32_t count = word(record, length, 1);
        // Entries are used only when their declared size matches RiffRecord and the record holds
        // all of them.
        if (entrySize == sizeof(RiffRecord) && length >= 8 && (length - 8) / entrySize >= count) {
            for (uint32_t i = 0; i < count; ++i) {
                auto* entry = reinterpret_cast<RiffRecord*>(record + 8 + static_cast<size_t>(i) * entrySize);
                // One byte longer and zero-filled, so a name that fills its whole field still logs
                // as a terminated string.
                char name[sizeof entry->channelName + 1] = {};
                std::memcpy(name, entry->channelName, sizeof entry->channelName);
                VRXLOG(<< "  * " << name);
                // openHere is rewritten inside the received record, so the callback sees this
                // library's view of each channel.
                entry->openHere = server->FindChannel(entry->commId) ? 1 : 0;
            }
        }
        VRXLOG(<< "  End Riff List");
        break;
    }
    case VRX_GAME_SERVERS_LIST: {
        VRXLOG(<< "-recvCMD: VRX_GAME_SERVERS_LIST for server " << id << " and we are waiting for server "
               << GameServerChoice::AwaitedServer());
        // The list was asked for by VRXStartGameServer: the library answers it itself, once
        // the caller has let go of the locks. Without a caller to answer it the list is
        // not taken.
        uint32_t comm = 0;
        // Taken only when a caller passed awaitedComm and TakeAwaited accepts this server; the
        // comm id is then returned through it, and the list is kept from the callback.
        if (awaitedComm && GameServerChoice::TakeAwaited(id, &comm)) {
            *awaitedComm = comm;
            callback = false;
        }
        break;
    }
    case VRX_GAME_SERVER_TERMINATED:
        VRXLOG(<< "-recvCMD: VRX_GAME_SERVER_TERMINATED:" << id << "," << word(record, length, 0));
        break;
    case VRX_CHANNEL_MASTER:
        // Decoded as (comm id, user id).
        VRXLOG(<< "-recvCMD: VRX_CHANNEL_MASTER:" << word(record, length, 1) << " (" << id << ","
               << word(record, length, 0) << ")");
        break;
    case VRX_SYSTEM_ERROR:
        // Decoded as (opcode, error, two words); the error is a signed status (-52).
        VRXLOG(<< "-recvCMD: VRX_SYSTEM_ERROR (" << word(record, length, 2) << "," << word(record, length, 3)
               << ") opCode:" << word(record, length, 0)
               << " Err:" << static_cast<int32_t>(word(record, length, 1)));
        break;
    default:
        // Unknown opcodes are logged in hex and still go to the callback below.
        VRXLOG(<< "-recvCMD: UnIdentified: 0x" << std::hex << opcode << std::dec << " for server:" << id);
        break;
    }
    // The callback gets the server id, opcode, record and length, and the context registered with
    // it; nothing is called when no callback is set.
    if (callback && server->commandCallback)
        server->commandCallback(static_cast<uint32_t>(id), opcode, delivered, deliveredLength, server->commandContext);
}
