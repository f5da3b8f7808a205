/*
 * Fills buffers from the kernel's getrandom source and derives unbiased bounded integers from it
 * by rejection sampling. Errors other than interruption throw.
 */
#include "platform/SecureRandom.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/random.h>

namespace platform {

void secureRandomBytes(void* buffer, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // getrandom may return fewer bytes than asked, so the loop keeps requesting the remaining
        // tail until every byte is filled.
        const ssize_t got = getrandom(bytes + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("secure random source failed: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(got);
    }
}

uint32_t secureRandomBelow(uint32_t bound)
{
    if (bound == 0)
        throw std::invalid_argument("secureRandomBelow: bound 0");
    // Values at or above the largest multiple of bound would favour the low results.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        uint32_t value = 0;
        secureRandomBytes(&value, sizeof value);
        // Example with bound 10: UINT32_MAX % 10 is 5, so limit is 4294967290; values below it
        // split evenly into ten residues and the top five are redrawn.
        if (value < limit)
            return value % bound;
    }
}

}  // namespace platform
