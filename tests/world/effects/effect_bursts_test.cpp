// Effect bursts: how many points a burst asks for, which piece each letter and
// sub-kind makes where, how long fires and smoke sources live and that a building's
// go out with its shown state, and the world matrix of an object part.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/ui_data.h"
#include "game/world/effects/blasts/debris_pyro.h"
#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "game/world/effects/bursts/effect_bursts.h"
#include "game/world/effects/core/pyro_list.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/object_fakes.h"

namespace {

struct Ask {
  ModelHandle model;
  int surface;
  int count;
};
std::vector<Ask> s_asks;
// Surfaces 0 and 1 hold polygons; every point lies at (i, 2, 0) with the normal (0, 0, 1).
int FakePointList(ModelHandle model, int surface, int count, float* points, float* normals) {
  s_asks.push_back({model, surface, count});
  if (surface > 1) return 0;
  for (int i = 0; i < count; ++i) {
    points[3 * i] = float(i);
    points[3 * i + 1] = 2.0f;
    points[3 * i + 2] = 0.0f;
    normals[3 * i] = 0.0f;
    normals[3 * i + 1] = 0.0f;
    normals[3 * i + 2] = 1.0f;
  }
  return count;
}

class EffectBurstsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CaptureConsole();
    saved_ = g_screenApi;
    savedSettings_ = g_worldSettings;
    g_screenApi.RModelPyroPointList = FakePointList;
    s_asks.clear();
    g_worldSettings.gameTimeMs = 5000;
    g_worldSettings.pyro_nasty.model0100 = 11;
    g_worldSettings.pyro_nasty.model1400 = 12;
    g_pUiData->pyroDetail = 100;
    PyroListFree();
    PyroListCreate(300);
    g_pyroPieceScale = 1.0f;
    // The building: at (10, 0, 20) in its complex, the complex at x 100.
    complex_ = kMat34Identity;
    complex_[9] = 100.0f;
    part_ = ModelPart{};
    part_.rot[0] = part_.rot[4] = part_.rot[8] = 1.0f;
    part_.pos[0] = 10.0f;
    part_.pos[2] = 20.0f;
  }
  void TearDown() override {
    PyroListFree();
    g_screenApi = saved_;
    g_worldSettings = savedSettings_;
    testsupport::StopCapturingConsole();
  }
  void OnBuilding(char letter, int subKind, int surface, int count, int time = 1000, float scale = 1.0f) {
    EffectBurstA(letter, subKind, complex_, &part_, scale, time, &model_, surface, count);
  }
  template <class T>
  static std::vector<T*> Pyros() {
    std::vector<T*> out;
    for (Pyro* p = g_pyroList->head; p; p = p->next)
      if (T* t = dynamic_cast<T*>(p)) out.push_back(t);
    return out;
  }
  static int All() { return g_pyroList->count; }

  ScreenApi saved_{};
  WorldSettings savedSettings_;
  Mat34 complex_{};
  ModelPart part_{};
  std::uint32_t model_ = 0x00010005;  // model 5 showing state B
};

TEST_F(EffectBurstsTest, BuildingDebrisIsScaledByThePieceScaleAndAtLeastOne) {
  const struct {
    char letter;
    int count;
    float pieceScale;
    int asked;  // 0: the model is not asked
    int pieces;
  } cases[] = {
      {'N', 40, 1.0f, 32, 32}, {'N', 40, 0.5f, 16, 16}, {'N', 0, 1.0f, 1, 1}, {'N', -4, 0.5f, 1, 1},
      {'N', 3, 0.5f, 1, 1},    {'E', 0, 1.0f, 0, 0},    {'E', 40, 1.0f, 32, 32}, {'E', 40, 0.5f, 32, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + " " + std::to_string(c.count) + " at " + std::to_string(c.pieceScale));
    PyroListClear();
    s_asks.clear();
    g_pyroPieceScale = c.pieceScale;
    OnBuilding(c.letter, c.letter == 'N' ? 1 : 3, 1, c.count);
    if (c.asked == 0) {
      EXPECT_TRUE(s_asks.empty());
    } else {
      ASSERT_EQ(s_asks.size(), 1u);
      EXPECT_EQ(s_asks[0].count, c.asked);
      EXPECT_EQ(s_asks[0].model, 0x00010005);  // the shown state's part of the model
    }
    EXPECT_EQ(int(c.letter == 'N' ? Pyros<PyroDebris>().size() : Pyros<PyroSmall2>().size()), c.pieces);
  }
  // Debris kinds without models or outside 1..45, and surfaces without polygons.
  PyroListClear();
  for (int kind : {0, 2, 46}) OnBuilding('N', kind, 0, 5);
  OnBuilding('E', 1, 2, 5);
  EXPECT_EQ(All(), 0);
}

