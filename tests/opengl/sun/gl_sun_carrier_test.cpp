// The carriers on the sample map Sun, drawn by gfx_opengl: each colour's carrier at the
// first buoy of its chain sails off along it; colour 0's raises a stub aircraft on its
// lift (the doors slid open), releases a stub boat down the stern ramp and takes it
// back through the open bay; then it sinks with its effect strings and a whirlpool and
// leaves play. Screenshots of the raised lift and of the sinking carrier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/math/vector_ops.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/carriers/carrier.h"
#include "game/world/carriers/carrier_tables.h"
#include "game/world/effects/core/pyro.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/effects/water/water_pyros.h"
#include "game/world/game_object.h"
#include "game/world/objects/object_table.h"
#include "interface/map_data.h"
#include "tests/opengl/gl_sun_game.h"
#include "tests/support/fakes/lift_fakes.h"
#include "tests/support/program/screenshot_pixels.h"

namespace {

using testsupport::ChangedPixels;

// A stub vehicle that counts what the carrier does to it and stays where the test
// and the carrier put it.
class Stub : public testsupport::RecordingVehicle {
 public:
  using RecordingVehicle::RecordingVehicle;
  void TickUpdate() override {}
};

class GlSunCarrierTest : public gltest::GlSunGameTest {
 protected:
  void SetUp() override {
    GlSunGameTest::SetUp();
    ASSERT_EQ(ObjectEffectStringsLoad("objfxstr.dat"), kResultOk);
  }
  // Frames of 50 ms; the stubs ride the lift and the bay while they sit on the carrier.
  void Frames(int ms) {
    GlSunGameTest::Frames(ms, [this] { Ride(); });
  }
  void Ride() {
    if (aircraft_ && aircraft_->sitsOn) {
      Mat34 m;
      CarrierLiftFrame(carrier_, &m);
      m[10] += aircraft_->BottomOffset();
      aircraft_->SetMatrix(m);
    }
    if (boat_ && boat_->sitsOn) {
      // As the boat places itself on its tie points, in its frame pass, whose step is
      // the frame's advance.
      const Vec3 tieBack = {0.0f, -2.5384f, -9.8738f};
      const std::uint32_t step = g_worldSettings.stepMs;
      SetTickTime(50);
      Vec3 f, b;
      CarrierBoatPose(carrier_, 16.3278f, &f, &b);
      SetTickTime(step);
      f.y = std::max(f.y, -1.0f);
      b.y = std::max(b.y, -1.0f);
      Mat34 m = kMat34Identity;
      const Vec3 d = f - b;
      MatrixFromDirection(&m, d * (1.0f / Vec3Length(d)));
      Vec3 r;
      RotateVector(m, &r, tieBack);
      m.SetTranslation(b - r);
      boat_->SetMatrix(m);
    }
  }
  template <class F>
  void FramesUntil(F done, int limitMs = 10000) {
    for (int t = 0; t < limitMs && !done(); t += 50) Frames(50);
  }
  // Looks at a point of the carrier from a point of it (both in its frame).
  void LookOnBoard(const Vec3& eye, const Vec3& at) {
    Look(Vec3Transform(eye, carrier_->Matrix()), Vec3Transform(at, carrier_->Matrix()));
  }
  Stub* MakeStub(std::uint32_t kind) {
    auto* v = new Stub(&g_currentGame->participants[0], kind);
    v->record.parts[0].model = std::uint32_t(g_worldSettings.obj_tank.model_body);
    v->record.radius = 6.0f;
    v->poolIndex = std::uint8_t(g_roster.count);
    EXPECT_NE(g_roster.AddObject(v), nullptr);
    return v;
  }

