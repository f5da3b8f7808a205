/*
 * Carries out the pump and the wait declared in the header. WaitUntil pumps once before its loop
 * and again at the end of each step, so each pass checks closed and the idle answer before it
 * sleeps and tests done().
 */
#include "VRXClient2/WaitLoop.h"

#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXClient2/CallbackBlocks.h"
#include "VRXClient2/ClientServices.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"

int32_t PumpAndIdle()
{
    platform::PumpOneWindowMessage();
    if (!(CallbackBlocks::flags() & kStatusBlockRegistered))
        return 0;
    const StatusBlock block = CallbackBlocks::status();
    return block.idle ? block.idle(block.context) : 0;
}

int32_t WaitUntil(const std::function<bool()>& done, WaitCancel cancel, const std::atomic<bool>& closed)
{
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;
    // Unsigned subtraction keeps the elapsed time right across a tick wrap: start 0xFFFFFF00 and
    // now 0x100 give 512 ms.
    const uint32_t start = platform::GetTickCount();
    int32_t idle = PumpAndIdle();
    for (;;) {
        if (closed.load())
            return VRX_LOBBY_NOT_CONNECTED;
        if (cancel == WaitCancel::Honoured && idle == 1)
            return VRX_CLIENT_CANCELED;
        platform::Sleep(kWaitStepMs);
        // done() is first tested after one 10 ms sleep, so even a wait that is already met costs
        // one step.
        if (done())
            return 0;
        if (platform::GetTickCount() - start >= kWaitLimitMs)
            return VRX_TIME_OUT_EXCEEDED;
        idle = PumpAndIdle();
    }
}
