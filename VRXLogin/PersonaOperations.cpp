// Persona operations: a customer's game accounts, and the persona list that
// VRXGetFirstGamePersona fetches and VRXGetNextGamePersona walks.
#include <ios>
#include <mutex>
#include <vector>

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXLogin/ExportGuard.h"
#include "VRXLogin/LoginMessages.h"
#include "VRXLogin/RequestSession.h"
#include "VRXLogin/VRXLoginExports.h"

namespace {

// The persona list of the last fetch and the index of the next record to hand out. The
// mutex guards each copy in or out, so a thread walking the list never reads what a
// fetch on another thread is replacing. Never destroyed: it outlives every caller.
struct PersonaList {
    // Taken around the reset and each append in fetchPersonas, around copying out record 0 in
    // VRXGetFirstGamePersona, and around each hand-out in VRXGetNextGamePersona. The network reads
    // happen outside it, so it is never held across a blocking Receive.
    std::mutex lock;
    // Replaced only on the VRX_GAME_ACCOUNT_LIST path of VRXGetFirstGamePersona. Every other reply
    // there, and every failure before that reply, leaves the previous contents in place.
    std::vector<PersonaRecord> records;
    // Index of the record VRXGetNextGamePersona copies next. It is set to 1 once record 0 goes
    // out, so with 3 records the Next calls give records 1 and 2 and then VRX_NO_MORE_PERSONAS.
    size_t next = 0;
};

PersonaList& personaList()
{
    // Function-local static initialisation runs once, even when several threads make the first
    // call together.
    static PersonaList* list = new PersonaList;
    return *list;
}

// Decodes the persona record of the session's last message.
VRXSTATUS personaReply(RequestSession& session, PersonaRecord& out)
{
    // Payload returns null, after logging, when the session holds no message buffer. That case
    // becomes VRX_SHORT_READ instead of a decode.
    const uint8_t* body = session.Payload();
    return body ? DecodePersonaRecord(body, session.PayloadSize(), out) : VRX_SHORT_READ;
}

// Reads the n persona messages that follow a 0x0613 into the list. The records read
// before a failure stay in the list.
VRXSTATUS fetchPersonas(RequestSession& session, uint32_t count)
{
    // The reset happens before any receive. A fetch that fails part way therefore leaves only the
    // records it got, never a mix with the previous list.
    PersonaList& list = personaList();
    {
        std::lock_guard<std::mutex> hold(list.lock);
        list.records.clear();
        list.next = 0;
    }
    // A count of 0 sends no receives and leaves an empty list, which the caller turns into
    // VRX_NO_MORE_PERSONAS.
    for (uint32_t i = 0; i < count; ++i) {
        VRXSTATUS result = session.Receive();
        if (result != VRX_OK) return result;
        // Any other message id stops the walk with VRX_ERR. The records already appended remain.
        if (session.MessageId() != LoginMsg::VRX_GAME_ACCOUNT_INFO) {
            VRXLOG(<< "  VRXGetFirstGamePersona: unexpected message: 0x" << std::hex << session.MessageId());
            return VRX_ERR;
        }
        PersonaRecord record;
        result = personaReply(session, record);
        if (result != VRX_OK) return result;
        VRXLOG(<< "  VRXGetFirstGamePersona: recvd GameUserId:" << record.gameUserId
               << " GameUserName:" << fieldText(record.gameUserName, sizeof record.gameUserName));
        // Locked per record rather than for the whole loop. A concurrent VRXGetNextGamePersona can
        // therefore see the records appended so far.
        std::lock_guard<std::mutex> hold(list.lock);
        list.records.push_back(record);
    }
    return VRX_OK;
}

}  // namespace

