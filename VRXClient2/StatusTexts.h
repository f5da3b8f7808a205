// The status names that games show their users.
#pragma once

#include <cstdint>

// Writes "NAME [value]" and the last error's name (or the out-of-range texts) into the
// buffer: at most size characters and a terminating zero (size + 1 bytes). 0.
int32_t WriteErrorString(int32_t status, int32_t lastError, char* buffer, uint32_t size);
