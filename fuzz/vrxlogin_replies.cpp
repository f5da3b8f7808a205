// The login library's reply decoders, each fed a reply body as the operations hand it
// over. A refused body leaves the caller's record or list exactly as it was; an accepted
// list never holds more entries than the body has bytes; the version text is terminated
// and a mail text stays within its limit.
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "VRXLogin/CustomerRecord.h"
#include "VRXLogin/LoginMessages.h"
#include "fuzz/FuzzInput.h"

namespace {

// A record decoder: on failure the record keeps every byte it had.
template <typename Record, typename Decode>
void record(const uint8_t* body, std::size_t size, Decode decode)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    Record out;
    std::memset(&out, 0x5A, sizeof out);
    // A few of the body's bytes seed the record, as the caller's earlier contents.
    std::memcpy(&out, body, std::min(size, sizeof out));
    Record before;
    std::memcpy(&before, &out, sizeof out);
    if (decode(body, size, out) != VRX_OK && std::memcmp(&before, &out, sizeof out) != 0)
        std::abort();
}

template <typename Entry, typename Decode>
void list(const uint8_t* body, std::size_t size, Decode decode)
{
    std::vector<Entry> out(1);
    std::memset(static_cast<void*>(out.data()), 0x5A, sizeof(Entry));
    const std::vector<Entry> before = out;
    const VRXSTATUS status = decode(body, size, out);
    if (status != VRX_OK) {
        if (out.size() != before.size() || std::memcmp(out.data(), before.data(), sizeof(Entry)) != 0)
            std::abort();
    } else if (out.size() > size) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const uint8_t which = input.byte();
    const std::string_view rest = input.rest();
    const auto* body = reinterpret_cast<const uint8_t*>(rest.data());
    const std::size_t length = rest.size();
    static const uint8_t kNone = 0;
    if (!body)
        body = &kNone;

    switch (which % 14) {
    case 0: {
        char text[32];
        std::memset(text, 'x', sizeof text);
        if (DecodeVersionText(body, length, text) == VRX_OK && std::memchr(text, 0, sizeof text) == nullptr)
            std::abort();
        break;
    }
    case 1: record<CustomerRecord>(body, length, DecodeCustomerRecordFull); break;
    case 2: record<PersonaRecord>(body, length, DecodePersonaRecord); break;
    case 3: record<BuddyRecord>(body, length, DecodeBuddyRecord); break;
    case 4: record<uint32_t>(body, length, DecodeFollowingCount); break;
    case 5: record<HighScoreRecord>(body, length, DecodeHighScoreValues); break;
    case 6: record<uint32_t>(body, length, DecodePlayerRank); break;
    case 7: record<uint32_t>(body, length, DecodeFieldRanking); break;
    case 8: list<TopPlayerRecord>(body, length, DecodeTopPlayers); break;
    case 9: list<LeaderBoardShortRecord>(body, length, DecodeLeaderBoardShort); break;
    case 10: list<LeaderBoardRecord>(body, length, DecodeLeaderBoardFull); break;
    case 11: list<ServerDataRecord>(body, length, DecodeServerDataList); break;
    case 12: list<uint32_t>(body, length, DecodeMailList); break;
    default: {
        ReceivedMail mail;
        if (DecodeMail(body, length, mail) == VRX_OK &&
            (mail.text.size() > LoginBody::kMailTextLimit || mail.recipients.size() > length))
            std::abort();
        break;
    }
    }
    return 0;
}
