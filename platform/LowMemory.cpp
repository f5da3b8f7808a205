#include "platform/LowMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void* allocateLowMemory(std::size_t bytes)
{
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    // MAP_32BIT asks for the first 2 GiB; a kernel that ignores it must not hand out
    // an address a 32-bit word cannot hold.
    if (reinterpret_cast<uintptr_t>(memory) + bytes > 0x80000000u) {
        ::munmap(memory, bytes);
        return nullptr;
    }
    return memory;
}

void freeLowMemory(void* memory, std::size_t bytes)
{
    if (memory)
        ::munmap(memory, bytes);
}

}  // namespace platform
