/*
 * Each exported entry runs its work inside try/catch, so any exception becomes VRX_ERR, or 0 for
 * the version check. Each entry finds the current Runtime and looks the server up in its registry.
 * SendCommand copies what it needs while the server is locked, then encodes and queues the message
 * after releasing the lock. The Sender thread writes the message later, so a VRX_OK result means
 * queued, not sent.
 */
#include "VRXDllExports.h"

#include <ios>

#include "CommandCodec.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "Operations.h"
#include "Runtime.h"
#include "VRXOpcodes.h"

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXClient2/Binder/VersionCompare.h"

extern "C" int32_t VRXDLL_CheckVersionString(const char* version)
{
    try {
        // Depth 1: builds that differ only in their struct or code part still talk.
        if (CompareVersionStrings(version, kVRXDLLVersion, 1) == VersionCompare::VRX_VERSION_OK)
            return 1;
        VRXLOG(<< "Versions Differ: " << version << " ... " << kVRXDLLVersion);
    } catch (...) {
        // Only the log line can throw (out of memory); the answer stays "differs".
    }
    return 0;
}

int32_t ConnectToServer(Runtime& runtime, const char* host, uint32_t port, const ConnectBlock* block,
                        const ServerDataBlock* serverData, uint32_t loginFlags);

void VRXDllProcessAttach() { Runtime::ProcessAttach(); }
void VRXDllProcessDetach() { Runtime::ProcessDetach(); }

extern "C" int32_t VRXConnectToServer(const char* host, uint32_t port, const ConnectBlock* block,
                                      const ServerDataBlock* serverData, uint32_t loginFlags)
{
    try {
        const auto runtime = Runtime::Current();
        // With no runtime, or one that is stopping, the call answers with the timeout status and
        // opens no socket.
        if (!runtime || !runtime->Running())
            return VRX_TIMEOUT;
        return ConnectToServer(*runtime, host, port, block, serverData, loginFlags);
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXLogOffServer(int32_t serverId)
{
    try {
        VRXLOG(<< "VRXLogOffServer " << serverId);
        const auto runtime = Runtime::Current();
        if (!runtime)
            return VRX_SERVER_NOT_FOUND;
        // An unknown id gives a lock that tests false. LogOff gets the server's shared pointer
        // while the lock is still held.
        auto locked = runtime->Registry().LockServer(serverId);
        if (!locked)
            return VRX_SERVER_NOT_FOUND;
        LogOff(*runtime, locked.shared());
        return VRX_OK;
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXInitIdleCallback(int32_t (*callback)(void* context), void* context)
{
    // This always returns VRX_OK; neither the callback nor the context is checked.
    Runtime::SetIdleCallback(callback, context);
    return VRX_OK;
}

int32_t SendCommand(int32_t serverId, uint32_t commId, uint32_t opcode, const void* record, uint32_t recordLength)
{
    const auto runtime = Runtime::Current();
    if (!runtime)
        return VRX_NOT_CONNECTED;
    SharedSocket socket;
    uint32_t ownUserId = 0;
    uint64_t incarnation = 0;
    {
        auto locked = runtime->Registry().LockServer(serverId);
        if (!locked) {
            VRXLOG(<< "ERR: VRXSendCommand Failed, Server " << serverId << " doesn't exist");
            return VRX_NOT_CONNECTED;
        }
        // A server that is logging off counts as having no socket, so no command is queued after
        // its log-off has begun.
        if (!locked->controlSocket || locked->loggingOff.load()) {
            VRXLOG(<< "ERR: VRXSendCommand Failed, Server " << serverId << " has an invalid socket");
            return VRX_INVALID_SOCKET;
        }
        // The comm id must be an open channel of this server, even for a plain system command.
        if (!locked->FindChannel(commId)) {
            VRXLOG(<< "ERR: VRXSendCommand Failed, Server " << serverId << " Comm " << commId << " doesn't exist");
            return VRX_BAD_COMM_CHANNEL;
        }
        socket = locked->controlSocket;
        ownUserId = locked->ownUser.userId;
        // Socket, own user id and incarnation are taken together, so the item stays tied to the
        // connection seen under the lock.
        incarnation = locked->Incarnation();
    }
    cMessage message;
    // Only the low 16 bits count. For example, 0x10106 becomes 0x106.
    const uint16_t op = static_cast<uint16_t>(opcode);
    // Opcodes 128 to 154 (0x80 to 0x9A) are coded as game messages that carry the own user id and
    // comm id. Every other opcode is coded from the record alone.
    MsgPack::CodecResult built = (op >= 128 && op <= 154)
                                     ? MsgPack::CompressGameMessage(message, op, ownUserId, commId, record, recordLength)
                                     : MsgPack::Compress(message, op, record, recordLength);
    if (!built) {
        VRXLOG(<< built.error);
        return VRX_ERR;
    }
    auto item = std::make_unique<SendItem>();
    item->message = std::move(built.buffer);
    item->serverId = serverId;
    item->incarnation = incarnation;
    item->commId = commId;
    // The item holds its own share of the socket, so the descriptor stays open until the item is
    // released, even if the server goes away first.
    item->socket = std::move(socket);
    if (!runtime->QueueSend(std::move(item))) {
        VRXLOG(<< "ERR: VRXSendCommand Failed, Server " << serverId << " opcode 0x" << std::hex << op << std::dec
               << " could not be queued");
        return VRX_ERR;
    }
    return VRX_OK;
}

int32_t CloseCommChannel(int32_t serverId, uint32_t commId)
{
    // Comm id 0 is the primary channel. The call logs the refusal but still returns VRX_OK.
    if (commId == 0) {
        VRXLOG(<< "Err, Must call VRXLogOffServer(" << serverId << ") to remove primary channel\n");
        return VRX_OK;
    }
    VRXLOG(<< "VRXCloseCommChannel sending CLOSE_COMM_CHANNEL (" << serverId << "," << commId << ")");
    const auto runtime = Runtime::Current();
    // A missing runtime or unknown server also gives VRX_OK, with nothing sent.
    if (!runtime)
        return VRX_OK;
    if (auto server = runtime->Registry().FindServer(serverId))
        CloseChannel(*runtime, server, commId, 0, 0);
    return VRX_OK;
}

extern "C" int32_t VRXSendCommand(int32_t serverId, uint32_t commId, uint32_t opcode, const void* record,
                                  uint32_t recordLength)
{
    try {
        return SendCommand(serverId, commId, opcode, record, recordLength);
    } catch (...) {
        return VRX_ERR;
    }
}

extern "C" int32_t VRXCloseCommChannel(int32_t serverId, uint32_t commId)
{
    try {
        return CloseCommChannel(serverId, commId);
    } catch (...) {
        return VRX_ERR;
    }
}