  Carrier* carrier_ = nullptr;
  Stub* aircraft_ = nullptr;
  Stub* boat_ = nullptr;
};

TEST_F(GlSunCarrierTest, ACarrierSailsLiftsAnAircraftServesItsBoatSinksAndLeavesPlay) {
  ASSERT_NO_FATAL_FAILURE(StartSun());
  ASSERT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();

  // One carrier per colour, each at the first buoy of its chain.
  const MapData* map = TerrainBoundMap();
  ASSERT_EQ(g_carriers.count, 4);
  for (int colour = 0; colour < 4; ++colour) {
    SCOPED_TRACE(colour);
    Carrier* c = CarrierOfColour(colour);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(g_currentGame->participants[colour].carrier, c);
    int first = 0;
    while (map->buoys[first].owner != colour) ++first;
    EXPECT_EQ(c->Position().x, map->buoys[first].x);
    EXPECT_EQ(c->Position().z, map->buoys[first].z);
    EXPECT_EQ(c->BuoyIndex(), map->buoys[first].next);
    EXPECT_EQ(c->speed, 5.0f);
  }
  carrier_ = CarrierOfColour(0);
  // Every carrier on the stubs' side: their mounts leave the stubs alone.
  for (int colour = 0; colour < 4; ++colour)
    CarrierOfColour(colour)->instance.team = g_currentGame->participants[0].team;
  const Vec3 start = carrier_->Position();
  Frames(2000);
  EXPECT_NEAR(Vec3Length(carrier_->Position() - start), 10.0f, 0.5f) << "5 units a second";

  // The lift raises a stub aircraft; the picture near the top shows it with the doors open.
  aircraft_ = MakeStub(kObjectHeli);
  ObjectEnterPlay(aircraft_);
  ASSERT_EQ(CarrierRequestLaunch(carrier_, aircraft_), 1);
  aircraft_->sitsOn = carrier_->handle;
  Ride();
  LookOnBoard({45.0f, 32.0f, -10.0f}, {-7.26f, 10.0f, -47.54f});
  const auto before = Picture("sun_carrier_lift_start");
  FramesUntil([&] { return carrier_->timer >= 2450; });
  ASSERT_EQ(carrier_->state, kCarrierLiftRising);
  EXPECT_GT(carrier_->instance.parts[kCarrierPartLift].pos[1], 8.5f);
  const auto raised = Picture("sun_carrier_lift_raised");
  EXPECT_GT(ChangedPixels(before, raised), 400) << "the doors open and the aircraft up on the deck";
  FramesUntil([&] { return carrier_->state == kCarrierIdle; });
  EXPECT_EQ(aircraft_->detached, 1);
  EXPECT_EQ(aircraft_->sitsOn, 0u);
  EXPECT_TRUE(aircraft_->activeLink.linked());
  aircraft_->RemoveFromPlay();

  // A stub boat down the ramp and free.
  boat_ = MakeStub(kObjectPtBoat);
  Participant& owner = g_currentGame->participants[0];
  owner.vehicles[kCountPtBoat] = boat_;
  ObjectEnterPlay(boat_);
  ASSERT_EQ(CarrierRequestBoatRelease(carrier_, boat_), 1);
  boat_->sitsOn = carrier_->handle;
  Ride();
  LookOnBoard({-80.0f, 30.0f, -190.0f}, {-10.0f, 0.0f, -85.0f});
  FramesUntil([&] { return carrier_->state == kCarrierReleasing && carrier_->timer > 1500; });
  Picture("sun_carrier_boat_release");
  FramesUntil([&] { return boat_->detached > 0; });
  ASSERT_EQ(boat_->detached, 1);
  EXPECT_EQ(carrier_->state, kCarrierReleaseDoorClosing);
  FramesUntil([&] { return carrier_->state == kCarrierIdle; });

  // Driven back behind the stern: the bay opens, takes it, draws it in and stows it.
  Mat34 m = carrier_->Matrix();
  Vec3 r;
  RotateVector(m, &r, {0.0f, -2.5384f, 6.454f});
  m.SetTranslation(Vec3Transform({3.0f, -10.0f, -90.0f}, carrier_->Matrix()) - r);
  boat_->SetMatrix(m);
  owner.currentVehicle = boat_;
  FramesUntil([&] { return carrier_->state == kCarrierBayWaiting; });
  ASSERT_EQ(carrier_->state, kCarrierBayWaiting);
  // The boat keeps station behind the moving carrier while it asks to be taken.
  boat_->SetMatrix(m);
  ASSERT_EQ(CarrierTryRetrieveBoat(carrier_, boat_, carrier_->Velocity()), 1);
  boat_->sitsOn = carrier_->handle;
  FramesUntil([&] { return carrier_->state == kCarrierBoatDrawingIn; });
  Picture("sun_carrier_boat_retrieve");
  FramesUntil([&] { return boat_->removed > 0; });
  EXPECT_EQ(boat_->removed, 1) << "stowed";
  FramesUntil([&] { return carrier_->state == kCarrierIdle; });
  owner.currentVehicle = nullptr;

  // Sunk: its strings and a whirlpool; it tilts, settles and leaves play.
  LookOnBoard({-110.0f, 35.0f, 40.0f}, {-10.0f, 5.0f, -20.0f});
  const auto afloat = Picture("sun_carrier_afloat");
  g_lastAttackerColour = 2;
  EXPECT_EQ(carrier_->TakeDamage(100, 0, nullptr), 1);
  EXPECT_EQ(owner.carrier, nullptr);
  Frames(200);
  ASSERT_EQ(carrier_->state, kCarrierSunk);
  EXPECT_FALSE(g_effectRunList.empty()) << "the carrier's effect strings run";
  int whirlpools = 0;
  for (Pyro* p = g_pyroList->head; p; p = p->next) whirlpools += dynamic_cast<PyroWater*>(p) ? 1 : 0;
  EXPECT_EQ(whirlpools, 1);
  Frames(800);
  const auto bursts = Picture("sun_carrier_sinking_bursts");
  EXPECT_GT(ChangedPixels(afloat, bursts), 300) << "bursts and fire on the hull and the island";
  Frames(5200);
  EXPECT_LT(carrier_->Position().y, carrier_->BottomOffset() - 10.0f);
  const auto sinking = Picture("sun_carrier_sinking");
  EXPECT_GT(ChangedPixels(afloat, sinking), 3000) << "tilted and lower, burning";
  FramesUntil([&] { return !carrier_->activeLink.linked(); }, 16000);
  EXPECT_FALSE(carrier_->activeLink.linked()) << "gone after 20 s";
  EXPECT_TRUE(CarrierOfColour(1)->activeLink.linked()) << "the others sail on";
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();
}

}  // namespace
