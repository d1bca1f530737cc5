// The chase camera on a test vehicle of the roster: the smoothing, the surface chase's
// goal distance and the bomb's release angle as tables; the tuning records; a camera
// for a vanished vehicle; the end of the start shot and the first chase frame after
// it; the modes it hands over to (inside, sky, bomb camera) and what it does when its
// vehicle dies or is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/terrain.h"
#include "common/math/view_camera.h"
#include "game/app/app.h"
#include "game/players/cameras/chase_camera.h"
#include "game/world/effects/camera/skull_pyro.h"
#include "game/world/effects/core/pyro_list.h"
#include "tests/players/camera_fixture.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace {

using cameratest::FakeScreen;

inline float Deg(float d) { return d * 0.017453292f; }

// A test vehicle that tells the camera the values of its kind.
class ChaseVehicle : public vehicletest::TestVehicle, public ChaseCameraSubject {
 public:
  using TestVehicle::TestVehicle;
  // The camera asks for these values through this call, so a test changes them in the readings
  // member before an update and the next update sees them.
  void ReadForChaseCamera(ChaseReadings* out) override { *out = readings; }
  ChaseReadings readings;
};

class ChaseCameraTest : public vehicletest::VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    // The real table of screen functions is kept before Bind puts the fake one in its place, and
    // TearDown puts it back.
    savedApi_ = g_screenApi;
    FakeScreen::Bind();
    TerrainSetMap(nullptr);
    // One step is 100 ms, or 0.1 s. The step counts in the tests below, such as a time divided by
    // 100, depend on it.
    SetTickTime(100);
    g_worldSettings.gameTimeMs = 10000;
    PyroListCreate(8);
  }
  void TearDown() override {
    PyroListFree();
    g_screenApi = savedApi_;
    // The list of fake views is shared by the tests of the program, so it is emptied here.
    FakeScreen::views.clear();
    VehicleTest::TearDown();
  }
  // A vehicle of the kind in the roster, at `at`, facing +z.
  ChaseVehicle* Vehicle(std::uint32_t kind, Vec3 at = {0, 0, 0}) {
    // The vehicle goes through the fixture's Add because the camera finds it by handle, not by
    // pointer.
    auto* v = Add(new ChaseVehicle(&P(0), kind));
    v->SetPosition(at);
    return v;
  }
  // Something for a vehicle to sit on (a lift or a carrier).
  ChaseVehicle* Lift() { return Vehicle(kObjectTank, {0, -5, 0}); }
  View* NewView() { return g_screenApi.ViewCreate(0, 0, 640, 480, 1); }
  static Frame& FrameOf(View* view) { return FakeScreen::Of(view)->camera.frame; }
  // The camera's update, `n` times, one step each.
  static void Run(ChaseCamera& camera, int n = 1) {
    for (int i = 0; i < n; ++i) {
      camera.Update();
      // The clock moves after the update, so each update sees the time at the start of its step. A
      // test that calls Update directly leaves the clock where it is.
      g_worldSettings.gameTimeMs += g_worldSettings.stepMs;
    }
  }
  // NaN and infinity spread through matrix products, so checking the matrix, its inverse and the
  // three angles catches a bad division wherever it began.
  static bool Finite(const Frame& f) {
    for (int i = 0; i < 12; ++i)
      if (!std::isfinite(f.matrix[i]) || !std::isfinite(f.inverse[i])) return false;
    return std::isfinite(f.pitch) && std::isfinite(f.yaw) && std::isfinite(f.roll);
  }
  // The value -1 keeps an absent list apart from an empty one, so a test that expects 0 also
  // proves that the list exists.
  static int Pyros() { return g_pyroList ? g_pyroList->count : -1; }

  ScreenApi savedApi_{};
};

// --- smoothing, goal distance, release angle ---------------------------------------

TEST(ChaseAxisApproach, MovesByTheAveragedSpeedLandsOnTheTargetAndKeepsTheLimit) {
  SetTickTime(100);  // dt 0.1 s
  // In the rows named after the limit the acceleration is 0, so the speed stays at 50 either way.
  // The step would be 50 x 0.1 = 5 units, but the value is held at the limit of 1. The speed
  // itself is left as it was, unlike on landing at the target, where it becomes 0.
  struct Case {
    const char* what;
    float speed, accel, limiter, current, limit, target;
    float value, newSpeed;
  } cases[] = {
      {"at the target", 5.0f, 2.0f, 100.0f, 1.5f, 10.0f, 1.5f, 1.5f, 0.0f},
      // d 1, a = 2 x 1 x 2 = 4: speed 0.4, moved by (0 + 0.4) / 2 x 0.1.
      {"one step up", 0.0f, 2.0f, 100.0f, 0.0f, 10.0f, 1.0f, 0.02f, 0.4f},
      {"one step down", 0.0f, 2.0f, 100.0f, 0.0f, 10.0f, -1.0f, -0.02f, -0.4f},
      // The speed is held within limiter x d = 0.5 x 1.
      {"capped speed", 0.0f, 100.0f, 0.5f, 0.0f, 10.0f, 1.0f, 0.025f, 0.5f},
      {"a step that would pass it", 10.0f, 100.0f, 1000.0f, 0.0f, 10.0f, 0.1f, 0.1f, 0.0f},
      {"a step that would pass it going down", -10.0f, 100.0f, 1000.0f, 0.0f, 10.0f, -0.1f, -0.1f, 0.0f},
      // Running away from a target above: never below -limit.
      {"the limit below", -50.0f, 0.0f, 100.0f, 0.0f, 1.0f, 10.0f, -1.0f, -50.0f},
      {"the limit above", 50.0f, 0.0f, 100.0f, 0.0f, 1.0f, -10.0f, 1.0f, 50.0f},
  };
  for (const Case& c : cases) {
    // The function reads the old speed and writes the new one through the pointer, so each row
    // works on its own copy.
    float speed = c.speed;
    const float value = ChaseAxisApproach(&speed, c.accel, c.limiter, c.current, c.limit, c.target);
    EXPECT_NEAR(value, c.value, 1e-5f) << c.what;
    EXPECT_NEAR(speed, c.newSpeed, 1e-5f) << c.what;
    // Landing has to set the value to the target itself. A result that is merely close would keep
    // the camera creeping.
    if (c.value == c.target) EXPECT_EQ(value, c.target) << c.what << ": exactly";
  }
}

