/*
 * Fills a ProcessorInfo from CPUID answers. It reads the vendor text from leaf 0, family, model,
 * stepping and feature bits from leaf 1, and 3DNow! from the extended leaf, then lets environment
 * variables switch features off. MachineCpuid answers from the real instruction and is built once,
 * as a function-local static.
 */
#include "dx8/Processor.h"

#include <cpuid.h>
#include <cstdlib>
#include <cstring>

namespace quarve {
namespace {

class MachineCpuid final : public CpuidSource {
public:
    // A maximum standard leaf of 0 counts as no identification instruction.
    bool available() const override { return __get_cpuid_max(0, nullptr) != 0; }
    CpuidRegisters query(uint32_t leaf) const override {
        CpuidRegisters r;
        __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    }
};

constexpr uint32_t kExtendedLeaf = 0x80000000u;
constexpr uint32_t kExtendedFeatures = 0x80000001u;

bool bit(uint32_t word, int n) { return ((word >> n) & 1u) != 0; }

// A present variable may only clear the feature.
void applyOffSwitch(bool& feature, const char* name, const EnvironmentReader& environment) {
    if (!environment) return;
    const char* value = environment(name);
    // atoi gives 0 for "0" and for text with no leading digits, such as "off", so both clear the
    // feature, while "1" keeps it.
    if (value && std::atoi(value) == 0) feature = false;
}

}  // namespace

const CpuidSource& machineCpuid() {
    static const MachineCpuid cpuid;
    return cpuid;
}

ProcessorInfo detectProcessor(const CpuidSource& cpuid, const EnvironmentReader& environment) {
    ProcessorInfo info;
    if (!cpuid.available()) {
        // Without CPUID only the divide test runs, and it only marks a Cyrix part.
        info.cyrix = cpuid.divideKeepsFlags();
        return info;
    }
    const CpuidRegisters leaf0 = cpuid.query(0);
    // The vendor text comes in register order EBX, EDX, ECX, and byte 12 stays the zero the record
    // starts with.
    std::memcpy(info.vendor + 0, &leaf0.ebx, 4);
    std::memcpy(info.vendor + 4, &leaf0.edx, 4);
    std::memcpy(info.vendor + 8, &leaf0.ecx, 4);
    info.intel = std::strcmp(info.vendor, "GenuineIntel") == 0;
    info.amd = !info.intel && std::strcmp(info.vendor, "AuthenticAMD") == 0;
    info.cyrix = std::strcmp(info.vendor, "CyrixInstead") == 0;
    info.centaur = std::strcmp(info.vendor, "CentaurHauls") == 0;
    // Leaf 1 is read only when leaf 0 reports it; otherwise family, model and features stay 0.
    if (leaf0.eax >= 1) {
        const CpuidRegisters leaf1 = cpuid.query(1);
        info.family = static_cast<int>((leaf1.eax >> 8) & 0xF);
        info.model = static_cast<int>((leaf1.eax >> 4) & 0xF);
        info.stepping = static_cast<int>(leaf1.eax & 0xF);
        info.familyAbove4 = info.family > 4;
        info.familyAbove5 = info.family > 5;
        // The standard feature word holds MMX, SSE, the time-stamp counter and CMOV for
        // every vendor; only 3DNow! lives in the extended word.
        info.mmx = bit(leaf1.edx, 23);
        info.sse = bit(leaf1.edx, 25);
        info.timeStampCounter = bit(leaf1.edx, 4);
        info.conditionalMove = bit(leaf1.edx, 15);
    }
    // The extended word is read only when the extended range's highest leaf reaches it.
    if (cpuid.query(kExtendedLeaf).eax >= kExtendedFeatures)
        info.amd3dNow = bit(cpuid.query(kExtendedFeatures).edx, 31);

    applyOffSwitch(info.mmx, "ISMMX", environment);
    applyOffSwitch(info.amd3dNow, "ISK3D", environment);
    applyOffSwitch(info.sse, "ISKNI", environment);
    return info;
}

}  // namespace quarve
