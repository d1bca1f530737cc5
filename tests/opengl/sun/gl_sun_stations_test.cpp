// Stations and gates of the sample map Sun in a started game, drawn by gfx_opengl: a
// stub vehicle standing on colour 0's fuel pad refuels with dings, one of the gate's
// team opens colour 0's gate (screenshot half open), and the radar dishes turn.
#include <gtest/gtest.h>

#include <cmath>
#include "game/world/complexes/gate_kind.h"
#include "game/world/complexes/station_kinds.h"
#include "tests/opengl/gl_sun_game.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/fakes/stub_vehicle.h"

namespace {

using testsupport::ChangedPixels;
using testsupport::ConsoleSaid;

// A stub standing where it is put, with the vehicle's own refuelling.
class StubTank : public testsupport::StubVehicle {
 public:
  explicit StubTank(std::uint8_t team) : StubVehicle(kObjectTank, team) {}
};

class GlSunStationsTest : public gltest::GlSunGameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GlSunGameTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartSun());
    ASSERT_FALSE(ConsoleSaid("ERROR")) << testsupport::ConsoleText();
  }
  // Frames of 50 ms; the stub tests its zones each frame when given.
  static void Frames(int ms, StubTank* stub = nullptr, std::uint8_t flags = 0x65) {
    GlSunGameTest::Frames(ms, [&] {
      if (stub) stub->Test(flags);
    });
  }
};

TEST_F(GlSunStationsTest, AStubTankRefuelsOnThePadWithDingsAndOneOfTheTeamOpensTheGate) {
  Frames(100);
  // Colour 0's fuel pad, supplied by its depot, which its refinery supplies.
  Complex* pad = Find("fustaSC1", 0);
  ASSERT_NE(pad, nullptr);
  ASSERT_NE(StationZone(pad), nullptr);
  ASSERT_NE(pad->supplier, nullptr);
  EXPECT_EQ(std::string(ComplexName(pad->supplier)), "fudepAC2");
  EXPECT_EQ(std::string(ComplexName(pad->supplier->supplier)), "furefAC1");
  StubTank tank(pad->object.team);
  tank.At(At(pad) + Vec3{-6.0f, 1.0f, 0.0f});  // on the first of its three pads
  tank.fuel = 0.2f;
  // Two seconds on the pad: the fuel rises and the ding sounds once per ding time.
  std::vector<std::int32_t> dings;
  for (int t = 0; t < 2000; t += 50) {
    const std::int32_t before = pad->timer;
    Frames(50, &tank);
    if (pad->timer != before) dings.push_back(pad->timer);
  }
  EXPECT_GT(tank.fuel, 0.2f);
  ASSERT_GE(dings.size(), 2u);
  EXPECT_LE(dings.size(), 3u);
  for (std::size_t i = 1; i < dings.size(); ++i) EXPECT_GE(dings[i] - dings[i - 1], g_worldSettings.fuel.ding_time);
  // A tank still moving takes nothing.
  const float fuel = tank.fuel;
  Frames(200, &tank, 0x55);
  EXPECT_FLOAT_EQ(tank.fuel, fuel);

  // Colour 0's gate, powered by its switch; one of its team drives up.
  Complex* gate = Find("degatA1", 0);
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(gate->supplier, nullptr);
  EXPECT_EQ(std::string(ComplexName(gate->supplier)), "pwswbAC1");
  const Vec3 g = At(gate);
  const float ground = TerrainHeight(TerrainBoundMap(), g.x, g.z);
  Look({g.x - 38.0f, ground + 9.0f, g.z - 6.0f}, {g.x, ground + 2.0f, g.z});
  const auto shut = Picture("sun_gate_shut");
  StubTank enemy(std::uint8_t(gate->object.team + 1));
  enemy.At({g.x + 15.0f, ground, g.z});
  Frames(300, &enemy, 0x55);
  EXPECT_EQ(gate->boundObject, nullptr);
  StubTank jeep(gate->object.team);
  jeep.At({g.x + 15.0f, ground, g.z});
  Frames(500, &jeep, 0x55);
  auto* mover = static_cast<GateMover*>(gate->boundObject);
  ASSERT_NE(mover, nullptr);
  EXPECT_GT(mover->opening, 0.3f);
  EXPECT_LT(mover->opening, 0.7f);
  const auto half = Picture("sun_gate_half_open");
  EXPECT_GT(ChangedPixels(shut, half), 300);
  Frames(600, &jeep, 0x55);
  EXPECT_FLOAT_EQ(mover->opening, 1.0f);
  Picture("sun_gate_open");
  EXPECT_FALSE(ConsoleSaid("ERROR")) << testsupport::ConsoleText();
}

TEST_F(GlSunStationsTest, TheRadarDishesTurn) {
  Complex* radar = Find("rarbcA1", 0);
  ASSERT_NE(radar, nullptr);
  const Vec3 r = At(radar);
  const float ground = TerrainHeight(TerrainBoundMap(), r.x, r.z);
  Look({r.x + 6.0f, ground + 16.0f, r.z - 30.0f}, {r.x + 4.0f, ground + 8.0f, r.z});
  auto* radars = static_cast<RadarKind*>(StationKindById(kKindRadar));
  ASSERT_NE(radars->groups[0].dish, nullptr);
  // The dish is the complex's last part: the big radar's second.
  EXPECT_EQ(radars->groups[0].dish, MapObjectGetLink(&radar->object) + 1);
  Frames(50);
  const float first = radars->groups[0].angle;
  const auto before = Picture("sun_radar_dish_before");
  Frames(1000);  // a quarter turn at 90 degrees a second
  EXPECT_NEAR(radars->groups[0].angle - first, 1.5707964f, 0.1f);
  const auto turned = Picture("sun_radar_dish_turned");
  EXPECT_GT(ChangedPixels(before, turned), 300);
}

}  // namespace
