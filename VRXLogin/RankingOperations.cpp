// Rankings, player rank, top players, leader boards and server data: synchronous
// exchanges on the caller's thread. Each fetched list lives until the next fetch of its
// kind, under a mutex of its own held around every copy in or out.
#include <cstring>
#include <ios>
#include <mutex>
#include <vector>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/MsgHeader.h"
#include "VRXLogin/ExportGuard.h"
#include "VRXLogin/LoginMessages.h"
#include "VRXLogin/RequestSession.h"
#include "VRXLogin/VRXLoginExports.h"

namespace {

template <typename Record>
struct FetchedList {
    std::mutex lock;
    // Separates never fetched, where handOut gives VRX_ERR, from fetched but empty, where handOut
    // gives the caller's own end code.
    bool fetched = false;
    std::vector<Record> records;
    size_t next = 0;

    // Replaces the list; the position goes to the first record.
    void replace(std::vector<Record>&& fresh)
    {
        std::lock_guard<std::mutex> hold(lock);
        // The old records end up in the caller's vector and are freed with it once that vector
        // goes out of scope, outside this lock.
        records.swap(fresh);
        fetched = true;
        next = 0;
    }
    // The next record into `out`: 0, `none` at the end, -1 before any fetch.
    int32_t handOut(Record& out, int32_t none)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!fetched) return VRX_ERR;
        // With 2 records, next runs 0 then 1, and the third call returns none.
        if (next >= records.size()) return none;
        out = records[next++];
        return VRX_OK;
    }
};

// The lists are never destroyed: they outlive every caller.
FetchedList<TopPlayerRecord>& topPlayers()
{
    static auto* list = new FetchedList<TopPlayerRecord>;
    return *list;
}

FetchedList<ServerDataRecord>& serverData()
{
    static auto* list = new FetchedList<ServerDataRecord>;
    return *list;
}

// The current leader board, in the form it was fetched in.
struct LeaderBoard {
    // Guards every field below; both exported leader board calls hold it for their whole read or
    // replace.
    std::mutex lock;
    bool fetched = false;
    // Chooses which vector size and copyOut read. After a fetch the other vector is always empty.
    bool full = false;
    std::vector<LeaderBoardShortRecord> shortRecords;
    std::vector<LeaderBoardRecord> fullRecords;
    size_t next = 0;

    size_t size() const { return full ? fullRecords.size() : shortRecords.size(); }
    // Copies record i out in its form.
    void copyOut(size_t i, void* out) const
    {
        // out must have room for the chosen form: sizeof(LeaderBoardRecord) after a full fetch,
        // and sizeof(LeaderBoardShortRecord) otherwise.
        if (full)
            std::memcpy(out, &fullRecords[i], sizeof(LeaderBoardRecord));
        else
            std::memcpy(out, &shortRecords[i], sizeof(LeaderBoardShortRecord));
    }
};

LeaderBoard& leaderBoard()
{
    static auto* board = new LeaderBoard;
    return *board;
}

uint16_t replyId(const OwningMsgContainer& reply)
{
    uint16_t id = 0, length = 0;
    // Id in host order; both values stay 0 when the reply holds no buffer.
    reply.ReadHeader(id, length);
    return id;
}

// Requires the reply to hold at least its header. The exported calls reach these only after
// DirectExchange succeeds and the reply id has been checked.
const uint8_t* replyBody(const OwningMsgContainer& reply) { return reply.Buffer() + kMsgHeaderSize; }
size_t replyBodySize(const OwningMsgContainer& reply) { return reply.Size() - kMsgHeaderSize; }

}  // namespace