TEST(ChaseSnap, SnapsOnlyAFarValueRunningAwayFasterThanTheYank) {
  SetTickTime(100);
  // A snap needs a far target and a fast move away from it at the same time. In the first row the
  // value went from 0 to -20 in 0.1 s, so 200 units a second away from a target 150 ahead. The
  // second row does just 50 a second, and in the third the target is 50 away.
  struct Case {
    float value, speed, before, target;
    bool snaps;
  } cases[] = {
      {-20.0f, 1.0f, 0.0f, 150.0f, true},   // target 150 ahead, fell 20 in 0.1 s
      {-5.0f, 1.0f, 0.0f, 150.0f, false},   // slower than 100 a second
      {-20.0f, 1.0f, 0.0f, 50.0f, false},   // the target is near
      {20.0f, -1.0f, 0.0f, -150.0f, true},  // the mirror case
      {0.5f, 1.0f, 0.0f, 1.0f, false},      // an ordinary approach
  };
  for (const Case& c : cases) {
    float value = c.value, speed = c.speed;
    ChaseSnap(&value, &speed, c.before, c.target, -100.0f, -100.0f);
    // A snap shows in two results together: the value sits on the target and the speed is 0. None
    // of the rows starts out that way.
    EXPECT_EQ(value == c.target && speed == 0.0f, c.snaps) << c.value << " " << c.target;
  }
}

TEST(ChaseGoalDistance, FromTheZoomedRadiusAtRestToTwiceTheRadiusReversing) {
  const ChaseOrbitRecord boat = ChaseOrbitRecordFor(kObjectPtBoat, kChaseChase);
  const ChaseOrbitRecord tank = ChaseOrbitRecordFor(kObjectTank, kChaseChase);
  // The top speeds are read from the settings, so the table keeps its meaning when they are tuned.
  const float boatTop = g_worldSettings.obj_ptboat.speed_max, tankTop = g_worldSettings.obj_tank.speed_max;
  struct Case {
    const char* what;
    const ChaseOrbitRecord* record;
    std::uint32_t type;
    float speed, goal;
  } cases[] = {
      {"PT boat still", &boat, kObjectPtBoat, 0.0f, 30.0f},
      {"PT boat at top speed", &boat, kObjectPtBoat, boatTop, 40.0f},
      {"PT boat reversing at top speed", &boat, kObjectPtBoat, -boatTop, 40.0f},
      {"tank at rest", &tank, kObjectTank, 0.0f, 17.5f},
      {"tank at half speed", &tank, kObjectTank, tankTop / 2, 18.75f},
      {"tank at top speed", &tank, kObjectTank, tankTop, 20.0f},
      {"tank reversing at top speed", &tank, kObjectTank, -tankTop, 40.0f},
  };
  // Forward, the goal grows in a straight line from the zoomed radius to the full one: for the
  // tank 17.5 + (20 - 17.5) / 2 = 18.75 at half speed. In reverse the tank goes out to 2 x 20 =
  // 40, while the PT boat ends at its plain radius of 40 in both directions.
  for (const Case& c : cases) EXPECT_NEAR(ChaseGoalDistance(*c.record, c.type, c.speed), c.goal, 1e-4f) << c.what;
}

TEST(ChaseReleaseAngle, FromStraightDownToWhereTheBombLands) {
  // At height zero or below there is no fall to compute, and the result is straight down before a
  // root of a negative number can arise.
  EXPECT_EQ(ChaseReleaseAngle(0.0f, 60.0f, -10.0f), 0.0f);
  EXPECT_EQ(ChaseReleaseAngle(-3.0f, 60.0f, -10.0f), 0.0f);
  // 80 high: 4 s of fall, 240 ahead.
  EXPECT_NEAR(ChaseReleaseAngle(80.0f, 60.0f, -10.0f), std::atan2(240.0f, 80.0f), 1e-6f);
  // With no forward speed the bomb lands right below, so the angle is atan2(0, 80) = 0.
  EXPECT_EQ(ChaseReleaseAngle(80.0f, 0.0f, -10.0f), 0.0f);
  // A gravity that does not pull down: straight down, never NaN.
  EXPECT_EQ(ChaseReleaseAngle(80.0f, 60.0f, 0.0f), 0.0f);
  EXPECT_EQ(ChaseReleaseAngle(80.0f, 60.0f, 10.0f), 0.0f);
}

