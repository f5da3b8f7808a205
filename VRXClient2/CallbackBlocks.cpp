/*
 * Keeps one copy of each of the game's four callback blocks, and a bitmask of which ones were
 * registered, all behind one process-wide mutex. The register functions overwrite a block and set
 * its bit, the readers return a copy, and clear() empties everything. The Call helpers at the end
 * read the status block this way and invoke a slot outside the lock, so a slot that registers a
 * new block does not deadlock on the non-recursive mutex.
 */
#include "VRXClient2/CallbackBlocks.h"

#include <mutex>
#include <new>

namespace CallbackBlocks {
namespace {

// Never destroyed (late callbacks), in static storage so an unloaded library leaves no
// block behind.
std::mutex& lock()
{
    alignas(std::mutex) static unsigned char storage[sizeof(std::mutex)];
    // Placement new into raw storage means no destructor ever runs for the mutex; this static
    // pointer is initialised only once, even when threads race to the first call.
    static std::mutex* blocksLock = new (storage) std::mutex;
    return *blocksLock;
}

ChatBlock g_chat{};
ListBlock g_list{};
StatusBlock g_status{};
FindBlock g_find{};
uint32_t g_flags = 0;

}  // namespace

void registerChat(const ChatBlock& block)
{
    std::lock_guard guard(lock());
    g_chat = block;
    // A second registration replaces the stored block, and the bit simply stays set.
    g_flags |= kChatBlockRegistered;
}

void registerList(const ListBlock& block)
{
    std::lock_guard guard(lock());
    g_list = block;
    g_flags |= kListBlockRegistered;
}

void registerStatus(const StatusBlock& block)
{
    std::lock_guard guard(lock());
    g_status = block;
    g_flags |= kStatusBlockRegistered;
}

void registerFind(const FindBlock& block)
{
    std::lock_guard guard(lock());
    g_find = block;
    g_flags |= kFindBlockRegistered;
}

ChatBlock chat()
{
    std::lock_guard guard(lock());
    return g_chat;
}

ListBlock list()
{
    std::lock_guard guard(lock());
    return g_list;
}

StatusBlock status()
{
    std::lock_guard guard(lock());
    return g_status;
}

FindBlock find()
{
    std::lock_guard guard(lock());
    return g_find;
}

uint32_t flags()
{
    std::lock_guard guard(lock());
    return g_flags;
}

void clear()
{
    std::lock_guard guard(lock());
    g_chat = {};
    g_list = {};
    g_status = {};
    g_find = {};
    g_flags = 0;
}

}  // namespace CallbackBlocks

namespace {

// The status block when it is registered, else nothing.
bool registeredStatus(StatusBlock& block)
{
    // The flag and the block are read under separate locks, so a clear() between them yields an
    // all-empty block, whose null slots the callers then skip.
    if (!(CallbackBlocks::flags() & kStatusBlockRegistered))
        return false;
    block = CallbackBlocks::status();
    return true;
}

}  // namespace

void CallConnectionStatus(int32_t first, int32_t second)
{
    StatusBlock block;
    if (registeredStatus(block) && block.connection)
        block.connection(block.context, first, second);
}

void CallGameRunning(uint32_t roomUserId, int32_t running)
{
    StatusBlock block;
    if (registeredStatus(block) && block.gameRunning)
        block.gameRunning(block.context, roomUserId, running);
}

bool CallCommandText(uint32_t roomUserId, char* buffer, uint32_t* size)
{
    StatusBlock block;
    if (!registeredStatus(block) || !block.commandText)
        return false;
    // The buffer and size are passed through as given; true only says that the slot ran.
    block.commandText(block.context, roomUserId, buffer, size);
    return true;
}

bool CallStartGame(const StartGameRecord& record)
{
    StatusBlock block;
    if (!registeredStatus(block) || !block.startGame)
        return false;
    block.startGame(block.context, record);
    return true;
}

void CallReady(uint32_t userId, uint32_t flags)
{
    StatusBlock block;
    if (registeredStatus(block) && block.ready)
        block.ready(block.context, userId, flags);
}
