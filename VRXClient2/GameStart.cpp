// Readying up and starting the game: the ready requests, the game server's address, the
// start itself, and handing the game either the start record or a running game.
#include <cstring>

#include "VRXClient2/CallbackBlocks.h"
#include "VRXClient2/ClientServices.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/VRXCommunicate.h"
#include "VRXClient2/WaitLoop.h"

namespace {

// RoomReadyPlayer sends one of these two flags through SetCommChannelFlags: any nonzero `ready`
// picks 32 and zero picks 64.
constexpr uint32_t kReadyFlag = 32;
constexpr uint32_t kNotReadyFlag = 64;

// The game's slots as the launch calls them.
vrxclient::GameLauncher::GameCallbacks gameCallbacks()
{
    // The game-state and command-text slots are filled only when the status block has them, so
    // GameLauncher skips any slot left empty. The pump is always set.
    vrxclient::GameLauncher::GameCallbacks callbacks;
    const StatusBlock status = CallbackBlocks::status();
    if (status.gameRunning)
        callbacks.gameState = [](uint32_t userId, int32_t running) { CallGameRunning(userId, running); };
    if (status.commandText)
        callbacks.commandText = [](uint32_t userId, char* text, uint32_t size) {
            // `reported` starts at the buffer's size and CallCommandText may lower it. For
            // example, with a size of 512 and a reported 40, text[40] becomes the end. If the
            // report stays at 512 or more, nothing is written here and the launcher's strnlen
            // keeps the text within 512 bytes.
            uint32_t reported = size;
            CallCommandText(userId, text, &reported);
            // The text ends within the size the game reports, and never beyond its buffer.
            if (reported < size)
                text[reported] = '\0';
        };
    callbacks.pumpAndIdle = [] { return PumpAndIdle(); };
    return callbacks;
}

}  // namespace

std::optional<std::string> ReadLaunchValue(std::string_view key, std::string_view name, std::size_t size)
{
    // The zero-filled extra byte and the strnlen within `size` give a string of at most `size`
    // characters, even when the reader wrote no zero. A failed read gives nullopt rather than an
    // empty string.
    std::vector<char> buffer(size + 1, '\0');
    uint32_t length = static_cast<uint32_t>(size);
    if (!ReadSystemValue(key, name, buffer.data(), &length))
        return std::nullopt;
    return std::string(buffer.data(), ::strnlen(buffer.data(), size));
}

int32_t VRXCommunicate::CountReadyPlayers() const { return mReadyList.CountReadyPlayers(); }

int32_t VRXCommunicate::GetReadyList()
{
    // A negative server id means there is no connection. On the system library's thread the method
    // returns the timeout status at once, without sending or waiting.
    const int32_t id = mReadyList.ServerId();
    if (id < 0)
        return VRX_NOT_CONNECTED;
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;
    LogLine(-3, "%s: Getting Ready List", LocalTimeText().c_str());
    // Answer is marked awaited before the request, so an answer that arrives before
    // Sys::GetReadyList returns is not overwritten afterwards.
    mReadyList.Answer.store(VRXReadyListObject::kAnswerAwaited);
    const int32_t r = Sys::GetReadyList(id, static_cast<uint32_t>(mReadyList.CommId()));
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    const int32_t waited =
        Wait([this] { return mReadyList.Answer.load() == VRXReadyListObject::kAnswerArrived; }, false);
    if (waited == 0) {
        LogLine(-3, "%s: Got Ready List SUCCESS", LocalTimeText().c_str());
        return 0;
    }
    // After a failed or timed-out wait, Answer is set back to arrived, so the object is not left
    // awaiting an answer that a later call would mistake for its own.
    mReadyList.Answer.store(VRXReadyListObject::kAnswerArrived);
    if (waited == VRX_TIME_OUT_EXCEEDED)
        LogLine(-3, "%s: Got Ready List TIMEOUT EXCEEDED", LocalTimeText().c_str());
    return waited;
}

int32_t VRXCommunicate::RoomReadyPlayer(int32_t ready)
{
    const int32_t commId = mReadyList.CommId();
    if (commId == VRX_ROOM_NOT_CREATED) {
        LogLine(-3, "VRXReadyListObject::RoomReadyPlayer... VRX_ROOM_NOT_CREATED");
        return VRX_NOT_CONNECTED;
    }
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;
    uint32_t ownId;
    {
        std::lock_guard guard(mLock);
        ownId = mRoomInfo.identity.userId;
    }
    // Before the request: an answer may come back before the call returns.
    mReadyList.OwnUserId.store(ownId);
    mReadyList.Answer.store(VRXReadyListObject::kAnswerAwaited);
    const int32_t r = Sys::SetCommChannelFlags(mReadyList.ServerId(), static_cast<uint32_t>(commId),
                                               ready ? kReadyFlag : kNotReadyFlag);
    // Any nonzero result counts as a failure here, positive ones too, and becomes
    // VRX_ACCESS_DENIED. GetReadyList only fails on negative results.
    if (r != 0) {
        mReadyList.Answer.store(VRXReadyListObject::kAnswerArrived);
        return VRX_ACCESS_DENIED;
    }
    const int32_t waited = Wait(
        [this] {
            const int32_t answer = mReadyList.Answer.load();
            // The wait ends on either a granted or a refused answer. A refusal is told apart after
            // the wait and returned as the kAnswerRefused value itself.
            return answer == VRXReadyListObject::kAnswerArrived || answer == VRXReadyListObject::kAnswerRefused;
        },
        false);
    if (waited != 0) {
        mReadyList.Answer.store(VRXReadyListObject::kAnswerArrived);
        if (waited == VRX_TIME_OUT_EXCEEDED)
            LogLine(0, "User ReadyForGame timeout exceeded");
        return waited;
    }
    if (mReadyList.Answer.load() == VRXReadyListObject::kAnswerRefused) {
        LogLine(0, "User ReadyForGame denied because list full");
        return VRXReadyListObject::kAnswerRefused;
    }
    LogLine(0, "User ReadyForGame was OK");
    return 0;
}