TEST(ChaseOrbitRecords, TheSettingsRecordOfTheKindAndModeInRadians) {
  const WorldSettings& w = g_worldSettings;
  const ChaseOrbitRecord tank = ChaseOrbitRecordFor(kObjectTank, kChaseChase);
  // The settings hold angles in degrees, and the record returned here has them in radians.
  // Distances such as maxdolly pass unchanged.
  EXPECT_NEAR(tank.truckaccel, Deg(120), 1e-5f);
  EXPECT_NEAR(tank.cranetarget, Deg(12), 1e-5f);
  EXPECT_EQ(tank.maxdolly, 75.0f);
  EXPECT_EQ(tank.zoomed_cam_radius, 17.5f);
  EXPECT_NEAR(tank.tilt, Deg(10), 1e-5f);
  // Types outside 13..18 take the tank's records.
  for (std::uint32_t type : {0u, 12u, 16u, 19u, 200u}) {
    EXPECT_EQ(ChaseOrbitRecordFor(type, kChaseChase).cam_radius, w.camera_chase_tank.cam_radius) << type;
    EXPECT_EQ(ChaseOrbitRecordFor(type, kChaseSky).cam_radius, w.camera_sky_tank.cam_radius) << type;
  }
  // Every mode but 2 takes the sky record.
  struct Case {
    std::uint32_t type;
    float chase, sky;
  } cases[] = {{kObjectHeli, 22.5f, 70.0f}, {kObjectJet, 25.0f, 70.0f}, {kObjectPtBoat, 40.0f, 70.0f},
               {kObjectJeep, 16.5f, 55.0f}, {kObjectAsv, 20.0f, 45.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(ChaseOrbitRecordFor(c.type, kChaseChase).cam_radius, c.chase) << c.type;
    for (int mode : {0, 1, 3, 4, 5, 6}) EXPECT_EQ(ChaseOrbitRecordFor(c.type, mode).cam_radius, c.sky) << c.type;
  }
  EXPECT_NEAR(ChaseOrbitRecordFor(kObjectJet, kChaseSky).cranetarget, Deg(20), 1e-5f);
}

// --- construction and the start shot ------------------------------------------------

TEST_F(ChaseCameraTest, AHandleOfNoObjectLeavesTheCameraOffAndTheViewUntouched) {
  ChaseVehicle* v = Vehicle(kObjectTank);
  // The handle is copied while the vehicle is in play. After its removal the number no longer
  // leads to an object, which is the case a late camera meets.
  const ObjectHandle stale = v->handle;
  v->RemoveFromPlay();
  View* view = NewView();
  // A copy of the whole frame, taken before the constructor runs, so that any write to the view
  // shows up in the byte comparison at the end.
  const Frame before = FrameOf(view);
  ChaseCamera camera(view, stale, kChaseChase);
  EXPECT_EQ(camera.state, 0);
  EXPECT_EQ(camera.view, nullptr);
  EXPECT_FALSE(FakeScreen::Of(view)->world);
  // In state 0 an update must return at once, as there is neither a view nor a vehicle to work
  // with.
  camera.Update();
  EXPECT_EQ(camera.state, 0);
  EXPECT_EQ(std::memcmp(&before, &FrameOf(view), sizeof before), 0);
}

TEST_F(ChaseCameraTest, StartsAboveTheVehicleLookingAtItWithTheSkyRecord) {
  ChaseVehicle* v = Vehicle(kObjectJeep, {10, 2, 30});
  View* view = NewView();
  // The requested mode is kept aside while the camera begins with the start shot, and that shot
  // uses the sky record even when the chase was asked for.
  ChaseCamera camera(view, v->handle, kChaseChase);
  EXPECT_EQ(camera.state, 1);
  EXPECT_EQ(camera.mode, kChaseStart);
  EXPECT_EQ(camera.requestedMode, kChaseChase);
  EXPECT_EQ(camera.watchTimer, -1);
  EXPECT_TRUE(FakeScreen::Of(view)->world);
  EXPECT_EQ(camera.orbit.cam_radius, g_worldSettings.camera_sky_jeep.cam_radius);
  const Frame& f = FrameOf(view);
  // The start position is the vehicle's plus (100, 100, 0): from (10, 2, 30) that gives (110, 102,
  // 30).
  EXPECT_FLOAT_EQ(f.matrix[9], 110.0f);
  EXPECT_FLOAT_EQ(f.matrix[10], 102.0f);
  EXPECT_FLOAT_EQ(f.matrix[11], 30.0f);
  // Looking down and back at the vehicle: the forward row points to it.
  const Vec3 toVehicle = Vec3Normalize(Vec3{-100, -100, 0});
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.matrix[6 + i], toVehicle[i], 1e-5f);
  // The angles kept beside the matrix must match it.
  EXPECT_NEAR(f.pitch, FrameGetPitch(f.matrix), 1e-6f);
  // A view without a camera record: off.
  ChaseCamera blind(nullptr, v->handle, kChaseChase);
  EXPECT_EQ(blind.state, 0);
}

// Two things hold the start shot: sitting on another object, and for the helicopter and the jet a
// countdown above zero. A countdown of -1 does not hold it, as the last row shows.
TEST_F(ChaseCameraTest, TheStartEndsWhenNotCarriedAndTheCountdownIsNotAboveZero) {
  struct Case {
    std::uint32_t kind;
    bool carried;
    int countdown;
    int mode;  // after one step
  } cases[] = {
      {kObjectTank, true, 0, kChaseStart},     {kObjectTank, false, 0, kChaseChase},
      {kObjectPtBoat, false, 500, kChaseChase},  // only aircraft count down
      {kObjectHeli, true, 0, kChaseStart},     {kObjectHeli, false, 500, kChaseStart},
      {kObjectHeli, false, 0, kChaseChase},    {kObjectJet, false, 125, kChaseStart},
      {kObjectJet, false, 0, kChaseChase},     {kObjectJet, false, -1, kChaseChase},
  };
  ChaseVehicle* lift = Lift();
  for (const Case& c : cases) {
    ChaseVehicle* v = Vehicle(c.kind, {0, 20, 0});
    // A handle of 0 means that the vehicle sits on nothing.
    v->sitsOn = c.carried ? lift->handle : 0;
    v->readings.takeOffCountdown = c.countdown;
    ChaseCamera camera(NewView(), v->handle, kChaseChase);
    camera.Update();
    EXPECT_EQ(camera.mode, c.mode) << c.kind << " carried " << c.carried << " countdown " << c.countdown;
    if (c.mode == kChaseChase) {
      // The request is used up by the change, so the next update does not switch again.
      EXPECT_EQ(camera.requestedMode, 0) << c.kind;
      EXPECT_EQ(camera.orbit.cam_radius, ChaseOrbitRecordFor(c.kind, kChaseChase).cam_radius) << c.kind;
    } else {
      EXPECT_EQ(camera.orbiting, 1);
    }
  }
}