// One session carries the login request and every persona message after it. The session's
// destructor releases the last message and closes the connection on each return path of the
// lambda.
extern "C" int32_t VRXGetFirstGamePersona(uint32_t customerId, const char* gameName, PersonaRecord* record,
                                          VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        // Pointers are checked before any connection is made; customerId goes to the server
        // unchecked.
        if (!gameName) return VRX_PARAMETER_2_INVALID;
        if (!record) return VRX_PARAMETER_3_INVALID;

        RequestSession session("VRXGetFirstGamePersona", cancel, cancelArgument);
        VRXLOG(<< "VRXGetFirstGamePersona: CustomerId=" << customerId << " GameName=" << gameName);
        VRXSTATUS result = session.Attach();
        if (result != VRX_OK) return result;
        result = session.SendRequest(LoginMsg::VRX_GAME_LOGIN, EncodeGameLogin(customerId, gameName));
        if (result != VRX_OK) return result;
        result = session.Receive();
        if (result != VRX_OK) return result;

        switch (session.MessageId()) {
        case LoginMsg::VRX_GAME_ACCOUNT_LIST: {
            uint32_t count = 0;
            const uint8_t* body = session.Payload();
            // The list message carries only the number of persona messages that follow it; the
            // records themselves arrive as separate VRX_GAME_ACCOUNT_INFO messages.
            result = body ? DecodeFollowingCount(body, session.PayloadSize(), count) : VRX_SHORT_READ;
            if (result != VRX_OK) return result;
            result = fetchPersonas(session, count);
            if (result != VRX_OK) return result;
            PersonaList& list = personaList();
            std::lock_guard<std::mutex> hold(list.lock);
            if (list.records.empty()) return VRX_NO_MORE_PERSONAS;
            *record = list.records[0];
            // The walk resumes at index 1 because record 0 has just been handed out here.
            list.next = 1;
            return VRX_OK;
        }
        case LoginMsg::VRX_USER_INVALID:
            return VRX_USER_NOT_FOUND;
        // A single account info arriving in place of a list gives VRX_NO_MORE_PERSONAS; its record
        // is not decoded, and the stored list is left as it was.
        case LoginMsg::VRX_GAME_ACCOUNT_INFO:
            return VRX_NO_MORE_PERSONAS;
        case LoginMsg::VRX_NO_GAME_ACCOUNT:
            return VRX_GAME_NOT_FOUND;
        default:
            return VRX_ERR;
        }
    });
}

extern "C" int32_t VRXGetNextGamePersona(PersonaRecord* record)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_ERR;
        PersonaList& list = personaList();
        std::lock_guard<std::mutex> hold(list.lock);
        // Works only on the stored list, with no connection. Before any fetch the list is empty,
        // so this reports VRX_NO_MORE_PERSONAS rather than an error.
        if (list.next >= list.records.size()) return VRX_NO_MORE_PERSONAS;
        *record = list.records[list.next++];
        return VRX_OK;
    });
}

namespace {

// The exchange of both persona look-ups: 0x0519 and its 0x0607.
int32_t personaInfo(RequestSession& session, const WireBytes& request, PersonaRecord& record,
                    const char* errorLine)
{
    // Shared by the look-up by id and by name; only the encoded request body and the log prefix
    // differ between them.
    VRXSTATUS result = session.Attach();
    if (result != VRX_OK) return result;
    result = session.SendRequest(LoginMsg::VRX_GET_GAME_ACCOUNT_INFO, request);
    if (result != VRX_OK) return result;
    result = session.Receive();
    if (result != VRX_OK) return result;

    switch (session.MessageId()) {
    case LoginMsg::VRX_GAME_ACCOUNT_INFO:
        // On success the decoded reply overwrites the caller's whole record; a failed decode
        // returns its own status.
        return personaReply(session, record);
    case LoginMsg::VRX_USER_INVALID:
        return VRX_USER_NOT_FOUND;
    case LoginMsg::VRX_NO_GAME_ACCOUNT:
        return VRX_GAME_NOT_FOUND;
    default:
        // errorLine already ends in "0x", so the id is printed in hex right after it.
        VRXLOG(<< errorLine << std::hex << session.MessageId());
        return VRX_ERR;
    }
}

}  // namespace

extern "C" int32_t VRXGetPersonaInfo(uint32_t gameUserId, PersonaRecord* record, VRXCancelCallback cancel,
                                     void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_PARAMETER_2_INVALID;
        RequestSession session("VRXGetPersonaInfo", cancel, cancelArgument);
        VRXLOG(<< "VRXGetPersonaInfo: GameUserId=" << gameUserId);
        return personaInfo(session, EncodeGameAccountInfoById(gameUserId), *record,
                           "  VRXGetPersonaInfo: recved ERR msgId: 0x");
    });
}

extern "C" int32_t VRXGetPersonaInfoByName(const char* gameUserName, const char* gameName, PersonaRecord* record,
                                           VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!gameUserName) return VRX_PARAMETER_1_INVALID;
        if (!gameName) return VRX_PARAMETER_2_INVALID;
        if (!record) return VRX_PARAMETER_3_INVALID;
        RequestSession session("VRXGetPersonaInfoByName", cancel, cancelArgument);
        VRXLOG(<< "VRXGetPersonaInfoByName: GameUserName=" << gameUserName << " GameName=" << gameName);
        // EncodeGameAccountInfoByName takes the game name first, the reverse of this function's
        // argument order.
        return personaInfo(session, EncodeGameAccountInfoByName(gameName, gameUserName), *record,
                           "  VRXGetPersonaInfoByName recved ERR msgId: 0x");
    });
}

