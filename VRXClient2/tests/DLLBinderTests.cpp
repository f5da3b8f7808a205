/*
 * Tests the binder that loads each DLL kind from a path read under one registry key and fills that
 * kind's table of named slots. A slot holds the module's export of that name, the missing-function
 * stub when the module lacks the name, or the unloaded stub while the kind is not loaded. Loads
 * are counted per kind: LoadDLLType returns 1 on success, and UnloadDLLType returns 1 only on the
 * unload that drops the last reference. Each test starts with the key deleted, and TearDown
 * unloads every kind to a count of zero. m_debug captures the binder's debug texts so stub and
 * error messages can be checked.
 */
#include "VRXClient2/Binder/DLLBinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "tests/support/BinderTestSupport.h"
#include "platform/Module.h"
#include "platform/Registry.h"

namespace {

namespace fs = std::filesystem;
using bindertest::canonicalOf;
using bindertest::isMapped;

// The stubs test expects this as the first captured text once the kind is loaded from a module
// that lacks the name.
constexpr char kMissingText[] =
    "You have called a function that does not exist within the DLL you loaded.\r\n";
// Expected before any load, because every slot of a fresh table holds the unloaded stub.
constexpr char kUnloadedText[] =
    "You have called a function that in a DLL that has been unloaded.\r\n";
// Every configured value is read from this key; deleting it returns the binder to its default
// module names.
constexpr char kKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\DLL";

platform::Registry& registry() { return platform::Registry::instance(); }

// Produces the form the binder stores in DLLPathBuffer, so "q:/Vrxdll" becomes "q:\\Vrxdll".
// Taking the string by value leaves the caller's string unchanged.
std::string windowsSeparators(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The module whose code a bound slot reaches.
fs::path moduleOfSlot(const BoundFunction& slot) {
    // Maps the slot's code address to the module that holds it, then canonicalises so the result
    // compares equal to canonicalOf of a configured path written in another form.
    return canonicalOf(platform::modulePathOf(reinterpret_cast<const void*>(slot.address)));
}

// Stubs are chosen per return shape, so a slot counts as a stub only when it holds one of the two
// stubs for its own shape.
bool isStub(const BoundFunction& slot) {
    return slot.address == MissingStubFor(slot.shape) || slot.address == UnloadedStubFor(slot.shape);
}

// Every export of the test modules returns its own name.
std::string callForName(const BoundFunction& slot) {
    // Only meaningful on slots already known to reach a real export of a test module.
    return BoundAs<const char*()>(slot)();
}

class BinderTest : public ::testing::Test {
protected:
    void SetUp() override { registry().deleteKey(kKey); }

    void TearDown() override {
        // Unloads each kind repeatedly until its count is zero, so a test that fails between
        // nested loads leaves no module mapped for the next test.
        for (int32_t kind = 0; kind < kDLLTypeCount; ++kind) {
            while (DLLTypeRefCount[kind] > 0) UnloadDLLType(static_cast<DLLType>(kind));
        }
        registry().deleteKey(kKey);
    }

    // On failure this ASSERT_TRUE returns only from this helper; the calling test carries on.
    static void configure(const char* valueName, const std::string& path) {
        ASSERT_TRUE(registry().setString(kKey, valueName, path));
    }

    // Tests clear it just before the step whose output they check.
    bindertest::DebugCapture m_debug;
};

// With no DLL key the default module names go to the loader unchanged; it finds them
// beside the test program ("VRXDLL.so", and "libLoginClient.so" by the lib-prefix rule).
TEST_F(BinderTest, WithoutTheKeyTheDefaultNamesAreLoaded) {
    struct Case {
        DLLType kind;
        const char* defaultName;
        size_t probeSlot;
        const char* module;
    };
    const Case cases[] = {
        {DLLTYPE_VRXDLL, "VRXDLL", VRXDLLSlot::VRXConnectToServer, BINDER_MODULE_FULL},
        {DLLTYPE_LOGINCLIENT, "LoginClient", LoginClientSlot::VRXUserLogin, BINDER_MODULE_OTHERS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultName);
        // Without the key, DLLPathBuffer holds the bare default name, and the probe slot must
        // resolve into the module the loader found.
        ASSERT_EQ(LoadDLLType(c.kind), 1);
        EXPECT_STREQ(DLLPathBuffer, c.defaultName);
        EXPECT_EQ(moduleOfSlot(DLLFunctionTable(c.kind)[c.probeSlot]), canonicalOf(c.module));
        EXPECT_EQ(UnloadDLLType(c.kind), 1);
    }
}

// Each kind's table binds its names in order, by name; the names the real libraries do
// not export hold the missing-function stub. Unloading resets every slot.
TEST_F(BinderTest, EveryKindBindsItsNamesAndResetsOnUnload) {
    struct Case {
        DLLType kind;
        const char* valueName;
        const char* module;
        size_t count;
        std::set<std::string> missing;
    };
    // Each case gives the table size for the kind and the names its module does not export; those
    // names get the missing stub, and every other slot must return its own name.
    const Case cases[] = {
        {DLLTYPE_VRXDLL, "VRXDLL", BINDER_MODULE_FULL, 45, {"VRXSetChannelClosed"}},
        {DLLTYPE_LOGINCLIENT, "LoginClient", BINDER_MODULE_OTHERS, 42, {"VRXUpdateGameBlob"}},
        {DLLTYPE_ANALYZEAPI, "AnalyzeAPI", BINDER_MODULE_OTHERS, 10, {}},
        {DLLTYPE_VRXCLIENTDLL, "VRXClientDLL", BINDER_MODULE_OTHERS, 66, {"SetRoomClosed"}},
        {DLLTYPE_VRXPUSH, "VRXPush", BINDER_MODULE_OTHERS, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueName);
        configure(c.valueName, c.module);
        const std::span<BoundFunction> table = DLLFunctionTable(c.kind);
        ASSERT_EQ(table.size(), c.count);
        // Before the first load, every slot holds the unloaded stub for its shape.
        for (const BoundFunction& slot : table) EXPECT_EQ(slot.address, UnloadedStubFor(slot.shape));

        ASSERT_EQ(LoadDLLType(c.kind), 1);
        for (const BoundFunction& slot : table) {
            if (c.missing.count(slot.name)) {
                EXPECT_EQ(slot.address, MissingStubFor(slot.shape)) << slot.name;
            } else {
                ASSERT_FALSE(isStub(slot)) << slot.name;
                EXPECT_EQ(callForName(slot), slot.name);
            }
        }
        ASSERT_EQ(UnloadDLLType(c.kind), 1);
        // The last unload puts the unloaded stub back into every slot, including those that had
        // held the missing stub.
        for (const BoundFunction& slot : table) EXPECT_EQ(slot.address, UnloadedStubFor(slot.shape));
    }
    // The updater kind binds no functions, so its table is empty.
    EXPECT_TRUE(DLLFunctionTable(DLLTYPE_MORRABIN).empty());
}

// Develop mode picks the "_DEVELOP" path when it is there; only five exact spellings
// switch it on.
TEST_F(BinderTest, DevelopModeChoosesTheDevelopPath) {
    struct Case {
        std::optional<std::string> mode;
        bool developValue;
        bool plainValue;
        bool expectDevelop;
    };
    // Each case gives the mode text, whether VRXDLL_DEVELOP and VRXDLL are set, and which module
    // should load. For example, {"yes", false, true, false} falls back to the plain value when no
    // develop value exists, and "Yes", "On" or "yes " leave develop mode off.
    const Case cases[] = {
        {"yes", true, true, true},     {"yes", false, true, false}, {"yes", true, false, true},
        {"Yes", true, true, false},    {"true", true, true, false}, {std::nullopt, true, true, false},
        {"ON", true, true, true},      {"on", true, true, true},    {"1", true, true, true},
        {"YES", true, true, true},     {"On", true, true, false},   {"yes ", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.value_or("(absent)"));
        // Rebuilt for each case so that values from the previous case do not carry over.
        registry().deleteKey(kKey);
        ASSERT_TRUE(registry().createKey(kKey));
        if (c.mode) configure("DEVELOP_MODE", *c.mode);
        if (c.developValue) configure("VRXDLL_DEVELOP", BINDER_MODULE_LACKING);
        if (c.plainValue) configure("VRXDLL", BINDER_MODULE_FULL);
        // Exact, case-sensitive match against the five spellings that switch develop mode on.
        const bool on = c.mode && (*c.mode == "yes" || *c.mode == "ON" || *c.mode == "on" ||
                                   *c.mode == "1" || *c.mode == "YES");
        EXPECT_EQ(IsDevelopMode(), on ? 1 : 0);

        ASSERT_EQ(LoadDLLType(DLLTYPE_VRXDLL), 1);
        const char* expected = c.expectDevelop ? BINDER_MODULE_LACKING : BINDER_MODULE_FULL;
        EXPECT_STREQ(DLLPathBuffer, windowsSeparators(expected).c_str());
        // The check-version slot shows which of the two modules was actually bound.
        EXPECT_EQ(moduleOfSlot(VRXDLLFunctionTable[VRXDLLSlot::VRXDLL_CheckVersionString]),
                  canonicalOf(expected));
        ASSERT_EQ(UnloadDLLType(DLLTYPE_VRXDLL), 1);
    }
}

// Registry paths are Windows paths: "/" is stored as "\" in the path buffer, and the
// loader maps drive letters, separators and case (".dll" names find our ".so" files).
TEST_F(BinderTest, ConfiguredPathsAreWindowsPaths) {
    const fs::path full = BINDER_MODULE_FULL;
    // The PLATFORM_DRIVE_Q environment variable points drive Q at the full module's folder for the
    // whole test.
    bindertest::ScopedEnvironment drive("PLATFORM_DRIVE_Q", full.parent_path().string());
    struct Case {
        std::string value;
        std::string buffer;
    };
    // Cases: an absolute path stored with backslashes; an upper-case ".DLL" name on drive Q, found
    // through drive and case mapping; and a lower-case drive with "/" and no extension. All three
    // must bind the same full module.
    const Case cases[] = {
        {full.string(), windowsSeparators(full.string())},
        {"Q:\\vrxdll.DLL", "Q:\\vrxdll.DLL"},
        {"q:/Vrxdll", "q:\\Vrxdll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        configure("VRXDLL", c.value);
        ASSERT_EQ(LoadDLLType(DLLTYPE_VRXDLL), 1);
        EXPECT_STREQ(DLLPathBuffer, c.buffer.c_str());
        // No forward slash may survive in the stored path.
        EXPECT_EQ(std::strchr(DLLPathBuffer, '/'), nullptr);
        EXPECT_EQ(moduleOfSlot(VRXDLLFunctionTable[VRXDLLSlot::VRXGetUserList]), canonicalOf(full));
        ASSERT_EQ(UnloadDLLType(DLLTYPE_VRXDLL), 1);
    }
}

TEST_F(BinderTest, ReferencesNestAndTheLastUnloadUnmapsTheModule) {
    configure("VRXDLL", BINDER_MODULE_FULL);
    ASSERT_EQ(LoadDLLType(DLLTYPE_VRXDLL), 1);
    ASSERT_EQ(LoadDLLType(DLLTYPE_VRXDLL), 1);
    // The second load only raises the count; the module is mapped once.
    EXPECT_EQ(DLLTypeRefCount[DLLTYPE_VRXDLL], 2);

    // This unload leaves one reference, so it returns 0, the module stays mapped and calls still
    // reach it.
    EXPECT_EQ(UnloadDLLType(DLLTYPE_VRXDLL), 0);
    EXPECT_EQ(IsDLLTypeLoaded(DLLTYPE_VRXDLL), 1);
    EXPECT_TRUE(isMapped(BINDER_MODULE_FULL));
    EXPECT_EQ(callForName(VRXDLLFunctionTable[VRXDLLSlot::VRXSendCommand]), "VRXSendCommand");

    EXPECT_EQ(UnloadDLLType(DLLTYPE_VRXDLL), 1);
    EXPECT_EQ(IsDLLTypeLoaded(DLLTYPE_VRXDLL), 0);
    EXPECT_FALSE(isMapped(BINDER_MODULE_FULL));
    // The last unload clears the kind's module handle.
    EXPECT_EQ(DLLTypeModule[DLLTYPE_VRXDLL], nullptr);

    // An unload with the count already at zero returns 0, and the count does not go negative.
    EXPECT_EQ(UnloadDLLType(DLLTYPE_VRXDLL), 0);
    EXPECT_EQ(DLLTypeRefCount[DLLTYPE_VRXDLL], 0);
}

// The push library holds exactly one reference on the updater while it is loaded, however
// often it is loaded itself, and a failed load of either gives the reference back.
TEST_F(BinderTest, PushLibraryHoldsOneUpdaterReference) {
    configure("VRXPush", BINDER_MODULE_OTHERS);
    configure("Morrabin", BINDER_MODULE_UPDATER);

    ASSERT_EQ(LoadDLLType(DLLTYPE_VRXPUSH), 1);
    ASSERT_EQ(LoadDLLType(DLLTYPE_VRXPUSH), 1);
    // Two loads of the push library still leave only one updater reference.
    EXPECT_EQ(DLLTypeRefCount[DLLTYPE_MORRABIN], 1);
    EXPECT_TRUE(isMapped(BINDER_MODULE_UPDATER));

    EXPECT_EQ(UnloadDLLType(DLLTYPE_VRXPUSH), 0);
    EXPECT_EQ(DLLTypeRefCount[DLLTYPE_MORRABIN], 1);
    // Releasing the last push reference also gives back the updater reference, which unmaps both
    // modules.
    EXPECT_EQ(UnloadDLLType(DLLTYPE_VRXPUSH), 1);
    EXPECT_EQ(DLLTypeRefCount[DLLTYPE_MORRABIN], 0);
    EXPECT_FALSE(isMapped(BINDER_MODULE_UPDATER));
    EXPECT_FALSE(isMapped(BINDER_MODULE_OTHERS));

    // A reference someone else holds on the updater survives the push library.
    ASSERT_EQ(LoadDLLType(DLLTYPE_MORRABIN), 1);
    ASSERT_EQ(LoadDLLType(DLLTYPE_VRXPUSH), 1);
    // The push library adds its own reference on top of the one taken directly.
    EXPECT_EQ(DLLTypeRefCount[DLLTYPE_MORRABIN], 2);
    EXPECT_EQ(UnloadDLLType(DLLTYPE_VRXPUSH), 1);
    EXPECT_EQ(DLLTypeRefCount[DLLTYPE_MORRABIN], 1);
    EXPECT_EQ(UnloadDLLType(DLLTYPE_MORRABIN), 1);
}

TEST_F(BinderTest, FailedPushOrUpdaterLoadLeavesNoReference) {
    struct Case {
        const char* push;
        const char* updater;
    };
    // In the first case only the push path fails; in the second only the updater path fails. In
    // both, the push load returns 0.
    const Case cases[] = {
        {"/nonexistent/VRXPush.dll", BINDER_MODULE_UPDATER},
        {BINDER_MODULE_OTHERS, "/nonexistent/mrbupd.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.push);
        configure("VRXPush", c.push);
        configure("Morrabin", c.updater);
        EXPECT_EQ(LoadDLLType(DLLTYPE_VRXPUSH), 0);
        // A failed load must leave both counts at zero and neither module mapped.
        EXPECT_EQ(DLLTypeRefCount[DLLTYPE_VRXPUSH], 0);
        EXPECT_EQ(DLLTypeRefCount[DLLTYPE_MORRABIN], 0);
        EXPECT_FALSE(isMapped(BINDER_MODULE_UPDATER));
        EXPECT_FALSE(isMapped(BINDER_MODULE_OTHERS));
    }
}

TEST_F(BinderTest, FailedLoadReportsThePathAndKeepsTheTable) {
    configure("VRXDLL", "/nonexistent/VRXDLL.dll");
    EXPECT_EQ(LoadDLLType(DLLTYPE_VRXDLL), 0);
    EXPECT_EQ(IsDLLTypeLoaded(DLLTYPE_VRXDLL), 0);
    // The failing path is reported in its backslash form.
    EXPECT_EQ(m_debug.joined(), "Error 0 on LoadLibrary \\nonexistent\\VRXDLL.dll\n");
    // A failed load leaves every slot holding the unloaded stub.
    for (const BoundFunction& slot : VRXDLLFunctionTable) EXPECT_EQ(slot.address, UnloadedStubFor(slot.shape));
}

// Each stub variant writes its text and hands back what the slot's callers can read.
TEST_F(BinderTest, StubsWriteTheirTextAndReturnBySlotShape) {
    struct Case {
        size_t slot;
        ReturnShape shape;
    };
    // One slot for each return shape, so every stub variant is exercised.
    const Case cases[] = {
        {VRXClientDLLSlot::ConnectToLobbyServer, ReturnShape::Status},
        {VRXClientDLLSlot::VRXClientDLL_CheckVersionString, ReturnShape::Flag},
        {VRXClientDLLSlot::GetCurrentRoomName, ReturnShape::Pointer},
        {VRXClientDLLSlot::SetVerboseMode, ReturnShape::Void},
    };
    // The lacking module exports none of the lobby client's names.
    configure("VRXClientDLL", BINDER_MODULE_LACKING);
    // The first pass expects the unloaded stub. The second loads the lacking module and expects
    // the missing stub.
    for (const bool loaded : {false, true}) {
        if (loaded) {
            ASSERT_EQ(LoadDLLType(DLLTYPE_VRXCLIENTDLL), 1);
        }
        for (const Case& c : cases) {
            const BoundFunction& slot = VRXClientDLLFunctionTable[c.slot];
            SCOPED_TRACE(std::string(slot.name) + (loaded ? " loaded" : " unloaded"));
            ASSERT_EQ(slot.shape, c.shape);
            m_debug.clear();
            switch (c.shape) {
            case ReturnShape::Status:
                // The Status stub is called both with six arguments and as a no-argument function
                // read as 64 bits; both reads must see -58.
                EXPECT_EQ((BoundAs<int32_t(const char*, int, const char*, int, void*, int)>(slot)(
                              "user", 7, nullptr, 1234, nullptr, 0)),
                          -58);
                EXPECT_EQ(BoundAs<int64_t()>(slot)(), -58);
                break;
            case ReturnShape::Flag:
                EXPECT_EQ(BoundAs<int32_t(const char*)>(slot)("2.0.0.1"), 0);
                break;
            case ReturnShape::Pointer:
                EXPECT_EQ(BoundAs<const char*()>(slot)(), nullptr);
                break;
            case ReturnShape::Void:
                BoundAs<void(int32_t)>(slot)(3);
                break;
            }
            // front() is the first text written since the clear.
            ASSERT_FALSE(m_debug.texts().empty());
            EXPECT_EQ(m_debug.texts().front(), loaded ? kMissingText : kUnloadedText);
        }
    }
}

TEST_F(BinderTest, ChannelClosedSlotOfTheSystemLibraryIsMissing) {
    // Without the key the default module loads, and it does not export VRXSetChannelClosed.
    ASSERT_EQ(LoadDLLType(DLLTYPE_VRXDLL), 1);
    m_debug.clear();
    const BoundFunction& slot = VRXDLLFunctionTable[VRXDLLSlot::VRXSetChannelClosed];
    EXPECT_EQ((BoundAs<int32_t(int32_t, int32_t)>(slot)(1, 2)), -58);
    EXPECT_EQ(m_debug.joined(), kMissingText);
}

// A name that only a dependency of the module defines is not the module's export.
TEST_F(BinderTest, NamesDefinedOnlyByADependencyAreMissing) {
    configure("VRXDLL", BINDER_MODULE_DEPENDENT);
    ASSERT_EQ(LoadDLLType(DLLTYPE_VRXDLL), 1);
    // VRXConnectToServer is defined only by the dependency, so the binder gives this slot the
    // Status missing stub rather than the dependency's function.
    EXPECT_EQ(VRXDLLFunctionTable[VRXDLLSlot::VRXConnectToServer].address,
              MissingStubFor(ReturnShape::Status));
    EXPECT_EQ(callForName(VRXDLLFunctionTable[VRXDLLSlot::VRXGetUserList]), "VRXGetUserList");

    // The dependency really is loaded and defines the name.
    platform::FarProc probe = platform::GetProcAddress(DLLTypeModule[DLLTYPE_VRXDLL], "DependencyProbe");
    ASSERT_NE(probe, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char* (*)()>(probe)(), "Dependency:VRXConnectToServer");
}

// The path buffer holds 127 bytes and a terminating zero. A configured path that does
// not fit is a load failure, never a silent fall-back to the default module.
TEST_F(BinderTest, ConfiguredPathMustFitThePathBuffer) {
    bindertest::TempFolder temp;
    const fs::path moduleFolder = fs::path(BINDER_MODULE_FULL).parent_path();
    const std::string tail = "/VRXDLL.so";
    struct Case {
        size_t length;
        const char* valueName;
        bool develop;
        int32_t expected;
    };
    // 127 characters fit together with the terminating zero; 128 and 200 do not. In the develop
    // case the too-long value is VRXDLL_DEVELOP, and the load must fail even though VRXDLL is
    // usable.
    const Case cases[] = {
        {127, "VRXDLL", false, 1},
        {128, "VRXDLL", false, 0},
        {200, "VRXDLL", false, 0},
        {128, "VRXDLL_DEVELOP", true, 0},  // the plain value is there, but must not be used
    };
    // base counts the folder, one separator and the tail "/VRXDLL.so" (10 characters). For a
    // 40-character folder, base is 51, so a 127-character case needs a 76-character link name.
    const size_t base = temp.path().string().size() + 1 + tail.size();
    // Leaves room for at least some padding in every case.
    ASSERT_LT(base, 120u) << "temporary folder path too long for this test";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        registry().deleteKey(kKey);
        // A link whose name pads the path to the wanted length.
        const fs::path link = temp.path() / std::string(c.length - base, 'a');
        std::error_code error;
        // Removes a link left by an earlier case (both 128 cases use the same name); any error,
        // such as no link existing, is ignored.
        fs::remove(link, error);
        // Linking to the real module folder means the padded path still names the full module.
        fs::create_directory_symlink(moduleFolder, link);
        const std::string path = link.string() + tail;
        ASSERT_EQ(path.size(), c.length);
        configure(c.valueName, path);
        if (c.develop) {
            configure("DEVELOP_MODE", "yes");
            configure("VRXDLL", BINDER_MODULE_FULL);
        }
        m_debug.clear();
        EXPECT_EQ(LoadDLLType(DLLTYPE_VRXDLL), c.expected);
        EXPECT_EQ(IsDLLTypeLoaded(DLLTYPE_VRXDLL), c.expected);
        // Only an accepted length maps the full module; a refused one must not fall back to it.
        EXPECT_EQ(isMapped(BINDER_MODULE_FULL), c.expected == 1);
        // A refused value is reported, naming the kind's value, as a failed load is.
        if (!c.expected) {
            const std::string debug = m_debug.joined();
            EXPECT_NE(debug.find("Error 0 on LoadLibrary "), std::string::npos);
            EXPECT_NE(debug.find("unusable registry value VRXDLL"), std::string::npos);
        }
        if (c.expected) {
            EXPECT_EQ(UnloadDLLType(DLLTYPE_VRXDLL), 1);
        }
    }
}

TEST_F(BinderTest, QueryPathValueReadsOnlyTextsThatFit) {
    ASSERT_TRUE(registry().setString(kKey, "Text", "a/b/c"));
    ASSERT_TRUE(registry().setDword(kKey, "Number", 5));
    char buffer[6];
    uint32_t size = sizeof(buffer);
    // size is in and out: 6 bytes hold "a\\b\\c" and its zero, and the returned size is 6, the
    // length including the zero.
    EXPECT_EQ(QueryPathValue(kKey, "Text", buffer, &size), 1);
    EXPECT_STREQ(buffer, "a\\b\\c");
    EXPECT_EQ(size, 6u);

    size = 5;
    // With 5 bytes the text does not fit, giving -1 with nothing usable read. A non-string value
    // also gives -1, and an absent value gives 0.
    EXPECT_EQ(QueryPathValue(kKey, "Text", buffer, &size), -1);
    size = sizeof(buffer);
    EXPECT_EQ(QueryPathValue(kKey, "Number", buffer, &size), -1);
    EXPECT_EQ(QueryPathValue(kKey, "Absent", buffer, &size), 0);
    // The key holds no LoginClient value, so the path look-up returns 0.
    EXPECT_EQ(GetDLLPathFromRegistry(DLLTYPE_LOGINCLIENT), 0);
}

TEST_F(BinderTest, KindsOutsideTheRangeAreRefused) {
    const DLLType bad[] = {static_cast<DLLType>(6), static_cast<DLLType>(-1)};
    for (DLLType kind : bad) {
        m_debug.clear();
        // The binder refuses an out-of-range kind, writes one debug line and hands back the handle
        // it was given.
        EXPECT_EQ(LoadUnloadFunctions(kind, UnbindModuleHandle()), UnbindModuleHandle());
        EXPECT_EQ(m_debug.joined(), "LoadUnloadFunctions DLLType case not found\n");
        EXPECT_EQ(LoadDLLType(kind), 0);
        EXPECT_EQ(UnloadDLLType(kind), 0);
        EXPECT_EQ(IsDLLTypeLoaded(kind), 0);
    }
}

// Decorated stdcall names are exported with '@' replaced by '_'; the loader asks for them
// in that form.
TEST(LibraryLoaderModules, DecoratedNamesAreFoundInTheirExportedForm) {
    // Uses the platform loader directly, without the binder.
    platform::ModuleHandle module = platform::LoadLibrary(BINDER_MODULE_LACKING);
    ASSERT_NE(module, nullptr);
    // A look-up with "@" resolves to the export spelled with "_", which returns that spelling.
    platform::FarProc decorated = platform::GetProcAddress(module, "_QUARVE_setstate@8");
    ASSERT_NE(decorated, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char* (*)()>(decorated)(), "_QUARVE_setstate_8");
    // A different decoration suffix matches no export.
    EXPECT_EQ(platform::GetProcAddress(module, "_QUARVE_setstate@12"), nullptr);
    EXPECT_TRUE(platform::FreeLibrary(module));
    // Freeing the only reference unmaps the module.
    EXPECT_FALSE(isMapped(BINDER_MODULE_LACKING));
}

}  // namespace
