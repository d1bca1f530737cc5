// The records of the other machines of a network game: each one's world-record
// buffer, the colours it plays and, on the host, the catch-up that brings a machine
// entering a running game up to date (mines, carriers, destroyed complexes, changed
// buildings), spread over ticks within a send budget.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "game/net/transport/net_buffer.h"

class NetGameSession;
struct MineSnapshotRecord;

inline constexpr std::uint32_t kMachineBufferBytes = 1024;

struct MachineData {
  ListNode link;
  NetMessageBuffer buffer;      // its world-record batch; receiver = the player
  std::uint32_t playerId = 0;
  std::uint8_t catchUpPhase = 0;  // 0 done, 1 mines, 2 carriers, 3 complexes, 4 buildings
  std::uint16_t catchUpIndex = 0;
  std::uint16_t minesLeft = 0;
  MineSnapshotRecord* mineSnapshot = nullptr;
  ListHead participants;        // the colours this machine plays
  MachineData() { link.owner = this; }
  ~MachineData();
  MachineData(const MachineData&) = delete;
  MachineData& operator=(const MachineData&) = delete;
};

// The record of a player's machine, made on first use; null for 0, this machine's
// own player or when it cannot be stored as the player's local value.
MachineData* MachineDataFor(std::uint32_t playerId);
// The record if it exists (never made here).
MachineData* MachineDataFind(std::uint32_t playerId);
// Destroys the record of a player (its colours unbound), when there is one.
void MachineDataDestroy(std::uint32_t playerId);
// Destroys every record (the end of the network game).
void MachineDataDestroyAll();
// The catch-up estimate in bytes of the present world.
std::uint32_t CatchUpEstimate();

void CatchUpStart(MachineData* record);
// Answers the bits used.
std::int32_t CatchUpStep(MachineData* record, std::int32_t budgetBits);
// Once per tick: shares the host's budget and steps every record.
void CatchUpTick(NetGameSession* session);

// The world-record buffer of the machine that plays `colour` (null: played here or by
// nobody).
NetMessageBuffer* ColourMachineBuffer(int colour);