extern "C" int32_t VRXCreateGamePersona(uint32_t customerId, const char* gameName, PersonaRecord* record,
                                        VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!gameName) return VRX_PARAMETER_2_INVALID;
        if (!record) return VRX_PARAMETER_3_INVALID;

        RequestSession session("VRXCreateGamePersona", cancel, cancelArgument);
        // record is an input as well as the output. Its gameUserName is logged and encoded into
        // the request, and on success the reply overwrites the whole record.
        VRXLOG(<< "VRXCreateGamePersona: ID=" << customerId
               << " username=" << fieldText(record->gameUserName, sizeof record->gameUserName)
               << " gamename=" << gameName);
        VRXSTATUS result = session.Attach();
        if (result != VRX_OK) return result;
        result = session.SendRequest(LoginMsg::VRX_NEW_GAME_ACCOUNT, EncodeNewGameAccount(customerId, *record, gameName));
        if (result != VRX_OK) return result;
        result = session.Receive();
        if (result != VRX_OK) return result;

        switch (session.MessageId()) {
        // Success is VRX_USER_VALID, not VRX_GAME_ACCOUNT_INFO as in the look-ups; its body is
        // still decoded as a persona record.
        case LoginMsg::VRX_USER_VALID:
            result = personaReply(session, *record);
            if (result == VRX_OK) VRXLOG(<< "  CreateGamePersona: Created");
            return result;
        case LoginMsg::VRX_USER_INVALID:
            return VRX_USER_NOT_FOUND;
        case LoginMsg::VRX_DUP_USER:
            return VRX_ERR_DUP_USER;
        case LoginMsg::VRX_DB_ERROR:
            return VRX_DATABASE_ERROR;
        default:
            VRXLOG(<< "  CreateGamePersona: unhandled Err in Recv, msg_len=" << session.MessageLength()
                   << " msg_id=" << std::hex << session.MessageId());
            return VRX_ERR;
        }
    });
}

extern "C" int32_t VRXUpdateGamePersona(const PersonaRecord* record, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_PARAMETER_1_INVALID;
        // DirectExchange fills reply, and OwningMsgContainer wipes and releases that buffer when
        // the lambda returns.
        OwningMsgContainer reply;
        const VRXSTATUS result =
            DirectExchange(LoginMsg::VRX_UPDATE_GAME_ACCOUNT, EncodeUpdateGameAccount(*record), cancel, cancelArgument,
                           reply, ShortReply::IdDecides);
        if (result != VRX_OK) return result;
        uint16_t id = 0, length = 0;
        // Only the header id decides the outcome; the reply body is never read.
        reply.ReadHeader(id, length);
        switch (id) {
        case LoginMsg::VRX_ACK:
            return VRX_OK;
        case LoginMsg::VRX_USER_INVALID:
            return VRX_USER_NOT_FOUND;
        default:
            return VRX_ERR;
        }
    });
}

namespace {

// One game user id out, one acknowledgement back.
int32_t gameUserExchange(const char* name, uint16_t request, uint32_t gameUserId, uint16_t success,
                         uint16_t notFound, VRXCancelCallback cancel, void* cancelArgument)
{
    RequestSession session(name, cancel, cancelArgument);
    VRXLOG(<< name << ": GameUserId=" << gameUserId);
    VRXSTATUS result = session.Attach();
    if (result != VRX_OK) return result;
    result = session.SendRequest(request, EncodeOneValue(gameUserId));
    if (result != VRX_OK) return result;
    result = session.Receive();
    if (result != VRX_OK) return result;
    // The expected ids differ by caller. Delete expects VRX_REQUEST_DONE or VRX_USER_INVALID, and
    // select expects VRX_ACK or VRX_GAME_USER_INVALID.
    if (session.MessageId() == success) return VRX_OK;
    if (session.MessageId() == notFound) return VRX_USER_NOT_FOUND;
    VRXLOG(<< "  " << name << ": recved ERR msgId: 0x" << std::hex << session.MessageId());
    return VRX_ERR;
}

}  // namespace

extern "C" int32_t VRXDeleteGamePersona(uint32_t gameUserId, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        return gameUserExchange("VRXDeleteGamePersona", LoginMsg::VRX_DELETE_GAME_ACCOUNT, gameUserId,
                                LoginMsg::VRX_REQUEST_DONE, LoginMsg::VRX_USER_INVALID, cancel, cancelArgument);
    });
}

extern "C" int32_t VRXSelectGamePersona(uint32_t gameUserId, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        return gameUserExchange("VRXSelectGamePersona", LoginMsg::VRX_REGISTER_GAME_LOGIN, gameUserId, LoginMsg::VRX_ACK,
                                LoginMsg::VRX_GAME_USER_INVALID, cancel, cancelArgument);
    });
}
