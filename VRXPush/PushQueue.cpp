#include "PushQueue.h"

#include "VRXDll/VRXAssert.h"

// The reports carry fixed source positions, so they read the same in every build.
int32_t PushQueue::Compare(const void*, const void*)
{
    ReportAssertion("0", "cQ.h", 242);
    return 0;
}

int32_t PushQueue::Visit(void*, int32_t, uint32_t, void*)
{
    ReportAssertion("0", "cQ.h", 247);
    return 0;
}