// While the vehicle sits on a lift, the first frame puts the camera directly at the start angles
// and distance of its kind, without easing in. The circle is centred on the lift, but the view is
// aimed at the vehicle.
TEST_F(ChaseCameraTest, TheStartShotOrbitsTheLiftAtTheKindsStartAngles) {
  const auto& cam = g_worldSettings.camera;
  ChaseVehicle* lift = Lift();
  struct Case {
    std::uint32_t kind;
    float truck, crane, dolly;
  } cases[] = {
      {kObjectTank, cam.ground_chase_starttruck, cam.ground_chase_startcrane, cam.ground_chase_startdolly},
      {kObjectAsv, cam.ground_chase_starttruck, cam.ground_chase_startcrane, cam.ground_chase_startdolly},
      {kObjectPtBoat, cam.ptboat_chase_starttruck, cam.ptboat_chase_startcrane, cam.ptboat_chase_startdolly},
      {kObjectJet, cam.jet_chase_starttruck, cam.jet_chase_startcrane, cam.jet_chase_startdolly},
      {kObjectHeli, cam.heli_chase_starttruck, cam.heli_chase_startcrane, cam.heli_chase_startdolly},
  };
  for (const Case& c : cases) {
    ChaseVehicle* v = Vehicle(c.kind, {0, 2, 0});
    v->sitsOn = lift->handle;
    View* view = NewView();
    ChaseCamera camera(view, v->handle, kChaseChase);
    camera.Update();
    EXPECT_FLOAT_EQ(camera.truck, c.truck) << c.kind;
    EXPECT_FLOAT_EQ(camera.crane, c.crane) << c.kind;
    EXPECT_FLOAT_EQ(camera.dolly, c.dolly) << c.kind;
    // Placed on the orbit about the lift's frame, looking at the vehicle.
    const Vec3 at = camera.position;
    // The lift stands at y = -5, so the distance is taken from there and must equal the dolly
    // value.
    EXPECT_NEAR(Vec3Length(at - Vec3{0, -5, 0}), c.dolly, 1e-3f) << c.kind;
    // Height above the lift divided by the distance is the sine of the crane angle, hence the 5
    // added to y.
    EXPECT_NEAR(std::asin((at.y + 5.0f) / c.dolly), c.crane, 1e-3f) << c.kind;
    const Frame& f = FrameOf(view);
    const Vec3 look = Vec3Normalize(Vec3{0, 2, 0} - at);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.matrix[6 + i], look[i], 1e-4f) << c.kind;
  }
}

TEST_F(ChaseCameraTest, TheHelicoptersStartApproachesItsGoalsOnLaterFrames) {
  const auto& cam = g_worldSettings.camera;
  ChaseVehicle* lift = Lift();
  ChaseVehicle* heli = Vehicle(kObjectHeli, {0, 2, 0});
  heli->sitsOn = lift->handle;
  ChaseCamera camera(NewView(), heli->handle, kChaseChase);
  camera.Update();
  ASSERT_FLOAT_EQ(camera.crane, cam.heli_chase_startcrane);
  // Five steps are half a second, too short for the crane to arrive, so it must lie strictly
  // between its start and its goal.
  Run(camera, 5);
  EXPECT_GT(camera.crane, cam.heli_chase_startcrane);
  EXPECT_LT(camera.crane, cam.heli_chase_startcranegoal);
  EXPECT_NEAR(camera.truck, cam.heli_chase_starttruckgoal, 1e-3f);
  // 400 more steps, or 40 seconds, give it time to settle. The mode stays the same, because the
  // helicopter is still carried.
  Run(camera, 400);
  EXPECT_NEAR(camera.crane, cam.heli_chase_startcranegoal, 1e-3f);
  EXPECT_EQ(camera.mode, kChaseStart);
}

// A vehicle that is not carried leaves the start shot in its first update, and the same update
// already places the first chase frame. The values are therefore set outright and not approached
// from the start shot's distant position.
TEST_F(ChaseCameraTest, TheFirstChaseFrameAfterTheStart) {
  // The air chase starts from straight behind, the surface chase at the record's
  // targets with the goal distance.
  ChaseVehicle* jet = Vehicle(kObjectJet, {0, 50, 0});
  View* jetView = NewView();
  ChaseCamera air(jetView, jet->handle, kChaseChase);
  air.Update();
  ASSERT_EQ(air.mode, kChaseChase);
  const ChaseOrbitRecord jetRecord = ChaseOrbitRecordFor(kObjectJet, kChaseChase);
  EXPECT_EQ(air.truck, 0.0f);
  EXPECT_EQ(air.crane, 0.0f);
  EXPECT_EQ(air.dolly, jetRecord.cam_radius);
  EXPECT_FLOAT_EQ(air.viewPitch, jetRecord.tilt);
  // Behind the jet at the height of its focus point.
  const Frame& fa = FrameOf(jetView);
  EXPECT_NEAR(fa.matrix[9], 0.0f, 1e-4f);
  // The camera stands level with the focus point, which lies focus_above over the jet, because the
  // crane angle is 0.
  EXPECT_NEAR(fa.matrix[10], 50.0f + jetRecord.focus_above, 1e-4f);
  EXPECT_NEAR(fa.matrix[11], -jetRecord.cam_radius, 1e-4f);
  EXPECT_TRUE(Finite(fa));

  ChaseVehicle* tank = Vehicle(kObjectTank, {0, 0, 0});
  ChaseCamera surface(NewView(), tank->handle, kChaseChase);
  surface.Update();
  ASSERT_EQ(surface.mode, kChaseChase);
  const ChaseOrbitRecord tankRecord = ChaseOrbitRecordFor(kObjectTank, kChaseChase);
  EXPECT_EQ(surface.truck, tankRecord.trucktarget);
  EXPECT_EQ(surface.crane, tankRecord.cranetarget);
  EXPECT_EQ(surface.dolly, tankRecord.zoomed_cam_radius);  // at rest
  // With a radius of 17.5 and a crane of 12 degrees the camera is about 3.64 up and 17.12 behind.
  EXPECT_NEAR(surface.position.y, tankRecord.zoomed_cam_radius * std::sin(tankRecord.cranetarget), 1e-3f);
  EXPECT_NEAR(surface.position.z, -tankRecord.zoomed_cam_radius * std::cos(tankRecord.cranetarget), 1e-3f);
}

