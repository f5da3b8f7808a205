// Run-time loading of shared libraries in the shapes of LoadLibrary, GetProcAddress and
// FreeLibrary, over dlopen, dlsym and dlclose.
//
// Names are taken as the Windows code writes them:
//  - "\" separators, drive letters and any case: the path is mapped by platform::mapPath;
//  - a file name without extension gets ".so" ("VRXDLL" -> "VRXDLL.so"); a trailing "."
//    means "no extension, add none"; a ".dll" file that does not exist is looked for as
//    ".so" (and "lib<name>.so") in the same folder, since our builds produce .so files;
//  - a bare name (no folder) is looked for beside the loading library first, as given
//    and then as "lib<name>.so", both case-insensitively, and only then by the system's
//    own search (LD_LIBRARY_PATH, the loader cache, the default folders).
// Libraries are opened with RTLD_NOW | RTLD_LOCAL: every import resolved at load, as on
// Windows, and no library's symbols leak into another's.
#pragma once

#include <string_view>

namespace platform {

// A loaded library (the dlopen handle); null when none.
using ModuleHandle = void*;
// Generic function pointer handed out by GetProcAddress; cast it to the export's real
// type before calling. (void (*)() is the type that converts to every other one.)
using FarProc = void (*)();

// Loads a library by name or path, looking for a bare name beside the library that
// contains the caller. Returns null when it cannot be loaded. Each successful call takes
// one reference, released by FreeLibrary.
ModuleHandle LoadLibrary(std::string_view name);
// The same, with the folder for a bare name taken from the module that contains
// moduleAddress (any function or object of that module). A null address or one in no
// module skips the beside-the-library step.
ModuleHandle LoadLibraryBeside(std::string_view name, const void* moduleAddress);

// Address of the export in the given library itself, or null. A name defined only by one
// of the library's dependencies counts as missing, as on Windows. Decorated stdcall
// names ("_QUARVE_setstate@8") are looked up with '@' replaced by '_', the form in which
// our libraries export them.
FarProc GetProcAddress(ModuleHandle module, std::string_view name);

// Drops one reference; the library is unmapped when the last one goes. False for a null
// handle or when the system refuses.
bool FreeLibrary(ModuleHandle module);

// Keeps the shared library that contains `address` (any function or object of it) mapped
// until the process ends: later FreeLibrary calls no longer unmap it, and its unload
// work runs at exit instead. For a library whose own threads may outlive its last
// FreeLibrary. False when the address lies in no shared library (the program itself
// included) or the system refuses.
bool PinLibraryOf(const void* address);

// Takes one reference on the shared library that contains `address`, as LoadLibrary does
// (the library stays mapped until it is released). Null when the address lies in no shared
// library (the program itself included) or the system refuses.
ModuleHandle HoldLibraryOf(const void* address);
// Hands a reference that the calling thread holds on its own library to the thread's end:
// it is dropped after the thread has left every function of the library, by the system's
// thread-exit work calling the unloader directly, so that a last reference may go there
// and unmap the library under no code of it. False when that cannot be arranged (the
// reference then stays held: the library is not unmapped before the process ends).
bool ReleaseLibraryAtThreadExit(ModuleHandle module);

}  // namespace platform
