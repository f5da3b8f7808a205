// Login and account operations.
#include <cstring>
#include <ios>
#include <new>

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXLogin/ExportGuard.h"
#include "VRXLogin/CustomerRecord.h"
#include "VRXLogin/LoginMessages.h"
#include "VRXLogin/LoginServer.h"
#include "VRXLogin/RequestSession.h"
#include "VRXLogin/VRXLoginExports.h"

namespace {

// Copies a full-form customer record from a reply into the caller's record; the
// caller's record is left alone when the reply does not hold one.
VRXSTATUS copyCustomerReply(RequestSession& session, CustomerRecord& record)
{
    const uint8_t* body = session.Payload();
    return body ? DecodeCustomerRecordFull(body, session.PayloadSize(), record) : VRX_SHORT_READ;
}

}  // namespace

extern "C" void VRXSetLoginServer(const char* host, uint16_t port)
{
    try {
        SetLoginServer(host, port);
    } catch (...) {
    }
}

extern "C" int32_t VRXUserLogin(const char* userName, const char* password, const char* gameName,
                                CustomerRecord* record, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        // Each null argument is reported by its position, checked from first to last, before any
        // connection is made.
        if (!userName) return VRX_PARAMETER_1_INVALID;
        if (!password) return VRX_PARAMETER_2_INVALID;
        if (!gameName) return VRX_PARAMETER_3_INVALID;
        if (!record) return VRX_PARAMETER_4_INVALID;

        RequestSession session("VRXUserLogin", cancel, cancelArgument);
        VRXLOG(<< "VRXUserLogin: user=" << userName << " gameName=" << gameName);
        // Attach, SendRequest and Receive must run in this order, and the first status that is not
        // VRX_OK is returned unchanged.
        VRXSTATUS result = session.Attach();
        if (result != VRX_OK) return result;
        result = session.SendRequest(LoginMsg::VRX_USER_LOGIN, EncodeUserLogin(userName, password, gameName));
        if (result != VRX_OK) return result;
        result = session.Receive();
        if (result != VRX_OK) return result;

        switch (session.MessageId()) {
        case LoginMsg::VRX_USER_VALID:
            // Only a VRX_USER_VALID reply touches the caller's record; a reply with no body gives
            // VRX_SHORT_READ.
            result = copyCustomerReply(session, *record);
            // Texts are terminated only after a successful decode.
            if (result == VRX_OK) TerminateCustomerTexts(*record);
            break;
        case LoginMsg::VRX_USER_INVALID:
            result = VRX_USER_NOT_FOUND;
            break;
        case LoginMsg::VRX_USER_NOT_AUTHORIZED:
            result = VRX_NOT_AUTHORIZED;
            break;
        default:
            VRXLOG(<< "  VRXUserLogin recved ERR msgId: 0x" << std::hex << session.MessageId());
            result = VRX_ERR;
            break;
        }
        // This runs for every reply id that reaches the switch, so on a rejected login it prints
        // the record as the caller passed it.
        PrintCustomerRecord(*record);
        return result;
    });
}

extern "C" int32_t VRXCreateObAccount(CustomerRecord* record, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_PARAMETER_1_INVALID;

        RequestSession session("VRXCreateObAccount", cancel, cancelArgument);
        // The user name is read within its 33-byte field, since a game's record need not terminate
        // it.
        VRXLOG(<< "VRXCreateObAccount: UserName=" << fieldText(record->userName, sizeof record->userName));
        VRXSTATUS result = session.Attach();
        if (result != VRX_OK) return result;
        result = session.SendRequest(LoginMsg::VRX_NEW_OB_ACCOUNT, EncodeCustomerRecordCreation(*record));
        if (result != VRX_OK) return result;
        result = session.Receive();
        if (result != VRX_OK) return result;

        switch (session.MessageId()) {
        case LoginMsg::VRX_USER_VALID:
            // The server's full record replaces the caller's, so fields the server fills come back
            // in the same record.
            return copyCustomerReply(session, *record);
        case LoginMsg::VRX_USER_INVALID:
            return VRX_USER_NOT_FOUND;
        default:
            VRXLOG(<< "  VRXCreateObAccount: recved ERR msgId: 0x" << std::hex << session.MessageId());
            return VRX_ERR;
        }
    });
}

