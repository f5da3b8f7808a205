// Run-time binder of the network-play libraries. No library of the suite links another at
// build time: one that needs another loads it by its kind and calls it through a table of
// function pointers filled by export name. Loading and unloading nest by reference count.
//
// Every library that links VRXBinder has its own copy of all of this state (the binder is
// compiled with hidden visibility, so two libraries in one process never share it).
// Nothing here takes a lock: loading and unloading happen on the one thread that creates
// or destroys the library's main object.
//
// Calling through a table:
//     BoundAs<int(const char*)>(VRXDLLFunctionTable[VRXDLLSlot::VRXDLL_CheckVersionString])("4.1.0.0");
// Each pointer is stored loosely (platform::FarProc) and cast to the export's real type at
// the call. Before a kind is loaded and after it is unloaded every pointer holds an
// unloaded-function stub; a name missing from the loaded module holds a missing-function
// stub. The stubs accept any arguments (the caller removes them, as in every call on our
// ABI), write their text to the debugger output and return a value chosen by the slot's
// ReturnShape:
//   Status  -> -58 (VRX_SUBSYSTEM_FAILURE) as a full 64-bit integer, so a caller reading
//              a 32-bit status sees -58 too;   (MissingFunctionStub, UnloadedFunctionStub)
//   Flag    -> 0, for the version checks and the yes/no results where 0 means "no"
//              (a negative value there would read as success);     (...StubFlag)
//   Pointer -> null;                                                (...StubPointer)
//   Void    -> nothing.                                             (...StubVoid)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "VRXClient2/Binder/BinderFunctionNames.h"
#include "platform/LibraryLoader.h"

// The kind of library, as the callers number them.
enum DLLType : int32_t {
    DLLTYPE_VRXDLL = 0,        // system library VRXDll: value "VRXDLL", module "VRXDLL"
    DLLTYPE_LOGINCLIENT = 1,   // login client VRXLogin: "LoginClient"
    DLLTYPE_ANALYZEAPI = 2,    // connection analyzer VRXAnlyz (outside): "AnalyzeAPI"
    DLLTYPE_VRXCLIENTDLL = 3,  // lobby client VRXClint: "VRXClientDLL"
    DLLTYPE_VRXPUSH = 4,       // data push VRXPush: "VRXPush"; takes a kind-5 reference
    DLLTYPE_MORRABIN = 5,      // outside updater: value "Morrabin", module "mrbupd"; binds nothing
};
constexpr int32_t kDLLTypeCount = 6;

// Where the module paths are configured: one text value per kind (named as above, with
// "_DEVELOP" appended for develop mode) and the text value "DEVELOP_MODE".
constexpr char kDLLRegistryKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\DLL";
// Size of the path buffer, terminating zero included; a longer configured path is a
// load failure.
constexpr size_t kDLLPathSize = 128;
// Size into which "DEVELOP_MODE" is read.
constexpr size_t kDevelopModeSize = 64;

// What an export hands back, as far as its stand-in stub must know.
enum class ReturnShape : uint8_t { Status, Flag, Pointer, Void };

// One slot of a kind's table.
struct BoundFunction {
    const char* name;           // the export name looked up in the module
    ReturnShape shape;          // picks the stub variant
    platform::FarProc address;  // the export, or a stub; never null
};

// Slot numbers of each table, named after the export.
#define VRXBINDER_SLOT_NUMBER(name, shape) name,
namespace VRXDLLSlot {
enum : size_t { VRXBINDER_VRXDLL_FUNCTIONS(VRXBINDER_SLOT_NUMBER) Count };
}
namespace LoginClientSlot {
enum : size_t { VRXBINDER_LOGINCLIENT_FUNCTIONS(VRXBINDER_SLOT_NUMBER) Count };
}
namespace AnalyzeAPISlot {
enum : size_t { VRXBINDER_ANALYZEAPI_FUNCTIONS(VRXBINDER_SLOT_NUMBER) Count };
}
namespace VRXClientDLLSlot {
enum : size_t { VRXBINDER_VRXCLIENTDLL_FUNCTIONS(VRXBINDER_SLOT_NUMBER) Count };
}
namespace VRXPushSlot {
enum : size_t { VRXBINDER_VRXPUSH_FUNCTIONS(VRXBINDER_SLOT_NUMBER) Count };
}
#undef VRXBINDER_SLOT_NUMBER