int32_t VRXCommunicate::GetGameServerInfo(const char* roomName)
{
    const int32_t commId = mRoomInfo.ChannelObject.FindLobbyCommID(roomName, 0);
    // A negative comm id from FindLobbyCommID is passed back as the status.
    if (commId < 0)
        return commId;  // the failure, never sent as a comm id
    // The request only starts the exchange and returns 0 without waiting. The reply arrives later
    // through the callback.
    mRoomInfo.state.store(0);
    LogLine(0, "*** Getting game server info...");
    const int32_t r = Sys::GetServerInfo(mRoomInfo.serverId.load(), static_cast<uint32_t>(commId));
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    return 0;
}

int32_t VRXCommunicate::StartGameServer(int32_t autoLaunch)
{
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;
    // State 1 means waiting for the SERVER_INFO callback. The Wait ends once that callback stores
    // another state, and that state then chooses the outcome below.
    mRoomInfo.state.store(1);
    LogLine(0, "*** Starting Game Server...");
    const int32_t id = mRoomInfo.serverId.load();
    const uint32_t commId = static_cast<uint32_t>(mRoomInfo.ChannelObject.GetCurrentCommId());
    int32_t r = Sys::StartGameServer(id, commId);
    if (r < 0) {
        SetLastVRXError(r);
        mRoomInfo.state.store(0);
        return r;
    }
    LogLine(0, "*** Waiting for SERVER_INFO Callback...");
    const int32_t waited = Wait([this] { return mRoomInfo.state.load() != 1; }, true);
    if (waited != 0) {
        mRoomInfo.state.store(0);
        return waited;
    }
    // While auto-launch is on, the room callback launches the game of every start, on the
    // delivery thread, whose watchers share the hold taken here.
    if (autoLaunch == 1) {
        // Without the hold no game could be launched: auto-launch stays as it was.
        if (!mGameLauncher.HoldLibraryForLaunches()) {
            // The method returns before mAutoLaunch is stored, so the room callback keeps the
            // auto-launch setting it had.
            mRoomInfo.state.store(0);
            return VRX_OUT_OF_MEMORY;
        }
        mAutoLaunch.store(autoLaunch);
    } else {
        mAutoLaunch.store(autoLaunch);
        mGameLauncher.ReleaseLibraryForLaunches();
    }
    // State 2 asks the server to start the game, 3 means too few players, and 4 or 5 mean no
    // computers are free. Any other state is treated as success.
    switch (mRoomInfo.state.load()) {
    case 2:
        r = Sys::StartGame(id, commId, 1);
        if (r < 0) {
            SetLastVRXError(r);
            return r;
        }
        mRoomInfo.state.store(0);
        return 0;
    case 3:
        mRoomInfo.state.store(0);
        return VRX_NOT_ENOUGH_PLAYERS;
    case 4:
    case 5:
        mRoomInfo.state.store(0);
        return VRX_NO_COMPUTERS_AVAILABLE;
    default:
        mRoomInfo.state.store(0);
        return 0;
    }
}

vrxclient::LaunchSide VRXCommunicate::roomLaunchSide() const
{
    vrxclient::LaunchSide side;
    // The room name is read outside mLock and the other fields under it. TextWithin bounds each
    // fixed-size text field by its array size.
    side.roomName = mRoomInfo.ChannelObject.GetCurrentName();
    std::lock_guard guard(mLock);
    side.serverWordA = static_cast<uint32_t>(mRoomInfo.info.wordA);
    side.port = mRoomInfo.info.port;
    side.address = TextWithin(mRoomInfo.info.address, sizeof mRoomInfo.info.address);
    side.userName = TextWithin(mRoomInfo.identity.userName, sizeof mRoomInfo.identity.userName);
    side.userId = mRoomInfo.identity.userId;
    return side;
}

void VRXCommunicate::CallStartGameCallback()
{
    const vrxclient::LaunchSide side = roomLaunchSide();
    // The record is zero-initialised, and CopyTextField fits each text into its fixed field.
    StartGameRecord record{};
    record.serverWordA = side.serverWordA;
    const int32_t ready = CountReadyPlayers();
    record.readyPlayers = static_cast<uint32_t>(ready);
    record.gameServerPort = side.port;
    CopyTextField(record.gameServerAddress, sizeof record.gameServerAddress, side.address.c_str());
    CopyTextField(record.userName, sizeof record.userName, side.userName.c_str());
    record.userId = side.userId;
    CopyTextField(record.roomName, sizeof record.roomName, side.roomName.c_str());
    if (CallStartGame(record))
        LogLine(0, "Calling StartGame callback");
    else
        LogLine(0, "No StartGame callback");
}

int32_t VRXCommunicate::LaunchRoomGame()
{
    // The game is launched under the lobby's current channel name, while the room side carries the
    // room's own name.
    return mGameLauncher.LaunchRoomGame(gameCallbacks(), mLobbyInfo.ChannelObject.GetCurrentName(), roomLaunchSide(),
                                        CountReadyPlayers());
}

int32_t VRXCommunicate::StartSinglePlayerGame()
{
    // Single play blocks until the game ends, so it refuses to run on the system library's thread.
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;
    uint32_t roomUserId;
    {
        std::lock_guard guard(mLock);
        roomUserId = mRoomInfo.identity.userId;
    }
    return mGameLauncher.StartSinglePlayerGame(gameCallbacks(), mLobbyInfo.ChannelObject.GetCurrentName(),
                                               roomUserId);
}
