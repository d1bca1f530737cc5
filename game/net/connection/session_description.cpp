/*
 * Carries a game's description inside the session's name, and each colour group's record inside
 * the data of a session group. The name reads "game|map|" followed by twelve symbols of 6 bits
 * each. SessionDescriptionPublish builds it and stores it through g_netConnection; the parse
 * functions turn a listed session back into fields. ColourGroupsRead fetches the groups' data from
 * the same connection and hands it to ColourGroupsFromData, which needs no connection. Writer and
 * reader must agree on symbol order and byte positions, so change them in pairs.
 */
#include "game/net/connection/session_description.h"

#include <algorithm>
#include <cstring>

#include "game/net/connection/net_connection.h"

namespace {

char Symbol(unsigned value) { return kSessionSymbols[value & 0x3F]; }

// The alphabet holds one symbol more than 6 bits need: the last ("*") is never
// published, and read it stands for 64, as its place says.
unsigned SymbolValue(char c) {
  for (unsigned i = 0; i + 1 < sizeof kSessionSymbols; ++i)
    if (kSessionSymbols[i] == c) return i;
  // An unknown character reads as 0, the same as the first symbol, so damage here is not reported.
  return 0;
}

// Rounds down to whole steps and stops at the maximum, so a long time saturates instead of
// wrapping when split into two symbols.
std::uint32_t TimeSteps(std::uint32_t ms) { return std::min(ms / kSessionTimeStepMs, kSessionMaxTimeSteps); }

// Copies the text up to the next "|" (at most 15 characters kept, the rest skipped);
// false when no "|" ends it.
bool TakeName(std::string_view& text, char out[16]) {
  const std::size_t bar = text.find('|');
  if (bar == std::string_view::npos) return false;
  const std::size_t keep = std::min<std::size_t>(bar, 15);
  std::memcpy(out, text.data(), keep);
  out[keep] = 0;
  text.remove_prefix(bar + 1);
  return true;
}

}  // namespace

std::string SessionDescriptionText(const SessionDescription& d) {
  std::string text;
  text.append(d.gameName, strnlen(d.gameName, sizeof d.gameName - 1));
  text += '|';
  text.append(d.mapName, strnlen(d.mapName, sizeof d.mapName - 1));
  text += '|';
  const std::uint32_t deadline = TimeSteps(d.joinDeadline), start = TimeSteps(d.startTime);
  // Mode bits 0x80 and 0x40 don't fit in the mode symbol and travel here as 0x10 and 0x20: mode
  // 0xC5 gives symbol 0x05 plus flags 0x30. The low four bits hold flagsToWin less one, so 1 to 16
  // survive the trip, and 0 comes back as 16.
  const unsigned flags = ((d.mode & 0x80) ? 0x10u : 0u) | ((d.mode & 0x40) ? 0x20u : 0u) |
                         (unsigned(d.flagsToWin - 1) & 0x0Fu);
  // Symbol keeps the low 6 bits of each value, so a time takes two symbols, high part first: 130
  // steps go out as 2 and 2, read back as 2 * 64 + 2.
  const unsigned symbols[12] = {d.versionMajor, d.versionMinor, d.mapByte,  d.mode & 0x3Fu,
                                flags,          d.teamCount,    d.playerLimit, d.playersIn,
                                deadline >> 6,  deadline,       start >> 6,    start};
  for (unsigned v : symbols) text += Symbol(v);
  return text;
}

