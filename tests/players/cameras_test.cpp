// The camera list and the joystick camera: list order, the sound listener of the
// active camera, an update that deletes its own camera; "joycam" with its options and
// errors, where it starts, how it flies, the saved pose, and its joystick.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "game/world/effects/core/pyro_list.h"
#include "tests/players/camera_fixture.h"
#include "tests/support/map_builder.h"
#include "platform/input/joystick.h"

namespace cameratest {
namespace {

// A camera whose update runs a test's action.
class ProbeCamera : public Camera {
 public:
  // The log belongs to the test and is held by pointer only, so it must outlive each update of the
  // probe. The tests therefore declare it before their cameras.
  explicit ProbeCamera(std::vector<ProbeCamera*>* log) : log_(log) {}
  // The entry is written before the action runs because the action may delete this camera. After
  // the action the method touches no member, and it has to stay that way.
  void Update() override {
    log_->push_back(this);
    if (action) action(this);
  }
  // It may stay empty: an empty std::function tests false, so such a probe just logs its update.
  std::function<void(ProbeCamera*)> action;

 private:
  std::vector<ProbeCamera*>* log_;
};

// The walk stops at the node whose next pointer is null. That node is the end marker of the list
// and no camera, so its owner must not be asked for.
std::vector<Camera*> ListOrder() {
  std::vector<Camera*> order;
  for (ListNode* n = g_cameraList.first(); n->next; n = n->next) order.push_back(n->Owner<Camera>());
  return order;
}

using CameraListTest = CameraTest;

// Creation appends, attaching a view moves the camera to the end, and destruction unlinks. With a,
// b, c in the list, attaching a view to a gives b, c, a.
TEST_F(CameraListTest, CamerasKeepCreationOrderAndMoveToTheEndOnAttach) {
  std::vector<ProbeCamera*> log;
  ProbeCamera a(&log), b(&log), c(&log);
  EXPECT_EQ(ListOrder(), (std::vector<Camera*>{&a, &b, &c}));
  EXPECT_EQ(a.state, 0);
  EXPECT_EQ(a.view, nullptr);
  View* v = g_screenApi.ViewCreate(0, 0, 640, 480, 1);
  a.AttachView(v);
  EXPECT_EQ(ListOrder(), (std::vector<Camera*>{&b, &c, &a}));
  // The camera points at the record inside the view and holds no copy, so what it writes there is
  // what the view shows.
  EXPECT_EQ(a.viewCamera, &FakeScreen::Of(v)->camera);
  {
    // The inner scope ends the life of d while the other three still exist. This shows that the
    // destructor takes out its own node and leaves the order of the rest alone.
    ProbeCamera d(&log);
    EXPECT_EQ(ListOrder().size(), 4u);
  }
  EXPECT_EQ(ListOrder(), (std::vector<Camera*>{&b, &c, &a}));
}

// A listener exists while two conditions hold together: the camera is active and it has a view.
// The test switches each one off and on by itself, so the listener has to follow both SetActive
// and AttachView, whichever comes last.
TEST_F(CameraListTest, OnlyAnActiveCameraWithAViewIsASoundListener) {
  // Counts are compared with this starting value, so listeners that exist before the test do not
  // disturb it.
  const std::size_t before = ListenerCount();
  std::vector<ProbeCamera*> log;
  View* first = g_screenApi.ViewCreate(0, 0, 640, 480, 1);
  View* second = g_screenApi.ViewCreate(0, 0, 320, 240, 1);
  {
    ProbeCamera cam(&log);
    cam.AttachView(first);
    EXPECT_EQ(cam.listener, nullptr) << "not active";
    cam.SetActive(1);
    ASSERT_NE(cam.listener, nullptr);
    EXPECT_EQ(cam.listener->frame, &FakeScreen::Of(first)->camera.frame);
    EXPECT_EQ(ListenerCount(), before + 1);
    // A new view takes the listener along.
    cam.AttachView(second);
    ASSERT_NE(cam.listener, nullptr);
    EXPECT_EQ(cam.listener->frame, &FakeScreen::Of(second)->camera.frame);
    // Still one more than before: the listener of the first view was replaced, not joined by a
    // second one.
    EXPECT_EQ(ListenerCount(), before + 1);
    cam.SetActive(0);
    EXPECT_EQ(cam.listener, nullptr);
    EXPECT_EQ(ListenerCount(), before);
    cam.SetActive(1);
    EXPECT_EQ(ListenerCount(), before + 1);
    // Active without a view: no listener.
    cam.AttachView(nullptr);
    EXPECT_EQ(cam.listener, nullptr);
    EXPECT_EQ(ListenerCount(), before);
    cam.AttachView(first);
    EXPECT_EQ(ListenerCount(), before + 1);
  }
  // The destructor always removes it.
  EXPECT_EQ(ListenerCount(), before);
}

// UpdateAllCameras has to fetch the next node before it runs an update, since the node it stands
// on may be freed by then. Here b goes from the middle of the list and c from its end.
TEST_F(CameraListTest, UpdateAllCamerasSurvivesACameraDeletingItself) {
  std::vector<ProbeCamera*> log;
  auto* a = new ProbeCamera(&log);
  auto* b = new ProbeCamera(&log);
  auto* c = new ProbeCamera(&log);
  b->action = [](ProbeCamera* self) { delete self; };
  c->action = [](ProbeCamera* self) { delete self; };  // the last one as well
  UpdateAllCameras();
  // A size of three proves that c was still reached after b had deleted itself. The entries for b
  // and c now point to freed objects, so just the count and the entry of a are looked at.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], a);
  EXPECT_EQ(ListOrder(), (std::vector<Camera*>{a}));
  // This drops the dangling pointers, so that the next comparison holds nothing but the second
  // round.
  log.clear();
  UpdateAllCameras();
  EXPECT_EQ(log, (std::vector<ProbeCamera*>{a}));
  delete a;
  EXPECT_TRUE(g_cameraList.empty());
}

// The matrices are stored row by row, with the forward direction in the last row. A positive turn
// about X makes that row (0, -s, c), so it tips down, and a positive turn about Y makes it (s, 0,
// c), so it swings towards +x. The cameras rely on these signs for pitch and yaw.
TEST(CameraRotations, RowsOfTheThreeByThreeRotations) {
  float m[9];
  Matrix3Identity(m);
  EXPECT_EQ(std::vector<float>(m, m + 9), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  const float a = 0.5f, c = std::cos(a), s = std::sin(a);
  Matrix3RotationX(m, a);
  const float x[9] = {1, 0, 0, 0, c, s, 0, -s, c};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(m[i], x[i]) << i;
  Matrix3RotationY(m, a);
  const float y[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(m[i], y[i]) << i;
}

TEST_F(CameraListTest, TheSkullNeedsRoomInTheEffectList) {
  // Without an effect list there is never room: nothing happens.
  SpawnSkullEffect(nullptr, {0, 0, 10}, 1000, 3000, 0.02f, 1.0f, 2.0f);
  PyroListCreate(4);
  ASSERT_NE(g_pyroList, nullptr);
  SpawnSkullEffect(nullptr, {0, 0, 10}, 1000, 3000, 0.02f, 1.0f, 2.0f);
  EXPECT_EQ(g_pyroList->count, 1);
  // One of four entries is in use, yet the displaced count has reached the capacity. That alone
  // must refuse the next skull, so the count stays at 1.
  g_pyroList->displaced = g_pyroList->capacity;  // as many displaced as it may take
  SpawnSkullEffect(nullptr, {0, 0, 10}, 1000, 3000, 0.02f, 1.0f, 2.0f);
  EXPECT_EQ(g_pyroList->count, 1);
  // The list is a global, so it is freed here rather than left behind for the next test.
  PyroListFree();
}

// --- joycam ---------------------------------------------------------------------------

using JoyCamTest = CameraTest;

// Bad input ends in one of two ways. A number that can be read but is out of range prints its
// error lines, while a word that cannot be read, an absent value or an unknown option asks for the
// help instead.
TEST_F(JoyCamTest, OptionErrorsAndHelp) {
  const std::vector<std::string> angle = {"ERROR: Angle of view out of range",
                                          "      must be between 1 and 170 degrees."};
  const std::vector<std::string> screen = {"ERROR: Bad screen coordinates."};
  const std::vector<std::string> stick = {"ERROR: Bad Joystick Number", "       Must be between 1 and 4"};
  // Some rows sit just past an edge: "-d 0 1 640 480" ends at row 1 + 480 = 481, one too low. In
  // "-d 2147483647 0 2147483647 10" left plus width does not fit a 32-bit int, so the range check
  // must not rely on a sum that can overflow. "? -a 0" shows that the question mark wins over a
  // bad option after it.
  const struct {
    const char* args;
    std::vector<std::string> lines;
    bool help;
  } cases[] = {
      {"-a 0", angle, false},
      {"-a 171", angle, false},
      {"-A 0.5", angle, false},
      {"-d 0 0 641 480", screen, false},
      {"-d 0 1 640 480", screen, false},
      {"-d -1 0 10 10", screen, false},
      {"-d 0 0 0 480", screen, false},
      {"-d 0 0 640 -5", screen, false},
      {"-d 2147483647 0 2147483647 10", screen, false},
      {"-j 0", stick, false},
      {"-J 5", stick, false},
      {"?", {}, true},
      {"? -a 0", {}, true},
      {"-x", {}, true},
      {"-", {}, true},
      {"wide", {}, true},
      {"-a", {}, true},
      {"-d 0 0 640", {}, true},
      {"-f", {}, true},
      {"-f nan", {}, true},
      {"-j", {}, true},
      {"-p", {}, true},
      {"-l -q", {}, true},
      // Numbers are read whole: a word that is no number the option can mean shows the help.
      {"-a nonsense", {}, true},
      {"-a 60x", {}, true},
      {"-d 0 0 abc 10", {}, true},
      {"-f -5", {}, true},
      {"-f 0", {}, true},
      {"-f abc", {}, true},
      {"-f 1e39", {}, true},
      {"-j 1.5", {}, true},
      {"-j 1e30", {}, true},
      {"-j 99999999999999", {}, true},
      {"-p abc", {}, true},
      {"-p 5x", {}, true},
  };
  for (const auto& c : cases) {
    // The list of help requests grows across calls, so it is emptied for each row. A row with help
    // then expects exactly one request.
    FakeScreen::helpAsked.clear();
    EXPECT_EQ(JoyCamLine(c.args), c.lines) << c.args;
    EXPECT_EQ(FakeScreen::helpAsked, c.help ? std::vector<std::string>{"joycam"} : std::vector<std::string>{})
        << c.args;
    // A refused line leaves nothing behind, neither a camera nor a view, so options have to be
    // checked before anything is created.
    EXPECT_EQ(g_joyCam, nullptr) << c.args;
    EXPECT_TRUE(FakeScreen::views.empty()) << c.args;
  }
}

// The module is checked before the options are read, so even "?" gets the refusal and no help is
// asked for.
TEST_F(JoyCamTest, NotWithTheSoftwareModule) {
  std::snprintf(g_screenModulePath, sizeof g_screenModulePath, "%s", "/games/tarvex/Data/DLL/GFX_SOFT.dll");
  EXPECT_EQ(JoyCamLine(""), std::vector<std::string>{"JoyCam not available in gfx_soft mode"});
  EXPECT_EQ(JoyCamLine("?"), std::vector<std::string>{"JoyCam not available in gfx_soft mode"});
  EXPECT_TRUE(FakeScreen::helpAsked.empty());
  EXPECT_EQ(g_joyCam, nullptr);
}

// The command is a toggle: the first call opens the camera with its options, and the next one
// closes it and keeps its pose. The fake views can still be read after closing, which is how the
// released flags are checked.
TEST_F(JoyCamTest, OpensWithItsOptionsAndClosesOnTheSecondCall) {
  const std::size_t listeners = ListenerCount();
  EXPECT_TRUE(JoyCamLine("-a 60 -d 10 20 300 200 -f 2500 -p 77").empty());
  ASSERT_NE(g_joyCam, nullptr);
  ASSERT_EQ(FakeScreen::views.size(), 2u);
  FakeView& world = *FakeScreen::views[0];
  FakeView& status = *FakeScreen::views[1];
  EXPECT_EQ((std::vector<int>{world.x, world.y, world.w, world.h, world.z}), (std::vector<int>{10, 20, 300, 200, 77}));
  EXPECT_TRUE(world.on && world.world);
  // The status line lies one layer above the world view, 77 + 1 = 78, so the picture cannot cover
  // it.
  EXPECT_EQ(status.z, 78);
  EXPECT_TRUE(status.on && status.text);
  EXPECT_EQ(JoyCamFrame(), &world.camera);
  EXPECT_FLOAT_EQ(world.camera.near, 0.001f);
  EXPECT_FLOAT_EQ(world.camera.far, 2500.0f);
  // kx is half the tangent of half the angle of view. For 60 degrees that is 0.5 x tan(30
  // degrees), about 0.2887.
  EXPECT_NEAR(world.camera.kx, 0.5f * std::tan(30.0f * 0.017453292f), 1e-6f);
  EXPECT_EQ(g_joyCam->state, 1);
  EXPECT_EQ(g_joyCam->active, 1);
  EXPECT_EQ(ListenerCount(), listeners + 1);
  // No map: the fixed start.
  const Vec3 at = world.camera.frame.matrix.Translation();
  EXPECT_EQ((std::vector<float>{at.x, at.y, at.z}), (std::vector<float>{5472.0f, 30.0f, 8784.0f}));
  Vec3 inv;
  FrameInverseTranslation(world.camera.frame, &inv);
  // The camera starts unrotated, so the translation of the inverse is simply the negated position.
  EXPECT_FLOAT_EQ(world.camera.frame.inverse[9], -5472.0f);

  EXPECT_TRUE(JoyCamLine("-a 0").empty()) << "the second call closes, whatever it says";
  EXPECT_EQ(g_joyCam, nullptr);
  EXPECT_EQ(JoyCamFrame(), nullptr);
  EXPECT_TRUE(world.released && status.released);
  EXPECT_EQ(ListenerCount(), listeners);
  Mat34 pose;
  // Closing is what stores the pose, so one can be fetched from here on.
  EXPECT_TRUE(JoyCamSavedPose(&pose));

  // Without a status line one view only.
  FakeScreen::views.clear();
  EXPECT_TRUE(JoyCamLine("-L").empty());
  EXPECT_EQ(FakeScreen::views.size(), 1u);
  EXPECT_EQ(g_joyCam->statusView, nullptr);
}

// A failed open must take its half-made camera out of the list again, and it must not keep a later
// call from succeeding.
TEST_F(JoyCamTest, AViewThatCannotBeMadeIsAnError) {
  FakeScreen::failCreate = true;
  EXPECT_EQ(JoyCamLine(""), std::vector<std::string>{"ERROR: Can't create joystick camera."});
  EXPECT_EQ(g_joyCam, nullptr);
  EXPECT_TRUE(g_cameraList.empty());
  FakeScreen::failCreate = false;
  EXPECT_TRUE(JoyCamLine("").empty());
  EXPECT_NE(g_joyCam, nullptr);
}

// A 16 x 16 map of 48-unit cells, flat at level 0 but for a hill around corner
// (10, 6) at level 20 (altitude 20) and a second peak as high further on in row order.
class JoyCamMapTest : public JoyCamTest {
 protected:
  // The peak at corner (10, 6) lies at x = 10 x 48 = 480 and z = 6 x 48 = 288. The equal peak at
  // (4, 12) comes later in row order and tests the tie: the first one found has to win.
  void SetUp() override {
    JoyCamTest::SetUp();
    builder_ = std::make_unique<MapBuilder>(16, 16, 48.0f);
    builder_->altitudes[0] = -5.0f;  // the low ground lies under water
    builder_->SetLevel(10, 6, 20);
    builder_->SetLevel(11, 6, 12);
    builder_->SetLevel(4, 12, 20);
    map_ = builder_->Build();
    TerrainSetMap(map_);
  }
  // The command is a toggle, so a call with the camera already open closes it and returns null.
  // Tests that want a fresh camera call this twice.
  JoyCam* Open(const std::string& args = "") {
    JoyCamLine(args);
    return g_joyCam;
  }
  // Advances the clock by ms and runs the camera's update.
  static void Fly(JoyCam* cam, std::uint32_t ms) {
    plat::SleepMs(ms);
    cam->Update();
  }
  // The frame lives in the camera's view, so a reference to it is good just until the camera
  // closes. Fetch it again after reopening.
  static Frame& FrameOf(JoyCam* cam) { return cam->viewCamera->frame; }
  std::unique_ptr<MapBuilder> builder_;
  MapData* map_ = nullptr;
};

TEST_F(JoyCamMapTest, StartsOverTheHighestCellAndAgainAfterAReset) {
  JoyCam* cam = Open();
  ASSERT_NE(cam, nullptr);
  const Vec3 at = FrameOf(cam).matrix.Translation();
  // The start is corner (10, 6) of the map, one unit above its altitude: 20 + 1 = 21.
  EXPECT_EQ((std::vector<float>{at.x, at.y, at.z}), (std::vector<float>{480.0f, 21.0f, 288.0f}));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(FrameOf(cam).matrix[i], kMat34Identity[i]);
  EXPECT_EQ(FrameOf(cam).yaw, 0.0f);
  EXPECT_EQ(FrameOf(cam).pitch, 0.0f);
  Open();  // closes
  // Closing has just saved a pose. It has to be dropped here, or the next open would return to it
  // instead of searching for the highest cell.
  JoyCamResetPose();
  Mat34 pose;
  EXPECT_FALSE(JoyCamSavedPose(&pose));
  cam = Open();
  EXPECT_EQ(FrameOf(cam).matrix.Translation().x, 480.0f);
}

TEST_F(JoyCamMapTest, FliesTurnsAndClimbsInRealTime) {
  JoyCam* cam = Open();
  Frame& f = FrameOf(cam);
  // At height 100 the camera is far above the peaks of 20, so the ground limit cannot bend the
  // numbers below.
  f.matrix.SetTranslation({300, 100, 300});
  cam->axes[0] = 0.5f;  // turn
  Fly(cam, 1000);
  // Full deflection turns a quarter circle a second, so half of it for one second gives 0.7854
  // radians. The stored yaw and the one read back from the matrix must agree.
  EXPECT_NEAR(f.yaw, 0.5f * 1.5707964f, 1e-5f);
  EXPECT_NEAR(FrameGetYaw(f), 0.5f * 1.5707964f, 1e-5f);
  // A second update in the same millisecond moves nothing.
  cam->axes[0] = 1.0f;
  cam->axes[2] = 1.0f;
  // The clock has not moved since the last update, so the elapsed time is zero and even full
  // deflection changes nothing.
  cam->Update();
  EXPECT_NEAR(f.yaw, 0.5f * 1.5707964f, 1e-5f);
  // Flying along the viewing direction at 192 units a second.
  cam->axes[0] = 0.0f;
  const Vec3 before = f.matrix.Translation();
  Fly(cam, 500);
  const Vec3 after = f.matrix.Translation();
  // Half a second at 192 units a second is 96 units, spread over the x and z parts of the forward
  // row.
  EXPECT_NEAR(after.x - before.x, 96.0f * f.matrix[6], 1e-3f);
  EXPECT_NEAR(after.z - before.z, 96.0f * f.matrix[8], 1e-3f);
  EXPECT_NEAR(after.y, 100.0f, 1e-4f);
  // The inverse follows the matrix.
  Mat34 inverse;
  MatrixInvertRigid(&inverse, f.matrix);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(f.inverse[i], inverse[i], 1e-3f) << i;
}

TEST_F(JoyCamMapTest, PitchStopsAtEightyDegrees) {
  JoyCam* cam = Open();
  Frame& f = FrameOf(cam);
  f.matrix.SetTranslation({300, 300, 300});
  for (const float stick : {1.0f, -1.0f}) {
    cam->axes[1] = stick;
    // Two seconds at a quarter circle a second would be 180 degrees. That is enough to hit the
    // first limit and then to cross the 160 degrees to the other one.
    Fly(cam, 2000);
    EXPECT_FLOAT_EQ(f.pitch, stick * kJoyCamPitchLimit);
    EXPECT_NEAR(FrameGetPitch(f), stick * kJoyCamPitchLimit, 1e-5f);
  }
}

TEST_F(JoyCamMapTest, StopsTwoUnitsAboveTheGround) {
  JoyCam* cam = Open();
  Frame& f = FrameOf(cam);
  const struct {
    const char* what;
    Vec3 from;
    float heading;
    float lowest;  // the ground it comes to rest on is at least this high
  } cases[] = {
      {"into the hill", {470, 60, 288}, kHalfPi, 10.0f},  // eastward, down onto the slope
      {"into the sea", {100, 40, 100}, 0.0f, 2.0f},       // water lies below 0: held at 2.0
      {"off the map", {-2000, 40, -2000}, 0.0f, 2.0f},
  };
  for (const auto& c : cases) {
    f.matrix.SetTranslation(c.from);
    // The update builds its flight direction from the stored angles, so these are set and not just
    // the matrix. At 80 degrees down one second drops about 189 units and carries about 33
    // forward, enough to reach the floor in each row.
    f.yaw = c.heading;
    f.pitch = kJoyCamPitchLimit;  // looking down
    cam->axes[1] = 0.0f;
    cam->axes[2] = 1.0f;
    Fly(cam, 10);
    Fly(cam, 1000);
    const Vec3 p = f.matrix.Translation();
    // The floor is two units above the terrain but not below 2.0. Where the ground lies under
    // water, the second value wins.
    const float ground = std::max(TerrainHeight(map_, p.x, p.z) + 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(p.y, ground) << c.what;
    EXPECT_GE(p.y, c.lowest) << c.what;
  }
}

TEST_F(JoyCamMapTest, StatusLineShowsPositionCellAndSurface) {
  JoyCam* cam = Open();
  FakeView& status = *FakeScreen::views[1];
  FrameOf(cam).matrix.SetTranslation({500.5f, 60.0f, 100.0f});
  Fly(cam, 10);
  ASSERT_FALSE(status.sent.empty());
  // The cell is the position divided by the cell size and cut down: 500.5 / 48 gives 10 and 100 /
  // 48 gives 2.
  EXPECT_EQ(status.sent.back(), "(   500.5,    60.0,   100.0)   10,   2 R\r");
  EXPECT_EQ(status.data.back(), "c");
  const struct {
    unsigned kind;
    char letter;
  } letters[] = {{0, 'R'}, {1, 'G'}, {2, 'S'}, {3, 'w'}, {4, 'W'}, {5, 'C'}, {6, 'D'},
                 {7, 'F'}, {8, '-'}, {12, '-'}, {13, '-'}, {200, '-'}, {0xFFFFFFFFu, '-'}};
  // Kinds 0 to 7 have letters. The larger ones tried here, up to the biggest unsigned value, give
  // a dash, so a kind must be checked before it indexes anything.
  for (const auto& l : letters) EXPECT_EQ(JoyCamSurfaceLetter(l.kind), l.letter) << l.kind;
}

TEST_F(JoyCamMapTest, ReopensWhereItWasClosed) {
  JoyCam* cam = Open();
  cam->axes[0] = 0.3f;
  cam->axes[1] = 0.4f;
  cam->axes[2] = 0.5f;
  Fly(cam, 700);
  // This is a copy, since closing releases the view that holds the frame.
  const Mat34 left = FrameOf(cam).matrix;
  Open();  // closes
  cam = Open();
  const Frame& f = FrameOf(cam);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(f.matrix[i], left[i], 1e-5f) << i;
  // The angles must come back along with the matrix: 0.3 x 1.5708 x 0.7 s is about 0.330 radians.
  // With zero angles the next update would turn the camera back to level.
  EXPECT_NEAR(f.yaw, 0.3f * 1.5707964f * 0.7f, 1e-4f);
  EXPECT_NEAR(f.pitch, 0.4f * 1.5707964f * 0.7f, 1e-4f);
  Mat34 inverse;
  MatrixInvertRigid(&inverse, f.matrix);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(f.inverse[i], inverse[i], 1e-3f) << i;
  // Standing still, it stays there.
  cam->axes[0] = cam->axes[1] = cam->axes[2] = 0.0f;
  Fly(cam, 500);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(f.matrix[i], left[i], 1e-5f) << i;
}

// The camera on a joystick of the joystick layer: one virtual device in slot 1, the
// slots 2 to 4 empty records.
class JoyCamStickTest : public JoyCamMapTest {
 protected:
  void SetUp() override {
    JoyCamMapTest::SetUp();
    // The device has to exist before JoystickInit looks for devices, or slot 1 would be empty too.
    stick_ = std::make_unique<plat::VirtualJoystick>(6, 32, 1, "Test stick");
    ASSERT_EQ(JoystickInit(), kResultOk);
    ASSERT_EQ(g_joystickCount, 4);
  }
  void TearDown() override {
    JoyCamMapTest::TearDown();
    stick_.reset();
  }
  // Polling comes first, because it writes the stick's values into the bound axes that the update
  // then reads. In tests of this fixture the name Frame means this method and hides the type, so
  // they use FrameOf directly.
  void Frame(JoyCam* cam, std::uint32_t ms) {
    PollAllJoysticks();
    Fly(cam, ms);
  }
  std::unique_ptr<plat::VirtualJoystick> stick_;
};

TEST_F(JoyCamStickTest, TheStickFliesItAndAnEmptySlotLeavesItStill) {
  JoyCam* cam = Open();
  ASSERT_EQ(cam->joystick, g_joysticks[0]);
  FrameOf(cam).matrix.SetTranslation({300, 200, 300});
  stick_->SetAxis(2, -32768);  // throttle forward (reversed: full ahead)
  Frame(cam, 10);
  Frame(cam, 1000);
  EXPECT_NEAR(cam->axes[2], 1.0f, 1e-3f);
  // The tolerance leaves room for the short first frame, which can add 192 x 0.01 = 1.92 units.
  EXPECT_NEAR(FrameOf(cam).matrix[11], 300.0f + 192.0f, 3.0f);
  Open();  // closes and gives the stick back
  for (const JoystickAxis& axis : g_joysticks[0]->outputs) EXPECT_EQ(axis.output, nullptr);

  // Without this the camera would reopen where the stick has just flown it, not over the highest
  // cell.
  JoyCamResetPose();
  cam = Open("-j 3");
  ASSERT_EQ(cam->joystick, g_joysticks[2]);
  Frame(cam, 10);  // the first update lifts it from 1.0 to 2.0 over its cell
  const Mat34 start = FrameOf(cam).matrix;
  // This moves the device in slot 1 while the camera listens to slot 3, so the pose must stay
  // exactly the same.
  stick_->SetAxis(0, 32767);
  Frame(cam, 10);
  Frame(cam, 1000);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(FrameOf(cam).matrix[i], start[i]) << i;
}

TEST_F(JoyCamStickTest, AJoystickListMadeAgainIsTakenAgain) {
  JoyCam* cam = Open();
  // The menus free and make the joystick records again.
  JoystickShutdown();
  ASSERT_EQ(JoystickInit(), kResultOk);
  FrameOf(cam).matrix.SetTranslation({300, 200, 300});
  stick_->SetAxis(2, -32768);
  // After the records are made again nothing is bound, so the poll in this frame reaches no axis.
  // The update that follows binds the new record, and the longer frame after it is the first to
  // carry the stick's value.
  Frame(cam, 10);
  Frame(cam, 1000);
  EXPECT_EQ(g_joysticks[0]->outputs[2].output, &cam->axes[2]);
  EXPECT_GT(FrameOf(cam).matrix[11], 400.0f);
  // Closing after that unbinds the new record, never the freed one.
  Open();
  EXPECT_EQ(g_joysticks[0]->outputs[0].output, nullptr);
  // A record someone else bound stays theirs.
  float mine = 0.0f;
  cam = Open();
  JoystickBindAxis(g_joysticks[0], 0, &mine, 1);
  // This cuts the camera's remaining axes loose, so the record holds one foreign binding and none
  // of the camera's. The camera must neither take it over during an update nor clear it on
  // closing.
  for (int i = 1; i < 6; ++i) JoystickBindAxis(g_joysticks[0], i, nullptr, 1);
  Frame(cam, 10);
  EXPECT_EQ(g_joysticks[0]->outputs[0].output, &mine);
  Open();
  EXPECT_EQ(g_joysticks[0]->outputs[0].output, &mine);
  // The record still points at a local variable. It has to be unbound before the test returns, or
  // a later poll would write to memory that is gone.
  JoystickUnbindAxes(g_joysticks[0]);
}

}  // namespace
}  // namespace cameratest
