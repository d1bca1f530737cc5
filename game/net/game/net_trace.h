// The trace of a network game (TARVEX_TRACE). The world of each machine is its own
// simulation plus what the others report, so the single-player world hash cannot
// agree between machines; what every machine shares are the tick messages. The line
// of tick n hashes, in player-id order, every machine's tick message of that tick as
// this machine wrote or accepted it, and is written once every machine of the game
// has sent a tick a second later (a machine that left: up to its last message). Each
// second a "shared" line hashes the shared state: buildings, destroyed complexes,
// scores, vehicle counts, members and teams, and the roster once it is filled. It
// holds every change made anywhere up to this machine's shared line of the second
// before, or it says up to which earlier line ("upto <second>": the latest whose time
// this machine has applied all others' tick messages to), or "behind" (none kept),
// or "joining" while this machine is brought up to date. With
// TARVEX_NET_TRACE_PARTS a "sharedparts" line follows with each part's hash.
#pragma once

#include <cstddef>
#include <cstdint>

class NetGameSession;

void NetTraceReset();
// A received tick message of `sender` at `time`: false (to be dropped) when it is not
// newer than the sender's last.
bool NetTraceAcceptTick(std::uint32_t sender, std::uint32_t time);
void NetTraceOwnTick(std::uint32_t self, std::uint32_t time, const std::uint8_t* records, std::size_t n);
void NetTraceAcceptedTick(std::uint32_t sender, std::uint32_t time, const std::uint8_t* records, std::size_t n);
void NetTracePlayerGone(std::uint32_t player);
// After each own tick: writes the lines that are complete, and the shared line when
// the tick began a new second.
void NetTraceTick(NetGameSession* session, std::uint32_t time);
void NetTraceFinish();
// The hash of the shared state of the game.
std::uint64_t NetSharedStateHash(const NetGameSession& session);