// False means either a missing "|" or another version. In the first case the versions stay 0, as
// cleared here; in the second all fields are filled.
bool SessionDescriptionParseName(SessionDescription& out, const plat::NetGuid& instance, std::string_view name) {
  out = SessionDescription{};
  out.versionMajor = out.versionMinor = 0;
  out.flagsToWin = 0;
  out.instance = instance;
  if (!TakeName(name, out.gameName) || !TakeName(name, out.mapName)) return false;
  unsigned s[12];
  for (unsigned& v : s) {
    if (name.empty()) {
      v = 0;  // the end of the text reads as 0 and is not passed
      continue;
    }
    v = SymbolValue(name.front());
    name.remove_prefix(1);
  }
  out.versionMajor = std::uint8_t(s[0]);
  out.versionMinor = std::uint8_t(s[1]);
  out.mapByte = std::uint8_t(s[2]);
  out.mode = std::uint8_t(s[3]);
  if (s[4] & 0x10) out.mode |= 0x80;
  if (s[4] & 0x20) out.mode |= 0x40;
  out.flagsToWin = std::uint8_t((s[4] & 0x0F) + 1);
  out.teamCount = std::uint8_t(s[5]);
  out.playerLimit = std::uint8_t(s[6]);
  out.playersIn = std::uint8_t(s[7]);
  out.joinDeadline = (s[8] * 64 + s[9]) * kSessionTimeStepMs;
  out.startTime = (s[10] * 64 + s[11]) * kSessionTimeStepMs;
  // Another version's text is read all the same, so that the game browser can say
  // which side needs an update; it is not taken as this version's description.
  return s[0] == 1 && s[1] == 2;
}

bool SessionDescriptionParse(SessionDescription* out, const plat::NetSessionDesc& session) {
  if (!out) return false;
  return SessionDescriptionParseName(*out, session.instance, session.name);
}

std::uint32_t SessionDescriptionPublish(const SessionDescription& desc) {
  const plat::NetSessionDesc* current = g_netConnection.NetGetSessionDesc();
  if (!current) return plat::kNetGeneric;
  // Starting from the current description keeps its other fields; only the name is replaced.
  plat::NetSessionDesc copy = *current;
  copy.name = SessionDescriptionText(desc);
  return g_netConnection.NetSetSessionDesc(copy);
}

void ColourGroupDataWrite(const ColourGroupData& d, std::uint8_t out[kColourGroupDataBytes]) {
  std::memcpy(out, d.name, 4);
  out[4] = d.recordByte;
  out[5] = d.colour;
  out[6] = d.team;
  out[7] = d.member;
  out[8] = d.colourEntry;
}

bool ColourGroupDataRead(ColourGroupData* out, const std::uint8_t* data, std::size_t size) {
  if (!out || !data || size != kColourGroupDataBytes) return false;
  std::memcpy(out->name, data, 4);
  out->recordByte = data[4];
  out->colour = data[5];
  out->team = data[6];
  out->member = data[7];
  out->colourEntry = data[8];
  return true;
}

// Places each group by its colour, a later duplicate replacing the earlier, then sorts by team.
// Afterwards the index is no longer the colour; groups of one team stay in colour order. Data of
// the wrong size is skipped without affecting the result, while a colour out of range makes it
// false but the remaining groups are still read.
bool ColourGroupsFromData(const std::vector<std::vector<std::uint8_t>>& groups, ColourGroupData out[kColourGroupCount]) {
  for (std::size_t i = 0; i < kColourGroupCount; ++i) out[i] = ColourGroupData{};
  bool ok = true;
  const std::size_t n = std::min(groups.size(), kMaxListedGroups);
  for (std::size_t i = 0; i < n; ++i) {
    ColourGroupData d;
    if (!ColourGroupDataRead(&d, groups[i].data(), groups[i].size())) continue;
    if (d.colour >= kColourGroupCount) {
      ok = false;
      continue;
    }
    out[d.colour] = d;
  }
  std::stable_sort(out, out + kColourGroupCount,
                   [](const ColourGroupData& a, const ColourGroupData& b) { return a.team < b.team; });
  return ok;
}

bool ColourGroupsRead(ColourGroupData out[kColourGroupCount]) {
  plat::NetId ids[kMaxListedGroups];
  const std::uint32_t count = g_netConnection.NetListGroups(ids, kMaxListedGroups);
  std::vector<std::vector<std::uint8_t>> groups;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t data[kColourGroupDataBytes];
    const std::uint32_t size = g_netConnection.NetGetData(ids[i], data, sizeof data, 0);
    // The full size: data longer than 9 bytes is not a colour group's.
    if (size == kColourGroupDataBytes) groups.emplace_back(data, data + size);
    else groups.emplace_back();
  }
  return ColourGroupsFromData(groups, out);
}
