// The pyro list: adding beyond the capacity and the choice of the effect it displaces,
// the frame budget from the pyrotechnic detail and the frame rate, the update that
// frees ended, displaced and unseen effects, and the draw pass with its area box,
// draw distance and order.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/screen/screen_binding.h"
#include "game/frontend/ui_data.h"
#include "game/world/effects/core/pyro.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/core/data/db_schema.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/object_fakes.h"

namespace {

using testsupport::BuildTestPool;
using testsupport::Spawn;
using testsupport::TestManager;
using testsupport::TestObject;

// An effect that counts its updates, ends when told and is always drawable.
class CountingPyro : public ModelPyro<1> {
 public:
  explicit CountingPyro(Vec3 at, std::int32_t start = 0) {
    position = at;
    startTime = start;
  }
  int Update() override {
    ++updates;
    return endNow ? 1 : 0;
  }
  int PrepareDraw(const ViewCamera*) override {
    PlacePart0();
    return prepare;
  }
  int updates = 0;
  int endNow = 0;
  int prepare = 1;
};

ViewCamera s_camera{};
ViewCamera* FakeViewCamera(View*) { return &s_camera; }

class PyroListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CaptureConsole();
    savedApi_ = g_screenApi;
    g_screenApi.ViewGetMVView = FakeViewCamera;
    s_camera = ViewCamera{};
    s_camera.frame.matrix = kMat34Identity;
    g_worldSettings.world.fog_far = 2000.0f;
    savedDetail_ = g_pUiData->pyroDetail;
    g_pUiData->pyroDetail = 100;
    PyroListFree();
    PyroListCreate(300);
  }
  void TearDown() override {
    PyroListFree();
    g_screenApi = savedApi_;
    g_pUiData->pyroDetail = savedDetail_;
    testsupport::StopCapturingConsole();
  }
  // Every effect of the list, newest first.
  static std::vector<Pyro*> Listed() {
    std::vector<Pyro*> out;
    for (Pyro* p = g_pyroList->head; p; p = p->next) out.push_back(p);
    return out;
  }
  static ModelBox Box(float half) { return ModelBox{{-half, -half, -half}, {half, half, half}}; }

  ScreenApi savedApi_{};
  std::int32_t savedDetail_ = 0;
};

TEST_F(PyroListTest, AddsBeyondTheCapacityDisplaceTheOldestUnprotectedEffect) {
  // 301 effects fit without displacement; the first added is the oldest.
  std::vector<CountingPyro*> pyros;
  for (int i = 0; i < 301; ++i) {
    pyros.push_back(new CountingPyro({0, 0, 0}, i));
    PyroListAdd(pyros.back());
  }
  EXPECT_EQ(g_pyroList->count, 301);
  EXPECT_EQ(g_pyroList->displaced, 0);
  for (CountingPyro* p : pyros) EXPECT_EQ(p->flags & kPyroRemove, 0);

  // The oldest is kept: the next oldest goes.
  pyros[0]->flags |= kPyroKeep;
  PyroListAdd(new CountingPyro({0, 0, 0}, 5000));
  EXPECT_EQ(g_pyroList->count, 302);
  EXPECT_EQ(g_pyroList->displaced, 1);
  EXPECT_NE(pyros[1]->flags & kPyroRemove, 0);
  EXPECT_EQ(pyros[0]->flags & kPyroRemove, 0);

  // Marked ones are passed over; of equal start times the one nearest the head goes.
  pyros[3]->startTime = pyros[2]->startTime;
  PyroListAdd(new CountingPyro({0, 0, 0}, 5000));
  EXPECT_NE(pyros[3]->flags & kPyroRemove, 0);
  EXPECT_EQ(pyros[2]->flags & kPyroRemove, 0);
  EXPECT_EQ(g_pyroList->displaced, 2);

  // The update frees the displaced effects without running them.
  CountingPyro* kept = pyros[0];
  PyroListUpdate();
  EXPECT_EQ(g_pyroList->count, 301);
  EXPECT_EQ(g_pyroList->displaced, 0);
  EXPECT_EQ(kept->updates, 1);
}

TEST_F(PyroListTest, WhenEveryEffectIsKeptNothingIsMarkedButTheDisplacementCounts) {
  for (int i = 0; i < 302; ++i) {
    auto* p = new CountingPyro({0, 0, 0}, i);
    p->flags |= kPyroKeep;
    PyroListAdd(p);
  }
  EXPECT_EQ(g_pyroList->displaced, 1);
  for (Pyro* p : Listed()) EXPECT_EQ(p->flags & kPyroRemove, 0);
}