extern "C" int32_t VRXGetGenericFieldRanking(uint32_t value, const char* fieldName, uint16_t firstValue,
                                             uint16_t secondValue, uint32_t* rank, VRXCancelCallback cancel,
                                             void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!fieldName) return VRX_PARAMETER_2_INVALID;
        if (!rank) return VRX_PARAMETER_5_INVALID;
        RequestSession session("VRXGetGenericFieldRanking", cancel, cancelArgument);
        VRXLOG(<< "VRXGetGenericFieldRanking(" << value << "," << fieldName << "," << firstValue << ")");
        VRXSTATUS result = session.Attach();
        if (result != VRX_OK) return result;
        result = session.SendRequest(LoginMsg::VRX_GET_GENERIC_FIELD_RANKING,
                                     EncodeFieldRanking(value, fieldName, firstValue, secondValue));
        if (result != VRX_OK) return result;
        result = session.Receive();
        if (result != VRX_OK) return result;

        if (session.MessageId() == LoginMsg::VRX_GET_GENERIC_FIELD_RANKING) {
            const uint8_t* body = session.Payload();
            result = body ? DecodeFieldRanking(body, session.PayloadSize(), *rank) : VRX_SHORT_READ;
            if (result == VRX_OK) VRXLOG(<< "  Ranking =" << *rank);
            return result;
        }
        VRXLOG(<< "  VRXGetGenericFieldRanking recved ERR msgId: 0x" << std::hex << session.MessageId());
        // Every reply other than the ranking and VRX_USER_INVALID, whatever its id, is reported as
        // VRX_NO_SCORES.
        return session.MessageId() == LoginMsg::VRX_USER_INVALID ? VRX_USER_NOT_FOUND : VRX_NO_SCORES;
    });
}

extern "C" int32_t VRXGetPlayerRank(uint32_t gameUserId, uint32_t* rank, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!rank) return VRX_PARAMETER_2_INVALID;
        OwningMsgContainer reply;
        ReceiveReport report;
        // report tells which receive step failed, so a peek failure can be told apart from the
        // other VRX_ERR cases below.
        const VRXSTATUS result = DirectExchange(LoginMsg::VRX_GET_PLAYER_RANK, EncodePlayerRankRequest(gameUserId),
                                                cancel, cancelArgument, reply, ShortReply::Fails, &report);
        // A header that could not be peeked: the peek's own code.
        if (result == VRX_ERR && report.step == ReceiveStep::Peek) return report.bytesRead;
        if (result != VRX_OK) return result;
        switch (replyId(reply)) {
        case LoginMsg::VRX_PLAYER_RANK:
            // Decodes straight into *rank with no stored list; the decoder's status is returned as
            // is.
            return DecodePlayerRank(replyBody(reply), replyBodySize(reply), *rank);
        case LoginMsg::VRX_USER_INVALID:
            return VRX_USER_NOT_FOUND;
        default:
            return VRX_ERR;
        }
    });
}

extern "C" int32_t VRXGetFirstTopPlayer(uint32_t value, TopPlayerRecord* record, VRXCancelCallback cancel,
                                        void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        OwningMsgContainer reply;
        VRXSTATUS result = DirectExchange(LoginMsg::VRX_GET_TOP_PLAYERS, EncodeOneValue(value), cancel, cancelArgument, reply);
        if (result != VRX_OK) return result;
        if (replyId(reply) != LoginMsg::VRX_TOP_PLAYERS) return VRX_ERR;
        std::vector<TopPlayerRecord> fresh;
        result = DecodeTopPlayers(replyBody(reply), replyBodySize(reply), fresh);
        if (result != VRX_OK) return result;
        // The list is replaced before record is checked. A null record still refreshes the list
        // and resets its position, and then the call returns VRX_ERR.
        topPlayers().replace(std::move(fresh));
        if (!record) return VRX_ERR;
        // handOut gives record 0 and leaves next at 1. An empty reply gives
        // VRX_NO_MORE_TOP_PLAYERS, because fetched is already set.
        return topPlayers().handOut(*record, VRX_NO_MORE_TOP_PLAYERS);
    });
}

extern "C" int32_t VRXGetNextTopPlayer(TopPlayerRecord* record)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_ERR;
        return topPlayers().handOut(*record, VRX_NO_MORE_TOP_PLAYERS);
    });
}

