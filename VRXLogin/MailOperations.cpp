// Mail between game users: the mail id table that VRXGetMail fills and VRXGetFirstMail /
// VRXGetNextMail walk, sending and deleting. Each operation is one direct exchange.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "VRXLogin/ExportGuard.h"
#include "VRXLogin/LoginMessages.h"
#include "VRXLogin/VRXLoginExports.h"

namespace {

// VRXGetMail keeps at most this many ids and drops the rest of a longer list.
inline constexpr size_t kMailIdCapacity = 1024;

// The ids of the last VRXGetMail, how many there are and how many are still to fetch,
// under one mutex. Never destroyed: it outlives every caller.
struct MailTable {
    std::mutex lock;
    // Ids in the order the server listed them.
    uint32_t ids[kMailIdCapacity] = {};
    size_t total = 0;
    // The next id to fetch is ids[total - remaining], so resetting remaining to total rewinds the
    // walk.
    size_t remaining = 0;
};

MailTable& mailTable()
{
    // Allocated once and never deleted, so no destructor runs at process exit.
    static MailTable* table = new MailTable;
    return *table;
}

// The reply's id, or 0 when there is none.
uint16_t replyId(const OwningMsgContainer& reply)
{
    uint16_t id = 0, length = 0;
    // A reply shorter than 4 bytes, or with no buffer, is given id 0 instead of being read.
    if (!reply.Buffer() || reply.Size() < 4) return 0;
    reply.ReadHeader(id, length);
    return id;
}

// Fills the game's mail record from a received mail; the text is the game's to free.
VRXSTATUS fillMailRecord(uint32_t mailId, const ReceivedMail& mail, MailRecord& record)
{
    // Four zero bytes follow the text, so it is always terminated, and an empty text still gets
    // its own allocation.
    char* text = static_cast<char*>(std::malloc(mail.text.size() + 4));
    if (!text) return VRX_OUT_OF_MEMORY;
    std::memcpy(text, mail.text.data(), mail.text.size());
    std::memset(text + mail.text.size(), 0, 4);

    record.mailId = mailId;
    record.senderId = mail.senderId;
    std::memset(record.senderName, 0, sizeof record.senderName);
    // The sender name is always built from the id, e.g. "User 42", cleared first so the field
    // stays zero-padded.
    std::snprintf(record.senderName, sizeof record.senderName, "User %d", static_cast<int>(mail.senderId));
    // All 80 subject bytes are copied as they are, terminator or not.
    std::memcpy(record.subject, mail.subject, sizeof record.subject);
    record.value1 = mail.value1;
    record.value2 = mail.value2;
    record.hasText = 1;
    record.text = text;
    return VRX_OK;
}

}  // namespace

extern "C" int32_t VRXGetMail(uint32_t firstValue, uint32_t /*secondValue*/, uint32_t thirdValue,
                              VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        OwningMsgContainer reply;
        const VRXSTATUS result = DirectExchange(LoginMsg::VRX_GET_MAIL_LIST, EncodeMailListRequest(firstValue, thirdValue),
                                                cancel, cancelArgument, reply, ShortReply::IdDecides);
        // A short read is handed back as it is; any other failure or an unexpected reply id is
        // VRX_ERR.
        if (result == VRX_SHORT_READ) return result;
        if (result != VRX_OK || replyId(reply) != LoginMsg::VRX_MAIL_LIST) return VRX_ERR;
        std::vector<uint32_t> ids;
        const VRXSTATUS decoded = DecodeMailList(reply.Buffer() + 4, reply.Size() - 4, ids);
        if (decoded != VRX_OK) return decoded;
        if (ids.size() > kMailIdCapacity) ids.resize(kMailIdCapacity);

        MailTable& table = mailTable();
        std::lock_guard<std::mutex> hold(table.lock);
        // The new list replaces the old one under the lock, and both counts are reset, so a walk
        // in progress starts over.
        std::copy(ids.begin(), ids.end(), table.ids);
        table.total = ids.size();
        table.remaining = table.total;
        // An empty list still empties the table but is reported as VRX_ERR.
        return ids.empty() ? VRX_ERR : VRX_OK;
    });
}

extern "C" int32_t VRXGetNextMail(MailRecord* record, uint32_t userId, uint16_t value, VRXCancelCallback cancel,
                                  void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_PARAMETER_1_INVALID;
        uint32_t mailId = 0;
        {
            MailTable& table = mailTable();
            std::lock_guard<std::mutex> hold(table.lock);
            // The id is claimed and the count lowered before the exchange, so two threads never
            // fetch the same id, and a failed fetch still uses its id up. Example: total 3 and
            // remaining 3 fetch ids[0], leaving remaining 2 for ids[1].
            if (table.remaining == 0) return VRX_ERR;
            mailId = table.ids[table.total - table.remaining];
            --table.remaining;
        }
        OwningMsgContainer reply;
        const VRXSTATUS result = DirectExchange(LoginMsg::VRX_GET_MAIL, EncodeGetMail(userId, mailId, value), cancel,
                                                cancelArgument, reply, ShortReply::IdDecides);
        if (result == VRX_SHORT_READ) return result;
        if (result != VRX_OK || replyId(reply) != LoginMsg::VRX_MAIL) return VRX_ERR;
        ReceivedMail mail;
        const VRXSTATUS decoded = DecodeMail(reply.Buffer() + 4, reply.Size() - 4, mail);
        if (decoded != VRX_OK) return decoded;
        return fillMailRecord(mailId, mail, *record);
    });
}

extern "C" int32_t VRXGetFirstMail(MailRecord* record, uint32_t userId, uint16_t value, VRXCancelCallback cancel,
                                   void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_PARAMETER_1_INVALID;
        {
            MailTable& table = mailTable();
            std::lock_guard<std::mutex> hold(table.lock);
            // Rewinds to the first id and lets VRXGetNextMail do the fetch.
            table.remaining = table.total;
        }
        return VRXGetNextMail(record, userId, value, cancel, cancelArgument);
    });
}

extern "C" int32_t VRXSendMail(const MailDescription* mail, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!mail) return VRX_PARAMETER_1_INVALID;
        // The recipient count and the total length travel in 16 bits: a mail that does not
        // fit in one message is refused before anything is sent.
        const WireBytes body = EncodeSendMail(*mail);
        // An empty encoding is how EncodeSendMail reports a mail too large for one message.
        if (body.empty()) return VRX_PARAMETER_1_INVALID;
        OwningMsgContainer reply;
        const VRXSTATUS result =
            DirectExchange(LoginMsg::VRX_SEND_MAIL, body, cancel, cancelArgument, reply, ShortReply::IdDecides);
        if (result == VRX_SHORT_READ) return result;
        // Only a VRX_MAIL_SENT reply counts as delivered.
        return result == VRX_OK && replyId(reply) == LoginMsg::VRX_MAIL_SENT ? VRX_OK : VRX_ERR;
    });
}

extern "C" int32_t VRXDeleteMail(uint32_t firstValue, uint32_t secondValue, VRXCancelCallback cancel,
                                 void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        // The status of DirectSend is returned directly, and no reply id is checked here.
        return DirectSend(LoginMsg::VRX_DELETE_MAIL, EncodeDeleteMail(firstValue, secondValue), cancel, cancelArgument);
    });
}
