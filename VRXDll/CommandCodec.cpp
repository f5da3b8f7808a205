#include "CommandCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FieldStream.h"
#include "RecordWire.h"
#include "SharedRecords.h"
#include "VRXOpcodes.h"

namespace MsgPack {
namespace {

// ---------------------------------------------------------------------------------------
// Client command bodies (Compress).
// ---------------------------------------------------------------------------------------

enum class CommandBody {
    HeaderOnly,      // no body, whatever the record
    Word,            // "l": the record's first word
    TwoWords,        // "ll"
    ThreeWords,      // "lll"
    SlotRequest,     // "llls"
    StartGame,       // "ls": comm id, start flag (low 16 bits of the second word)
    Ready,           // ReadyRecord "llss"
    StartGameServer, // "lp": comm id, host text (16-byte field)
    User,            // UserRecord
    Login,           // LoginRecord
    CommChannel,     // CommChannelRecord (the first 408 bytes of the record)
    FileStart,       // "pl": file name (256-byte field), file size
    FileData,        // "lbl": chunk number, 1000 data bytes, byte count
    MonitorMessage,  // "s" then the text as "p"
    Unsupported,     // "opcode UNSUPPORTED in Compress", with or without a record
};

struct CommandLayout {
    uint16_t opcode;
    CommandBody body;
};

// Opcodes without a fixed body layout, or that other parts of the system send without
// one, get a layout of the house rule: each 32-bit word of
// the record as "l", each text as "p". So 0x201 (kick, sent by the client) is "l", 0x305
// "s" then the text, 0x110 "lll", 0x111 / 0x11D / 0x30A "l", 0x114 / 0x116 the name text
// and the size word, 0x115 the chunk number, the 1000 chunk bytes as "b" (they are not a
// text) and the byte count, and the slot request 0x122 "llls".
constexpr CommandLayout kCommandLayouts[] = {
    {VRX_LOGIN, CommandBody::Login},
    {VRX_ATTACH, CommandBody::Login},
    {VRX_GET_USER_LIST, CommandBody::Word},
    {VRX_LOG_OFF_SERVER, CommandBody::Word},  // the user id opening the own UserRecord
    {VRX_CLOSE_COMM_CHANNEL, CommandBody::Word},
    {VRX_GET_CLIENT_COUNT, CommandBody::Word},
    {VRX_GET_SERVER_INFO, CommandBody::Word},
    {VRX_GET_READY_LIST, CommandBody::Word},
    {VRX_SEND_SERVER_LIST, CommandBody::Word},
    {VRX_ENABLE_FILTER, CommandBody::Word},
    {kOpSlotListRequest, CommandBody::Word},
    {VRX_LOCATE_USER, CommandBody::Word},
    {VRX_FORCE_LOGOFF, CommandBody::Word},            // house rule: the user id to kick
    {VRX_SET_HEARTBEAT_TIMEOUT, CommandBody::Word},   // house rule
    {VRX_TERMINATE_GAME_SERVER, CommandBody::Word},   // house rule
    {VRX_RESTART_ROOM_SERVER, CommandBody::Word},     // house rule
    {VRX_SET_MY_USER_DATA, CommandBody::User},
    {VRX_SEND_SKU_REGISTRY, CommandBody::User},
    {VRX_OPEN_COMM_CHANNEL, CommandBody::CommChannel},
    {VRX_GET_HEARTBEAT_TIMEOUT, CommandBody::CommChannel},
    {VRX_SET_CHANNEL_DATA, CommandBody::CommChannel},
    {VRX_START_GAME, CommandBody::StartGame},
    {VRX_READY_FOR_GAME, CommandBody::Ready},
    {VRX_START_GAME_SERVER, CommandBody::StartGameServer},
    {VRX_SET_COMM_FLAGS, CommandBody::TwoWords},
    {VRX_BOOT_USER_FROM_CHANNEL, CommandBody::TwoWords},
    {kOpUdpChannelResult, CommandBody::TwoWords},
    {VRX_CHANNEL_DENIED, CommandBody::HeaderOnly},
    {VRX_CHANNEL_GRANTED, CommandBody::TwoWords},
    {kOpConditionalGrant, CommandBody::TwoWords},
    {VRX_SET_COMM_CHANNEL_RATE, CommandBody::ThreeWords},  // house rule
    {VRX_FILE_START, CommandBody::FileStart},              // house rule
    {VRX_FILE_COMPLETED, CommandBody::FileStart},          // house rule
    {VRX_FILE_DATA, CommandBody::FileData},                // house rule
    {kOpSlotRequest, CommandBody::SlotRequest},            // house rule: "llls"
    {VRX_MONITOR_MESSAGE, CommandBody::MonitorMessage},    // house rule: "s" then the text
    {VRX_GET_MY_USER_DATA, CommandBody::Unsupported},
    {VRX_SET_SLEEP_STATE, CommandBody::Unsupported},
    {kOpUnsupported11F, CommandBody::Unsupported},
    {kOpUnsupported121, CommandBody::Unsupported},
    {kOpUnsupported124, CommandBody::Unsupported},
};

const CommandLayout* FindCommandLayout(uint16_t opcode)
{
    for (const CommandLayout& layout : kCommandLayouts)
        if (layout.opcode == opcode)
            return &layout;
    return nullptr;
}

// Bytes of the caller's record that a layout reads.
size_t RecordBytesRead(CommandBody body)
{
    switch (body) {
    case CommandBody::HeaderOnly:
    case CommandBody::Unsupported:
        return 0;
    case CommandBody::Word:
        return 4;
    case CommandBody::TwoWords:
        return 8;
    case CommandBody::ThreeWords:
        return sizeof(ChannelRateRecord);
    case CommandBody::SlotRequest:
        return sizeof(SlotRequestRecord);
    case CommandBody::StartGame:
        return 6;  // comm id and the low 16 bits of the flag word
    case CommandBody::Ready:
        return sizeof(ReadyRecord);
    case CommandBody::StartGameServer:
        return sizeof(StartGameServerRecord);
    case CommandBody::User:
        return sizeof(UserRecord);
    case CommandBody::Login:
        return sizeof(LoginRecord);
    case CommandBody::CommChannel:
        return sizeof(CommChannelRecord);
    case CommandBody::FileStart:
        return sizeof(FileStartRecord);
    case CommandBody::FileData:
        return sizeof(FileDataRecord);
    case CommandBody::MonitorMessage:
        return 2;
    }
    return 0;
}

template <typename T>
T RecordAt(const void* record, size_t offset = 0)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

CodecResult Failure(const char* error)
{
    return CodecResult{nullptr, error};
}

CodecResult Finish(cMessage& message, uint16_t opcode, const uint8_t* body, size_t bodyLength)
{
    if (bodyLength > kMaxMessageBodyLength)
        return Failure(kBodyTooLong);
    MessageBuffer buffer(BuildMessage(opcode, bodyLength, body));
    if (!buffer)
        return Failure(kOutOfMemory);
    message = cMessage();
    message.opcode = opcode;
    message.length = static_cast<uint16_t>(bodyLength + kMsgHeaderSize);
    PackHeader(message, buffer.get());
    return CodecResult{std::move(buffer), nullptr};
}

// Packs the body of one layout into out; returns the bytes written or -1.
int32_t PackCommandBody(CommandBody body, const void* record, size_t recordLength,
                        std::vector<uint8_t>& out)
{
    FieldWriter w(out.data(), out.size());
    switch (body) {
    case CommandBody::HeaderOnly:
    case CommandBody::Unsupported:
        return 0;
    case CommandBody::Word:
        w.fields("l", {RecordAt<uint32_t>(record)});
        break;
    case CommandBody::TwoWords:
        w.fields("ll", {RecordAt<uint32_t>(record), RecordAt<uint32_t>(record, 4)});
        break;
    case CommandBody::ThreeWords: {
        const auto r = RecordAt<ChannelRateRecord>(record);
        w.fields("lll", {r.commId, r.rate, r.flags});
        break;
    }
    case CommandBody::SlotRequest: {
        const auto r = RecordAt<SlotRequestRecord>(record);
        w.fields("llls", {r.commId, r.slot, r.thirdWord, r.requestFlag});
        break;
    }
    case CommandBody::StartGame:
        w.fields("ls", {RecordAt<uint32_t>(record), RecordAt<uint16_t>(record, 4)});
        break;
    case CommandBody::Ready:
        w.nested(RecordWire::PackReadyRecord(RecordAt<ReadyRecord>(record), w.cursor(), w.room()));
        break;
    case CommandBody::StartGameServer: {
        const auto r = RecordAt<StartGameServerRecord>(record);
        w.fields("l", {r.commId});
        w.text(r.host, sizeof r.host);
        break;
    }
    case CommandBody::User:
        w.nested(RecordWire::PackUserRecord(RecordAt<UserRecord>(record), w.cursor(), w.room()));
        break;
    case CommandBody::Login:
        w.nested(RecordWire::PackLoginRecord(RecordAt<LoginRecord>(record), w.cursor(), w.room()));
        break;
    case CommandBody::CommChannel:
        w.nested(RecordWire::PackCommChannelRecord(RecordAt<CommChannelRecord>(record), w.cursor(),
                                                   w.room()));
        break;
    case CommandBody::FileStart: {
        const auto r = RecordAt<FileStartRecord>(record);
        w.text(r.fileName, sizeof r.fileName);
        w.fields("l", {r.fileSize});
        break;
    }
    case CommandBody::FileData: {
        const auto r = RecordAt<FileDataRecord>(record);
        w.fields("lbl", {r.chunkNumber, r.data, sizeof r.data, r.byteCount});
        break;
    }
    case CommandBody::MonitorMessage: {
        // The text is whatever follows the 16-bit value inside the record, up to its
        // first zero; it need not bring one.
        const char* text = static_cast<const char*>(record) + 2;
        w.fields("s", {RecordAt<uint16_t>(record)});
        w.textUpTo(text, recordLength - 2);
        break;
    }
    }
    return w.result();
}

size_t BodyCapacity(CommandBody body, size_t recordLength)
{
    switch (body) {
    case CommandBody::User:
        return RecordWire::kUserRecordMax;
    case CommandBody::Login:
        return RecordWire::kLoginRecordMax;
    case CommandBody::CommChannel:
        return RecordWire::kCommChannelRecordMax;
    case CommandBody::FileStart:
        return 4 + 256 + 4;
    case CommandBody::FileData:
        return sizeof(FileDataRecord);
    case CommandBody::MonitorMessage:
        // The value, the length, the text and its zero; a text too long for one message
        // fails to fit (and is refused) rather than sizing the buffer.
        return std::min(2 + 4 + recordLength, kMaxMessageBodyLength + 1);
    default:
        return 64;
    }
}

// ---------------------------------------------------------------------------------------
// Event bodies (UnCompress).
// ---------------------------------------------------------------------------------------

enum class EventBody {
    None,            // header only, decoded size 0
    Word,            // "l"
    TwoWords,        // "ll"
    FourWords,       // "llll"
    StartGame,       // "ls" into two words
    User,            // UserRecord
    Ready,           // ReadyRecord
    ServerInfo,      // ServerInfoRecord
    ChannelCreated,  // "lplbss"
    ReadyList,       // "l" count, count x ReadyRecord
    UserList,        // "ll" comm id and count, count x UserRecord
    ServerList,      // "l" count, count x ServerInfoRecord
    ChannelUpdate,   // CommChannelRecord in a 504-byte record
    UserLocation,    // "ll" word and count, count x "l"
    Bytes32,         // "b" 32
    Bytes256,        // "b" 256
    StateChange,     // "llc" into three words
    Slot,            // SlotRecord
    SlotList,        // "l" count, count x SlotRecord
    RiffList,        // "ll" entry size and count, count x RiffRecord (stride 832)
    GameServersList, // "ll" entry size and count, count x GameServerRecord (stride 195)
    MonitorMessage,  // "s" then the text
};

struct EventLayout {
    uint16_t opcode;
    EventBody body;
};

// As for the commands, events that the command processor and the lobby client know by
// name but that have no fixed body get the house rule: GAME_SERVER_TERMINATED
// 0x21D "l" (the comm id), CHANNEL_MASTER 0x227 "ll" (comm id, user id), SYSTEM_ERROR
// 0xFFF "llll" (opcode, error, two words), SERVER_CRASHED 0x222 header only, and
// MONITOR_MESSAGE 0x305 "s" then the text. HEARTBEAT_TIMEOUT 0x218 and STATISTICS 0x403
// stay without a layout: nothing says what they carry.
constexpr EventLayout kEventLayouts[] = {
    {VRX_FORCE_LOGOFF, EventBody::Word},
    {VRX_USER_LEFT, EventBody::Word},
    {VRX_CHANNEL_DELETED, EventBody::Word},
    {VRX_GAME_SERVER_STARTED, EventBody::Word},
    {VRX_GAME_SERVER_TERMINATED, EventBody::Word},  // house rule
    {VRX_USER_JOINED, EventBody::User},
    {VRX_USER_INFO, EventBody::User},
    {kOpLoginReply, EventBody::User},
    {kOpAttachReply, EventBody::User},
    {VRX_CLIENT_COUNT, EventBody::TwoWords},
    {VRX_USER_LEFT_CHANNEL, EventBody::TwoWords},
    {VRX_CHANNEL_CLOSED, EventBody::TwoWords},
    {VRX_USER_JOINED_CHANNEL, EventBody::TwoWords},
    {VRX_CHANNEL_GRANTED, EventBody::TwoWords},
    {kOpConditionalGrant, EventBody::TwoWords},
    {VRX_FORCE_LEAVE_CHANNEL, EventBody::TwoWords},
    {VRX_CHANNEL_MASTER, EventBody::TwoWords},  // house rule
    {VRX_ACK, EventBody::None},
    {VRX_DUP_USER, EventBody::None},
    {VRX_SERVER_FULL, EventBody::None},
    {VRX_CHANNEL_DENIED, EventBody::None},
    {VRX_HEARTBEAT, EventBody::None},
    {VRX_SERVER_CRASHED, EventBody::None},  // house rule
    {VRX_START_GAME, EventBody::StartGame},
    {VRX_READY_FOR_GAME, EventBody::Ready},
    {VRX_SERVER_INFO, EventBody::ServerInfo},
    {VRX_CHANNEL_CREATED, EventBody::ChannelCreated},
    {VRX_READY_LIST, EventBody::ReadyList},
    {VRX_USER_LIST, EventBody::UserList},
    {VRX_SERVER_LIST, EventBody::ServerList},
    {VRX_CHANNEL_UPDATE, EventBody::ChannelUpdate},
    {VRX_USER_LOCATION, EventBody::UserLocation},
    {VRX_VERSIONS_DIFFERENT, EventBody::Bytes32},
    {VRX_GAME_SKU_REGISTRY_KEY, EventBody::Bytes256},
    {VRX_GAME_SERVER_STATE_CHANGE, EventBody::StateChange},
    {VRX_SLOT_UPDATE, EventBody::Slot},
    {VRX_SLOT_LIST, EventBody::SlotList},
    {VRX_RIFF_LIST, EventBody::RiffList},
    {VRX_GAME_SERVERS_LIST, EventBody::GameServersList},
    {VRX_SYSTEM_ERROR, EventBody::FourWords},         // house rule
    {VRX_MONITOR_MESSAGE, EventBody::MonitorMessage}, // house rule
};

const EventLayout* FindEventLayout(uint16_t opcode)
{
    for (const EventLayout& layout : kEventLayouts)
        if (layout.opcode == opcode)
            return &layout;
    return nullptr;
}

// The decoded result under construction: the opcode word and room for the record.
class DecodedRecordBuffer {
public:
    bool allocate(uint16_t opcode, size_t recordSize)
    {
        m_buffer.reset(static_cast<uint8_t*>(std::calloc(4 + recordSize, 1)));
        if (!m_buffer) {
            m_allocationFailed = true;
            return false;
        }
        const uint32_t word = opcode;
        std::memcpy(m_buffer.get(), &word, 4);
        m_size = recordSize;
        return true;
    }
    template <typename T>
    T* at(size_t offset)
    {
        return reinterpret_cast<T*>(m_buffer.get() + 4 + offset);
    }
    size_t size() const { return m_size; }
    bool allocationFailed() const { return m_allocationFailed; }
    MessageBuffer take() { return std::move(m_buffer); }

private:
    MessageBuffer m_buffer;
    size_t m_size = 0;
    bool m_allocationFailed = false;
};

// A list of count fixed-stride entries behind a header of headerWords words.
template <typename Entry>
bool DecodeList(FieldReader& in, DecodedRecordBuffer& out, uint16_t opcode, size_t headerWords,
                const uint32_t* header, uint32_t count, size_t stride, size_t minWireSize,
                int32_t (*unpack)(Entry&, const uint8_t*, size_t))
{
    // The count comes from the wire: it may claim no more entries than the bytes left
    // can hold, so nothing is allocated for a hostile count.
    if (count > in.left() / minWireSize)
        return false;
    const size_t headerBytes = headerWords * 4;
    if (!out.allocate(opcode, headerBytes + static_cast<size_t>(count) * stride))
        return false;
    std::memcpy(out.at<uint8_t>(0), header, headerBytes);
    for (uint32_t i = 0; i < count; ++i) {
        in.nested(unpack(*out.at<Entry>(headerBytes + i * stride), in.cursor(), in.left()));
        if (in.failed())
            return false;
    }
    return true;
}

// Returns false for a body that does not decode (too short, hostile length or count).
bool DecodeEvent(EventBody body, uint16_t opcode, FieldReader& in, DecodedRecordBuffer& out)
{
    switch (body) {
    case EventBody::None:
        return out.allocate(opcode, 0);
    case EventBody::Word:
    case EventBody::TwoWords:
    case EventBody::FourWords: {
        // Each word of the body into the next word of the record.
        const size_t words = body == EventBody::Word ? 1 : body == EventBody::TwoWords ? 2 : 4;
        if (!out.allocate(opcode, words * 4))
            return false;
        for (size_t i = 0; i < words && !in.failed(); ++i)
            in.fields("l", {out.at<uint32_t>(i * 4)});
        return !in.failed();
    }
    case EventBody::StartGame: {
        uint16_t flag = 0;
        if (!out.allocate(opcode, 8))
            return false;
        in.fields("ls", {out.at<uint32_t>(0), &flag});
        *out.at<uint32_t>(4) = flag;
        return !in.failed();
    }
    case EventBody::StateChange: {
        uint8_t state = 0;
        if (!out.allocate(opcode, 12))
            return false;
        in.fields("llc", {out.at<uint32_t>(0), out.at<uint32_t>(4), &state});
        *out.at<uint32_t>(8) = state;
        return !in.failed();
    }
    case EventBody::User:
        if (!out.allocate(opcode, sizeof(UserRecord)))
            return false;
        in.nested(RecordWire::UnpackUserRecord(*out.at<UserRecord>(0), in.cursor(), in.left()));
        return !in.failed();
    case EventBody::Ready:
        if (!out.allocate(opcode, sizeof(ReadyRecord)))
            return false;
        in.nested(RecordWire::UnpackReadyRecord(*out.at<ReadyRecord>(0), in.cursor(), in.left()));
        return !in.failed();
    case EventBody::ServerInfo:
        if (!out.allocate(opcode, sizeof(ServerInfoRecord)))
            return false;
        in.nested(RecordWire::UnpackServerInfoRecord(*out.at<ServerInfoRecord>(0), in.cursor(),
                                                     in.left()));
        return !in.failed();
    case EventBody::Slot:
        if (!out.allocate(opcode, sizeof(SlotRecord)))
            return false;
        in.nested(RecordWire::UnpackSlotRecord(*out.at<SlotRecord>(0), in.cursor(), in.left()));
        return !in.failed();
    case EventBody::ChannelUpdate:
        if (!out.allocate(opcode, sizeof(ChannelUpdateRecord)))
            return false;
        in.nested(RecordWire::UnpackCommChannelRecord(out.at<ChannelUpdateRecord>(0)->channel,
                                                      in.cursor(), in.left()));
        return !in.failed();
    case EventBody::ChannelCreated: {
        if (!out.allocate(opcode, sizeof(ChannelCreatedRecord)))
            return false;
        auto* r = out.at<ChannelCreatedRecord>(0);
        in.fields("lplbss", {&r->commId, r->channelName, sizeof r->channelName, &r->protocol,
                             r->channelData, sizeof r->channelData, &r->access, &r->channelValue});
        return !in.failed();
    }
    case EventBody::Bytes32:
    case EventBody::Bytes256: {
        const size_t size = body == EventBody::Bytes32 ? 32 : 256;
        if (!out.allocate(opcode, size))
            return false;
        in.fields("b", {out.at<uint8_t>(0), size});
        return !in.failed();
    }
    case EventBody::MonitorMessage: {
        uint16_t value = 0;
        uint32_t textLength = 0;
        in.fields("s", {&value});
        // Peek at the text's wire length to size the record; the "p" step checks it
        // against the body again.
        const FieldReader peek = in;
        in.fields("l", {&textLength});
        if (in.failed() || textLength > in.left())
            return false;
        in = peek;
        // The value, the text as sent, and one more zero in case the sender left it off.
        if (!out.allocate(opcode, 2 + static_cast<size_t>(textLength) + 1))
            return false;
        *out.at<uint16_t>(0) = value;
        in.fields("p", {out.at<char>(2), static_cast<size_t>(textLength) + 1});
        return !in.failed();
    }
    case EventBody::ReadyList:
    case EventBody::ServerList:
    case EventBody::SlotList: {
        uint32_t count = 0;
        in.fields("l", {&count});
        if (in.failed())
            return false;
        if (body == EventBody::ReadyList)
            return DecodeList<ReadyRecord>(in, out, opcode, 1, &count, count, sizeof(ReadyRecord),
                                           RecordWire::kReadyRecordSize,
                                           RecordWire::UnpackReadyRecord);
        if (body == EventBody::ServerList)
            return DecodeList<ServerInfoRecord>(in, out, opcode, 1, &count, count,
                                                sizeof(ServerInfoRecord),
                                                RecordWire::kServerInfoRecordMin,
                                                RecordWire::UnpackServerInfoRecord);
        return DecodeList<SlotRecord>(in, out, opcode, 1, &count, count, sizeof(SlotRecord),
                                      RecordWire::kSlotRecordSize, RecordWire::UnpackSlotRecord);
    }
    case EventBody::UserList: {
        uint32_t header[2] = {};
        in.fields("ll", {&header[0], &header[1]});
        if (in.failed())
            return false;
        return DecodeList<UserRecord>(in, out, opcode, 2, header, header[1], sizeof(UserRecord),
                                      RecordWire::kUserRecordMin, RecordWire::UnpackUserRecord);
    }
    case EventBody::UserLocation: {
        uint32_t header[2] = {};
        in.fields("ll", {&header[0], &header[1]});
        if (in.failed())
            return false;
        auto unpackWord = [](uint32_t& word, const uint8_t* from, size_t available) {
            return Unpack(from, available, "l", {&word});
        };
        return DecodeList<uint32_t>(in, out, opcode, 2, header, header[1], 4, 4, unpackWord);
    }
    case EventBody::RiffList:
    case EventBody::GameServersList: {
        uint32_t header[2] = {};
        in.fields("ll", {&header[0], &header[1]});
        if (in.failed())
            return false;
        // The consumers step through the entries by the entry-size word, so it must be
        // the stride the entries are stored at.
        if (body == EventBody::RiffList) {
            if (header[0] != sizeof(RiffRecord))
                return false;
            return DecodeList<RiffRecord>(in, out, opcode, 2, header, header[1], sizeof(RiffRecord),
                                          RecordWire::kRiffRecordMin, RecordWire::UnpackRiffRecord);
        }
        if (header[0] != sizeof(GameServerRecord))
            return false;
        return DecodeList<GameServerRecord>(in, out, opcode, 2, header, header[1],
                                            sizeof(GameServerRecord),
                                            RecordWire::kGameServerRecordMin,
                                            RecordWire::UnpackGameServerRecord);
    }
    }
    return false;
}

}  // namespace

// Allocation failures inside the codec (a std::vector of a message's size) become a
// result like every other failure.
namespace {

template <typename Body>
CodecResult Guarded(Body body)
{
    try {
        return body();
    } catch (...) {
        return Failure(kOutOfMemory);
    }
}

CodecResult CompressUnguarded(cMessage& message, uint16_t opcode, const void* record,
                              size_t recordLength)
{
    const CommandLayout* layout = FindCommandLayout(opcode);
    if (layout && layout->body == CommandBody::Unsupported)
        return Failure(kUnsupportedCompressOpcode);
    // Game messages have a framing of their own (CompressGameMessage).
    if (opcode >= kFirstGameType && opcode <= kLastGameOpcode)
        return Failure(kInvalidCompressOpcode);
    if (!record || (layout && layout->body == CommandBody::HeaderOnly))
        return Finish(message, opcode, nullptr, 0);
    if (!layout)
        return Failure(kInvalidCompressOpcode);
    if (recordLength < RecordBytesRead(layout->body))
        return Failure(kRecordTooShort);

    std::vector<uint8_t> body(BodyCapacity(layout->body, recordLength));
    const int32_t written = PackCommandBody(layout->body, record, recordLength, body);
    if (written < 1) {
        // Every layout but the monitor text has a fixed bound; the text can outgrow one
        // message.
        return Failure(kBodyTooLong);
    }
    return Finish(message, opcode, body.data(), static_cast<size_t>(written));
}

CodecResult CompressGameMessageUnguarded(cMessage& message, uint16_t opcode,
                                         uint32_t senderUserId, uint32_t commId, const void* data,
                                         size_t dataLength)
{
    const GameMessageClass messageClass = GameClassOf(opcode);
    if (messageClass == GameMessageClass::None)
        return Failure(kInvalidCompressOpcode);
    if (!data && dataLength != 0)
        return Failure(kRecordTooShort);
    const auto* bytes = static_cast<const uint8_t*>(data);

    // The words that lead the data (count and ids, or the target) are re-written
    // big-endian; the rest goes as it is.
    size_t leadingWords = 0;
    if (messageClass == GameMessageClass::OneUser) {
        leadingWords = 1;
    } else if (messageClass == GameMessageClass::UserList) {
        if (dataLength < 4)
            return Failure(kRecordTooShort);
        const uint64_t count = RecordAt<uint32_t>(data);
        if (count > (dataLength - 4) / 4)
            return Failure(kRecordTooShort);
        leadingWords = 1 + static_cast<size_t>(count);
    }
    if (dataLength < leadingWords * 4)
        return Failure(kRecordTooShort);
    const size_t bodyLength = 8 + dataLength;
    if (bodyLength > kMaxMessageBodyLength)
        return Failure(kBodyTooLong);

    std::vector<uint8_t> body(bodyLength);
    FieldWriter w(body.data(), body.size());
    w.fields("ll", {senderUserId, commId});
    for (size_t i = 0; i < leadingWords; ++i)
        w.fields("l", {RecordAt<uint32_t>(data, i * 4)});
    const size_t rest = dataLength - leadingWords * 4;
    if (rest)
        w.fields("b", {bytes + leadingWords * 4, rest});
    if (w.failed())
        return Failure(kRecordTooShort);

    MessageBuffer buffer = BuildRawMessage(message, opcode, body.data(), bodyLength);
    if (!buffer)
        return Failure(kOutOfMemory);
    return CodecResult{std::move(buffer), nullptr};
}

CodecResult UnCompressUnguarded(cMessage& message, const uint8_t* buffer, size_t available)
{
    if (ReadHeader(message, buffer, available) < 1)
        return Failure(kBadBody);
    // The header's length bounds everything that follows: it must cover the header and
    // lie within the bytes received.
    if (message.length < kMsgHeaderSize || message.length > available)
        return Failure(kBadBody);
    const EventLayout* layout = FindEventLayout(message.opcode);
    if (!layout)
        return Failure(kInvalidUnCompressOpcode);

    FieldReader in(buffer + kMsgHeaderSize, message.length - kMsgHeaderSize);
    DecodedRecordBuffer out;
    if (!DecodeEvent(layout->body, message.opcode, in, out))
        return Failure(out.allocationFailed() ? kOutOfMemory : kBadBody);
    message.decodedSize = static_cast<uint32_t>(out.size());
    return CodecResult{out.take(), nullptr};
}

}  // namespace

CodecResult Compress(cMessage& message, uint16_t opcode, const void* record, size_t recordLength)
{
    return Guarded([&] { return CompressUnguarded(message, opcode, record, recordLength); });
}

CodecResult CompressGameMessage(cMessage& message, uint16_t opcode, uint32_t senderUserId,
                                uint32_t commId, const void* data, size_t dataLength)
{
    return Guarded([&] {
        return CompressGameMessageUnguarded(message, opcode, senderUserId, commId, data, dataLength);
    });
}

CodecResult UnCompress(cMessage& message, const uint8_t* buffer, size_t available)
{
    return Guarded([&] { return UnCompressUnguarded(message, buffer, available); });
}

}  // namespace MsgPack