// --- the chase ----------------------------------------------------------------------

TEST_F(ChaseCameraTest, TheSurfaceChaseFollowsADrivingTankAtItsGoalDistance) {
  ChaseVehicle* tank = Vehicle(kObjectTank, {100, 0, 100});
  ChaseCamera camera(NewView(), tank->handle, kChaseChase);
  camera.Update();
  const float top = g_worldSettings.obj_tank.speed_max;
  // The speed sets the goal distance of the camera. The position is moved by hand in the loop,
  // since nothing here runs the vehicle's own movement.
  tank->speed = top;
  tank->velocity = {0, 0, top};
  // 600 steps are 60 seconds, long enough for the smoothing to settle. The tank moves before the
  // camera in each step, so the camera works with its latest position.
  for (int i = 0; i < 600; ++i) {
    const Vec3 p = tank->Position();
    tank->SetPosition({p.x, p.y, p.z + top * g_worldSettings.stepSeconds});
    Run(camera);
  }
  const ChaseOrbitRecord r = ChaseOrbitRecordFor(kObjectTank, kChaseChase);
  // At top speed the goal is the full radius, not the zoomed one used at rest.
  EXPECT_NEAR(camera.dolly, r.cam_radius, 0.05f);
  EXPECT_NEAR(camera.truck, 0.0f, 1e-3f);
  EXPECT_NEAR(camera.crane, r.cranetarget, 1e-3f);
  // Behind it.
  EXPECT_LT(camera.position.z, tank->Position().z - 15.0f);
  EXPECT_NEAR(camera.position.x, 100.0f, 0.01f);
}

TEST_F(ChaseCameraTest, ATankWithLittleGroundContactKeepsItsHeadingAndGetsNoCraneBias) {
  // The change lies between a contact of 0.5, which still follows the tank, and 0.25, which does
  // not. Below it the camera keeps the last good heading, so a tank in the air does not swing the
  // view about.
  struct Case {
    float contact;
    bool biased;
  } cases[] = {{1.0f, true}, {0.5f, true}, {0.25f, false}};
  for (const Case& c : cases) {
    ChaseVehicle* tank = Vehicle(kObjectTank, {0, 50, 0});  // clear of the ground
    tank->readings.groundContact = c.contact;
    ChaseCamera camera(NewView(), tank->handle, kChaseChase);
    camera.Update();  // the first chase frame, level
    // The heading held from the level frame is what the row with little contact must still have at
    // the end.
    const Vec3 before = camera.heldForward;
    // Nose 20 degrees up, heading turned towards +x: the camera sinks to look up the
    // slope with it.
    Mat34 m = kMat34Identity;
    // Positive pitch points the nose down, so -20 degrees raises it.
    MatrixFromAngles(&m, Deg(-20), Deg(60), 0.0f);
    m.SetTranslation({0, 50, 0});
    tank->SetMatrix(m);
    Run(camera, 200);
    const ChaseOrbitRecord r = camera.orbit;
    if (c.biased) {
      // The slope is subtracted from the crane target: 12 - 20 = -8 degrees. The camera ends up
      // below the tank, which is why the tank stands at a height of 50.
      EXPECT_NEAR(camera.crane, r.cranetarget - Deg(20), 1e-3f) << c.contact;
      // The held direction is level and of length one. With the pitch left in, its x would be
      // sin(60) x cos(20), about 0.81, and not 0.87.
      EXPECT_NEAR(camera.heldForward.x, std::sin(Deg(60)), 1e-4f) << c.contact;
    } else {
      EXPECT_NEAR(camera.crane, r.cranetarget, 1e-3f) << c.contact;
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.heldForward[i], before[i], 1e-6f) << c.contact;
    }
  }
}

TEST_F(ChaseCameraTest, AVehiclePointingStraightUpOrSittingOnTheCameraGivesNoNaN) {
  ChaseVehicle* tank = Vehicle(kObjectTank, {0, 0, 0});
  View* view = NewView();
  ChaseCamera camera(view, tank->handle, kChaseChase);
  camera.Update();
  Mat34 up = kMat34Identity;
  // The forward row points straight up here, so it has no level part. Normalizing that part to get
  // a heading would divide zero by zero.
  up.SetRow(1, {0, 0, -1});
  up.SetRow(2, {0, 1, 0});
  tank->SetMatrix(up);
  Run(camera, 3);
  EXPECT_TRUE(Finite(FrameOf(view)));
  // The camera exactly at the vehicle's position: the angles are kept.
  tank->SetMatrix(kMat34Identity);
  // The offset from the vehicle has length zero now, so no angle can be taken from it.
  camera.position = tank->Position();
  Run(camera, 3);
  EXPECT_TRUE(Finite(FrameOf(view)));
  EXPECT_TRUE(std::isfinite(camera.truck) && std::isfinite(camera.crane) && std::isfinite(camera.dolly));
  // The same for an aircraft.
  ChaseVehicle* jet = Vehicle(kObjectJet, {0, 40, 0});
  View* jetView = NewView();
  ChaseCamera air(jetView, jet->handle, kChaseChase);
  air.Update();
  air.position = jet->Position() + Vec3{0, 5, 0};  // at the focus point
  Run(air, 3);
  EXPECT_TRUE(Finite(FrameOf(jetView)));
}

