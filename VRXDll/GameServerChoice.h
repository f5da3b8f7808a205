// The game-server host choice. VRXStartGameServer asks one server for its game-server
// hosts and awaits the list; when the list arrives from that server, the command
// processor hands it here instead of to the command callback: every host is measured
// through the connection analyzer and the game server is started on the fastest one.
#pragma once

#include <cstdint>

namespace GameServerChoice {

// Latency of a host as the choice compares it: lower is faster; 0xFFFF when unknown.
inline constexpr uint16_t kUnknownLatency = 0xFFFF;

// The awaited server id and comm id, one pair under one lock; -1 when nothing is awaited.
// Await replaces an earlier pair.
void Await(int32_t serverId, uint32_t commId);
// Clears the pair when it is still exactly this one.
void CancelAwait(int32_t serverId, uint32_t commId);
// The awaited server id (-1 for none).
int32_t AwaitedServer();
// When the server is the awaited one: clears the pair, gives its comm id, true.
bool TakeAwaited(int32_t serverId, uint32_t* commId);

// True for a dotted IPv4 address of four decimal numbers up to 255 (nothing else is
// ever probed: no name is looked up).
bool IsDottedAddress(const char* text);

using LatencyMeasure = uint16_t (*)(const char* address, void* context);
// The host (at most 15 characters and a zero, in 16 bytes) with the lowest latency in a
// decoded GAME_SERVERS_LIST record (entry size, count, entries); the earlier host wins
// a tie, the first host when nothing could be measured, an empty text for an empty or
// malformed list.
void ChooseHost(const uint8_t* list, uint32_t length, LatencyMeasure measure, void* context, char* host);

// Measures a host through the analyzer library, loaded for this one measurement:
// the median of 10 probes. kUnknownLatency for a host that is no dotted address, and
// when the analyzer is missing or fails.
uint16_t MeasureWithAnalyzer(const char* address, void* context);

}  // namespace GameServerChoice

// Handles the awaited list of the server: chooses a host and asks the server to start
// the game server there (START_GAME_SERVER on the awaited comm id). Runs on the
// delivery thread with the registry and server locks held.
void GameServerInterceptCB(int32_t serverId, uint32_t commId, const uint8_t* list, uint32_t length);
