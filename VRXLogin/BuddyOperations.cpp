// Buddy operations: a game user's buddy list on the server, and the copy of it that
// VRXGetFirstBuddy fetches and VRXGetNextBuddy walks.
#include <ios>
#include <mutex>
#include <vector>

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXLogin/ExportGuard.h"
#include "VRXLogin/LoginMessages.h"
#include "VRXLogin/RequestSession.h"
#include "VRXLogin/VRXLoginExports.h"

namespace {

// The buddy list of the last fetch and the index of the next record to hand out, under
// its own mutex for every copy in or out. Never destroyed: it outlives every caller.
struct BuddyList {
    // Guards the three fields below. Every read or write of them in this file happens with it
    // held.
    std::mutex lock;
    // Set only by fetchBuddies, which runs only after a count reply decodes. Until then
    // VRXGetNextBuddy returns VRX_ERR.
    bool fetched = false;
    std::vector<BuddyRecord> records;
    // Index of the record VRXGetNextBuddy copies out next.
    size_t next = 0;
};

BuddyList& buddyList()
{
    // The function-local static is initialised once, even when the first calls race on several
    // threads.
    static BuddyList* list = new BuddyList;
    return *list;
}

std::string buddyName(const BuddyRecord& record) { return fieldText(record.gameUserName, sizeof record.gameUserName); }

// Shared by VRXGetFirstBuddy's fetch and VRXGetBuddyInfo. A current message with no payload yields
// VRX_SHORT_READ rather than a decode of nothing.
VRXSTATUS buddyReply(RequestSession& session, BuddyRecord& out)
{
    const uint8_t* body = session.Payload();
    return body ? DecodeBuddyRecord(body, session.PayloadSize(), out) : VRX_SHORT_READ;
}

// Reads the n messages that follow a 0x0614; those that are not buddy records are
// skipped and still counted.
VRXSTATUS fetchBuddies(RequestSession& session, uint32_t count)
{
    BuddyList& list = buddyList();
    {
        // The old list is cleared before any receive, so a fetch that stops early leaves only the
        // records read so far. VRXGetNextBuddy can then walk those.
        std::lock_guard<std::mutex> hold(list.lock);
        list.fetched = true;
        list.records.clear();
        list.next = 0;
    }
    if (count != 0) VRXLOG(<< "  VRXGetFirstBuddy: header says " << count << " exist");
    // Exactly count messages are received whatever their ids. With a count of 3 and one foreign
    // message among them, two records are kept and the loop ends after the third receive.
    for (uint32_t i = 0; i < count; ++i) {
        VRXSTATUS result = session.Receive();
        // A failed receive or decode ends the fetch at once and its status is returned. Records
        // already pushed stay in the list.
        if (result != VRX_OK) return result;
        if (session.MessageId() != LoginMsg::VRX_BUDDY_LIST) continue;
        BuddyRecord record;
        result = buddyReply(session, record);
        if (result != VRX_OK) return result;
        VRXLOG(<< "  VRXGetFirstBuddy: Recvd BuddyGameUserId: " << record.buddyGameUserId
               << " GameUserName: " << buddyName(record));
        // The lock is taken per record, around the push only, so it is never held while waiting on
        // the server.
        std::lock_guard<std::mutex> hold(list.lock);
        list.records.push_back(record);
    }
    return VRX_OK;
}

// Connects, sends one request and reads its reply.
VRXSTATUS exchange(RequestSession& session, uint16_t id, const WireBytes& body)
{
    // Each step runs only if the one before returned VRX_OK. On success the reply's id and payload
    // stay in session for the caller to switch on.
    VRXSTATUS result = session.Attach();
    if (result != VRX_OK) return result;
    result = session.SendRequest(id, body);
    if (result != VRX_OK) return result;
    return session.Receive();
}

void logFlags(int16_t isBuddy, int16_t dnd, int16_t dnb, int16_t noEntry, int16_t muteWhisper, int16_t muteChat)
{
    VRXLOG(<< "  IsBuddy=" << isBuddy << " DND=" << dnd << " DNB=" << dnb);
    VRXLOG(<< "  NoEntry=" << noEntry << " MuteWhisper=" << muteWhisper << " MuteChat=" << muteChat);
}

// The acknowledgement of the list changes: 0x0207 done, 0x020A -3 where it applies.
int32_t acknowledged(RequestSession& session, bool duplicate, const char* errorLine)
{
    // The duplicate flag lets only the add calls map VRX_DUP_USER to VRX_ERR_DUP_USER. For removal
    // and clearing that id falls through to the logged VRX_ERR.
    if (session.MessageId() == LoginMsg::VRX_ACK) return VRX_OK;
    if (duplicate && session.MessageId() == LoginMsg::VRX_DUP_USER) return VRX_ERR_DUP_USER;
    VRXLOG(<< errorLine << std::hex << session.MessageId());
    return VRX_ERR;
}

}  // namespace

