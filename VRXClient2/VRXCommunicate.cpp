/*
 * Ties the room and lobby server sides together, each with a channel list and a user list that
 * share this object's lock and closed flag. BindLibraries loads the system and login libraries in
 * order, checks their versions and then starts the analyzer. LogOffServers returns both sides to
 * their "not connected" ids. Analyzer settings are a word array guarded by the same lock, and
 * Analyzer returns them as a copy.
 */
#include "VRXClient2/VRXCommunicate.h"

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXClient2/ClientServices.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/WaitLoop.h"

namespace {

// Process-wide and atomic, so any thread may read or set it without the object lock.
std::atomic<int32_t> g_lobbyMode{2};

// The versions this library was built to talk to.
constexpr char kSystemLibraryVersion[] = "4.1.0.0";
constexpr char kLoginLibraryVersion[] = "2.0.0.4";

// Written with a flush and no added line end, as the start-up texts are.
void logText(const char* text) { LogWriteLine(text); }

}  // namespace

int32_t LobbyMode() { return g_lobbyMode.load(); }
void SetLobbyModeValue(int32_t mode) { g_lobbyMode.store(mode); }

ServerSide::ServerSide(std::mutex& objectLock, const std::atomic<bool>& closed, int32_t notConnectedId)
    : serverId(notConnectedId), ChannelObject(objectLock, closed), UserObject(objectLock, closed)
{
    // Each list points at its own side's "not connected" id, never at server 0.
    ChannelObject.Reset(notConnectedId);
    UserObject.Reset(notConnectedId);
}

VRXCommunicate::VRXCommunicate()
    : mRoomInfo(mLock, mClosed, kRoomNotConnected), mLobbyInfo(mLock, mClosed, kLobbyNotConnected)
{
    ClearLastVRXError();
}

void VRXCommunicate::BindLibraries()
{
    // Each failure returns at once, so later libraries are not loaded and the analyzer starts only
    // after all four steps succeed. A version check result of 0 means incompatible.
    if (!LoadDLLType(DLLTYPE_VRXDLL)) {
        logText("Error loading VRXDLL.DLL\n");
        return;
    }
    if (Sys::CheckVersionString(kSystemLibraryVersion) == 0) {
        logText("Error loading VRXDLL.DLL, version incompatible\n");
        return;
    }
    if (!LoadDLLType(DLLTYPE_LOGINCLIENT)) {
        logText("Error loading VRXLogin.DLL\n");
        return;
    }
    if (Sys::LoginCheckVersionString(kLoginLibraryVersion) == 0) {
        logText("Error loading VRXLogin.DLL, version incompatible\n");
        return;
    }
    StartAnalyzer();
}

void VRXCommunicate::ReleaseLibraries()
{
    LogWriteLine("VRXClientDLL Communicate Object Deconstructing");
    // Every unload is tried whatever the earlier ones returned; a result of 0 is only logged.
    if (UnloadDLLType(DLLTYPE_VRXDLL) == 0)
        LogWriteLine("System Error: VRX System DLL 'VRXDLL.DLL' did not unload");
    if (UnloadDLLType(DLLTYPE_ANALYZEAPI) == 0)
        LogWriteLine("System Error: VRX System DLL 'VRXAnlyz.DLL' did not unload");
    if (UnloadDLLType(DLLTYPE_LOGINCLIENT) == 0)
        LogWriteLine("System Error: VRX System DLL 'VRXLogin.DLL' did not unload");
}

void VRXCommunicate::LogOffServers()
{
    for (ServerSide* side : {&mRoomInfo, &mLobbyInfo}) {
        const int32_t notConnected = side == &mRoomInfo ? kRoomNotConnected : kLobbyNotConnected;
        // exchange takes the id and stores the not-connected value in one step, so only one caller
        // of two racing log-offs sees a real id and logs off that server.
        const int32_t id = side->serverId.exchange(notConnected);
        side->ChannelObject.SetServerId(notConnected);
        side->UserObject.SetServerId(notConnected);
        // The lists are marked not connected before the library call, so list methods started
        // during the log-off already report not connected.
        if (id >= 0)
            Sys::LogOffServer(id);
    }
    mChatTarget.pointAtLobby(-6);
    mCommandTarget.pointAtLobby(-6);
}

void VRXCommunicate::Report(const char* channelName, const char* userName, uint32_t userId, int32_t level,
                            const std::string& text) const
{
    ReportStatus(mVerboseLevel.load(), channelName, userName, userId, level, text.c_str());
}

void VRXCommunicate::ReportChat(const char* channelName, const char* userName, uint32_t userId, int32_t level,
                                const std::string& text) const
{
    ReportText(mVerboseLevel.load(), channelName, userName, userId, level, text.c_str());
}

void VRXCommunicate::SetVerboseLevel(int32_t level)
{
    mVerboseLevel.store(level);
    LogLine(0, "SetVerboseMode = %d\r\n", level);
}

int32_t VRXCommunicate::Wait(const std::function<bool()>& done, bool honourCancel) const
{
    return WaitUntil(done, honourCancel ? WaitCancel::Honoured : WaitCancel::Ignored, mClosed);
}

void VRXCommunicate::identityOf(const ServerSide& side, std::string& name, uint32_t& id) const
{
    std::lock_guard guard(mLock);
    name = TextWithin(side.identity.userName, sizeof side.identity.userName);
    id = side.identity.userId;
}

int32_t VRXCommunicate::StartAnalyzer()
{
    // The words are filled only after loading and initialisation succeed; on either failure the
    // earlier settings are kept.
    if (!LoadDLLType(DLLTYPE_ANALYZEAPI))
        return VRX_BAD_SUBSYSTEM_INSTALL;
    if (Sys::AnalyzeProtocolInit() < 0)
        return VRX_SUBSYSTEM_FAILURE;
    static constexpr int32_t kStartValues[17] = {0, 100, 25, 50, 75, 1, 10, 50, 30, 10, 10, 600, 14400, 56000, 5, 600,
                                                 14400};
    std::lock_guard guard(mLock);
    for (int i = 0; i < 17; ++i)
        mAnalyzer.words[i] = kStartValues[i];
    return 0;
}

int32_t VRXCommunicate::SetAnalyzeConnectionRange(const int32_t (&values)[6])
{
    std::lock_guard guard(mLock);
    // Only the first 6 of the 17 start-up words are replaced.
    for (int i = 0; i < 6; ++i)
        mAnalyzer.words[i] = values[i];
    return 0;
}

int32_t VRXCommunicate::RequestPingUpdate(int32_t kind, int32_t value)
{
    // Kinds from 4 up are rejected; kinds below 1 return 0 and store nothing. Kind 0 gives 0 with
    // no change, kind 4 gives the parameter error, and kinds 1 to 3 are stored in words 17 and 18.
    if (kind >= 4)
        return VRX_PARAMETER_1_INVALID;
    if (kind < 1)
        return 0;
    std::lock_guard guard(mLock);
    mAnalyzer.words[17] = kind;
    mAnalyzer.words[18] = value;
    return 0;
}

AnalyzerSettings VRXCommunicate::Analyzer() const
{
    // A copy taken under the lock gives the caller a consistent set of words.
    std::lock_guard guard(mLock);
    return mAnalyzer;
}
