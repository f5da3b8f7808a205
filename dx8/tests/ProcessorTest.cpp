/*
 * Checks processor detection and the memory routines chosen from it against scripted
 * identification answers. TableCpuid returns fixed register sets per leaf, and machine builds the
 * usual leaf tables from a vendor string, a family and feature words. tableEnvironment answers
 * variable lookups from g_environment, which each case sets before calling detectProcessor and
 * which is cleared afterwards. The detected ProcessorInfo then goes to chooseMemoryRoutines, so
 * each row pins both the feature flags and the fill and copy routines they lead to. A last test
 * runs detection on the real processor.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "dx8/FastMemory.h"
#include "dx8/Processor.h"

namespace {

using quarve::CpuidRegisters;

// Answers from a table; leaves not listed read as zeros, as unsupported leaves do.
class TableCpuid final : public quarve::CpuidSource {
public:
    // Reported by available(). False models a processor without the identification instruction, as
    // the no-identification and old cyrix cases use.
    bool hasInstruction = true;
    // Answer of divideKeepsFlags. The old cyrix cases set it together with a missing
    // identification instruction and expect the cyrix flag.
    bool cyrixDivide = false;
    std::map<uint32_t, CpuidRegisters> leaves;

    bool available() const override { return hasInstruction; }
    CpuidRegisters query(uint32_t leaf) const override {
        auto it = leaves.find(leaf);
        return it == leaves.end() ? CpuidRegisters{} : it->second;
    }
    bool divideKeepsFlags() const override { return cyrixDivide; }
};

// Packs the 12 vendor characters into ebx, edx and ecx in that order, which is how leaf 0 returns
// them; the thirteenth array element is the terminator and is not copied. eax carries the highest
// standard leaf.
CpuidRegisters vendorLeaf(const char (&vendor)[13], uint32_t highest) {
    CpuidRegisters r;
    r.eax = highest;
    std::memcpy(&r.ebx, vendor + 0, 4);
    std::memcpy(&r.edx, vendor + 4, 4);
    std::memcpy(&r.ecx, vendor + 8, 4);
    return r;
}

// Feature bits of the leaf 1 edx word. The 3D extension bit is set only in the extended leaf's edx
// word.
constexpr uint32_t kMmx = 1u << 23, kSse = 1u << 25, kTsc = 1u << 4, kCmov = 1u << 15, k3dNow = 1u << 31;

// Leaf 0 reports leaf 1 as the highest, and leaf 1 eax packs family, model 3 and stepping 2, so
// family 6 gives 0x632. Extended leaves exist only when extended is set, with 0x80000000 reporting
// 0x80000001 as the highest.
TableCpuid machine(const char (&vendor)[13], int family, uint32_t leaf1Edx, bool extended = false,
                   uint32_t extendedEdx = 0) {
    TableCpuid t;
    t.leaves[0] = vendorLeaf(vendor, 1);
    t.leaves[1] = CpuidRegisters{static_cast<uint32_t>(family << 8 | 3 << 4 | 2), 0, 0, leaf1Edx};
    if (extended) {
        t.leaves[0x80000000u] = CpuidRegisters{0x80000001u, 0, 0, 0};
        t.leaves[0x80000001u] = CpuidRegisters{0, 0, 0, extendedEdx};
    }
    return t;
}

std::map<std::string, std::string> g_environment;
// Returns null for unset names. A returned pointer lives inside g_environment and stays valid only
// until the map is next replaced.
const char* tableEnvironment(const char* name) {
    auto it = g_environment.find(name);
    return it == g_environment.end() ? nullptr : it->second.c_str();
}

// One expectation row: the scripted answers, the variables in force, the three expected flags and
// the fill and copy routines expected from chooseMemoryRoutines.
struct DetectionCase {
    const char* name;
    TableCpuid cpuid;
    std::map<std::string, std::string> environment;
    bool mmx, sse, amd3dNow;
    quarve::FillRoutine fill;
    quarve::CopyRoutine copy;
};

TEST(ProcessorDetection, FeaturesAndRoutinesFollowTheAnswers) {
    TableCpuid none;
    none.hasInstruction = false;
    // A copy of none with the divide quirk added: no identification instruction, yet detected as
    // an old cyrix part.
    TableCpuid cyrixOld = none;
    cyrixOld.cyrixDivide = true;
    // Bit 25 of the extended word is no SSE bit: an AMD part that reports SSE only in
    // leaf 1 still has it, one that sets bit 25 only in the extended word has not.
    const DetectionCase cases[] = {
        {"no identification", none, {}, false, false, false, quarve::plainFill, quarve::plainCopy},
        {"intel without mmx", machine("GenuineIntel", 5, kTsc), {}, false, false, false, quarve::plainFill,
         quarve::floatingPointCopy},
        {"intel 486", machine("GenuineIntel", 4, 0), {}, false, false, false, quarve::plainFill, quarve::plainCopy},
        {"intel with mmx", machine("GenuineIntel", 6, kMmx | kTsc | kCmov), {}, true, false, false,
         quarve::mmxFill, quarve::mmxCopy},
        {"intel with sse", machine("GenuineIntel", 6, kMmx | kSse | kTsc | kCmov), {}, true, true, false,
         quarve::sseFill, quarve::sseCopy},
        {"intel with sse, ISKNI 0", machine("GenuineIntel", 6, kMmx | kSse), {{"ISKNI", "0"}}, true, false, false,
         quarve::mmxFill, quarve::mmxCopy},
        {"intel with sse, ISKNI 1", machine("GenuineIntel", 6, kMmx | kSse), {{"ISKNI", "1"}}, true, true, false,
         quarve::sseFill, quarve::sseCopy},
        {"ISKNI 1 cannot add sse", machine("GenuineIntel", 6, kMmx), {{"ISKNI", "1"}, {"ISMMX", "1"}}, true, false,
         false, quarve::mmxFill, quarve::mmxCopy},
        {"ISMMX 0", machine("GenuineIntel", 6, kMmx), {{"ISMMX", "0"}}, false, false, false, quarve::plainFill,
         quarve::floatingPointCopy},
        {"amd with 3dnow", machine("AuthenticAMD", 5, kMmx | kTsc, true, kMmx | k3dNow), {}, true, false, true,
         quarve::mmxFill, quarve::mmxCopy},
        {"amd, ISK3D 0", machine("AuthenticAMD", 5, kMmx, true, kMmx | k3dNow), {{"ISK3D", "0"}}, true, false, false,
         quarve::mmxFill, quarve::mmxCopy},
        {"amd with sse in leaf 1 only", machine("AuthenticAMD", 6, kMmx | kSse, true, kMmx | k3dNow), {}, true, true,
         true, quarve::sseFill, quarve::sseCopy},
        {"amd with bit 25 only in the extended word", machine("AuthenticAMD", 6, kMmx, true, kMmx | kSse), {}, true,
         false, false, quarve::mmxFill, quarve::mmxCopy},
        {"old cyrix", cyrixOld, {}, false, false, false, quarve::plainFill, quarve::plainCopy},
    };
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced for each case so no variable from an earlier row reaches the next detection.
        g_environment = c.environment;
        const quarve::ProcessorInfo info = quarve::detectProcessor(c.cpuid, tableEnvironment);
        EXPECT_EQ(info.mmx, c.mmx);
        EXPECT_EQ(info.sse, c.sse);
        EXPECT_EQ(info.amd3dNow, c.amd3dNow);
        const quarve::MemoryRoutines routines = quarve::chooseMemoryRoutines(info);
        EXPECT_EQ(routines.fill, c.fill);
        EXPECT_EQ(routines.copy, c.copy);
    }
    // Cleared so later tests start with no variables set.
    g_environment.clear();
}

TEST(ProcessorDetection, IdentityFields) {
    g_environment.clear();
    TableCpuid cyrixOld;
    cyrixOld.hasInstruction = false;
    cyrixOld.cyrixDivide = true;
    // Without the instruction, the cyrix flag still comes from division keeping the flags.
    EXPECT_TRUE(quarve::detectProcessor(cyrixOld, tableEnvironment).cyrix);

    const quarve::ProcessorInfo info =
        quarve::detectProcessor(machine("CentaurHauls", 6, kMmx | kTsc | kCmov), tableEnvironment);
    EXPECT_STREQ(info.vendor, "CentaurHauls");
    EXPECT_TRUE(info.centaur);
    EXPECT_FALSE(info.intel || info.amd || info.cyrix);
    // Family, model and stepping are read back from the 0x632 word that machine packs into leaf 1
    // eax.
    EXPECT_EQ(info.family, 6);
    EXPECT_EQ(info.model, 3);
    EXPECT_EQ(info.stepping, 2);
    // Family 6 exceeds both 4 and 5, and the leaf 1 edx word carries the counter and conditional
    // move bits.
    EXPECT_TRUE(info.familyAbove4 && info.familyAbove5);
    EXPECT_TRUE(info.timeStampCounter && info.conditionalMove);
}

TEST(ProcessorDetection, ThisMachineHasSseOnEveryX86_64) {
    // Real answers with a null lookup, so no variables apply. Every x86-64 processor has MMX and
    // SSE, hence the unconditional expectations.
    const quarve::ProcessorInfo info = quarve::detectProcessor(quarve::machineCpuid(), nullptr);
    EXPECT_TRUE(info.mmx);
    EXPECT_TRUE(info.sse);
    EXPECT_TRUE(info.intel || info.amd || info.vendor[0] != 0);
}

}  // namespace
