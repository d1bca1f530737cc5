// A team flag on the sample map Sun, drawn by gfx_opengl: team 0's flag towers fall and
// its flag comes out at one of them, waving; a stub jeep of team 1 takes it, carries it
// facing backward on its body, takes it down into its bunker and the capture wins the
// two-team game; the flag is back at a fallen tower. The screenshots show the waving flag at the fallen tower and the flag
// on the jeep.
#include <gtest/gtest.h>

#include "game/net/net_session.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/bases/bunker.h"
#include "game/world/bases/flag.h"
#include "game/world/bases/flag_tower.h"
#include "game/world/objects/object_table.h"
#include "tests/opengl/gl_sun_game.h"
#include "tests/support/fakes/flag_carrier.h"
#include "tests/support/program/screenshot_pixels.h"

namespace {

using testsupport::ChangedPixels;

using GlSunFlagTest = gltest::GlSunGameTest;

TEST_F(GlSunFlagTest, AnExposedFlagIsTakenByAJeepAndCapturedInItsBunker) {
  ASSERT_NO_FATAL_FAILURE(StartSun());
  Frames(100);
  ASSERT_EQ(g_flags.count, 2);
  ASSERT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();

  // The teams as the joins give them: each tower takes its colour's team, the choice
  // is made for both teams (two towers each: none is hidden while both stand).
  std::vector<Complex*> towers[2];
  for (Complex* c = g_flagTowerKind.first; c; c = c->nextOfKind) {
    c->object.team = g_currentGame->participants[c->object.colour].team;
    if (c->object.team < 2) towers[c->object.team].push_back(c);
  }
  ASSERT_EQ(towers[0].size(), 2u);
  ASSERT_EQ(towers[1].size(), 2u);
  for (Participant& p : g_currentGame->participants)
    if (p.bunker && p.team < 2) {
      p.teamRecord = GameTeamByIndex(p.team);
      TeamListAddMember(p.teamRecord, &p);
    }
  for (int t = 0; t < 2; ++t) FlagChooseHidingTower(t);
  EXPECT_EQ(g_flagTowerKind.hidingTower[0], nullptr);

  // A colour of team 1 pulls team 0's towers down: the flag comes out at one of them.
  int raider = -1;
  for (int c = 0; c < 4 && raider < 0; ++c)
    if (g_currentGame->participants[c].team == 1 && g_currentGame->participants[c].bunker) raider = c;
  ASSERT_GE(raider, 0);
  Flag* flag = FlagOfTeam(0);
  for (Complex* c : towers[0]) {
    for (int b = 0; b < ComplexBuildingCount(c); ++b) ComplexBuildingDamage(c, b, 255, raider);
    for (int i = 0; i < 200 && !(c->flags & kComplexDestroyed); ++i) Frames(50);
    ASSERT_TRUE(c->flags & kComplexDestroyed) << "the tower's fall ends in its destruction";
    if (flag->awake) break;
  }
  ASSERT_TRUE(flag->awake) << "the last tower standing hides the flag, and fell";
  Frames(2000);
  const Vec3 at = flag->Position();
  Look({at.x + 6.0f, at.y + 3.5f, at.z - 7.0f}, {at.x, at.y + 2.0f, at.z});
  const int frame0 = flag->WaveFrame();
  const auto waving = Picture("sun_flag_at_tower");
  Frames(50);
  ASSERT_NE(flag->WaveFrame(), frame0);
  const auto waved = Picture("sun_flag_at_tower_waved");
  EXPECT_GT(ChangedPixels(waving, waved), 20) << "the cloth moves between wave frames";

  // A stub jeep of the raider takes it: it rides on the body, facing backward.
  Participant& p = g_currentGame->participants[raider];
  auto* jeep = new testsupport::StubFlagCarrier(&p, kObjectJeep);
  jeep->record.parts[0].model = std::uint32_t(g_worldSettings.obj_tank.model_body);
  jeep->record.radius = 6.0f;
  jeep->poolIndex = std::uint8_t(g_roster.count);
  ASSERT_NE(g_roster.AddObject(jeep), nullptr);
  jeep->SetPosition({at.x, at.y - FlagBottomOffset(), at.z + 1.0f});
  ObjectEnterPlay(jeep);
  Frames(150);
  ASSERT_EQ(flag->carrier, jeep);
  EXPECT_EQ(flag->carrierColour, p.colour);
  const Vec3 j = jeep->Position();
  EXPECT_LT(flag->GetMatrix()->Row(2).z, -0.99f) << "the flag faces backward on the jeep";
  Look({j.x + 9.0f, j.y + 5.0f, j.z - 9.0f}, {j.x, j.y + 1.5f, j.z});
  Picture("sun_flag_on_jeep");

  // Whichever tower hid the flag (the generator's draw), the others fall too while the
  // jeep carries it: after the capture it has no standing tower to hide in.
  for (Complex* c : towers[0]) {
    for (int b = 0; b < ComplexBuildingCount(c); ++b) ComplexBuildingDamage(c, b, 255, raider);
    for (int i = 0; i < 200 && !(c->flags & kComplexDestroyed); ++i) Frames(50);
    ASSERT_TRUE(c->flags & kComplexDestroyed);
  }
  ASSERT_EQ(flag->carrier, jeep);

  // Home: down in the raider's bunker pit the jeep leaves the flag, which lies in the
  // bunker box below its top and is captured.
  Bunker* bunker = AsBunker(p.bunker);
  ASSERT_NE(bunker, nullptr);
  Vec3 floor;
  BunkerLiftPosition(bunker, 0.0f, &floor, nullptr);
  jeep->SetPosition(floor);
  Frames(50);
  ASSERT_TRUE(flag->awake);
  EXPECT_LT(flag->Position().y + 3.2f, p.bunkerBox[4]) << "the pit lies below the bunker's top";
  jeep->DropFlag();
  jeep->SetPosition({floor.x + 200.0f, floor.y, floor.z});
  Frames(300);
  // Captured, and at once hidden again: its team's towers have all fallen, so it comes
  // out at one of them.
  ASSERT_TRUE(flag->awake);
  bool atTower = false;
  for (Complex* c : towers[0]) {
    Vec3 t;
    MapObjectPosition(&c->object, &t);
    atTower = atTower || (flag->Position().x == t.x && flag->Position().z == t.z);
  }
  EXPECT_TRUE(atTower);
  const TeamList* team = p.teamRecord;
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(team->capturedCount, 1);
  EXPECT_EQ(team->captured[0], 0);
  EXPECT_EQ(g_winnerTeam, 1) << "one flag wins the two-team game";
}

}  // namespace
