// Processor identification for choosing the fill and copy routines. Detection is a pure
// function of a CPUID source, so tests feed it tables of answers; the machine's own
// source uses the identification instruction.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quarve {

struct CpuidRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

class CpuidSource {
public:
    virtual ~CpuidSource() = default;
    // False when the identification instruction is missing (flag bit 21 cannot toggle).
    virtual bool available() const = 0;
    virtual CpuidRegisters query(uint32_t leaf) const = 0;
    // The old divide test: true when dividing 5 by 2 leaves the arithmetic flags alone.
    virtual bool divideKeepsFlags() const { return false; }
};

// The processor this program runs on.
const CpuidSource& machineCpuid();

struct ProcessorInfo {
    char vendor[13] = {};
    int family = 0, model = 0, stepping = 0;
    bool intel = false, amd = false, cyrix = false, centaur = false;
    bool familyAbove4 = false, familyAbove5 = false;
    bool mmx = false, sse = false, amd3dNow = false, timeStampCounter = false, conditionalMove = false;
};

// Environment lookup: the value of a variable, or nullptr when it is absent.
using EnvironmentReader = std::function<const char*(const char* name)>;

// Reads the processor's identity and features. The variables "ISMMX", "ISK3D" and
// "ISKNI" can switch MMX, 3DNow! and SSE off (value 0); they never switch on a feature
// the processor lacks, since the routines would then fault.
ProcessorInfo detectProcessor(const CpuidSource& cpuid, const EnvironmentReader& environment);

}  // namespace quarve