extern "C" int32_t VRXGetFirstBuddy(uint32_t gameUserId, BuddyRecord* record, VRXCancelCallback cancel,
                                    void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        // Checked before the session is made, so a null record costs no connection.
        if (!record) return VRX_PARAMETER_2_INVALID;
        RequestSession session("VRXGetFirstBuddy", cancel, cancelArgument);
        VRXLOG(<< "VRXGetFirstBuddy: GameUserId=" << gameUserId);
        VRXSTATUS result = exchange(session, LoginMsg::VRX_GET_BUDDY_LIST, EncodeOneValue(gameUserId));
        if (result != VRX_OK) return result;

        switch (session.MessageId()) {
        // A count reply is followed by that many messages on the same session, and fetchBuddies
        // reads them all before the first record is handed out.
        case LoginMsg::VRX_BUDDY_LIST_COUNT: {
            uint32_t count = 0;
            const uint8_t* body = session.Payload();
            result = body ? DecodeFollowingCount(body, session.PayloadSize(), count) : VRX_SHORT_READ;
            if (result != VRX_OK) return result;
            result = fetchBuddies(session, count);
            if (result != VRX_OK) return result;
            BuddyList& list = buddyList();
            std::lock_guard<std::mutex> hold(list.lock);
            // A count of 0, or only non-record messages, lands here. fetched is still set, so
            // VRXGetNextBuddy then returns VRX_NO_MORE_BUDDIES rather than VRX_ERR.
            if (list.records.empty()) return VRX_NO_MORE_BUDDIES;
            *record = list.records[0];
            // With three records, this call returns record 0. Later VRXGetNextBuddy calls return
            // records 1 and 2, then VRX_NO_MORE_BUDDIES.
            list.next = 1;
            VRXLOG(<< "  VRXGetFirstBuddy: returning BuddyGameUserId: " << record->buddyGameUserId
                   << " GameUserName: " << buddyName(*record));
            return VRX_OK;
        }
        // No fetch was started on this path, so the list from an earlier call is left as it was.
        case LoginMsg::VRX_USER_INVALID:
            return VRX_USER_NOT_FOUND;
        default:
            VRXLOG(<< "  VRXGetFirstBuddy recved ERR msgId: 0x" << std::hex << session.MessageId());
            return VRX_ERR;
        }
    });
}

extern "C" int32_t VRXGetNextBuddy(BuddyRecord* record)
{
    return guarded([&]() -> int32_t {
        // Unlike the other calls, a null record here gives VRX_ERR rather than a parameter code.
        if (!record) return VRX_ERR;
        BuddyList& list = buddyList();
        std::lock_guard<std::mutex> hold(list.lock);
        if (!list.fetched) return VRX_ERR;
        // next only grows, so once it is past the end every further call returns
        // VRX_NO_MORE_BUDDIES until a new VRXGetFirstBuddy refills the list.
        if (list.next >= list.records.size()) return VRX_NO_MORE_BUDDIES;
        *record = list.records[list.next++];
        VRXLOG(<< "  VRXGetNextBuddy: returning BuddyGameUserId: " << record->buddyGameUserId
               << " GameUserName: " << buddyName(*record));
        return VRX_OK;
    });
}

extern "C" int32_t VRXGetBuddyInfo(uint32_t myGameUserId, uint32_t buddyGameUserId, BuddyRecord* record,
                                   VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_PARAMETER_3_INVALID;
        RequestSession session("VRXGetBuddyInfo", cancel, cancelArgument);
        VRXLOG(<< "VRXGetBuddyInfo: MyGameUserId=" << myGameUserId << " BuddyGameUserId=" << buddyGameUserId);
        VRXSTATUS result =
            exchange(session, LoginMsg::VRX_GET_BUDDY_INFO, EncodeBuddyInfoById(myGameUserId, buddyGameUserId));
        if (result != VRX_OK) return result;
        switch (session.MessageId()) {
        case LoginMsg::VRX_BUDDY_INFO:
            // The reply is decoded straight into the caller's record and the cached list is
            // untouched. A decode failure's status is returned as it is.
            return buddyReply(session, *record);
        case LoginMsg::VRX_USER_INVALID:
            return VRX_USER_NOT_FOUND;
        default:
            VRXLOG(<< "  VRXGetBuddyInfo: recved ERR msgId: 0x" << std::hex << session.MessageId());
            return VRX_ERR;
        }
    });
}

