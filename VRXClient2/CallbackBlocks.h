// The game's four callback blocks and their registration flags: storage inside the
// library, filled by the Register exports and read by whichever thread raises an event.
// Readers take a copy of a block under the blocks' lock, so a game that registers a new
// block while an event is delivered never sees half of one.
#pragma once

#include <cstdint>

#include "VRXClient2/include/VRXClint.h"

enum : uint32_t {
    kChatBlockRegistered = 1,
    kListBlockRegistered = 2,
    kStatusBlockRegistered = 4,
    kFindBlockRegistered = 8,
};

namespace CallbackBlocks {

void registerChat(const ChatBlock& block);
void registerList(const ListBlock& block);
void registerStatus(const StatusBlock& block);
void registerFind(const FindBlock& block);

ChatBlock chat();
ListBlock list();
StatusBlock status();
FindBlock find();
uint32_t flags();

// Clears every slot, context and flag (when the communicate object is made).
void clear();

}  // namespace CallbackBlocks

// The status slots as the library raises them; each does nothing while the status block
// is not registered or the slot is null. The game-launch code reports through these.
void CallConnectionStatus(int32_t first, int32_t second);                  // slot 1
void CallGameRunning(uint32_t roomUserId, int32_t running);                // slot 2
bool CallCommandText(uint32_t roomUserId, char* buffer, uint32_t* size);   // slot 3; false when not called
bool CallStartGame(const StartGameRecord& record);                         // slot 4; false when not called
void CallReady(uint32_t userId, uint32_t flags);                           // slot 0
