// The fixed-size operation that exports post to the push engine's worker.
#pragma once

#include <cstddef>
#include <cstdint>

enum PushOperationCode : uint32_t {
    kOperationNone = 1,
    kOperationRunUpdates = 2,
    kOperationCancel = 3,  // data: package name, at most 255 characters
    kOperationAbort = 4,
};

struct PushOperation {
    uint32_t code = kOperationNone;
    char data[2048] = {};  // zero-filled beyond what the code uses
};
static_assert(sizeof(PushOperation) == 2052);
static_assert(offsetof(PushOperation, data) == 4);
