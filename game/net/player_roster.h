// The player roster: one record per colour with what the menus show after a game
// (name, team, captures, points, kills, the word of achievement and state flags) and
// what the game knows of every player. In a network game roster messages make the
// records equal on all machines; each machine is the authority for the colours it
// plays. The vehicles clear flag bits when they are destroyed or take off.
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

// Flag bits of a record.
inline constexpr std::uint32_t kRosterTookPart = 0x1;
inline constexpr std::uint32_t kRosterCheated = 0x2;
inline constexpr std::uint32_t kRosterTeamWon = 0x4;
inline constexpr std::uint32_t kRosterFinal = 0x8;
inline constexpr std::uint32_t kRosterNeverSent = 0x10;
inline constexpr std::uint32_t kRosterNotHuman = 0x20;
inline constexpr std::uint32_t kRosterWonTeamGame = 0x100;
inline constexpr std::uint32_t kRosterWonFreeGame = 0x200;
inline constexpr std::uint32_t kRosterKeptJeeps = 0x800;
inline constexpr std::uint32_t kRosterStations = 0x2000;
inline constexpr std::uint32_t kRosterBombsUnused = 0x4000;
inline constexpr std::uint32_t kRosterJetsAndHelis = 0x10000;
inline constexpr std::uint32_t kRosterHadJeeps = 0x20000;
inline constexpr std::uint32_t kRosterEnemyNearWin = 0x40000;
inline constexpr std::uint32_t kRosterClearedFlags = 0x81000;
// What a losing record keeps at the end, and every record sent before it is final.
inline constexpr std::uint32_t kRosterLoserMask = 0xfff083ff;
// Records whose local slot is below this are this machine's: only they are sent.
inline constexpr std::uint8_t kLocalSlotsSent = 4;
// Roster requests a record allows after each fill, and their spacing (frame time).
inline constexpr int kRosterRetries = 30;
inline constexpr std::uint32_t kRosterRetryMs = 10000;

// Program-wide roster state: filled from the game (once per game, until the next
// clear), the sum of all colours' assets, the frame time of the next request round,
// and whether the last game had no teams.
extern bool g_rosterFilled;
extern std::uint32_t g_rosterAssetTotal;
extern std::uint32_t g_nextRosterRequest;
extern bool g_rosterLastGameNoTeams;

// A received flag bit (NetMsgRosterFlag): ORs 1 << (bit & 31) into the colour's
// flags and counts bit 15. False (nothing changed) for a colour that is not 0..15.
bool RosterReceiveFlag(int colour, int bit);

class NetMessageBuffer;
// Sends the entries of `colour` (16: all) whose local slot is below 4 to `target` (0:
// the game's "Game" group); a failed send to a machine goes to every player. Only
// while connected; false when nothing could be sent (or there was nothing to send).
bool RosterSend(std::uint32_t target, int colour = 16);
// Reads a roster message: {9, count, count x entry}. Its sender is the machine whose
// colours the entries may change.
void RosterReceive(NetMessageBuffer* message);
// At most every 10 s of frame time: asks each machine that still owes a record for
// its roster (30 times at most per record); a failed send forgets that machine.
void RosterRequestRetry();
// Builds a roster message of `colour` (16: all) into the buffer: false when no record
// has an entry to send.
bool RosterWriteMessage(NetMessageBuffer* buffer, int colour);
