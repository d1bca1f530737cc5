// Random listed-game descriptions and colour-group tables through the game browser's
// row, information, label and join texts: no overread, every text printable and of
// its width.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/frontend/browser_list/game_rows.h"
#include "game/frontend/browser_list/session_list.h"

namespace {

bool Printable(const std::string& s) {
  for (char c : s)
    if (c != '\n' && (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t split = std::min<std::size_t>(data[0], size - 1);
  const std::string_view name(reinterpret_cast<const char*>(data + 1), split);
  plat::NetSessionDesc desc;
  desc.name = std::string(name);
  SessionList list;
  if (!SessionListUpdate(list, desc)) return 0;
  const SessionDescription& d = list.entries[0].description;
  const std::string row = GameRowText(d);
  if (!Printable(row) || row.size() < 58) __builtin_trap();
  const GameInfoValues v = GameInfoText(d, int(data[1]) - 1, int(size) - 100);
  for (const std::string* s : {&v.kind, &v.map, &v.level, &v.inGame, &v.gameTime, &v.joinTime, &v.ping})
    if (!Printable(*s) || s->size() < 18) __builtin_trap();
  MapNameIsPlain(d.mapName);
  JoinCheck(d, true, 1 + data[1] % 4, (data[1] & 8) != 0);

  // The rest: 16 colour-group records of 9 bytes each, as another machine sends them.
  std::vector<std::vector<std::uint8_t>> groups;
  for (std::size_t at = 1 + split; at + 9 <= size && groups.size() < 32; at += 9)
    groups.emplace_back(data + at, data + at + 9);
  ColourGroupData table[kColourGroupCount];
  const bool valid = ColourGroupsFromData(groups, table);
  for (const ColourGroupData& g : table) {
    const std::string label = PlayerLabelText(g, valid);
    if (!Printable(label) || label.size() > 4) __builtin_trap();
  }
  const TeamNames names = TeamChoiceNames(table);
  if (names.listed > int(kColourGroupCount)) __builtin_trap();
  return 0;
}
