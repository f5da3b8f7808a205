// The system loader's entry points defined in a test program, so that the program sees
// every call that it and the libraries it loads make to them. Each definition tells the
// hook (when one is set) on the calling thread and then passes the call on, by a jump
// with the caller's own return address, to the definition that the program would have
// reached without it: the C library's, or a sanitizer's that passes it on in turn. The
// loader reads that return address (a relative name is looked for from the caller's
// object, RTLD_NEXT means after the caller's object), so a call goes on as if nothing
// stood between. The program must export these names (its dynamic symbol table) for the
// libraries it loads to bind to them.
//
// dladdr and dladdr1 load nothing, but they look the address up under the loader's lock
// that a load or an unload holds throughout, so they wait for an unload as a load does.
// dlinfo, dlerror and dl_iterate_phdr do not take that lock and are not defined here.
// dlvsym is left to the C library: it is how the definitions find the ones they pass
// calls on to (the libraries under test do not call it).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum LoaderEntry {
    LOADER_DLOPEN,
    LOADER_DLMOPEN,
    LOADER_DLCLOSE,
    LOADER_DLSYM,
    LOADER_DLADDR,
    LOADER_DLADDR1,
    LOADER_ENTRY_COUNT
};

// Told of a call before it is passed on: the entry, the address the call returns to, and
// the call's first three arguments (those it has; the rest are unspecified).
typedef void (*LoaderCallHook)(enum LoaderEntry entry, const void* returnAddress, const void* first,
                               const void* second, const void* third);

// Sets the hook (null: none). Calls made before the first hook, among them a sanitizer
// runtime's own as it starts, are only passed on.
void SetLoaderCallHook(LoaderCallHook hook);

// The entry's name, "dlopen" for LOADER_DLOPEN.
const char* LoaderEntryName(enum LoaderEntry entry);

#ifdef __cplusplus
}
#endif
