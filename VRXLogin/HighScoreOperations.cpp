// Generic high scores: each call checks the game's record, hands a copy of it to a worker
// thread of its own and returns at once. The worker does the exchange and reports through
// the game's completion callback, exactly once whatever happens (a null callback is never
// called), then leaves the thread list.
//
// The first worker pins the library in the process, so a game that unloads the library
// while a worker runs does not pull the code and the lock from under it.
#include <cstring>
#include <ios>
#include <memory>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/Threads.h"
#include "VRXLogin/ExportGuard.h"
#include "VRXLogin/LoginLibrary.h"
#include "VRXLogin/LoginMessages.h"
#include "VRXLogin/RequestSession.h"
#include "VRXLogin/VRXLoginExports.h"

namespace {

// What a put or get hands its worker: a copy of the game's record, the callback and its
// context. The worker copies the block and releases it at once.
struct RecordWork {
    HighScoreRecord record;
    VRXHighScoreCallback callback;
    void* context;
};

// What a delete hands its worker: only the record's key (its first 72 bytes) counts.
struct KeyWork {
    uint8_t key[kHighScoreKeySize];
    VRXHighScoreDeleteCallback callback;
    void* context;
};

// Takes the worker's own copy of its block and releases the block.
template <typename Work>
Work takeWork(void* block)
{
    std::unique_ptr<Work> owned(static_cast<Work*>(block));
    return *owned;
}

bool countsFit(const HighScoreRecord& record)
{
    return record.integerCount <= kHighScoreIntegerFields && record.floatCount <= kHighScoreFloatFields &&
           record.stringCount <= kHighScoreStringFields;
}

bool hasNoFields(const HighScoreRecord& record)
{
    return record.integerCount == 0 && record.floatCount == 0 && record.stringCount == 0;
}

std::string serverNameOf(const HighScoreRecord& record) { return fieldText(record.serverName, sizeof record.serverName); }

// Starts a worker, pinning the library first. A block whose worker did not start stays
// the caller's to release.
bool startWorker(VRXThreadRoutine routine, void* block, const char* name)
{
    PinLoginLibrary();
    return BeginWorkerThread(routine, block, name) != 0;
}

VRXSTATUS putExchange(const HighScoreRecord& record)
{
    RequestSession session("VRXPutGenericHighScoreData", nullptr, nullptr);
    VRXLOG(<< "  VRXPutGenericHighScoreData: userID=" << record.gameUserId << " ServerName=" << serverNameOf(record));
    VRXSTATUS result = session.Attach();
    if (result != VRX_OK) return result;
    result = session.SendRequest(LoginMsg::VRX_PUT_GENERIC_SCORE_DATA, EncodePutHighScores(record));
    if (result != VRX_OK) return result;
    result = session.Receive();
    if (result != VRX_OK) return result;
    if (session.MessageId() == LoginMsg::VRX_USER_VALID) {
        VRXLOG(<< "  VRXPutGenericHighScoreData: Successfully completed");
        return VRX_OK;
    }
    VRXLOG(<< "  VRXPutGenericHighScoreData: recved ERR msgId: 0x" << std::hex << session.MessageId());
    return VRX_ERR;
}

// Fills the counted values of `record` from the reply.
VRXSTATUS getExchange(HighScoreRecord& record)
{
    RequestSession session("VRXGetGenericHighScoreData", nullptr, nullptr);
    VRXSTATUS result = session.Attach();
    if (result != VRX_OK) return result;
    result = session.SendRequest(LoginMsg::VRX_GET_GENERIC_HS_DATA, EncodeGetHighScores(record));
    if (result != VRX_OK) return result;
    result = session.Receive();
    if (result != VRX_OK) return result;
    if (session.MessageId() == LoginMsg::VRX_HS_DATA) {
        const uint8_t* body = session.Payload();
        return body ? DecodeHighScoreValues(body, session.PayloadSize(), record) : VRX_SHORT_READ;
    }
    VRXLOG(<< "  VRXGetGenericHighScoreData: returning VRX_NO_SCORES, msg_id:" << std::hex << session.MessageId());
    return VRX_NO_SCORES;
}

VRXSTATUS deleteExchange(const HighScoreRecord& key)
{
    RequestSession session("VRXDeleteGenericHighScoreData", nullptr, nullptr);
    VRXLOG(<< "VRXDeleteGenericHighScoreData: GameUserId=" << key.gameUserId << " ServerName=" << serverNameOf(key));
    VRXSTATUS result = session.Attach();
    if (result != VRX_OK) return result;
    result = session.SendRequest(LoginMsg::VRX_DELETE_GENERIC_SCORE_DATA, EncodeDeleteHighScores(key));
    if (result != VRX_OK) return result;
    result = session.Receive();
    if (result != VRX_OK) return result;
    if (session.MessageId() == LoginMsg::VRX_SCORE_DATA_DELETED) return VRX_OK;
    VRXLOG(<< "  VRXDeleteGenericHighScoreData: recved ERR msgId: 0x" << std::hex << session.MessageId());
    return VRX_ERR;
}

// The exchange has ended (its connection is closed) before the game hears of it.
template <typename Exchange>
void reportRecordWork(RecordWork& work, Exchange exchange)
{
    const VRXSTATUS status = guarded([&] { return exchange(work.record); });
    if (!work.callback) return;
    try {
        work.callback(status, &work.record, work.context);
    } catch (...) {
    }
}

unsigned putWorker(void* block)
{
    RecordWork work = takeWork<RecordWork>(block);
    reportRecordWork(work, putExchange);
    return 0;
}

unsigned getWorker(void* block)
{
    RecordWork work = takeWork<RecordWork>(block);
    reportRecordWork(work, getExchange);
    return 0;
}

unsigned deleteWorker(void* block)
{
    KeyWork work = takeWork<KeyWork>(block);
    const VRXSTATUS status = guarded([&] {
        HighScoreRecord key{};
        std::memcpy(&key, work.key, sizeof work.key);
        return deleteExchange(key);
    });
    if (!work.callback) return 0;
    try {
        work.callback(status, work.context);
    } catch (...) {
    }
    return 0;
}

// The checks that put and get share: 0 when the record may go to a worker.
VRXSTATUS checkRecord(const HighScoreRecord* record, const char* operation)
{
    if (!record || !countsFit(*record)) return VRX_PARAMETER_1_INVALID;
    if (hasNoFields(*record)) {
        VRXLOG(<< "  " << operation << ": no data");
        return VRX_NO_SCORES;
    }
    return VRX_OK;
}

}  // namespace

