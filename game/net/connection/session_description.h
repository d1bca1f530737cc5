// How a network game describes itself to machines that have not joined it: the
// session's name carries a SessionDescription as text (game, map and state, for the
// game browser), the "Game" group's data is the game's 32-byte GameInfo (see
// game_session.h), and each colour group "*NN*" carries the 9 bytes of one
// participant (ColourGroupData).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/net_play.h"

struct SessionDescription {
  plat::NetGuid instance{};  // the session's instance id
  char gameName[16] = {};    // at most 15 characters and a 0
  char mapName[16] = {};
  std::uint8_t versionMajor = 1;
  std::uint8_t versionMinor = 2;
  std::uint8_t mapByte = 0;     // parameter byte 15 of the game's map
  std::uint8_t mode = 0;        // the GameInfo mode byte
  std::uint8_t flagsToWin = 1;  // 1 to 16
  std::uint8_t teamCount = 0;   // while the game runs; the winning team once it has ended
  std::uint8_t playerLimit = 0;
  std::uint8_t playersIn = 0;       // participants in play
  std::uint32_t joinDeadline = 0;   // game ms when joining closes; 0 after the end
  std::uint32_t startTime = 0;      // the host's game ms when the description was published
};

// The symbols of the text's state part; a symbol stands for its index (0 to 63 are
// published).
inline constexpr char kSessionSymbols[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ%&*";
// Times travel in steps of 30 s, at most 4095 of them (the two symbols' 12 bits).
inline constexpr std::uint32_t kSessionTimeStepMs = 30000;
inline constexpr std::uint32_t kSessionMaxTimeSteps = 4095;

// The session name of a description: "GAME|MAP|" and 12 symbols. A value that does not
// fit its symbol is cut to its low 6 bits; a time past 4095 steps is published as
// 4095 steps (it would wrap to a small one).
std::string SessionDescriptionText(const SessionDescription& desc);
// Reads a session name into `out` (cleared first, `instance` copied): false when the
// map name has no "|" behind it or the version is not 1.2 (another version's fields
// are read all the same; the version says which side is older).
bool SessionDescriptionParseName(SessionDescription& out, const plat::NetGuid& instance, std::string_view name);
// Fills the description from a listed or current session's instance id and name.
bool SessionDescriptionParse(SessionDescription* out, const plat::NetSessionDesc& session);
// Sets the description as the current session's name (the host only): 0 or the failure;
// 0x80004005 when no session description is available.
std::uint32_t SessionDescriptionPublish(const SessionDescription& desc);

// The data of a colour group: one participant record's identity.
struct ColourGroupData {
  char name[4] = {};             // the participant's 4-letter name
  std::uint8_t recordByte = 0;   // the record byte behind the name
  std::uint8_t colour = 16;      // 0 to 15, 16 none
  std::uint8_t team = 16;        // 16 none
  std::uint8_t member = 255;     // the player's local slot on its machine, 255 none
  std::uint8_t colourEntry = 0;  // the colour-entry byte of the join
};
inline constexpr std::size_t kColourGroupDataBytes = 9;
inline constexpr std::size_t kColourGroupCount = 16;
inline constexpr std::size_t kMaxListedGroups = 32;

void ColourGroupDataWrite(const ColourGroupData& data, std::uint8_t out[kColourGroupDataBytes]);
// False unless exactly 9 bytes are given.
bool ColourGroupDataRead(ColourGroupData* out, const std::uint8_t* data, std::size_t size);
// The table of 16 colours from the data of a session's groups (at most the first 32):
// data of exactly 9 bytes with a colour below 16 fills that colour's entry; other
// sizes are ignored; a colour of 16 or more makes the answer false. The entries end
// sorted by team.
bool ColourGroupsFromData(const std::vector<std::vector<std::uint8_t>>& groups, ColourGroupData out[kColourGroupCount]);
// The same from the colour groups of the current session.
bool ColourGroupsRead(ColourGroupData out[kColourGroupCount]);
