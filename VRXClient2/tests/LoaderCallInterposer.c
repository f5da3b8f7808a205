// Built without sanitizers: a sanitizer runtime calls dlsym as it starts, before its own
// instrumentation may run, and that call comes here too.
#define _GNU_SOURCE
#include "LoaderCallInterposer.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#if !defined(__x86_64__)
#error "The loader entry points are written for x86-64"
#endif

static const struct {
    const char* name;
    const char* earlierVersion;  // its version before the C library took in libdl
} kEntries[LOADER_ENTRY_COUNT] = {
    [LOADER_DLOPEN] = {"dlopen", "GLIBC_2.2.5"},   [LOADER_DLMOPEN] = {"dlmopen", "GLIBC_2.3.4"},
    [LOADER_DLCLOSE] = {"dlclose", "GLIBC_2.2.5"}, [LOADER_DLSYM] = {"dlsym", "GLIBC_2.2.5"},
    [LOADER_DLADDR] = {"dladdr", "GLIBC_2.2.5"},   [LOADER_DLADDR1] = {"dladdr1", "GLIBC_2.3.3"},
};

static void* g_next[LOADER_ENTRY_COUNT];  // atomic: the definitions calls are passed on to
static LoaderCallHook g_hook;             // atomic

void SetLoaderCallHook(LoaderCallHook hook) { __atomic_store_n(&g_hook, hook, __ATOMIC_RELEASE); }

const char* LoaderEntryName(enum LoaderEntry entry)
{
    return (unsigned)entry < LOADER_ENTRY_COUNT ? kEntries[entry].name : "(unknown)";
}

// The definition after this program's: looked up from here, so RTLD_NEXT starts after the
// program. A lookup racing another for the same entry finds the same definition.
static void* nextDefinition(enum LoaderEntry entry)
{
    void* next = __atomic_load_n(&g_next[entry], __ATOMIC_ACQUIRE);
    if (next)
        return next;
    next = dlvsym(RTLD_NEXT, kEntries[entry].name, "GLIBC_2.34");
    if (!next)
        next = dlvsym(RTLD_NEXT, kEntries[entry].name, kEntries[entry].earlierVersion);
    if (!next) {
        static const char text[] = "loader call interposer: no definition to pass a call on to\n";
        (void)!write(2, text, sizeof text - 1);
        abort();
    }
    __atomic_store_n(&g_next[entry], next, __ATOMIC_RELEASE);
    return next;
}

// Called by each entry point below with the call's arguments; returns where to jump.
__attribute__((used, visibility("hidden"))) void* LoaderCallEntered(enum LoaderEntry entry, const void* returnAddress,
                                                                    const void* first, const void* second,
                                                                    const void* third)
{
    void* next = nextDefinition(entry);
    const LoaderCallHook hook = __atomic_load_n(&g_hook, __ATOMIC_ACQUIRE);
    if (hook)
        hook(entry, returnAddress, first, second, third);
    return next;
}

// One entry point: keeps the four argument registers that the entries use (dladdr1 has
// four), calls LoaderCallEntered (entry, return address, first three arguments) on an
// aligned stack, restores them and jumps on, its own frame gone.
#define LOADER_ENTRY_POINT(name, entry)                                                   \
    __asm__(".text\n"                                                                     \
            ".globl " #name "\n"                                                          \
            ".type " #name ", @function\n"                                                \
            ".p2align 4\n" #name ":\n"                                                    \
            ".cfi_startproc\n"                                                            \
            "endbr64\n"                                                                   \
            "push %rdi\n.cfi_adjust_cfa_offset 8\n"                                       \
            "push %rsi\n.cfi_adjust_cfa_offset 8\n"                                       \
            "push %rdx\n.cfi_adjust_cfa_offset 8\n"                                       \
            "push %rcx\n.cfi_adjust_cfa_offset 8\n"                                       \
            "sub $8, %rsp\n.cfi_adjust_cfa_offset 8\n"                                    \
            "mov %rdx, %r8\n"                                                             \
            "mov %rsi, %rcx\n"                                                            \
            "mov %rdi, %rdx\n"                                                            \
            "mov 40(%rsp), %rsi\n"                                                        \
            "mov $" #entry ", %edi\n"                                                     \
            "call LoaderCallEntered\n"                                                    \
            "add $8, %rsp\n.cfi_adjust_cfa_offset -8\n"                                   \
            "pop %rcx\n.cfi_adjust_cfa_offset -8\n"                                       \
            "pop %rdx\n.cfi_adjust_cfa_offset -8\n"                                       \
            "pop %rsi\n.cfi_adjust_cfa_offset -8\n"                                       \
            "pop %rdi\n.cfi_adjust_cfa_offset -8\n"                                       \
            "jmp *%rax\n"                                                                 \
            ".cfi_endproc\n"                                                              \
            ".size " #name ", .-" #name "\n")

// The numbers are the LoaderEntry values.
_Static_assert(LOADER_DLOPEN == 0 && LOADER_DLMOPEN == 1 && LOADER_DLCLOSE == 2 && LOADER_DLSYM == 3 &&
                   LOADER_DLADDR == 4 && LOADER_DLADDR1 == 5,
               "entry numbers");
LOADER_ENTRY_POINT(dlopen, 0);
LOADER_ENTRY_POINT(dlmopen, 1);
LOADER_ENTRY_POINT(dlclose, 2);
LOADER_ENTRY_POINT(dlsym, 3);
LOADER_ENTRY_POINT(dladdr, 4);
LOADER_ENTRY_POINT(dladdr1, 5);
