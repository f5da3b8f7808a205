// The work behind the exports that the library's own code needs as well. Each export is a
// guard around one of these (no exception leaves it); code inside the library calls these
// and never an export, so its calls stay its own whatever else the process has loaded.
// They may throw (out of memory); results are those of the exports (VRXDllExports.h).
#pragma once

#include <cstdint>

#include "SharedRecords.h"

// Queues a system command (or, for opcodes 128 to 154, a game message) on the server's
// control socket: what VRXSendCommand does.
int32_t SendCommand(int32_t serverId, uint32_t commId, uint32_t opcode, const void* record, uint32_t recordLength);
// Closes a comm channel on request; comm id 0 is refused: what VRXCloseCommChannel does.
int32_t CloseCommChannel(int32_t serverId, uint32_t commId);
// Opens a comm channel at the server: what VRXAddCommChannelAtSlot does.
int32_t AddCommChannelAtSlot(int32_t serverId, uint32_t protocol, uint32_t commId, ChannelRequest* request,
                             uint32_t flags, int32_t slot, uint32_t joinWord);
// Asks the server to start the game server on a host: what VRXStartGameServerOnHost does.
int32_t StartGameServerOnHost(int32_t serverId, uint32_t commId, const char* host);
