#include "game/frontend/screens/host_setup/host_setup_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/core/data/ui_record.h"
#include "game/frontend/screens/map_table/map_list.h"

namespace hostsetup {

const Rect kAreaRects[kAreas] = {
    {462, 375, 585, 474}, {30, 401, 193, 473}, {271, 401, 323, 449}, {8, 138, 206, 216},   {8, 225, 204, 302},
    {8, 310, 181, 350},   {594, 419, 640, 480}, {281, 300, 374, 351}, {466, 301, 610, 345},
};

bool MapSuits(const char* mapName, std::int32_t gameKind) {
  const bool duel = gameKind == kDuel;
  const MapHeaderFacts facts = ReadMapFacts(mapName, duel ? MapMode::kDuel : MapMode::kMulti);
  return facts.loads && (duel || facts.capacity >= 1);
}

std::string AddressLine(const std::vector<std::string>& addresses) {
  std::string line;
  for (std::size_t i = 0; i < addresses.size() && i < 2; ++i) line += (i ? ", " : "") + addresses[i];
  return line;
}

int FlagsEntries(std::int32_t gameKind, int teamsEntry) {
  if (gameKind == kDuel) return 0;
  if (gameKind == kTeam) return std::clamp(teamsEntry, 1, 3);
  return 15;
}

int AreaAt(int x, int y) {
  for (int i = 0; i < kAreas; ++i)
    if (kAreaRects[i].Holds(x, y)) return i;
  return kAreaNone;
}

std::uint32_t JoinDeadlineMs(int joinEntry) {
  switch (joinEntry) {
    case 1: return 60000;
    case 2: return 300000;
    case 3: return 600000;
    case 4: return 1200000;
    case 5: return kSessionMaxTimeSteps * kSessionTimeStepMs;
    default: return 0;
  }
}

SessionDescription SetupDescription(const UiData& ui, bool mapLit) {
  SessionDescription d;
  auto copy = [](char* to, std::size_t size, const char* from, std::size_t fromSize) {
    const std::size_t n = std::min(size - 1, std::size_t(strnlen(from, fromSize)));
    std::memcpy(to, from, n);
    to[n] = 0;
  };
  copy(d.gameName, sizeof d.gameName, ui.gameName, sizeof ui.gameName);
  if (mapLit) copy(d.mapName, sizeof d.mapName, ui.mapName, sizeof ui.mapName);
  d.versionMajor = 1;
  d.versionMinor = 2;
  d.mapByte = 0;
  // Not started (0x20), with the kind bits the started game will carry, so that a
  // browser's row and information page show the kind being set up: Rogue and Duel
  // play without teams (0x10, 0x40), a duel is the jets' kind (0x04).
  d.mode = 0x20;
  if (ui.gameKind == kRogue) d.mode |= 0x10 | 0x40;
  if (ui.gameKind == kDuel) d.mode |= 0x04 | 0x10 | 0x40;
  d.flagsToWin = std::uint8_t(std::clamp(ui.flagsToWin, 0, 255));
  // The started game publishes the real number of teams; so does the set-up.
  d.teamCount = std::uint8_t(std::clamp(ui.teamCountChoice + 1, 0, 255));
  d.playerLimit = std::uint8_t(std::clamp(ui.maxPlayers, 0, 255));
  d.playersIn = 0;
  d.joinDeadline = JoinDeadlineMs(ui.joinTimeChoice);
  return d;
}

}  // namespace hostsetup
