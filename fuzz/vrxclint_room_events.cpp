// The lobby client's handling of what the room server sends, as the system library hands
// it over: the first byte picks a system event or a chat line, two bytes the opcode, and
// the rest is the delivered record (events) or message data (chat). The room side stands
// as while its server is being connected, so every event is taken.
#include <cstdint>
#include <cstdlib>

#include "Common/VRXLib/Src/LogStream.h"
#include "FuzzInput.h"
#include "VRXClient2/CommunicateHolder.h"
#include "VRXClient2/VRXCommunicate.h"
#include "platform/Clock.h"

namespace {

// One object for the whole run; its 1-second pauses pass on a fake clock.
VRXCommunicate& object()
{
    static platform::FakeClock clock;
    static const bool made = [] {
        platform::setClock(&clock);
        // Millions of runs would only fill the disk, and the replay tests run side by side
        // in one folder: the log, opened first here, goes nowhere, and then closes.
        OpenLog("/dev/null");
        InitCommunicateInternal();
        CloseLog();
        return true;
    }();
    (void)made;
    static std::shared_ptr<VRXCommunicate> held = AcquireCommunicate();
    if (!held)
        std::abort();
    return *held;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    VRXCommunicate& communicate = object();
    communicate.mRoomConnecting.store(true);
    fuzz::FuzzInput input(data, size);
    const bool chat = input.byte() & 1;
    const uint16_t opcode = static_cast<uint16_t>(input.byte() << 8 | input.byte());
    const std::string_view rest = input.take(input.left());
    const auto* bytes = reinterpret_cast<const uint8_t*>(rest.data());
    if (chat) {
        VRXCommunicate::RoomChatCallback(0, 12, 0, opcode, rest.empty() ? nullptr : bytes,
                                         static_cast<uint16_t>(rest.size() > 0xFFFF ? 0xFFFF : rest.size()),
                                         &communicate);
    } else {
        VRXCommunicate::RoomCallback(0, opcode, rest.empty() ? nullptr : const_cast<uint8_t*>(bytes),
                                     static_cast<uint32_t>(rest.size()), &communicate);
    }
    if (communicate.mRoomInfo.ChannelObject.Count() > 256 || communicate.mReadyList.Records().size() > 256)
        std::abort();
    return 0;
}
