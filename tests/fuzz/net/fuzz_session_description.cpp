// What other machines describe of a game, over arbitrary bytes: the first byte chooses
// the reader. A session name that parses publishes a name that parses to the same
// description; game information reads only 32 bytes and keeps its map name ended; the
// colour-group table from random groups holds only colours below 16, each at most once,
// sorted by team.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/net/connection/session_description.h"
#include "game/players/session/game_session.h"

namespace {

bool Same(const SessionDescription& a, const SessionDescription& b) {
  return std::strcmp(a.gameName, b.gameName) == 0 && std::strcmp(a.mapName, b.mapName) == 0 &&
         a.mapByte == b.mapByte && a.mode == b.mode && a.flagsToWin == b.flagsToWin && a.teamCount == b.teamCount &&
         a.playerLimit == b.playerLimit && a.playersIn == b.playersIn && a.joinDeadline == b.joinDeadline &&
         a.startTime == b.startTime;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t which = data[0] % 3;
  ++data;
  --size;
  if (which == 0) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    SessionDescription d;
    if (!SessionDescriptionParseName(d, plat::NetGuid{}, name)) return 0;
    if (strnlen(d.gameName, sizeof d.gameName) > 15 || strnlen(d.mapName, sizeof d.mapName) > 15) __builtin_trap();
    if (d.versionMajor != 1 || d.versionMinor != 2 || d.flagsToWin < 1 || d.flagsToWin > 16) __builtin_trap();
    // Values past what six bits hold (the alphabet's last symbol) are cut when published;
    // what publishes must read back the same.
    const std::string text = SessionDescriptionText(d);
    SessionDescription back;
    if (!SessionDescriptionParseName(back, plat::NetGuid{}, text)) __builtin_trap();
    if (SessionDescriptionText(back) != text) __builtin_trap();
    if (d.mapByte < 64 && d.mode < 64 && d.teamCount < 64 && d.playerLimit < 64 && d.playersIn < 64 &&
        d.joinDeadline <= kSessionMaxTimeSteps * kSessionTimeStepMs &&
        d.startTime <= kSessionMaxTimeSteps * kSessionTimeStepMs && (d.mode & 0xC0) == 0 && !Same(d, back))
      __builtin_trap();
  } else if (which == 1) {
    // Exactly the bytes given, so that a read past them is seen.
    std::vector<std::uint8_t> bytes(data, data + size);
    GameInfo info;
    const bool read = GameInfoRead(&info, bytes.data(), bytes.size());
    if (read != (bytes.size() >= kGameInfoBytes)) __builtin_trap();
    if (read && strnlen(info.mapName, sizeof info.mapName) > 15) __builtin_trap();
  } else {
    // Groups: a length byte and that many bytes each.
    std::vector<std::vector<std::uint8_t>> groups;
    std::size_t at = 0;
    while (at < size) {
      const std::size_t n = std::min<std::size_t>(data[at] % 12, size - at - 1);
      groups.emplace_back(data + at + 1, data + at + 1 + n);
      at += 1 + n;
    }
    ColourGroupData table[kColourGroupCount];
    ColourGroupsFromData(groups, table);
    bool seen[17] = {};
    for (std::size_t i = 0; i < kColourGroupCount; ++i) {
      if (table[i].colour > 16) __builtin_trap();
      if (table[i].colour < 16 && seen[table[i].colour]) __builtin_trap();
      seen[table[i].colour] = true;
      if (i > 0 && table[i - 1].team > table[i].team) __builtin_trap();
    }
  }
  return 0;
}
