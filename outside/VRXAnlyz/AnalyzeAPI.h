// The connection analyzer's C interface, as the network-play libraries bind it by name
// from "AnalyzeAPI.so". Every call returns a status: 0, or a negative VRX status code.
//
// Opening nests: each AnalyzeInit or AnalyzeProtocolInit needs its own close, and a
// measurement needs the protocol open (AnalyzeProtocolInit alone is enough). All calls
// may be made from several threads at once.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Size of the record that AnalyzeLatency fills.
#define ANALYZE_LATENCY_RESULT_SIZE 12

// The record AnalyzeLatency fills, unsigned 16-bit fields in host byte order:
//   byte 0  probes sent          byte 2  probes answered
//   byte 4  fastest answer (ms)  byte 6  median answer (ms)   byte 8  slowest answer (ms)
//   byte 10 zero
// The times are 0 when nothing answered.

int32_t AnalyzeInit(void);
int32_t AnalyzeProtocolInit(void);
// Sends count UDP probes, one after another, to host (a dotted IPv4 address; names are
// not looked up) at the port configured in the registry value
// "HKEY_LOCAL_MACHINE\SOFTWARE\Orrenbrook\Vexmoor\VRXAnlyz" "ProbePort", waiting at
// most 200 ms for each answer. Returns 0 when at least one probe was answered, -92 when
// none was, -82 while the protocol is not open, -60 for a host that is no such address,
// -61 for a count outside 1 to 100, -62 for a null result, -38 without a usable port,
// -88 when the probe socket cannot be made or a probe cannot be sent.
int32_t AnalyzeLatency(const char* host, int32_t count, uint8_t* result);
int32_t AnalyzeProtocolClose(void);
int32_t AnalyzeClose(void);

#ifdef __cplusplus
}
#endif
