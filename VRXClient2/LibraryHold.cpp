#include "VRXClient2/LibraryHold.h"

#include <new>

namespace vrxclient {
namespace {

// The holds whose last share was kept: they stay for the process's life, reachable.
std::atomic<LibraryHold*> g_kept{nullptr};

}  // namespace

LibraryHold* LibraryHold::Take()
{
    const platform::ModuleHandle library =
        platform::HoldLibraryOf(reinterpret_cast<const void*>(&LibraryHold::Take));
    LibraryHold* hold = new (std::nothrow) LibraryHold(library);
    if (!hold && library)
        platform::FreeLibrary(library);
    return hold;
}

void LibraryHold::Share() { m_shares.fetch_add(1, std::memory_order_relaxed); }

void LibraryHold::Release()
{
    if (m_shares.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const platform::ModuleHandle library = m_library;
    delete this;
    if (library)
        platform::FreeLibrary(library);
}

bool LibraryHold::HoldUntilThreadExit()
{
    if (!m_library)
        return true;  // code linked into the program, which is never unmapped
    const platform::ModuleHandle own =
        platform::HoldLibraryOf(reinterpret_cast<const void*>(&LibraryHold::Take));
    if (!own)
        return false;
    // When the thread's end cannot take it, the reference stays: the library is then not
    // unmapped before the process ends.
    platform::ReleaseLibraryAtThreadExit(own);
    return true;
}

void LibraryHold::ReleaseUnlessLast()
{
    int shares = m_shares.load(std::memory_order_relaxed);
    while (shares > 1)
        if (m_shares.compare_exchange_weak(shares, shares - 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return;
    // The last share, which nobody else can reach any more.
    m_nextKept = g_kept.load(std::memory_order_relaxed);
    while (!g_kept.compare_exchange_weak(m_nextKept, this, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

}  // namespace vrxclient