extern "C" int32_t VRXGetBuddyInfoByName(uint32_t myGameUserId, const char* buddyName, const char* gameName,
                                         BuddyRecord* record, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!buddyName) return VRX_PARAMETER_2_INVALID;
        if (!gameName) return VRX_PARAMETER_3_INVALID;
        if (!record) return VRX_PARAMETER_4_INVALID;
        OwningMsgContainer reply;
        // This call does not use a RequestSession. It uses DirectExchange, which leaves the whole
        // reply, header included, in an owned buffer.
        const VRXSTATUS result = DirectExchange(LoginMsg::VRX_GET_BUDDY_INFO,
                                                EncodeBuddyInfoByName(myGameUserId, buddyName, gameName), cancel,
                                                cancelArgument, reply, ShortReply::IdDecides);
        if (result != VRX_OK) return result;
        uint16_t id = 0, length = 0;
        reply.ReadHeader(id, length);
        switch (id) {
        case LoginMsg::VRX_BUDDY_INFO:
            // The record starts past the first 4 bytes, the two 16-bit header fields read above,
            // so the offset and the size both shift by 4.
            return DecodeBuddyRecord(reply.Buffer() + 4, reply.Size() - 4, *record);
        case LoginMsg::VRX_USER_INVALID:
            return VRX_USER_NOT_FOUND;
        default:
            return VRX_ERR;
        }
    });
}

extern "C" int32_t VRXAddToBuddyList(const AddBuddyRecord* record, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_PARAMETER_1_INVALID;
        RequestSession session("VRXAddToBuddyList", cancel, cancelArgument);
        VRXLOG(<< "VRXAddToBuddyList: myId=" << record->myGameUserId << " BuddyId=" << record->buddyGameUserId);
        logFlags(record->isBuddy, record->dnd, record->dnb, record->noEntry, record->muteWhisper, record->muteChat);
        const VRXSTATUS result = exchange(session, LoginMsg::VRX_ADD_BUDDY_LIST, EncodeAddBuddy(*record));
        if (result != VRX_OK) return result;
        return acknowledged(session, true, "  VRXAddToBuddyList recved ERR msgId: 0x");
    });
}

extern "C" int32_t VRXAddToBuddyListByName(const AddBuddyByNameRecord* record, const char* gameName,
                                           VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        // A name whose first byte is zero is rejected like a null record. gameName must also be
        // non-empty, whereas VRXGetBuddyInfoByName checks it only for null.
        if (!record || !record->buddyName[0]) return VRX_PARAMETER_1_INVALID;
        if (!gameName || !*gameName) return VRX_PARAMETER_2_INVALID;
        RequestSession session("VRXAddToBuddyListByName", cancel, cancelArgument);
        VRXLOG(<< "VRXAddToBuddyListByName: myId=" << record->myGameUserId
               << " BuddyName=" << fieldText(record->buddyName, sizeof record->buddyName) << " GameName=" << gameName);
        logFlags(record->isBuddy, record->dnd, record->dnb, record->noEntry, record->muteWhisper, record->muteChat);
        const VRXSTATUS result = exchange(session, LoginMsg::VRX_ADD_BUDDY_BY_NAME, EncodeAddBuddyByName(*record, gameName));
        if (result != VRX_OK) return result;
        return acknowledged(session, true, "  VRXAddToBuddyListByName recved ERR msgId: 0x");
    });
}

extern "C" int32_t VRXRemoveFromBuddyList(uint32_t myGameUserId, uint32_t buddyGameUserId, VRXCancelCallback cancel,
                                          void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        // Neither id is checked here, and both go to the server as given, 0 included.
        RequestSession session("VRXRemoveFromBuddyList", cancel, cancelArgument);
        VRXLOG(<< "VRXRemoveFromBuddyList: MyGameUserId=" << myGameUserId << " BuddyGameUserId=" << buddyGameUserId);
        const VRXSTATUS result =
            exchange(session, LoginMsg::VRX_DELETE_BUDDY_LIST, EncodeDeleteBuddy(myGameUserId, buddyGameUserId));
        if (result != VRX_OK) return result;
        return acknowledged(session, false, "  VRXRemoveFromBuddyList: recved ERR msgId: 0x");
    });
}

extern "C" int32_t VRXClearBuddyList(uint32_t gameUserId, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        RequestSession session("VRXClearBuddyList", cancel, cancelArgument);
        VRXLOG(<< "VRXClearBuddyList: GameUserId=" << gameUserId);
        const VRXSTATUS result = exchange(session, LoginMsg::VRX_CLEAR_BUDDY_LIST, EncodeOneValue(gameUserId));
        if (result != VRX_OK) return result;
        return acknowledged(session, false, "  VRXClearBuddyList recved ERR msgId: 0x");
    });
}
