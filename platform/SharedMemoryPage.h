// A page of memory shared by every process of one user that maps the same name (a
// per-user shared-memory object, mode 0600).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

inline constexpr std::size_t kSharedPageSize = 4096;

// The object name for a base name, made per user ("/<base>.<uid>"). With the environment
// variable PLATFORM_SHARED_SCOPE set (tests set it, and their child processes inherit it),
// its value is appended ("/<base>.<uid>.<scope>"), so that only the processes of that
// scope share the page.
std::string sharedPageName(const std::string& baseName);

// Maps the named object over the page at `page` (page-aligned, kSharedPageSize bytes that
// belong to the caller alone), creating the object zero-filled when it is new. False,
// with the page left as it was, when the object cannot be opened or mapped, or belongs to
// another user or is open to others.
bool mapSharedPage(void* page, const std::string& name);

// Removes the named object (tests).
void removeSharedPage(const std::string& name);

}  // namespace platform