extern "C" int32_t VRXUpdateObAccount(CustomerRecord* record, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!record) return VRX_PARAMETER_1_INVALID;

        OwningMsgContainer reply;
        // Unlike the session operations, this makes one DirectExchange and reads the reply's
        // header itself.
        const VRXSTATUS result = DirectExchange(LoginMsg::VRX_UPDATE_OB_ACCOUNT, EncodeCustomerRecordFull(*record),
                                                cancel, cancelArgument, reply);
        if (result != VRX_OK) return result;
        uint16_t id = 0, length = 0;
        reply.ReadHeader(id, length);
        switch (id) {
        case LoginMsg::VRX_USER_VALID:
            // The body follows the 4 header bytes of the reply.
            return DecodeCustomerRecordFull(reply.Buffer() + 4, reply.Size() - 4, *record);
        case LoginMsg::VRX_USER_INVALID:
            return VRX_USER_NOT_FOUND;
        default:
            return VRX_ERR;
        }
    });
}

extern "C" int32_t VRXLogOutGameUser(uint32_t gameUserId, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        RequestSession session("VRXLogOutGameUser", cancel, cancelArgument);
        VRXLOG(<< "VRXLogOutGameUser: GameUserId=" << gameUserId);
        VRXSTATUS result = session.Attach();
        if (result != VRX_OK) return result;
        result = session.SendRequest(LoginMsg::VRX_REGISTER_GAME_LOGOUT, EncodeOneValue(gameUserId));
        if (result != VRX_OK) return result;
        result = session.Receive();
        if (result != VRX_OK) return result;

        switch (session.MessageId()) {
        case LoginMsg::VRX_ACK:
            return VRX_OK;
        case LoginMsg::VRX_GAME_USER_INVALID:
            return VRX_USER_NOT_FOUND;
        default:
            VRXLOG(<< "  VRXLogOutGameUser: recved ERR msgId: 0x" << std::hex << session.MessageId());
            return VRX_ERR;
        }
    });
}

extern "C" int32_t VRXGetGameVersion(const char* gameName, char* version, VRXCancelCallback cancel,
                                     void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        // An empty game name is refused as well as a null one.
        if (!gameName || !*gameName) return VRX_PARAMETER_1_INVALID;
        if (!version) return VRX_PARAMETER_2_INVALID;

        RequestSession session("VRXGetGameVersion", cancel, cancelArgument);
        VRXLOG(<< "VRXGetGameVersion: GameName=" << gameName);
        VRXSTATUS result = session.Attach();
        if (result != VRX_OK) return result;
        result = session.SendRequest(LoginMsg::VRX_SEND_VERSION_STRING, EncodeVersionRequest(gameName));
        if (result != VRX_OK) return result;
        result = session.Receive();
        if (result != VRX_OK) return result;

        // The server answers with the same id that the request used.
        if (session.MessageId() != LoginMsg::VRX_SEND_VERSION_STRING) return VRX_ERR;
        char text[LoginBody::kVersionText];
        DecodeVersionText(session.Payload(), session.PayloadSize(), text);
        // The text is copied with its terminating zero, so the caller's buffer must hold the whole
        // text and the zero.
        std::memcpy(version, text, std::strlen(text) + 1);
        return VRX_OK;
    });
}

extern "C" int32_t VRXFileBugReport(uint32_t firstValue, uint32_t secondValue, const char* subject,
                                    const char* report, VRXCancelCallback cancel, void* cancelArgument)
{
    return guarded([&]() -> int32_t {
        if (!subject) return VRX_PARAMETER_3_INVALID;
        if (!report) return VRX_PARAMETER_4_INVALID;

        OwningMsgContainer reply;
        // Every exchange failure, a short read included, becomes VRX_ERR here, while the mail
        // operations pass VRX_SHORT_READ on.
        if (DirectExchange(LoginMsg::VRX_FILE_BUG_REPORT, EncodeBugReport(firstValue, secondValue, subject, report),
                           cancel, cancelArgument, reply, ShortReply::IdDecides) != VRX_OK)
            return VRX_ERR;
        uint16_t id = 0, length = 0;
        reply.ReadHeader(id, length);
        // Only VRX_REQUEST_DONE counts as success, and the reply body is not read.
        return id == LoginMsg::VRX_REQUEST_DONE ? VRX_OK : VRX_ERR;
    });
}

extern "C" int32_t VRXLogOutUser() { return VRX_NOT_IMPLEMENTED; }

extern "C" int32_t VRXGetNextServer() { return VRX_ERR; }