// The tables, one separate array per kind (kind 5 binds nothing and has none).
extern BoundFunction VRXDLLFunctionTable[VRXDLLSlot::Count];
extern BoundFunction LoginClientFunctionTable[LoginClientSlot::Count];
extern BoundFunction AnalyzeAPIFunctionTable[AnalyzeAPISlot::Count];
extern BoundFunction VRXClientDLLFunctionTable[VRXClientDLLSlot::Count];
extern BoundFunction VRXPushFunctionTable[VRXPushSlot::Count];

// The table of a kind; empty for kind 5 and for a kind outside 0 to 5.
std::span<BoundFunction> DLLFunctionTable(DLLType kind);

template <typename Signature>
Signature* BoundAs(const BoundFunction& slot) {
    return reinterpret_cast<Signature*>(slot.address);
}

// Process-global state of the binder.
extern int32_t DLLTypeRefCount[kDLLTypeCount];
// The module of each kind while it is loaded; null before the first load and again once
// the module has been freed.
extern platform::ModuleHandle DLLTypeModule[kDLLTypeCount];
// Module path of the load in progress, shared by all kinds.
extern char DLLPathBuffer[kDLLPathSize];

// Handle value that makes LoadUnloadFunctions reset a table to the unloaded stubs.
inline platform::ModuleHandle UnbindModuleHandle() {
    return reinterpret_cast<platform::ModuleHandle>(intptr_t{-1});
}

// 1 when the kind is loaded and a reference taken, 0 when its module cannot be loaded
// (or its configured path is unusable). Kind 4 holds one reference on kind 5 while it is
// loaded.
int32_t LoadDLLType(DLLType kind);
// 1 when this call dropped the last reference (module freed, table reset); 0 when the
// kind was not loaded or still holds references.
int32_t UnloadDLLType(DLLType kind);
// 1 while the kind's reference count is above 0.
int32_t IsDLLTypeLoaded(DLLType kind);

// Fills the kind's table from the module; the handle UnbindModuleHandle() resets it to
// the unloaded stubs instead. Returns the handle given, or UnbindModuleHandle() with a
// debugger text for a kind outside 0 to 5.
platform::ModuleHandle LoadUnloadFunctions(DLLType kind, platform::ModuleHandle module);
// Loads the module by path or name and binds the kind's table; null when it cannot load.
platform::ModuleHandle LoadAndBindDLL(const char* path, DLLType kind);

// Result of reading a configured module path.
enum : int32_t {
    kPathUnusable = -1,  // the value is there but cannot be used (too long, not a text)
    kPathAbsent = 0,
    kPathRead = 1,
};
// Fills DLLPathBuffer from the registry: kPathRead, kPathAbsent when neither the
// develop-mode value nor the plain one is configured (or the key is missing), or
// kPathUnusable when the value that applies cannot be used.
int32_t GetDLLPathFromRegistry(DLLType kind);
// 1 when "DEVELOP_MODE" is exactly "ON", "1", "on", "yes" or "YES".
int32_t IsDevelopMode();
// Reads a text value into buffer (size in: the buffer's size; out: bytes stored with
// the terminating zero) and turns every "/" into "\". kPathRead, kPathAbsent, or
// kPathUnusable when the value is not a text or does not fit with its terminating zero.
int32_t QueryPathValue(std::string_view key, std::string_view valueName, char* buffer,
                       uint32_t* size);

// Stand-ins for exports that the loaded module lacks.
intptr_t MissingFunctionStub();
intptr_t MissingFunctionStubFlag();
void* MissingFunctionStubPointer();
void MissingFunctionStubVoid();
// Stand-ins for exports of a kind that is not loaded.
intptr_t UnloadedFunctionStub();
intptr_t UnloadedFunctionStubFlag();
void* UnloadedFunctionStubPointer();
void UnloadedFunctionStubVoid();

// The stub variant for a slot's shape.
platform::FarProc MissingStubFor(ReturnShape shape);
platform::FarProc UnloadedStubFor(ReturnShape shape);
