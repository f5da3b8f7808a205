// Game messages from the caller to other players: checked, framed by the type's class
// and queued on the game send queue for the channel's socket.
#include <cstring>
#include <string_view>
#include <vector>

#include "CommandCodec.h"
#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "Runtime.h"
#include "VRXDllExports.h"
#include "VRXOpcodes.h"

namespace {

// The most payload one game message carries.
constexpr uint32_t kMaxPayload = 1000;

int32_t SendGameMessage(bool logged, int32_t serverId, uint32_t commId, uint32_t type, const uint32_t* userIds,
                        uint32_t userIdCount, const void* payload, uint32_t payloadLength)
{
    if (payloadLength > kMaxPayload || (!payload && payloadLength != 0))
        return VRX_BAD_PARAM;
    const uint16_t opcode = type <= 0xFFFF ? GameWireOpcode(static_cast<uint16_t>(type), logged) : 0;
    const GameMessageClass messageClass = GameClassOf(opcode);
    if (messageClass == GameMessageClass::None)
        return VRX_PARAMETER_3_INVALID;
    // The ids the message carries: all of the list, or the first one for one user.
    size_t ids = 0;
    if (messageClass == GameMessageClass::OneUser) {
        if (userIdCount == 0)
            return VRX_PARAMETER_5_INVALID;
        ids = 1;
    } else if (messageClass == GameMessageClass::UserList) {
        // Header, sender and comm id, the count, the ids and the payload must fit the
        // largest message a peer accepts.
        constexpr uint64_t kRoom = kMaxReceivedMessage - MsgPack::GameHeaderSize - 4;
        if (userIdCount > (kRoom - payloadLength) / 4)
            return VRX_PARAMETER_5_INVALID;
        ids = userIdCount;
    }
    if (ids > 0 && !userIds)
        return VRX_PARAMETER_4_INVALID;

    const auto runtime = Runtime::Current();
    if (!runtime) {
        VRXLOG(<< "ERR: Can't send message, Server " << serverId << " doesn't exist");
        return VRX_NOT_CONNECTED;
    }
    auto item = std::make_unique<SendItem>();
    {
        auto server = runtime->Registry().LockServer(serverId);
        if (!server) {
            VRXLOG(<< "ERR: Can't send message, Server " << serverId << " doesn't exist");
            return VRX_NOT_CONNECTED;
        }
        auto channel = server->FindChannel(commId);
        if (!channel) {
            VRXLOG(<< "ERR: Can't send message, Comm " << commId << " doesn't exist on Server " << serverId);
            return VRX_BAD_COMM_CHANNEL;
        }
        const uint32_t senderId = channel->record.userId;
        item->serverId = serverId;
        item->incarnation = server->Incarnation();
        item->commId = commId;
        // A UDP channel sends on its own socket.
        item->socket = channel->socket;
        item->protocol = channel->record.protocol;

        // The data in host order: the count and the ids (list), the target (one user),
        // then the payload.
        std::vector<uint8_t> data;
        data.reserve(4 + ids * 4 + payloadLength);
        auto appendWord = [&](uint32_t word) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&word);
            data.insert(data.end(), bytes, bytes + 4);
        };
        if (messageClass == GameMessageClass::UserList) {
            appendWord(userIdCount);
            for (size_t i = 0; i < ids; ++i)
                appendWord(userIds[i]);
        } else if (messageClass == GameMessageClass::OneUser) {
            appendWord(userIds[0]);
            if (type == 0x86)
                VRXLOG(<< "Sending Game msg to: " << userIds[0]);
        }
        if (payloadLength)
            data.insert(data.end(), static_cast<const uint8_t*>(payload),
                        static_cast<const uint8_t*>(payload) + payloadLength);
        if (logged) {
            // The data as it is, exactly its length: it need not be a text or end in a zero.
            VRXLOG(<< "Sending Game msg from: " << senderId << " Len: " << data.size() << "\n"
                   << "  Msg: " << std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        }
        cMessage message;
        MsgPack::CodecResult built =
            MsgPack::CompressGameMessage(message, opcode, senderId, commId, data.data(), data.size());
        if (!built) {
            VRXLOG(<< built.error);
            return VRX_BAD_PARAM;
        }
        item->message = std::move(built.buffer);

        // With drop on, only the newest message of the channel waits to be sent.
        if (channel->record.drop) {
            const int dropped = runtime->DropQueuedGameMessages(item->incarnation, commId);
            for (int i = 0; i < dropped; ++i)
                VRXLOG(<< " -Deleted backlogged msg on (" << serverId << "," << commId << ")");
        }
    }
    if (!runtime->QueueSend(std::move(item), true)) {
        VRXLOG(<< "ERR: Can't send message, it could not be queued for Comm " << commId << " on Server " << serverId);
        return VRX_ERR;
    }
    return VRX_OK;
}

}  // namespace

extern "C" int32_t VRXSendMessage(int32_t serverId, uint32_t commId, uint32_t type, const uint32_t* userIds,
                                  uint32_t userIdCount, const void* payload, uint32_t payloadLength)
{
    try {
        return SendGameMessage(false, serverId, commId, type, userIds, userIdCount, payload, payloadLength);
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXSendLoggedMessage(int32_t serverId, uint32_t commId, uint32_t type, const uint32_t* userIds,
                                        uint32_t userIdCount, const void* payload, uint32_t payloadLength)
{
    try {
        VRXLOG(<< "Sending a Logged Message, Type: " << type);
        return SendGameMessage(true, serverId, commId, type, userIds, userIdCount, payload, payloadLength);
    } catch (...) {
        return VRX_ERR;
    }
}