extern "C" int32_t VRXGetFirstServerData(uint32_t value, ServerDataRecord* record, VRXCancelCallback cancel,
                                         void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        OwningMsgContainer reply;
        VRXSTATUS result = DirectExchange(LoginMsg::VRX_GET_SERVER_DATA, EncodeOneValue(value), cancel, cancelArgument, reply);
        if (result != VRX_OK) return result;
        if (replyId(reply) != LoginMsg::VRX_SERVER_LIST) return VRX_ERR;
        std::vector<ServerDataRecord> fresh;
        result = DecodeServerDataList(replyBody(reply), replyBodySize(reply), fresh);
        if (result != VRX_OK) return result;
        FetchedList<ServerDataRecord>& list = serverData();
        list.replace(std::move(fresh));
        std::lock_guard<std::mutex> hold(list.lock);
        // An empty server list is reported as VRX_ERR, although it stays stored. The top player
        // and leader board calls report their own end codes in this case.
        if (list.records.empty()) return VRX_ERR;
        // Without a record the list is kept and the walk starts at its first record.
        if (record) {
            *record = list.records[0];
            list.next = 1;
        }
        return VRX_OK;
    });
}

extern "C" int32_t VRXGetNextServerData(ServerDataRecord* record)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_ERR;
        const int32_t result = serverData().handOut(*record, VRX_NO_MORE_SERVERS);
        // Before any fetch, handOut gives VRX_ERR; this call maps that to VRX_NO_MORE_SERVERS, the
        // same code as at the end of a list.
        return result == VRX_ERR ? VRX_NO_MORE_SERVERS : result;
    });
}

extern "C" int32_t VRXGetFirstLeaderBoard(uint32_t value, const char* name, uint16_t selectorA, uint16_t selectorB,
                                          uint16_t selectorC, uint16_t selectorD, uint16_t recordForm, void* record,
                                          uint32_t* count, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        // Zeroed before the exchange, so every failure leaves *count at 0.
        if (!count) return VRX_ERR;
        *count = 0;
        LeaderBoardRequest request;
        request.value = value;
        request.name = name;
        request.selectorA = selectorA;
        request.selectorB = selectorB;
        request.selectorC = selectorC;
        request.selectorD = selectorD;
        request.recordForm = recordForm;
        OwningMsgContainer reply;
        VRXSTATUS result =
            DirectExchange(LoginMsg::VRX_GET_LEADER_BOARD, EncodeLeaderBoardRequest(request), cancel, cancelArgument, reply);
        if (result != VRX_OK) return result;
        // Any nonzero recordForm asks for full records, and the expected reply id follows the same
        // choice. For example, recordForm 2 expects VRX_LEADER_BOARD and recordForm 0 expects
        // VRX_LEADER_BOARD_SHORT.
        const bool full = recordForm != 0;
        if (replyId(reply) != (full ? LoginMsg::VRX_LEADER_BOARD : LoginMsg::VRX_LEADER_BOARD_SHORT)) return VRX_ERR;

        std::vector<LeaderBoardShortRecord> shortRecords;
        std::vector<LeaderBoardRecord> fullRecords;
        result = full ? DecodeLeaderBoardFull(replyBody(reply), replyBodySize(reply), fullRecords)
                      : DecodeLeaderBoardShort(replyBody(reply), replyBodySize(reply), shortRecords);
        if (result != VRX_OK) return result;

        LeaderBoard& board = leaderBoard();
        std::lock_guard<std::mutex> hold(board.lock);
        // The board is replaced only after a successful decode, so a failed fetch keeps the
        // previous board and its position.
        board.fetched = true;
        board.full = full;
        board.shortRecords.swap(shortRecords);
        board.fullRecords.swap(fullRecords);
        board.next = 0;
        *count = static_cast<uint32_t>(board.size());
        if (board.size() == 0) return VRX_NO_MORE_LEADER_BOARD;
        // A null record leaves the board stored with next at 0, so VRXGetNextLeaderBoard then
        // starts from record 0.
        if (!record) return VRX_ERR;
        board.copyOut(0, record);
        board.next = 1;
        return VRX_OK;
    });
}

extern "C" int32_t VRXGetNextLeaderBoard(void* record)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_ERR;
        LeaderBoard& board = leaderBoard();
        std::lock_guard<std::mutex> hold(board.lock);
        if (!board.fetched) return VRX_ERR;
        if (board.next >= board.size()) return VRX_NO_MORE_LEADER_BOARD;
        // The caller's buffer must match the form of the last fetch, which only the recordForm
        // passed to VRXGetFirstLeaderBoard shows.
        board.copyOut(board.next++, record);
        return VRX_OK;
    });
}
