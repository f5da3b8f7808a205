// The game-server host choice. VRXStartGameServer loads the connection analyzer, asks one
// server for its game-server hosts and awaits the list; when the list arrives from that
// server, the command processor takes it instead of handing it to the command callback,
// and the delivery thread, once it has released its locks, measures every host through the
// analyzer's functions bound on the game's thread and has the game server started on the
// fastest one. The delivery thread never loads, unloads or looks up a library: an unload
// of a library holds the system loader, maybe while its detach waits for this library's
// threads.
#pragma once

#include <atomic>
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
// When the server is the awaited one: clears the pair, gives its comm id, true. The choice
// is then under way, and keeps the analyzer loaded, until EndChoice.
bool TakeAwaited(int32_t serverId, uint32_t* commId);
// A choice taken by TakeAwaited is done with (answered or not).
void EndChoice();

// The analyzer is loaded and its functions bound by the first of these calls (a load that
// failed is tried again by the next), and kept while a choice is awaited or under way.
// Only on a thread that may call the system loader: never on the delivery thread.
void LoadAnalyzer();
// Unloads the analyzer when nothing is awaited and no choice is under way, on such a thread.
void UnloadAnalyzerWhenUnused();
// At the last detach, once the delivery thread has stopped or been given up on: nothing
// is awaited any more, and the analyzer is unloaded unless a choice is still under way (a
// delivery thread given up on while it measures keeps it mapped).
void EndChoicesAtDetach();

// True for a dotted IPv4 address of four decimal numbers up to 255 (nothing else is
// ever probed: no name is looked up).
bool IsDottedAddress(const char* text);

using LatencyMeasure = uint16_t (*)(const char* address, void* context);
// The host (at most 15 characters and a zero, in 16 bytes) with the lowest latency in a
// decoded GAME_SERVERS_LIST record (entry size, count, entries); the earlier host wins
// a tie, the first host when nothing could be measured, an empty text for an empty or
// malformed list.
void ChooseHost(const uint8_t* list, uint32_t length, LatencyMeasure measure, void* context, char* host);

// Measures a host through the analyzer's functions bound by LoadAnalyzer, within a choice
// (between TakeAwaited and EndChoice), calling no loader function: the median of 10
// probes. kUnknownLatency for a host that is no dotted address, and when the analyzer
// could not be loaded or fails. The context is not used.
uint16_t MeasureWithAnalyzer(const char* address, void* context);

}  // namespace GameServerChoice

class cServers;

// Answers the awaited list of a server: measures every host, chooses one and asks that
// server to start the game server there (START_GAME_SERVER on the awaited comm id).
// Runs on the delivery thread once it has released its locks, so the measurement holds
// none of the library's locks; the registry and server locks are held only to check that
// this very server incarnation is still registered and not logging off, and to queue the
// request. A server gone meanwhile (logged off, or replaced by a new one with its id)
// gets nothing. Once `stopping` is set (the library is being detached) no further host
// is measured and nothing is started.
void GameServerInterceptCB(cServers& registry, int32_t serverId, uint64_t incarnation, uint32_t commId,
                           const uint8_t* list, uint32_t length, GameServerChoice::LatencyMeasure measure,
                           void* context, const std::atomic<bool>& stopping);
