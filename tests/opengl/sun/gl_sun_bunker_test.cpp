// The bunker lift on the sample map Sun, drawn by gfx_opengl: colour 0's bunker brings
// a stub vehicle (the tank's body) up out of the pit and later takes it down again.
// The screenshots at travel 0, 0.5 and 1 show the doors sliding apart and the
// platform with the vehicle rising to door level; the last one the signal's lit form.
#include <gtest/gtest.h>

#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/bases/bunker.h"
#include "game/world/objects/object_table.h"
#include "tests/opengl/gl_sun_game.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/vehicles/test_vehicle.h"

namespace {

using testsupport::ChangedPixels;

class GlSunBunkerTest : public gltest::GlSunGameTest {
 protected:
  // Frames of 50 ms; the vehicle rides the platform while it sits on the bunker.
  void Frames(int ms) {
    GlSunGameTest::Frames(ms, [this] { Ride(); });
  }
  void Ride() {
    if (!car_ || !car_->sitsOn) return;
    Vec3 p = car_->Position();
    p.y = BunkerLiftHeight(bunker_, car_->BottomOffset());
    car_->SetPosition(p);
  }
  // Frames until the test holds, at most ten seconds of them.
  template <class F>
  void FramesUntil(F done) {
    for (int i = 0; i < 200 && !done(); ++i) Frames(50);
  }

  Bunker* bunker_ = nullptr;
  vehicletest::TestVehicle* car_ = nullptr;
};

TEST_F(GlSunBunkerTest, TheLiftRaisesAndLowersAVehicleWithItsDoorsAndPlatform) {
  ASSERT_NO_FATAL_FAILURE(StartSun());
  Frames(100);
  bunker_ = AsBunker(g_currentGame->participants[0].bunker);
  ASSERT_NE(bunker_, nullptr);
  ASSERT_NE(bunker_->signalBuilding, nullptr) << "colour 0's bunker has the signal";
  ASSERT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();

  // A stub vehicle of colour 0: the tank's body, on the lift floor.
  car_ = new vehicletest::TestVehicle(&g_currentGame->participants[0], kObjectTank);
  car_->record.parts[0].model = std::uint32_t(g_worldSettings.obj_tank.model_body);
  car_->record.radius = 6.0f;
  ASSERT_NE(car_->record.parts[0].model, 0u);
  car_->poolIndex = std::uint8_t(g_roster.count);
  ASSERT_NE(g_roster.AddObject(car_), nullptr);
  Vec3 at;
  float heading = 0.0f;
  BunkerLiftPosition(bunker_, car_->BottomOffset(), &at, &heading);
  car_->SetPosition(at);

  Vec3 centre = bunker_->GetMatrix()->Translation();
  Look({centre.x - 14.0f, centre.y + 16.0f, centre.z - 22.0f}, centre);

  const auto closed = Picture("sun_bunker_travel0");
  ObjectEnterPlay(car_);
  ASSERT_EQ(BunkerLiftRaise(bunker_, car_), 1);
  car_->sitsOn = bunker_->handle;
  FramesUntil([&] { return bunker_->lift >= 0.5f; });
  EXPECT_EQ(bunker_->liftState, kLiftRaising);
  EXPECT_LT(bunker_->lift, 0.6f);
  EXPECT_FLOAT_EQ(bunker_->parts[0].pos[2] - bunker_->complexParts[0].pos[2], g_worldSettings.obj_bunker.opensize);
  const auto half = Picture("sun_bunker_travel05");
  EXPECT_GT(ChangedPixels(closed, half), 1500) << "the doors slid apart";

  FramesUntil([&] { return bunker_->lift >= 0.95f; });
  EXPECT_EQ(car_->sitsOn, bunker_->handle);
  const auto top = Picture("sun_bunker_travel095");
  EXPECT_GT(ChangedPixels(half, top), 800) << "the platform and the vehicle came up";
  FramesUntil([&] { return bunker_->liftState == kLiftIdle; });
  EXPECT_EQ(car_->sitsOn, 0u) << "released at the top";
  EXPECT_EQ(bunker_->lift, 0.0f) << "the lift goes back down, the doors close";
  const auto released = Picture("sun_bunker_released");
  EXPECT_GT(ChangedPixels(closed, released), 800) << "the vehicle stands on the closed doors";

  // Down again: the lift at the top at once, the vehicle out of play at the end.
  ASSERT_EQ(BunkerLiftLower(bunker_, car_), 1);
  car_->sitsOn = bunker_->handle;
  Ride();
  const auto lowering = Picture("sun_bunker_travel1");
  FramesUntil([&] { return bunker_->liftState == kLiftIdle; });
  EXPECT_FALSE(car_->activeLink.linked()) << "taken out of play";
  const auto gone = Picture("sun_bunker_lowered");
  EXPECT_GT(ChangedPixels(lowering, gone), 1500);
  EXPECT_LT(ChangedPixels(closed, gone), 400) << "as before the launch";

  // A vehicle of the owner standing on the bunker makes the signal blink: its lit form.
  for (int i = 0; i < 40 && ModelPartOf(bunker_->signalBuilding->model) != 1; ++i) {
    BunkerWake(bunker_);
    Frames(50);
  }
  ASSERT_EQ(ModelPartOf(bunker_->signalBuilding->model), 1);
  const auto lit = Picture("sun_bunker_signal");
  EXPECT_GT(ChangedPixels(gone, lit), 60) << "the signal's second form (a thin mast and its plate)";
}

}  // namespace