TEST_F(PyroListTest, NullAddChangesNothingAndRoomEndsAfterCapacityDisplacements) {
  PyroListAdd(nullptr);
  EXPECT_EQ(g_pyroList->count, 0);
  EXPECT_EQ(g_pyroList->head, nullptr);

  g_pyroList->capacity = 2;
  EXPECT_TRUE(PyroListHasRoom());
  for (int i = 0; i < 5 && PyroListHasRoom(); ++i) PyroListAdd(new CountingPyro({0, 0, 0}, i));
  // Adds 1..3 fit (count reaches capacity + 1), the 4th and 5th displace.
  EXPECT_EQ(g_pyroList->displaced, 2);
  EXPECT_FALSE(PyroListHasRoom());
}

TEST_F(PyroListTest, BudgetFollowsDetailAndFrameRate) {
  struct Row {
    int detail;
    double fps;
    int capacity;
    float drawDistance, emitScale, pieceScale;
  };
  const Row rows[] = {
      {100, 60.0, 300, 2000.0f, 1.0f, 1.0f},
      {100, 0.0, 300, 2000.0f, 1.0f, 1.0f},  // no frame measured yet: fps 0
      {0, 6.0, 150, 1000.0f, 3.0f, 0.5f},
      {0, 0.0, 150, 0.0f, 4.0f, 0.5f},
      {50, 24.0, 225, 2000.0f, 1.5f, 0.75f},
  };
  for (const Row& row : rows) {
    PyroListSetBudget(g_pyroList, row.detail, row.fps);
    EXPECT_EQ(g_pyroList->capacity, row.capacity) << row.detail << " " << row.fps;
    EXPECT_FLOAT_EQ(g_pyroList->drawDistance, row.drawDistance) << row.detail << " " << row.fps;
    EXPECT_FLOAT_EQ(g_pyroEmitIntervalScale, row.emitScale) << row.detail << " " << row.fps;
    EXPECT_FLOAT_EQ(g_pyroPieceScale, row.pieceScale) << row.detail << " " << row.fps;
  }
}

TEST_F(PyroListTest, DrawChainsUpdatedEffectsInsideTheBoxNewestFirst) {
  auto* old = new CountingPyro({10, 0, 10});
  auto* outside = new CountingPyro({500, 0, 0});
  auto* young = new CountingPyro({-10, 0, 5});
  PyroListAdd(old);
  PyroListAdd(outside);
  PyroListAdd(young);
  ModelInstanceOf<1> tail{};
  const ModelBox area = Box(100.0f);

  // Not updated yet: nothing is drawn.
  EXPECT_EQ(PyroListDraw(g_pyroList, tail.instance(), &area, nullptr), tail.instance());

  PyroListUpdate();
  auto* late = new CountingPyro({0, 0, 0});
  PyroListAdd(late);  // added after the update: not drawn this frame
  ModelInstance* head = PyroListDraw(g_pyroList, tail.instance(), &area, nullptr);
  ASSERT_EQ(head, young->GetInstance());
  EXPECT_EQ(head->next, old->GetInstance());
  EXPECT_EQ(head->next->next, tail.instance());
  EXPECT_FLOAT_EQ(head->parts[0].pos[0], -10.0f);
  EXPECT_NE(outside->flags & kPyroPrepared, 0);
  EXPECT_EQ(outside->flags & kPyroInView, 0);
  EXPECT_EQ(late->flags & kPyroPrepared, 0);

  // The world-placed effect that was prepared but never in view is dropped.
  PyroListUpdate();
  const std::vector<Pyro*> listed = Listed();
  EXPECT_EQ(listed.size(), 3u);
  for (Pyro* p : listed) EXPECT_NE(p, static_cast<Pyro*>(outside));

  // Beyond the draw distance, on the box's edge, or refused by PrepareDraw: not drawn.
  g_pyroList->drawDistance = 5.0f;
  EXPECT_EQ(PyroListDraw(g_pyroList, nullptr, &area, nullptr), late->GetInstance());
  g_pyroList->drawDistance = 1000.0f;
  const ModelBox edge{{-10, -10, -10}, {10, 10, 10}};
  EXPECT_EQ(PyroListDraw(g_pyroList, nullptr, &edge, nullptr), late->GetInstance());
  late->prepare = 0;
  EXPECT_EQ(PyroListDraw(g_pyroList, nullptr, &edge, nullptr), nullptr);
}