TEST_F(EffectBurstsTest, ExplosionsBySubKindDirectionalOnSurfaceZero) {
  const struct {
    int subKind;
    int lifetime;  // 0: no piece
  } cases[] = {{1, 1300}, {2, 500}, {3, 700}, {4, -1}, {5, 750}, {6, 0}, {0, 0}};
  for (const int surface : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE("E" + std::to_string(c.subKind) + " on surface " + std::to_string(surface));
      PyroListClear();
      OnBuilding('E', c.subKind, surface, 1, 1000, 2.0f);
      if (c.lifetime == 0) {
        EXPECT_EQ(All(), 0);
        continue;
      }
      ASSERT_GE(All(), 1);
      // The delayed blast makes its fire explosion (directional like itself) first.
      Pyro* oldest = g_pyroList->head;
      while (oldest->next) oldest = oldest->next;
      if (c.subKind == 4) {
        ASSERT_EQ(All(), 2);
        EXPECT_NE(dynamic_cast<PyroFireExplosion*>(oldest), nullptr);
        EXPECT_EQ((oldest->flags & kPyroDirectional) != 0, surface == 0);
      }
      Pyro* p = c.subKind == 4 ? g_pyroList->head : oldest;
      EXPECT_EQ((p->flags & kPyroDirectional) != 0, surface == 0);
      if (c.lifetime > 0) EXPECT_EQ(p->endTime - p->startTime, c.lifetime);
      switch (c.subKind) {
        case 1: EXPECT_NE(dynamic_cast<PyroFireExplosion*>(p), nullptr); break;
        case 2: EXPECT_NE(dynamic_cast<PyroSmall1*>(p), nullptr); break;
        case 3: EXPECT_NE(dynamic_cast<PyroSmall2*>(p), nullptr); break;
        case 4: EXPECT_NE(dynamic_cast<PyroDelayedBlast*>(p), nullptr); break;
        case 5: EXPECT_NE(dynamic_cast<PyroFlak*>(p), nullptr); break;
      }
      // Placed one normal out from the point: (0, 2, 0) + (0, 0, 1) in the complex.
      Vec3 at;
      ASSERT_TRUE(p->WorldPosition(&at));
      EXPECT_FLOAT_EQ(at.x, 110.0f);
      EXPECT_FLOAT_EQ(at.y, 2.0f);
      EXPECT_FLOAT_EQ(at.z, 21.0f);
      EXPECT_EQ(p->attachedHandle, 0u);
    }
  }
}

TEST_F(EffectBurstsTest, BuildingFiresAndSmokeBurnTheirTimeOrUntilTheShownStateChanges) {
  // A time of 0 burns for two minutes; the default one second.
  OnBuilding('F', 1, 0, 1, 0, 0.5f);
  OnBuilding('F', 1, 1, 1, 1000, 0.5f);
  OnBuilding('F', 2, 0, 1, 0);
  OnBuilding('P', 3, 1, 1, 0, 2.0f);
  OnBuilding('P', 4, 1, 1, 0);
  const std::vector<PyroFire*> fires = Pyros<PyroFire>();
  ASSERT_EQ(fires.size(), 2u);
  PyroFire* surface0 = fires[1];  // the list runs newest first
  PyroFire* surface1 = fires[0];
  EXPECT_EQ(surface0->endTime - surface0->startTime, kBurstLongLife);
  EXPECT_EQ(surface1->endTime - surface1->startTime, 1000);
  EXPECT_EQ(surface0->watched, &model_);
  // Surface 0: one normal out, flames along it; other kinds: on the point, flames up.
  EXPECT_FLOAT_EQ(surface0->position.z, 21.0f);
  EXPECT_FLOAT_EQ(surface0->sparkDirection.z, 1.0f);
  EXPECT_FLOAT_EQ(surface1->position.z, 20.0f);
  EXPECT_FLOAT_EQ(surface1->sparkDirection.y, 1.0f);
  const std::vector<PyroSmokeSource*> smoke = Pyros<PyroSmokeSource>();
  ASSERT_EQ(smoke.size(), 1u);
  EXPECT_FLOAT_EQ(smoke[0]->scale, 6.0f);
  EXPECT_EQ(smoke[0]->endTime - smoke[0]->startTime, kBurstLongLife);
  EXPECT_EQ(smoke[0]->watched, &model_);
  // The building shows another state: they go out at the next update.
  model_ = 0x00030005;
  g_worldSettings.gameTimeMs += 40;
  g_worldSettings.frameMs = 40;
  PyroListUpdate();
  EXPECT_TRUE(Pyros<PyroFire>().empty());
  EXPECT_TRUE(Pyros<PyroSmokeSource>().empty());
}

