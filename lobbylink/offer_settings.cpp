/*
 * Moves the game offer between its 24 bytes and the struct, judges whether it can be shown and
 * writes the launch script from it. OfferFromBytes takes whatever the bytes hold, so OfferIsSound
 * or PlainMapName has to pass judgement afterwards.
 */
#include "lobbylink/offer_settings.h"

#include <cstdio>
#include <cstring>

namespace lobby {

OfferSettings DefaultOffer() {
  OfferSettings o{};
  o.tag = 1;
  o.gameType = kGameRogue;
  o.flagsToWin = 1;
  // 2 teams, code 4 shifted to 32 and the automatic bit 64 add up to 0x62.
  o.options = 2 | (kJoinInfinite << kOptionJoinShift) | kOptionAutoAssign;
  std::memcpy(o.mapName, "Sun", 4);
  return o;
}

OfferSettings OfferFromBytes(const std::uint8_t* b) {
  OfferSettings o{};
  o.tag = b[0];
  o.gameType = b[1];
  o.flagsToWin = b[2];
  o.reserved = b[3];
  o.options = std::uint32_t(b[4]) | std::uint32_t(b[5]) << 8 | std::uint32_t(b[6]) << 16 | std::uint32_t(b[7]) << 24;
  std::memcpy(o.mapName, b + 8, kMapNameSize);
  return o;
}

void OfferToBytes(const OfferSettings& o, std::uint8_t* b) {
  b[0] = o.tag;
  b[1] = o.gameType;
  b[2] = o.flagsToWin;
  b[3] = o.reserved;
  for (int i = 0; i < 4; ++i) b[4 + i] = std::uint8_t(o.options >> (8 * i));
  std::memcpy(b + 8, o.mapName, kMapNameSize);
}

bool PlainMapName(const char* name, std::size_t size) {
  if (!name) return false;
  std::size_t n = 0;
  while (n < size && name[n] != '\0') {
    const auto c = static_cast<unsigned char>(name[n]);
    if (c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == ';' || c == '/' || c == '\\' || c == ':') return false;
    ++n;
  }
  // `n < size` proves that a zero was found: 16 characters without one stop at n = 16 and are
  // refused.
  return n >= 1 && n <= kMapNameSize - 1 && n < size;
}

bool OfferIsSound(const OfferSettings& o) {
  const int teams = TeamCount(o);
  return o.gameType <= kGameJetDuel && teams >= 2 && teams <= 4 && JoinCode(o) <= kJoinInfinite &&
         o.flagsToWin != 0 && PlainMapName(o.mapName, kMapNameSize);
}

int JoinMinutes(std::uint32_t code) {
  static constexpr int kMinutes[] = {1, 5, 10, 20, 32768};
  // Three bits can carry codes 5 to 7, which have no table entry and count as no limit.
  return code <= kJoinInfinite ? kMinutes[code] : 32768;
}

std::string LaunchScript(const OfferSettings& o) {
  char name[kMapNameSize];
  std::memcpy(name, o.mapName, kMapNameSize);
  // Bounds the `%s` below even if the record's name has no terminator.
  name[kMapNameSize - 1] = '\0';
  char line[96];
  std::string text;
  switch (o.gameType) {
    case kGameRogue:
      std::snprintf(line, sizeof line, "map %s -f%d\n", name, int(o.flagsToWin));
      text += line;
      break;
    case kGameTeam:
      // Three flags, two teams and automatic assignment on "Sun" give "map Sun -f3 -t2 -A".
      std::snprintf(line, sizeof line, "map %s -f%d -t%d%s\n", name, int(o.flagsToWin), TeamCount(o),
                    AutoAssign(o) ? " -A" : "");
      text += line;
      break;
    case kGameJetDuel:
      std::snprintf(line, sizeof line, "map %s -duel\n", name);
      text += line;
      break;
    default:
      break;  // no map line
  }
  std::snprintf(line, sizeof line, "jointime %d\n", JoinMinutes(JoinCode(o)));
  text += line;
  return text;
}

}  // namespace lobby
