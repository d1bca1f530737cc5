// The flag towers' hiding choice and what a fallen tower does to its team's flag.
#include "game/world/bases/flag_tower.h"

#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/core/sound/music.h"
#include "game/net/net_session.h"
#include "game/net/player_roster.h"
#include "game/players/session/game_session.h"
#include "game/world/bases/flag.h"
#include "game/core/data/map_defaults.h"
#include "interface/complex_head.h"
#include "interface/player.h"

namespace {

bool Destroyed(const Complex* c) { return (c->flags & kComplexDestroyed) != 0; }

int CountOfTeam(const Complex* list, int team) {
  int n = 0;
  for (const Complex* c = list; c; c = c->nextOfKind)
    if (c->object.team == team) ++n;
  return n;
}

// Only the host of a network game (or a game without network) chooses and exposes.
bool Chooses() { return !g_netGame || NetSessionHost(); }

// The flag of the team comes out at the tower: 1 when it was out of play.
int Expose(Complex* tower, int team) {
  Flag* flag = FlagOfTeam(team);
  if (!flag) return 0;
  Vec3 at;
  MapObjectPosition(&tower->object, &at);
  return FlagPlaceInPlay(flag, at);
}

}  // namespace

int FlagTowerKind::ComplexScoreValue(const Complex*) const { return g_worldSettings.score.flagtower; }

void FlagTowerKind::KindReset() {
  for (Complex*& c : hidingTower) c = nullptr;
  ComplexKind::KindReset();
}

int FlagTowerKind::CountIntact(int team) const { return CountOfTeam(first, team); }
int FlagTowerKind::CountDestroyed(int team) const { return CountOfTeam(second, team); }

Complex* FlagTowerKind::Pick(int team, int n) const {
  if (n < 0) return nullptr;
  for (const Complex* list : {first, second})
    for (Complex* c = const_cast<Complex*>(list); c; c = c->nextOfKind)
      if (c->object.team == team && n-- == 0) return c;
  return nullptr;
}

void FlagTowerKind::ChooseAmong(int team, int standing, int intact, int total) {
  // Whole percent, rounded down, as the map's byte is.
  if (total <= 0 || 100 * standing / total > MapFlagPercent(TerrainBoundMap())) return;
  const int n = Random() % (intact > 0 ? intact : total);
  hidingTower[team] = Pick(team, n);
}

void FlagTowerKind::ChooseHidingTower(int team) {
  if (team < 0 || team >= 16) return;
  hidingTower[team] = nullptr;
  const int intact = CountIntact(team);
  ChooseAmong(team, intact, intact, intact + CountDestroyed(team));
  if (Complex* chosen = hidingTower[team]; chosen && Destroyed(chosen)) {
    Expose(chosen, team);
    hidingTower[team] = nullptr;
  }
}

void FlagTowerKind::ComplexDestroyed(Complex* complex, int, int destroyerColour) {
  if (!complex || Destroyed(complex)) return;
  if (destroyerColour != complex->object.colour) {
    if (g_currentGame && destroyerColour >= 0 && destroyerColour < 16)
      g_currentGame->GameSessionAddTeamStat(destroyerColour, ComplexScoreValue(complex));
    // A tower torn down for an absent owner falls with colour 16: nobody's record.
    if (destroyerColour >= 0 && destroyerColour < kRosterRecords) ++g_playerRoster[destroyerColour].counters[0];
  }
  const int team = complex->object.team;
  if (Chooses() && team < 16) {
    if (!hidingTower[team]) {
      // Chosen as if this tower had already fallen; it may be chosen itself.
      const int intact = CountIntact(team);
      ChooseAmong(team, intact - 1, intact, intact + CountDestroyed(team));
    }
    if (hidingTower[team] == complex) {
      if (Expose(complex, team)) {
        const int attacker = destroyerColour;
        if (attacker >= 0 && attacker < 16 && g_currentGame) {
          const Participant& p = g_currentGame->participants[attacker];
          if (p.player && p.player->IsHuman() && p.team != team) MusicCueFlagExposed();
        }
        if (g_netGame) {
          const std::uint8_t colours[2] = {complex->object.colour, std::uint8_t(attacker & 0xFF)};
          EventAnnounce(g_netGame, kEventFlagExposed, 0, colours, 2);
        }
      }
      hidingTower[team] = nullptr;
    }
  }
  complex->flags |= kComplexDestroyed;
  MoveToSecondList(complex);
}

void FlagChooseHidingTower(int team) {
  if (Chooses()) g_flagTowerKind.ChooseHidingTower(team);
}

int FlagTowerCountIntact(int team) { return g_flagTowerKind.CountIntact(team); }

Complex* FlagTowerPick(int team, int n) { return g_flagTowerKind.Pick(team, n); }