// RequestMode just stores the wish, and the next update carries it out, loads the record for the
// new mode and sets the request back to 0.
TEST_F(ChaseCameraTest, RequestsChangeTheModeWithAReset) {
  ChaseVehicle* tank = Vehicle(kObjectTank, {0, 0, 0});
  View* view = NewView();
  ChaseCamera camera(view, tank->handle, kChaseChase);
  camera.Update();
  camera.RequestMode(kChaseSky);
  camera.Update();
  EXPECT_EQ(camera.mode, kChaseSky);
  EXPECT_EQ(camera.requestedMode, 0);
  EXPECT_EQ(camera.orbit.cam_radius, g_worldSettings.camera_sky_tank.cam_radius);
  // Out-of-range requests are ignored.
  camera.RequestMode(7);
  camera.RequestMode(-1);
  EXPECT_EQ(camera.requestedMode, 0);

  // Inside the tank: its eye, tipped by the gun's pitch.
  tank->readings.gunPitch = Deg(10);
  camera.RequestMode(kChaseInside);
  camera.Update();
  EXPECT_EQ(camera.mode, kChaseInside);
  // The inside view is fixed to the vehicle, so the orbit is switched off. Returning to the chase
  // has to switch it on again.
  EXPECT_EQ(camera.orbiting, 0);
  const Frame& f = FrameOf(view);
  // The tank stands unturned at the origin, so the height of the view is the eye's own height from
  // the settings. The gun's pitch turns the view but does not move the eye.
  EXPECT_NEAR(f.matrix[10], g_worldSettings.obj_tank.eye[1], 1e-5f);
  EXPECT_NEAR(f.matrix[7], -std::sin(Deg(10)), 1e-5f);  // forward tipped down
  // Back to the chase.
  camera.RequestMode(kChaseChase);
  camera.Update();
  EXPECT_EQ(camera.mode, kChaseChase);
  EXPECT_EQ(camera.orbiting, 1);
  EXPECT_EQ(camera.orbit.cam_radius, g_worldSettings.camera_chase_tank.cam_radius);
}

TEST_F(ChaseCameraTest, InsideThePtBoatTheEyeBobsWithTheBoat) {
  ChaseVehicle* boat = Vehicle(kObjectPtBoat, {0, 0, 0});
  boat->readings.bobPitch = Deg(5);
  View* view = NewView();
  // The boat is not carried, so the first update ends the start shot and goes directly to the
  // requested inside view.
  ChaseCamera camera(view, boat->handle, kChaseInside);
  camera.Update();
  ASSERT_EQ(camera.mode, kChaseInside);
  const float* e = g_worldSettings.obj_ptboat.eye;
  const float c = std::cos(Deg(5)), s = std::sin(Deg(5));
  // The eye in the pitched frame: up (0, c, s), forward (0, -s, c).
  const Frame& f = FrameOf(view);
  // The eye's offset is its height along the up row plus its depth along the forward row. Taking y
  // and z of that sum gives the two expressions here, so the bob moves the eye as well as turning
  // it.
  EXPECT_NEAR(f.matrix[10], e[1] * c - e[2] * s, 1e-5f);
  EXPECT_NEAR(f.matrix[11], e[1] * s + e[2] * c, 1e-5f);
}

TEST_F(ChaseCameraTest, TheInsideViewWaitsUntilTheAircraftFliesFreely) {
  ChaseVehicle* heli = Vehicle(kObjectHeli, {0, 30, 0});
  ChaseCamera camera(NewView(), heli->handle, kChaseChase);
  camera.Update();
  ASSERT_EQ(camera.mode, kChaseChase);
  heli->readings.takeOffCountdown = -1;  // landing
  camera.RequestMode(kChaseInside);
  // The request is neither served nor dropped while the countdown is not 0. It waits through the
  // updates and takes effect in the first one after the countdown returns to 0.
  Run(camera, 3);
  EXPECT_EQ(camera.mode, kChaseChase);
  EXPECT_EQ(camera.requestedMode, kChaseInside);
  heli->readings.takeOffCountdown = 0;
  Run(camera);
  EXPECT_EQ(camera.mode, kChaseInside);
  // Carried again (landed on the carrier): back to the sky with the carried mark.
  heli->sitsOn = Lift()->handle;
  // Being carried ends the inside view without any request. The mark is kept in requestedMode, the
  // same field that RequestMode uses, which is why a request made meanwhile does not survive.
  Run(camera);
  EXPECT_EQ(camera.mode, kChaseSky);
  EXPECT_EQ(camera.requestedMode, kChaseRequestCarried);
  // A request while the mark stands is lost.
  camera.RequestMode(kChaseChase);
  Run(camera);
  EXPECT_EQ(camera.mode, kChaseSky);
  EXPECT_EQ(camera.requestedMode, kChaseRequestCarried);
  heli->sitsOn = 0;
  Run(camera);
  EXPECT_EQ(camera.requestedMode, 0);
}

TEST_F(ChaseCameraTest, TheHelicoptersFlareTiltsTheUpVector) {
  ChaseVehicle* heli = Vehicle(kObjectHeli, {0, 30, 0});
  heli->readings.flare = 1.0f;
  View* view = NewView();
  ChaseCamera camera(view, heli->handle, kChaseChase);
  camera.Update();
  // The view pitch tilts the up row as well, so it is cleared to let the flare show alone.
  camera.viewPitch = 0.0f;
  // One frame more with the same flare; without view pitch and roll, the view's up
  // row leans back with the flare (up turned by -pi/4 towards forward).
  Run(camera);
  const Frame& f = FrameOf(view);
  // A full turn of 45 degrees would give about -0.71. The loose bound checks the direction of the
  // lean and leaves room for smoothing.
  EXPECT_LT(f.matrix[5], -0.3f);  // up row's z: leans backwards
}

