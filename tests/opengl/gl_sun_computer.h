// The computer player's game harness: a single-player game on Sun played through the
// OpenGL module, the human idle in its bunker, the computer player in its slot, with
// what the computer player did over the game gathered frame by frame.
#pragma once

#include <type_traits>

#include "game/players/computer/computer_player.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "game/players/computer/strategy/targets.h"
#include "game/players/local/local_player.h"
#include "game/players/participant.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex_grid.h"
#include "interface/vehicle.h"
#include "tests/opengl/gl_sun_game.h"

namespace gltest {

// What the computer player did over a game.
struct Seen {
  int mode = kModeNone;      // its mode at the end
  bool ordered = false;      // an order ran
  bool planned = false;      // a route was laid
  bool launched = false;     // a vehicle of its own came out of the bunker
  int markedTurrets = 0;     // enemy turrets picked after the first tick
  std::uint32_t kind = 0;    // the kind it launched
};

class GlSunComputerTest : public gltest::GlSunGameTest {
 protected:
  // A single-player game on Sun: the human in slot 0 joins and does nothing, the
  // computer player joins in its slot; `ms` of game time run. `beforeFrames` runs once
  // both have joined.
  template <class F>
  Seen Play(int ms, F beforeFrames) {
    return Play(ms, beforeFrames, [](ComputerPlayer*) {});
  }
  template <class F, class G>
  Seen Play(int ms, F beforeFrames, G eachFrame, int frameMs = 50) {
    Seen seen;
    auto* game = new GameSession;
    EXPECT_EQ(game->GameSessionStart("Sun", 2, 'z', kGameKindSingle, 1, 0, 0), kResultOk)
        << testsupport::ConsoleText();
    auto* human = new LocalPlayer(0);
    g_localPlayers[0] = human;
    human->JoinGame();
    ComputerPlayer* cp = ComputerPlayerCreate(kComputerPlayerSlot);
    EXPECT_NE(cp, nullptr);
    if (!cp) return seen;
    cp->JoinGame();
    EXPECT_NE(cp->participant, nullptr);
    if (!cp->participant) return seen;
    beforeFrames();
    bool counted = false;
    Frames(ms, [&] {
      const StrategyState& s = cp->strategy;
      seen.ordered = seen.ordered || s.busy;
      seen.planned = seen.planned || cp->brain.gridPathHead || cp->brain.localPathHead;
      if (Vehicle* v = cp->participant->currentVehicle) {
        seen.launched = true;
        seen.kind = v->type;
      }
      if (!counted && !g_cpRun.firstTick) {
        counted = true;
        for (Complex* c = ComplexFirstOfKind(kKindTurret); c; c = ComplexNextOfKind(c))
          if (c->object.team != cp->participant->team && (c->flags & kComplexPicked)) ++seen.markedTurrets;
      }
      if constexpr (std::is_same_v<decltype(eachFrame(cp)), bool>)
        return eachFrame(cp);
      else
        eachFrame(cp);
    }, frameMs);
    seen.mode = cp->strategy.mode;
    return seen;
  }
  void EndGame() {
    GameSessionDelete();
    DeleteAllPlayers();
    MapUnload(&g_map);
  }
};

}  // namespace gltest
