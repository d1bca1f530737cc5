// A player's career: the record file "<name>_SW.DAT" (single play) or "<name>_MW.DAT"
// (split screen and network games) of 31 little-endian 32-bit words, read from the
// user's configuration folder (then the program's, then the CD's) and written to the
// user's. The same layout holds the awards and counters of one game just played.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kRecordWords = 31;
inline constexpr std::size_t kRecordBytes = 4 * kRecordWords;

// The words of a record.
enum RecordWord {
  kWordPoints = 0,      // career points (one level is 10000)
  kWordDamage = 1,      // damage made
  kWordRibbon0 = 2,     // ribbons R0..R11 won: words 2..13
  kWordMedal0 = 14,     // medals M0..M8 won: words 14..22
  kWordSpecial1 = 23,   // special achievements of groups 1, 2, 3: words 23..25
  kWordVehicles = 26,   // vehicles destroyed
  kWordCarriers = 27,   // carriers destroyed
  kWordBuildings = 28,  // primary buildings destroyed
  kWordFlags = 29,      // flags captured
  kWordTowers = 30,     // flag towers destroyed
};
inline constexpr int kRibbonCount = 12, kMedalCount = 9, kSpecialGroups = 3;
inline constexpr std::uint32_t kPointsPerLevel = 10000;

using PlayerRecord = std::array<std::uint32_t, kRecordWords>;

void RecordToBytes(const PlayerRecord& record, std::uint8_t (&bytes)[kRecordBytes]);
PlayerRecord RecordFromBytes(const std::uint8_t* bytes);

// The record file's name: the player's name and "_SW.DAT" or "_MW.DAT". Empty for a
// name that is not 1 to 4 letters or digits, which never becomes a file name.
std::string PlayerRecordFileName(const char* name, bool multiplayer);

// Reads the record of a name into `buffer`: 1 when the file holds exactly `size` bytes
// and all were read, else 0. A file of another length is damaged: an "ERROR: " line
// says so and it is kept beside as "<file>.bad", so that a new career starts.
int PlayerRecordRead(const char* name, bool multiplayer, void* buffer, std::size_t size);
// Writes `size` bytes as the record of a name in the user's configuration folder (made
// when missing), whole or not at all. 1, or 0 when it cannot be written.
int PlayerRecordWrite(const char* name, bool multiplayer, const void* buffer, std::size_t size);

// The record of a name (all zero when it cannot be read); `found` says whether it was.
PlayerRecord ReadPlayerRecord(const char* name, bool multiplayer, bool* found = nullptr);
bool WritePlayerRecord(const char* name, bool multiplayer, const PlayerRecord& record);