// The bomb camera works in two stages: with the bomb aboard it looks along the angle at which the
// bomb would land, and after the drop it waits and then turns to the falling bomb. The mode from
// before is remembered, and the camera goes back to it when the switch is turned off.
TEST_F(ChaseCameraTest, TheJetsBombCamera) {
  const auto& cam = g_worldSettings.camera;
  ChaseVehicle* jet = Vehicle(kObjectJet, {0, 80, 0});
  jet->speed = 60.0f;
  View* view = NewView();
  ChaseCamera camera(view, jet->handle, kChaseChase);
  // This update brings the camera into the chase first, so that there is a mode to return to.
  camera.Update();
  jet->readings.bombCamera = 1;
  jet->readings.bombAboard = 1;
  Run(camera);
  ASSERT_EQ(camera.mode, kChaseBombCam);
  EXPECT_EQ(camera.modeBeforeBomb, kChaseChase);
  EXPECT_FLOAT_EQ(camera.crane, cam.bombcamcrane);
  EXPECT_FLOAT_EQ(camera.dolly, cam.bombcamdolly);
  // The expected angle comes from the same function as the table test above, fed with the jet's
  // height, its speed and the gravity in the settings.
  const float release = ChaseReleaseAngle(80.0f, 60.0f, g_worldSettings.prefs.gravity);
  EXPECT_NEAR(camera.viewPitch, release, 1e-4f);
  EXPECT_TRUE(Finite(FrameOf(view)));
  // Just below the jet.
  EXPECT_LT(FrameOf(view).matrix[10], 80.0f);

  // The bomb falls: the camera keeps the release view for bombcamdelay, then turns
  // to the bomb.
  jet->readings.bombAboard = 0;
  jet->readings.bombPosition = {0, 40, 100};
  // The drop time is read before the first update that sees the bomb gone, so the delay is counted
  // from there.
  const std::uint32_t dropped = g_worldSettings.gameTimeMs;
  // The loop stops one step short of the delay, and until then the release angle must still be in
  // the view pitch.
  while (g_worldSettings.gameTimeMs - dropped < std::uint32_t(cam.bombcamdelay) - 100) {
    Run(camera);
    ASSERT_NE(camera.viewPitch, 0.0f) << g_worldSettings.gameTimeMs - dropped;
  }
  // Two steps carry the clock across the end of the delay.
  Run(camera, 2);
  EXPECT_EQ(camera.viewPitch, 0.0f);
  EXPECT_EQ(camera.viewPitchSpeed, 0.0f);
  const Frame& f = FrameOf(view);
  // Once it has turned, the camera aims from its own position at the bomb, so the pitch that led
  // to the release point has to be 0.
  const Vec3 look = Vec3Normalize(Vec3{0, 40, 100} - f.matrix.Translation());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.matrix[6 + i], look[i], 1e-4f);

  // Toggled off: back to the mode before.
  jet->readings.bombCamera = 0;
  Run(camera);
  EXPECT_EQ(camera.mode, kChaseChase);
  EXPECT_TRUE(Finite(FrameOf(view)));
}

TEST_F(ChaseCameraTest, TheBombCameraAtHeightZeroHasNoReleaseAngle) {
  ChaseVehicle* jet = Vehicle(kObjectJet, {0, 0, 0});
  jet->speed = 40.0f;
  jet->readings.bombCamera = 1;
  jet->readings.bombAboard = 1;
  ChaseCamera camera(NewView(), jet->handle, kChaseChase);
  // The first update may be spent on leaving the start shot, so a few are run before the mode is
  // checked.
  Run(camera, 3);
  ASSERT_EQ(camera.mode, kChaseBombCam);
  EXPECT_EQ(camera.viewPitch, 0.0f);
  // A bomb camera for a vehicle that is no jet becomes the inside view.
  ChaseVehicle* tank = Vehicle(kObjectTank);
  ChaseCamera other(NewView(), tank->handle, kChaseChase);
  other.Update();
  // The mode is written directly, past RequestMode, to reach a state that the tank's own readings
  // do not lead to.
  other.mode = kChaseBombCam;
  other.Update();
  EXPECT_EQ(other.mode, kChaseInside);
}

// --- death ----------------------------------------------------------------------------

TEST_F(ChaseCameraTest, ADyingVehicleIsWatchedFromTheSkyThenExploded) {
  ChaseVehicle* tank = Vehicle(kObjectTank);
  ChaseCamera camera(NewView(), tank->handle, kChaseChase);
  camera.Update();
  tank->deathTime = std::int32_t(g_worldSettings.gameTimeMs);
  Run(camera);
  EXPECT_EQ(camera.mode, kChaseSky);
  // Unlike a requested change to the sky mode, this one does not load the sky record.
  EXPECT_EQ(camera.orbit.cam_radius, g_worldSettings.camera_chase_tank.cam_radius) << "record unchanged";
  const int steps = g_worldSettings.obj_tank.watch_dead_time / 100;
  // The updates up to here see times from 0 to two steps short of the watching time. The two that
  // follow reach it.
  Run(camera, steps - 2);
  EXPECT_EQ(camera.mode, kChaseSky);
  Run(camera, 2);
  EXPECT_EQ(camera.mode, kChaseWatchExploded);
  EXPECT_EQ(Pyros(), 1) << "the skull";
}

