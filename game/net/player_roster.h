// The player roster of the game's statistics: one record per colour with the word of
// achievement and state flags that the vehicles clear when they are destroyed or
// take off. Until network play is built the records only hold what is written here.
#pragma once

#include <cstdint>

struct RosterRecord {
  char name[8] = {};
  std::uint32_t playerId = 0;
  std::uint32_t flags = 0;
  std::uint8_t extra = 0;
  std::uint8_t team = 16;
  std::uint8_t localSlot = 255;
  std::uint8_t captures = 0;
  std::uint32_t points = 0;
  std::uint16_t counters[2] = {};  // flag towers destroyed, primary buildings destroyed
  std::uint32_t kills = 0;
  std::uint8_t flag15Count = 0;
  std::uint8_t retriesLeft = 0;
  std::uint32_t assets = 0;
};

inline constexpr int kRosterRecords = 16;
extern RosterRecord g_playerRoster[kRosterRecords];
// Whether the game the roster was last filled from had teams.
extern bool g_rosterTeamGame;

// The flag bits the vehicles clear (what they mean is the statistics' business): a
// vehicle of the colour destroyed by a hit, an aircraft of it taking off, an ASV of
// it taking off.
inline constexpr std::uint32_t kRosterFlagsClearedByKill = 0x1000;
inline constexpr std::uint32_t kRosterFlagsClearedByAircraft = 0x90000;
inline constexpr std::uint32_t kRosterFlagsClearedByAsv = 0x80000;

// The bit set in the attacking colour's record when its hit sinks a carrier.
inline constexpr std::uint32_t kRosterFlagSankCarrier = 0x8000;

// Sets the bits of `mask` in the flag word of a colour 0..15; other colours are none.
void RosterSetFlag(int colour, std::uint32_t mask);
// Clears the bits of `mask` in the flag word of a colour 0..15; other colours are none.
void RosterClearFlags(int colour, std::uint32_t mask);

class NetMessageBuffer;
// The roster's messages between games: a machine's request for the records (answered
// to `to`), a received roster message, and the retries to machines that still owe
// their entries. Until the roster is built nothing is kept, sent or asked for.
void RosterSend(std::uint32_t to);
void RosterReceive(NetMessageBuffer* message);
void RosterRequestRetry();