TEST_F(PyroListTest, AnAttachedEffectOutsideTheViewStaysAndFollowsItsObject) {
  testsupport::PoolWorld world;
  TestManager manager(2);
  ASSERT_EQ(BuildTestPool(&manager, 1), kResultOk);
  TestObject* object = Spawn(&manager);
  object->SetPosition({1000, 0, 0});
  auto* attached = new CountingPyro({0, 0, 0});
  attached->Place({1000, 2, 0}, object);
  EXPECT_EQ(attached->attachedHandle, object->handle);
  EXPECT_FLOAT_EQ(attached->position.y, 2.0f);
  auto* placed = new CountingPyro({1000, 2, 0});
  PyroListAdd(attached);
  PyroListAdd(placed);

  const ModelBox area = Box(100.0f);
  for (int frame = 0; frame < 3; ++frame) {
    PyroListUpdate();
    PyroListDraw(g_pyroList, nullptr, &area, nullptr);
  }
  ASSERT_EQ(Listed(), std::vector<Pyro*>{attached});

  // It is drawn where its object is now; once the object has left play it is skipped.
  object->SetPosition({20, 0, 0});
  ModelInstance* head = PyroListDraw(g_pyroList, nullptr, &area, nullptr);
  ASSERT_EQ(head, attached->GetInstance());
  EXPECT_FLOAT_EQ(head->parts[0].pos[0], 20.0f);
  EXPECT_FLOAT_EQ(head->parts[0].pos[1], 2.0f);
  object->RemoveFromPlay();
  EXPECT_EQ(PyroListDraw(g_pyroList, nullptr, &area, nullptr), nullptr);
}

TEST_F(PyroListTest, EndedEffectsAreFreedAndClearEmptiesTheList) {
  auto* ending = new CountingPyro({0, 0, 0});
  auto* staying = new CountingPyro({0, 0, 0});
  PyroListAdd(ending);
  PyroListAdd(staying);
  ending->endNow = 1;
  PyroListUpdate();
  EXPECT_EQ(Listed(), std::vector<Pyro*>{staying});
  EXPECT_EQ(staying->updates, 1);
  EXPECT_NE(staying->flags & kPyroUpdated, 0);
  EXPECT_EQ(staying->prev, nullptr);
  PyroListClear();
  EXPECT_EQ(g_pyroList->count, 0);
  EXPECT_EQ(g_pyroList->head, nullptr);
}

TEST_F(PyroListTest, FrameIndexRunsOverTheEffectsLife) {
  CountingPyro p({0, 0, 0}, 1000);
  p.endTime = 1500;
  p.frameCount = 10;
  EXPECT_EQ(p.FrameIndex(1000), 0);
  EXPECT_EQ(p.FrameIndex(1049), 0);
  EXPECT_EQ(p.FrameIndex(1050), 1);
  EXPECT_EQ(p.FrameIndex(1499), 9);
  EXPECT_EQ(p.FrameIndex(1500), -1);
  // Before the start the index truncates towards 0 until it reaches a whole -1.
  EXPECT_EQ(p.FrameIndex(999), 0);
  EXPECT_EQ(p.FrameIndex(950), -1);
}

TEST_F(PyroListTest, TheSeasonPicksTheDustTableAndOtherLettersKeepIt) {
  PyroSelectDustTable('S');
  const SurfaceDust* summer = g_surfaceDustTable;
  ASSERT_NE(summer, nullptr);
  EXPECT_EQ(summer[1].enabled, 1u);
  EXPECT_EQ(summer[1].shade, 128);
  EXPECT_EQ(summer[3].enabled, 0u);
  PyroSelectDustTable('Q');
  EXPECT_EQ(g_surfaceDustTable, summer);
  PyroSelectDustTable('W');
  EXPECT_EQ(g_surfaceDustTable[7].shade, 255);
  EXPECT_FLOAT_EQ(g_surfaceDustTable[7].life, 250.0f);
  PyroSelectDustTable('D');
  EXPECT_FLOAT_EQ(g_surfaceDustTable[6].size, 1.0f);
  EXPECT_FLOAT_EQ(g_surfaceDustTable[6].life, 500.0f);
}

TEST_F(PyroListTest, BillboardAndDirectionalVisibility) {
  Mat34 c = kMat34Identity;  // looking along +z from the origin
  float heading = 0, pitch = 0;
  PyroBillboardAngles(c, &heading, &pitch);
  EXPECT_NEAR(heading, kPi, 1e-5f);
  EXPECT_NEAR(pitch, 0.0f, 1e-6f);
  // A flak burst pointing at the camera is seen; one turned 60 degrees away is not.
  const Vec3 at{0, 0, 10};
  EXPECT_TRUE(PyroDirectionVisible(c, at, {0, 0, -1}));
  EXPECT_TRUE(PyroDirectionVisible(c, at, {0.7f, 0, -0.71f}));
  EXPECT_FALSE(PyroDirectionVisible(c, at, {0.87f, 0, -0.5f}));
  EXPECT_FALSE(PyroDirectionVisible(c, at, {0, 0, 0}));
}

}  // namespace