TEST_F(ChaseCameraTest, AVehicleGoneWhileCarriedFreezesTheView) {
  ChaseVehicle* lift = Lift();
  // On the lift in the start shot, and driven back onto it in the chase.
  for (bool started : {false, true}) {
    ChaseVehicle* tank = Vehicle(kObjectTank);
    View* view = NewView();
    ChaseCamera camera(view, tank->handle, kChaseChase);
    // One pass skips this update, so its first update finds the tank carried and stays in the
    // start shot. The other gets into the chase before the tank is put on the lift.
    if (started) camera.Update();
    tank->sitsOn = lift->handle;
    camera.Update();
    EXPECT_EQ(camera.mode, started ? kChaseChase : kChaseStart);
    // The copy is taken after the last update with the vehicle present, as this is the picture
    // that must stay.
    const Frame before = FrameOf(view);
    tank->RemoveFromPlay();
    camera.Update();
    // State 2 means finished: the mode is kept as it was, no skull appears and later updates leave
    // the view alone.
    EXPECT_EQ(camera.state, 2) << started;
    EXPECT_EQ(camera.mode, started ? kChaseChase : kChaseStart);
    EXPECT_EQ(Pyros(), 0);
    camera.Update();
    EXPECT_EQ(std::memcmp(&before, &FrameOf(view), sizeof before), 0) << "the picture holds";
  }
}

TEST_F(ChaseCameraTest, AVehicleGoneOtherwiseIsWatchedWithTheSkullOnce) {
  ChaseVehicle* tank = Vehicle(kObjectTank);
  View* view = NewView();
  ChaseCamera camera(view, tank->handle, kChaseChase);
  camera.Update();
  const Frame before = FrameOf(view);
  tank->RemoveFromPlay();
  Run(camera);
  EXPECT_EQ(camera.mode, kChaseWatchExploded);
  EXPECT_EQ(camera.state, 1);
  // The update that notices the loss starts the timer and already takes off one step of 100 ms.
  EXPECT_EQ(camera.watchTimer, g_worldSettings.camera.watch_exploded_time - 100);
  EXPECT_EQ(Pyros(), 1);
  // The skull 10 units ahead of the camera.
  const Vec3 ahead = before.matrix.Translation() + before.matrix.Row(2) * 10.0f;
  // The cast also checks the type: it gives null if the head of the list is another kind of
  // effect.
  const auto* skull = dynamic_cast<const PyroSkull*>(g_pyroList->head);
  ASSERT_NE(skull, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(skull->point[i], ahead[i], 1e-4f);
  const int steps = g_worldSettings.camera.watch_exploded_time / 100;
  // One step has been counted already. With steps - 2 more, 100 ms are left and the camera still
  // watches, and the next update brings the timer to 0 and ends it.
  Run(camera, steps - 2);
  EXPECT_EQ(camera.state, 1);
  EXPECT_EQ(Pyros(), 1) << "once";
  Run(camera);
  EXPECT_EQ(camera.state, 2);
  EXPECT_EQ(camera.watchTimer, 0);
  EXPECT_EQ(std::memcmp(&before.matrix, &FrameOf(view).matrix, sizeof before.matrix), 0) << "held still";
}

TEST_F(ChaseCameraTest, ASelfDestroyedVehicleOrAJetOnlyGameFreezesAtOnceWithoutTheSkull) {
  {
    ChaseVehicle* tank = Vehicle(kObjectTank);
    ChaseCamera camera(NewView(), tank->handle, kChaseChase);
    camera.Update();
    tank->selfDestroyed = 1;
    // The camera copies the mark while the vehicle still exists. Without an update between setting
    // it and the removal, the camera could not tell this end from any other.
    camera.Update();
    EXPECT_EQ(camera.vehicleSelfDestroyed, 1);
    tank->RemoveFromPlay();
    camera.Update();
    EXPECT_EQ(camera.mode, kChaseWatchExploded);
    // The mode changes and the camera freezes in the same update, with no watching time and no
    // skull.
    EXPECT_EQ(camera.state, 2);
    EXPECT_EQ(Pyros(), 0);
  }
  {
    // The vehicle carries no mark in this half, so the mode of the game alone must suppress the
    // skull.
    game_->info.mode = 4;  // a jet-only game
    ChaseVehicle* jet = Vehicle(kObjectJet, {0, 50, 0});
    ChaseCamera camera(NewView(), jet->handle, kChaseChase);
    camera.Update();
    jet->RemoveFromPlay();
    camera.Update();
    EXPECT_EQ(camera.state, 2);
    EXPECT_EQ(Pyros(), 0);
    game_->info.mode = 0;
  }
}

// The start shot clears the camera's copy of the mark and leaves the one on the vehicle alone. The
// first chase frame reads the vehicle again, so the copy turns back to 1 once the tank is off the
// lift.
TEST_F(ChaseCameraTest, TheStartShotClearsTheSelfDestroyedMark) {
  ChaseVehicle* lift = Lift();
  ChaseVehicle* tank = Vehicle(kObjectTank);
  tank->sitsOn = lift->handle;
  tank->selfDestroyed = 1;
  ChaseCamera camera(NewView(), tank->handle, kChaseChase);
  camera.Update();
  EXPECT_EQ(camera.vehicleSelfDestroyed, 0);
  tank->sitsOn = 0;
  camera.Update();
  EXPECT_EQ(camera.mode, kChaseChase);
  EXPECT_EQ(camera.vehicleSelfDestroyed, 1);
}

// A vehicle that is activated again must not keep the mark from its previous life, or its next
// loss would freeze the camera without the skull.
TEST_F(ChaseCameraTest, ActivationClearsTheSelfDestroyedFlag) {
  ChaseVehicle* tank = Vehicle(kObjectTank);
  tank->selfDestroyed = 1;
  ASSERT_EQ(tank->Activate(), tank);
  EXPECT_EQ(tank->selfDestroyed, 0);
}

}  // namespace