extern "C" int32_t VRXPutGenericHighScoreData(const HighScoreRecord* record, VRXHighScoreCallback callback,
                                              void* context)
{
    return guarded([&]() -> int32_t {
        const VRXSTATUS checked = checkRecord(record, "VRXPutGenericHighScoreData");
        if (checked != VRX_OK) return checked;
        auto work = std::make_unique<RecordWork>(RecordWork{*record, callback, context});
        if (!startWorker(putWorker, work.get(), "PutGenericHighScores")) {
            VRXLOG(<< "  VRXPutGenericHighScoreData: Error creating thread");
            return VRX_ERR;
        }
        work.release();  // the worker's now
        return VRX_OK;
    });
}

extern "C" int32_t VRXGetGenericHighScoreData(const HighScoreRecord* record, VRXHighScoreCallback callback,
                                              void* context)
{
    return guarded([&]() -> int32_t {
        const VRXSTATUS checked = checkRecord(record, "VRXGetGenericHighScoreData");
        if (checked != VRX_OK) return checked;
        auto work = std::make_unique<RecordWork>(RecordWork{*record, callback, context});
        if (!startWorker(getWorker, work.get(), "GetGenericHighScores")) return VRX_ERR;
        work.release();
        return VRX_OK;
    });
}

extern "C" int32_t VRXDeleteGenericHighScoreData(const HighScoreRecord* record, VRXHighScoreDeleteCallback callback,
                                                 void* context)
{
    return guarded([&]() -> int32_t {
        if (!record || record->keyNumber == 0 || record->gameUserId == 0) return VRX_PARAMETER_1_INVALID;
        auto work = std::make_unique<KeyWork>();
        std::memcpy(work->key, record, sizeof work->key);
        work->callback = callback;
        work->context = context;
        if (!startWorker(deleteWorker, work.get(), "DeleteGenericHighScores")) return VRX_ERR;
        work.release();
        return VRX_OK;
    });
}
