// The computer player's aircraft on an attack order, in the game harness on Sun with
// gfx_opengl on frames of 1000 game ms: the human idle in its bunker, the map's
// turrets, SAM sites and guns switched off, the carriers impervious. The raid its first
// tick orders is taken as flown (the human's flag towers known), so that its next order
// is the attack on the human's tower. Given a helicopter, then, once that has landed, a
// jet: each lifts off its carrier, flies to the human's side and fires there (the
// helicopter its rockets at a point of its target, the jet its bomb, released short of
// the tower), flies home and sets down on its carrier's lift, which takes it below. The
// small view ("cpcam") is looked at on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "game/players/computer/strategy/flags.h"
#include "game/vehicles/heli/heli.h"
#include "game/vehicles/jet/jet.h"
#include "game/world/carriers/carrier.h"
#include "tests/opengl/gl_sun_computer.h"
#include "tests/support/program/sun_run.h"

namespace {

using testsupport::CpViewChange;
using testsupport::CpViewSkyPixels;
using testsupport::Pixels;

// One aircraft's sortie as the harness saw it.
struct Sortie {
  int launchedMs = -1;           // first frame with it in play
  float nearestToTower = 1e9f;   // closest it came to the tower, over the ground
  int firedMs = -1;              // its first rocket pair, or its bomb, left it
  int firedOrder = -1;           // the order it flew until then
  float firedFromTower = -1.0f;  // how far from the tower it was then
  float firedFromPoint = -1.0f;  // how far from the attack point it aimed at, if any
  int homeMs = -1;               // first frame of its way home after firing
  int landedMs = -1;             // it left play
  float endFromCarrier = -1.0f;  // how far from its carrier it was in its last frame
  int left = -1;                 // vehicles of its kind left before it went up
};

struct Game {
  Sortie heli, jet;
  bool ended = false;
};

float GroundDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class GlSunComputerAirTest : public gltest::GlSunComputerTest {
 protected:
  // The two sorties, the small view shown and looked at on the way (kept by name in
  // `shots`).
  Game Fly() {
    Game game;
    Vec3 tower{};
    int stage = 0;  // 0 helicopter asked, 1 flying, 2 jet asked, 3 flying, 4 done
    Vehicle* flying = nullptr;
    std::int16_t rockets = 0;
    int lastOrder = kOrderNone;
    bool raidTaken = false;
    Play(
        900000,
        [&] {
          GameSession* g = g_currentGame;
          g->turretsOn = g->samSitesOn = g->machineGunsOn = 0;
          g->imperviousCarrier = 1;
          const int humanTeam = g_localPlayers[0]->participant->team;
          for (Complex* c = ComplexFirstOfKind(kKindFlagTower); c; c = ComplexNextOfKind(c))
            if (c->object.team == humanTeam) tower = At(c);
        },
        [&](ComputerPlayer* cp) {
          Participant* p = cp->participant;
          StrategyState& s = cp->strategy;
          if (!raidTaken) {
            raidTaken = true;
            s.raidDone = 1;
            StrategyKnowAllTowers(&s);
            StrategyClearOrders(&s);
            ComputerPlayerToggleView(cp);
          }
          const int now = int(g_worldSettings.gameTimeMs);
          Vehicle* v = p->currentVehicle;
          Sortie& sortie = stage < 2 ? game.heli : game.jet;
          const char* name = stage < 2 ? "heli" : "jet";
          const std::uint32_t kind = stage < 2 ? kObjectHeli : kObjectJet;
          auto look = [&](const char* what) {
            shots[std::string(name) + "_" + what] = Picture(std::string("cp") + name + "_" + what);
          };
          if (stage == 0 || stage == 2) {
            // Asked in the bunker before the computer's own launch, which then takes it.
            if (!v && p->chosenKind == 0) {
              sortie.left = p->vehiclesLeft[kind - kObjectHeli];
              g_currentGame->GameSessionRequestVehicle(p, int(kind));
            }
            if (v && v->type == kind) {
              ++stage;
              flying = v;
              sortie.launchedMs = now;
              if (auto* h = dynamic_cast<Heli*>(v)) rockets = h->rockets;
            }
            return false;
          }
          if (stage == 4) return true;
          const int order = lastOrder;
          lastOrder = s.order;
          if (v != flying) {
            // Gone from play: on the lift below deck, or lost.
            sortie.landedMs = now;
            look("below");
            ++stage;
            game.ended = stage == 4;
            return game.ended;
          }
          const Vec3 at = v->GetMatrix()->Translation();
          sortie.nearestToTower = std::min(sortie.nearestToTower, GroundDistance(at, tower));
          bool fired = false;
          if (auto* h = dynamic_cast<Heli*>(v)) fired = h->rockets < rockets;
          if (auto* j = dynamic_cast<Jet*>(v)) fired = j->bomb == 0;
          if (fired && sortie.firedMs < 0) {
            sortie.firedMs = now;
            sortie.firedOrder = order;
            sortie.firedFromTower = GroundDistance(at, tower);
            if (const AttackPoint* a = s.attackPoints) sortie.firedFromPoint = Vec3Length(Vec3{a->x, a->y, a->z} - at);
            look("fire");
          }
          if (sortie.firedMs >= 0 && sortie.homeMs < 0 && s.order == kOrderGoHome) sortie.homeMs = now;
          const float fromCarrier = p->carrier ? GroundDistance(at, p->carrier->GetMatrix()->Translation()) : -1.0f;
          sortie.endFromCarrier = fromCarrier;
          // Out over the sea after the take-off; over the land on the way in; over the
          // sea again well on the way home; on the lift as it starts down.
          if (now == sortie.launchedMs + 14000) look("sea");
          if (now == sortie.launchedMs + (stage == 1 ? 54000 : 24000)) look("land");
          if (sortie.homeMs >= 0 && now == sortie.homeMs + (stage == 1 ? 110000 : 30000)) look("back");
          const Carrier* carrier = AsCarrier(p->carrier);
          if (carrier && carrier->state == kCarrierLiftLowering && !shots.count(std::string(name) + "_lift"))
            look("lift");
          return false;
        },
        1000);
    return game;
  }

  std::map<std::string, Pixels> shots;
};

TEST_F(GlSunComputerAirTest, GivenAHelicopterThenAJetForAnAttackEachFliesToTheHumansSideFiresAndLandsBack) {
  const Game game = Fly();
  const Sortie &heli = game.heli, &jet = game.jet;
  std::printf("helicopter: up %d ms, nearest %.0f, fired %d ms at %.0f (%.0f from its point), home %d ms, "
              "landed %d ms %.0f from the carrier\n",
              heli.launchedMs, heli.nearestToTower, heli.firedMs, heli.firedFromTower, heli.firedFromPoint,
              heli.homeMs, heli.landedMs, heli.endFromCarrier);
  std::printf("jet: up %d ms, nearest %.0f, bomb %d ms at %.0f, home %d ms, landed %d ms %.0f from the carrier\n",
              jet.launchedMs, jet.nearestToTower, jet.firedMs, jet.firedFromTower, jet.homeMs, jet.landedMs,
              jet.endFromCarrier);
  ASSERT_TRUE(game.ended) << "the sorties did not both end";
  const Participant* p = g_localPlayers[kComputerPlayerSlot]->participant;
  EXPECT_EQ(p->vehiclesLeft[kObjectHeli - kObjectHeli], heli.left) << "the helicopter was lost";
  EXPECT_EQ(p->vehiclesLeft[kObjectJet - kObjectHeli], jet.left) << "the jet was lost";
  for (const Sortie* sortie : {&heli, &jet}) {
    // Fired on the attack, then home, and set down beside its carrier.
    EXPECT_GT(sortie->firedMs, sortie->launchedMs);
    EXPECT_EQ(sortie->firedOrder, kOrderAttack);
    EXPECT_GE(sortie->homeMs, sortie->firedMs);
    EXPECT_GT(sortie->landedMs, sortie->homeMs);
    EXPECT_GE(sortie->endFromCarrier, 0.0f);
    EXPECT_LT(sortie->endFromCarrier, 60.0f);
  }
  // The helicopter shoots at a point of its target within the rockets' reach and comes
  // up to the tower's compound; the jet passes over the tower and lets its bomb go short
  // of it (the bomb flies on to land within 30 of it).
  EXPECT_GE(heli.firedFromPoint, 0.0f);
  EXPECT_LT(heli.firedFromPoint, float(g_worldSettings.obj_rocket.shell_range));
  EXPECT_LT(heli.nearestToTower, 400.0f);
  EXPECT_LT(jet.nearestToTower, 150.0f);
  EXPECT_LT(jet.firedFromTower, 200.0f);

  // The small view follows each aircraft (the pictures are kept to be looked at): in
  // flight the sky fills its upper part, and the view changes as the ground below turns
  // from sea to land and back; from the aircraft on the lift beside the island to the
  // deck seen from below, without sky, once the lift has taken it down.
  for (const char* name : {"heli", "jet"}) {
    SCOPED_TRACE(name);
    const std::string n = name;
    for (const char* what : {"sea", "land", "fire", "back", "lift", "below"})
      ASSERT_EQ(shots[n + "_" + what].size(), 640u * 480u) << what;
    for (const char* what : {"sea", "land", "fire", "back"})
      EXPECT_GT(CpViewSkyPixels(shots[n + "_" + what]), 3000) << what;
    EXPECT_GT(CpViewChange(shots[n + "_sea"], shots[n + "_land"]), 0.1);
    EXPECT_GT(CpViewChange(shots[n + "_land"], shots[n + "_back"]), 0.1);
    EXPECT_GT(CpViewChange(shots[n + "_lift"], shots[n + "_below"]), 0.25);
    EXPECT_EQ(CpViewSkyPixels(shots[n + "_below"]), 0);
  }
  EndGame();
}

}  // namespace
