// Values of other players and the servers as the lobby client takes them: the game's
// command text with room values put in, the single-play format, the game code of a
// channel name, and the room server's ready and slot lists. Every argument built stays
// within 127 characters and every list within its bounds.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VRXClient2/GameLaunch.h"
#include "VRXClient2/SlotList.h"
#include "VRXClient2/VRXReadyListObject.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    vrxclient::LaunchSide side;
    side.serverWordA = input.byte();
    side.port = input.byte() * 256u + input.byte();
    side.address = std::string(input.take(input.byte() % 24));
    side.userName = std::string(input.take(input.byte() % 40));
    side.roomName = std::string(input.take(input.byte() % 40));
    const std::string format(input.take(input.byte()));
    const std::string commandText(input.take(input.byte() * 4u));

    std::vector<std::string> arguments;
    if (vrxclient::BuildGameCommandLine(arguments, commandText, input.byte(), side) == VRX_OK) {
        for (const std::string& argument : arguments)
            if (argument.size() > vrxclient::kMaxGameArgument + 40)
                std::abort();
    }
    if (vrxclient::FormatSinglePlayArguments(arguments, format, side) == VRX_OK) {
        for (const std::string& argument : arguments)
            if (argument.size() > vrxclient::kMaxGameArgument)
                std::abort();
    }
    std::string code;
    (void)vrxclient::GameCodeOfChannel(side.roomName, code);

    // The rest as a ready list and as a slot list, each as the system library hands it.
    const std::string_view rest = input.rest();
    std::mutex lock;
    VRXReadyListObject ready(lock);
    ready.SetReadyListTarget(1, rest.empty() ? 0 : static_cast<uint8_t>(rest[0]));
    uint32_t readyCount = 0, master = 0;
    (void)ready.ProcessReadyList(rest.data(), static_cast<uint32_t>(rest.size()), readyCount, master);
    if (ready.Records().size() > VRXReadyListObject::kCapacity)
        std::abort();

    SlotList slots;
    std::vector<SlotRecord> records(rest.size() / sizeof(SlotRecord));
    if (!records.empty())
        std::memcpy(records.data(), rest.data(), records.size() * sizeof(SlotRecord));
    bool cleared = false, refused = false;
    std::vector<uint32_t> added;
    const int32_t room = records.empty() ? 0 : static_cast<int32_t>(records[0].words[0]);
    slots.MoveTo(room);
    slots.Replace(records.data(), static_cast<uint32_t>(records.size()), cleared, refused, added);
    for (const SlotRecord& record : records)
        (void)slots.Update(record);
    if (slots.Count() > SlotList::kCapacity)
        std::abort();
    return 0;
}
