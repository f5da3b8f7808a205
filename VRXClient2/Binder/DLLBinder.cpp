/*
 * Binds the suite's libraries at run time. Each kind has a table of BoundFunction slots that
 * starts on unloaded stubs, so a call never reaches a null pointer. LoadDLLType reads the module
 * path from the registry (the develop-mode value first), falls back to the default module name
 * when none is configured, loads the module and fills the table by export name. Absent exports get
 * missing-function stubs. References nest per kind, and the push kind holds one on the updater.
 * UnloadDLLType frees the module at the last reference and resets the table. DLLPathBuffer carries
 * the path from GetDLLPathFromRegistry to the loader.
 */
#include "VRXClient2/Binder/DLLBinder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "Common/VRXLib/Src/VRXStatus.h"
#include "platform/Debug.h"
#include "platform/Registry.h"

namespace {

constexpr char kMissingText[] =
    "You have called a function that does not exist within the DLL you loaded.\r\n";
constexpr char kUnloadedText[] =
    "You have called a function that in a DLL that has been unloaded.\r\n";

// Indexed by DLLType value, so kDLLTypes must stay in the enum's order.
struct DLLTypeInfo {
    const char* valueName;      // registry value with the module path
    const char* defaultModule;  // handed to the loader unchanged when none is configured
};

// Only the updater's module name differs from its value name; every other kind loads a module of
// the same name when none is configured.
constexpr DLLTypeInfo kDLLTypes[kDLLTypeCount] = {
    {"VRXDLL", "VRXDLL"},
    {"LoginClient", "LoginClient"},
    {"AnalyzeAPI", "AnalyzeAPI"},
    {"VRXClientDLL", "VRXClientDLL"},
    {"VRXPush", "VRXPush"},
    {"Morrabin", "mrbupd"},
};

// Every array access by kind passes this check first, so a kind outside 0 to 5 never indexes a
// table.
bool validKind(DLLType kind) { return kind >= 0 && kind < kDLLTypeCount; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Stubs. They ignore whatever arguments the caller passed.

intptr_t MissingFunctionStub() {
    platform::OutputDebugString(kMissingText);
    return VRX_SUBSYSTEM_FAILURE;
}
intptr_t MissingFunctionStubFlag() {
    platform::OutputDebugString(kMissingText);
    return 0;
}
void* MissingFunctionStubPointer() {
    platform::OutputDebugString(kMissingText);
    return nullptr;
}
void MissingFunctionStubVoid() { platform::OutputDebugString(kMissingText); }

intptr_t UnloadedFunctionStub() {
    platform::OutputDebugString(kUnloadedText);
    return VRX_SUBSYSTEM_FAILURE;
}
intptr_t UnloadedFunctionStubFlag() {
    platform::OutputDebugString(kUnloadedText);
    return 0;
}
void* UnloadedFunctionStubPointer() {
    platform::OutputDebugString(kUnloadedText);
    return nullptr;
}
void UnloadedFunctionStubVoid() { platform::OutputDebugString(kUnloadedText); }

// Status, and any value outside the four shapes, falls through to the plain status stub, which
// returns VRX_SUBSYSTEM_FAILURE.
platform::FarProc MissingStubFor(ReturnShape shape) {
    switch (shape) {
    case ReturnShape::Flag: return reinterpret_cast<platform::FarProc>(&MissingFunctionStubFlag);
    case ReturnShape::Pointer: return reinterpret_cast<platform::FarProc>(&MissingFunctionStubPointer);
    // The void stub converts to platform::FarProc without a cast.
    case ReturnShape::Void: return &MissingFunctionStubVoid;
    case ReturnShape::Status: break;
    }
    return reinterpret_cast<platform::FarProc>(&MissingFunctionStub);
}

platform::FarProc UnloadedStubFor(ReturnShape shape) {
    switch (shape) {
    case ReturnShape::Flag: return reinterpret_cast<platform::FarProc>(&UnloadedFunctionStubFlag);
    case ReturnShape::Pointer: return reinterpret_cast<platform::FarProc>(&UnloadedFunctionStubPointer);
    case ReturnShape::Void: return &UnloadedFunctionStubVoid;
    case ReturnShape::Status: break;
    }
    return reinterpret_cast<platform::FarProc>(&UnloadedFunctionStub);
}

// ---------------------------------------------------------------------------------------
// Tables. Every slot starts on its unloaded stub, so no call ever reaches a null pointer.

#define VRXBINDER_UNLOADED_SLOT(name, shape)                                              \
    {#name, ReturnShape::shape,                                                          \
     ReturnShape::shape == ReturnShape::Flag                                             \
         ? reinterpret_cast<platform::FarProc>(&UnloadedFunctionStubFlag)                \
     : ReturnShape::shape == ReturnShape::Pointer                                        \
         ? reinterpret_cast<platform::FarProc>(&UnloadedFunctionStubPointer)             \
     : ReturnShape::shape == ReturnShape::Void                                           \
         ? &UnloadedFunctionStubVoid                                                     \
         : reinterpret_cast<platform::FarProc>(&UnloadedFunctionStub)},

// The macro repeats UnloadedStubFor's choice inline for each name and shape in the function list.
BoundFunction VRXDLLFunctionTable[VRXDLLSlot::Count] = {
    VRXBINDER_VRXDLL_FUNCTIONS(VRXBINDER_UNLOADED_SLOT)};
BoundFunction LoginClientFunctionTable[LoginClientSlot::Count] = {
    VRXBINDER_LOGINCLIENT_FUNCTIONS(VRXBINDER_UNLOADED_SLOT)};
BoundFunction AnalyzeAPIFunctionTable[AnalyzeAPISlot::Count] = {
    VRXBINDER_ANALYZEAPI_FUNCTIONS(VRXBINDER_UNLOADED_SLOT)};
BoundFunction VRXClientDLLFunctionTable[VRXClientDLLSlot::Count] = {
    VRXBINDER_VRXCLIENTDLL_FUNCTIONS(VRXBINDER_UNLOADED_SLOT)};
BoundFunction VRXPushFunctionTable[VRXPushSlot::Count] = {
    VRXBINDER_VRXPUSH_FUNCTIONS(VRXBINDER_UNLOADED_SLOT)};

#undef VRXBINDER_UNLOADED_SLOT

// These counts follow the function lists; adding or removing an export there must change them.
static_assert(VRXDLLSlot::Count == 45);
static_assert(LoginClientSlot::Count == 42);
static_assert(AnalyzeAPISlot::Count == 10);
static_assert(VRXClientDLLSlot::Count == 66);
static_assert(VRXPushSlot::Count == 9);

// The updater binds nothing and an out-of-range kind has no table, so both get an empty span, and
// loops over it do nothing.
std::span<BoundFunction> DLLFunctionTable(DLLType kind) {
    switch (kind) {
    case DLLTYPE_VRXDLL: return VRXDLLFunctionTable;
    case DLLTYPE_LOGINCLIENT: return LoginClientFunctionTable;
    case DLLTYPE_ANALYZEAPI: return AnalyzeAPIFunctionTable;
    case DLLTYPE_VRXCLIENTDLL: return VRXClientDLLFunctionTable;
    case DLLTYPE_VRXPUSH: return VRXPushFunctionTable;
    case DLLTYPE_MORRABIN: break;
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// State.

int32_t DLLTypeRefCount[kDLLTypeCount] = {};
// Set by LoadDLLType and cleared by UnloadDLLType once the module is freed.
platform::ModuleHandle DLLTypeModule[kDLLTypeCount] = {};
// Filled by GetDLLPathFromRegistry or with the default module name, then read by LoadDLLType;
// every load overwrites it.
char DLLPathBuffer[kDLLPathSize] = {};

// ---------------------------------------------------------------------------------------
// Registry.

int32_t QueryPathValue(std::string_view key, std::string_view valueName, char* buffer,
                       uint32_t* size) {
    // A null buffer or size, or a zero size, is unusable before the registry is read.
    if (!buffer || !size || *size == 0) return kPathUnusable;
    const std::optional<platform::RegistryValue> value =
        platform::Registry::instance().value(key, valueName);
    if (!value) return kPathAbsent;
    if (value->type != platform::RegistryType::String) return kPathUnusable;
    // A stored text may carry its terminating zero (or more); the text ends at the first.
    std::string_view text = value->data;
    // Stored data "C:/x" followed by two zero bytes keeps "C:/x", four characters that need five
    // bytes.
    text = text.substr(0, text.find('\0'));
    // There must be room for the zero. With size 128, a 127-character text fits and a
    // 128-character one is unusable, and nothing is written to the buffer then.
    if (text.size() + 1 > *size) return kPathUnusable;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    // Only the copied text is converted; *size then reports its length plus the zero.
    std::replace(buffer, buffer + text.size(), '/', '\\');
    *size = static_cast<uint32_t>(text.size() + 1);
    return kPathRead;
}

int32_t IsDevelopMode() {
    // A missing key or value, or an unusable value, means develop mode is off. The match is exact
    // and case-sensitive, so "On" counts as off.
    if (!platform::Registry::instance().keyExists(kDLLRegistryKey)) return 0;
    char mode[kDevelopModeSize];
    uint32_t size = sizeof(mode);
    if (QueryPathValue(kDLLRegistryKey, "DEVELOP_MODE", mode, &size) != kPathRead) return 0;
    for (const char* on : {"ON", "1", "on", "yes", "YES"}) {
        if (std::strcmp(mode, on) == 0) return 1;
    }
    return 0;
}

int32_t GetDLLPathFromRegistry(DLLType kind) {
    if (!validKind(kind)) return kPathAbsent;
    if (!platform::Registry::instance().keyExists(kDLLRegistryKey)) return kPathAbsent;
    const std::string valueName = kDLLTypes[kind].valueName;
    // In develop mode the "_DEVELOP" value wins, and the plain value applies only when that one is
    // absent. An unusable develop value is returned as is, with no fallback.
    if (IsDevelopMode() == 1) {
        // size is reset before each read because QueryPathValue overwrites it with the stored
        // length.
        uint32_t size = kDLLPathSize;
        const int32_t read = QueryPathValue(kDLLRegistryKey, valueName + "_DEVELOP",
                                            DLLPathBuffer, &size);
        if (read != kPathAbsent) return read;
    }
    uint32_t size = kDLLPathSize;
    return QueryPathValue(kDLLRegistryKey, valueName, DLLPathBuffer, &size);
}

// ---------------------------------------------------------------------------------------
// Loading and unloading.

platform::ModuleHandle LoadUnloadFunctions(DLLType kind, platform::ModuleHandle module) {
    if (!validKind(kind)) {
        platform::OutputDebugString("LoadUnloadFunctions DLLType case not found\n");
        return UnbindModuleHandle();
    }
    // The sentinel handle -1 selects unbinding; any other handle is treated as a loaded module.
    const bool unbind = module == UnbindModuleHandle();
    for (BoundFunction& slot : DLLFunctionTable(kind)) {
        if (unbind) {
            slot.address = UnloadedStubFor(slot.shape);
        } else {
            // Each export is looked up by name. A missing one gets its shape's missing stub, so a
            // module lacking some exports still binds and no slot holds null.
            platform::FarProc address = platform::GetProcAddress(module, slot.name);
            slot.address = address ? address : MissingStubFor(slot.shape);
        }
    }
    return module;
}

platform::ModuleHandle LoadAndBindDLL(const char* path, DLLType kind) {
    // A null path skips the loader and is reported as a failed load.
    platform::ModuleHandle module = path ? platform::LoadLibrary(path) : nullptr;
    if (!module) {
        // The number is always 0: the system's own error code was never reported here.
        char text[512];
        std::snprintf(text, sizeof(text), "Error %d on LoadLibrary %s\n", 0, path ? path : "");
        platform::OutputDebugString(text);
        return nullptr;
    }
    return LoadUnloadFunctions(kind, module);
}

int32_t IsDLLTypeLoaded(DLLType kind) {
    return validKind(kind) && DLLTypeRefCount[kind] > 0 ? 1 : 0;
}

int32_t LoadDLLType(DLLType kind) {
    if (!validKind(kind)) return 0;
    // Only the first reference loads the module; later ones just raise the count.
    if (DLLTypeRefCount[kind] == 0) {
        // The push library needs the updater: it holds one reference on it while loaded.
        if (kind == DLLTYPE_VRXPUSH && LoadDLLType(DLLTYPE_MORRABIN) == 0) return 0;

        const int32_t configured = GetDLLPathFromRegistry(kind);
        if (configured == kPathAbsent) {
            // With no configured value, the default module name goes to the loader as is.
            std::snprintf(DLLPathBuffer, sizeof(DLLPathBuffer), "%s", kDLLTypes[kind].defaultModule);
        }
        // A configured path that cannot be used must not silently load another module.
        if (configured == kPathUnusable) {
            char text[512];
            std::snprintf(text, sizeof(text), "Error %d on LoadLibrary %s (unusable registry value %s)\n", 0,
                          kDLLRegistryKey, kDLLTypes[kind].valueName);
            platform::OutputDebugString(text);
            DLLTypeModule[kind] = nullptr;
        } else {
            DLLTypeModule[kind] = LoadAndBindDLL(DLLPathBuffer, kind);
        }
        // On failure the count stays 0, so a later call tries again. A failed push load gives back
        // the updater reference taken above.
        if (!DLLTypeModule[kind]) {
            if (kind == DLLTYPE_VRXPUSH) UnloadDLLType(DLLTYPE_MORRABIN);
            return 0;
        }
    }
    ++DLLTypeRefCount[kind];
    return 1;
}

int32_t UnloadDLLType(DLLType kind) {
    // The count never drops below zero: an unloaded or invalid kind returns 0 and changes nothing.
    if (!validKind(kind) || DLLTypeRefCount[kind] <= 0) return 0;
    // While references remain, the module and its table stay as they are.
    if (--DLLTypeRefCount[kind] > 0) return 0;

    // For the updater this frees the module; its empty table makes the reset do nothing.
    if (DLLTypeModule[kind]) {
        platform::FreeLibrary(DLLTypeModule[kind]);
        // Forget the freed handle so nothing can reach the unmapped module through it.
        DLLTypeModule[kind] = nullptr;
        LoadUnloadFunctions(kind, UnbindModuleHandle());
    }
    // The push library's updater reference is released only after the push module is freed. The
    // updater itself is freed only if this was its last reference.
    if (kind == DLLTYPE_VRXPUSH) UnloadDLLType(DLLTYPE_MORRABIN);
    return 1;
}