TEST_F(EffectBurstsTest, PuffsBySubKind) {
  OnBuilding('S', 1, 0, 1);
  OnBuilding('S', 2, 0, 1);
  OnBuilding('S', 3, 0, 1);
  OnBuilding('S', 4, 0, 1);
  OnBuilding('X', 1, 0, 1);
  EXPECT_EQ(Pyros<PyroSmoke>().size(), 1u);
  EXPECT_EQ(Pyros<PyroDust>().size(), 1u);
  EXPECT_EQ(Pyros<PyroDirt>().size(), 1u);
  EXPECT_EQ(All(), 3);
}

// An object whose second part hangs 5 units ahead of its first, turned a quarter.
class PartsObject : public GameObject {
 public:
  PartsObject() {
    rec.layout = "*t";
    for (ModelPart& p : rec.parts) {
      p.model = 9;
      p.rot[0] = p.rot[4] = p.rot[8] = 1.0f;
    }
    rec.parts[0].pos[0] = 50.0f;
    rec.parts[1].pos[2] = 5.0f;
  }
  ModelInstance* GetInstance() override { return rec.instance(); }
  ModelInstanceOf<2> rec{};
};

TEST_F(EffectBurstsTest, ObjectBurstsUseThePartsWorldMatrixAndAtMost32Points) {
  testsupport::TestManager manager(21);
  ASSERT_EQ(testsupport::BuildTestPool(&manager, 0), kResultOk);
  auto* object = new PartsObject;
  ASSERT_NE(manager.AddObject(object), nullptr);
  EffectBurstB('E', 3, 1.0f, 0, object, &object->rec.parts[1], 1, 40);
  ASSERT_EQ(s_asks.size(), 1u);
  EXPECT_EQ(s_asks[0].count, 32);
  EXPECT_EQ(All(), 32);
  Vec3 at;
  ASSERT_TRUE(g_pyroList->head->WorldPosition(&at));
  EXPECT_FLOAT_EQ(at.x, 50.0f + 31.0f);
  EXPECT_FLOAT_EQ(at.z, 5.0f + 1.0f);
  // Debris is not scaled for objects; fires and smoke ride on the object.
  PyroListClear();
  g_pyroPieceScale = 0.5f;
  EffectBurstB('N', 1, 1.0f, 0, object, &object->rec.parts[0], 0, 10);
  EXPECT_EQ(Pyros<PyroDebris>().size(), 10u);
  PyroListClear();
  EffectBurstB('F', 1, 1.0f, 0, object, &object->rec.parts[0], 1, 1);
  EffectBurstB('P', 1, 1.0f, 3000, object, &object->rec.parts[0], 1, 1);
  ASSERT_EQ(All(), 2 + int(Pyros<PyroFlameSpark>().size()) + int(Pyros<PyroSmoke>().size()));
  for (Pyro* p : {static_cast<Pyro*>(Pyros<PyroFire>()[0]), static_cast<Pyro*>(Pyros<PyroSmokeSource>()[0])})
    EXPECT_EQ(p->attachedHandle, object->handle);
  EXPECT_EQ(Pyros<PyroFire>()[0]->endTime - Pyros<PyroFire>()[0]->startTime, kBurstLongLife);
  EXPECT_EQ(Pyros<PyroSmokeSource>()[0]->endTime - Pyros<PyroSmokeSource>()[0]->startTime, 3000);
  // A part the instance does not hold: nothing.
  PyroListClear();
  ModelPart stranger = object->rec.parts[0];
  EffectBurstB('E', 3, 1.0f, 0, object, &stranger, 1, 4);
  EXPECT_EQ(All(), 0);
  manager.ClearAll();
}

}  // namespace
