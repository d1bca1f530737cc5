// The world the munition tests fly in: a 320 x 320 map of 10-unit cells whose west
// half is land at height 10 and whose east half (x from 170) is water (surface kind 3)
// over a bed at -5; the munition pools; stub objects and vehicles that record what
// they are told and the damage they take; a pyro list; and the steps of the game's
// passes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/math/math3d.h"
#include "game/app/app.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/segment_cast.h"
#include "game/frontend/ui_data.h"
#include "game/world/effects/core/pyro.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/projectiles.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/fakes/world_fakes.h"

namespace munitiontest {

inline constexpr ModelHandle kCube = 1;   // 2 x 2 x 2 around its origin
inline constexpr ModelHandle kBlock = 3;  // 10 x 10 x 10 standing on its origin
inline constexpr float kLand = 10.0f;     // the land's height

// Places a one-part record's part at p, facing along `forward`.
inline void PlaceRecord(ModelInstanceOf<1>& record, const Vec3& p, const Vec3& forward = {0, 0, 1}) {
  Mat34 m = kMat34Identity;
  MatrixFromDirection(&m, Vec3Normalize(forward));
  m.SetTranslation(p);
  for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = m[i];
  record.parts[0].pos[0] = p.x, record.parts[0].pos[1] = p.y, record.parts[0].pos[2] = p.z;
}

// A one-part object of any type that records its notifications and damage.
class Stub : public GameObject {
 public:
  explicit Stub(std::uint32_t objectType, const Vec3& at = {}) {
    type = objectType;
    record.layout = "*";
    record.colour = kNoColour;
    record.team = 16;
    record.radius = 2.0f;
    record.parts[0].model = kCube;
    Place(at);
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  int TakeDamage(int amount, int extra, GameObject*) override {
    damage.push_back(amount);
    extras.push_back(extra);
    return 0;
  }
  int IsLocal() override { return local; }
  void Notify(int code) override { notified.push_back(code); }
  void Place(const Vec3& p, const Vec3& forward = {0, 0, 1}) { PlaceRecord(record, p, forward); }

  ModelInstanceOf<1> record{};
  std::vector<int> damage, extras, notified;
  int local = 1;
};

// A vehicle of the roster's kinds with hit points and lock counts, recording damage.
class StubVehicle : public Vehicle {
 public:
  StubVehicle(std::uint32_t kind, const Vec3& at) {
    type = kind;
    hitPoints = 20;
    record.layout = "*";
    record.colour = kNoColour;
    record.team = 16;
    record.radius = 2.0f;
    record.parts[0].model = kCube;
    Place(at);
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  int TakeDamage(int amount, int, GameObject*) override {
    damage.push_back(amount);
    return 0;
  }
  int IsLocal() override { return local; }
  void Place(const Vec3& p) { PlaceRecord(record, p); }

  ModelInstanceOf<1> record{};
  std::vector<int> damage;
  int local = 1;
};

class MunitionTest : public ::testing::Test {
 protected:
  MunitionTest() : builder_(32, 32, 10.0f) {
    builder_.altitudes[0] = -5.0f;
    builder_.altitudes[1] = kLand;
    for (int z = 0; z <= 32; ++z)
      for (int x = 0; x <= 32; ++x) builder_.SetLevel(x, z, x <= 16 ? 1 : 0);
    const int water = builder_.AddPlainTile(3);
    for (int z = 0; z < 32; ++z)
      for (int x = 17; x < 32; ++x) builder_.SetTile(x, z, water);
    builder_.AddBuildingInfo(50, 20);
    for (int i = 0; i < 8; ++i) builder_.AddBuilding(kBlock, 0);
    map_ = builder_.Build();
    world_ = std::make_unique<FakeWorld>(map_);
    TerrainSetHeightTable(map_->altitudes);
  }

  void SetUp() override {
    testsupport::CaptureConsole();
    saved_ = g_worldSettings;
    testsupport::PoolWorld::End();
    models_.Set(kCube, {{-1, -1, -1}, {1, 1, 1}}, 1.0f);
    models_.Set(kBlock, {{-5, 0, -5}, {5, 10, 5}}, 2.0f);
    ASSERT_EQ(BuildRocketPool(nullptr), kResultOk);
    ASSERT_EQ(BuildMissilePool(nullptr), kResultOk);
    ASSERT_EQ(BuildMortarShellPool(nullptr), kResultOk);
    g_pUiData->pyroDetail = 100;
    g_worldSettings.gameTimeMs = 10000;
    PyroListFree();
    PyroListCreate(300);
  }
  void TearDown() override {
    PyroListFree();
    testsupport::PoolWorld::End();
    g_blastExemptObject = nullptr;
    g_worldSettings = saved_;
    testsupport::StopCapturingConsole();
  }
  ~MunitionTest() override { TerrainSetHeightTable(nullptr); }

  // An object in the object table (so that handles reach it), and in a manager of
  // the casts and blasts when one is given.
  template <class T>
  T* Add(std::unique_ptr<T> object, FakeManager* list = nullptr) {
    T* o = object.get();
    EXPECT_NE(table_.AddObject(o), nullptr);
    if (list) list->objects.push_back(o);
    owned_.push_back(std::move(object));
    return o;
  }
  Stub* AddStub(std::uint32_t type, const Vec3& at, FakeManager* list = nullptr) {
    return Add(std::make_unique<Stub>(type, at), list);
  }
  StubVehicle* AddVehicle(const Vec3& at, std::uint32_t kind = kObjectTank) {
    return Add(std::make_unique<StubVehicle>(kind, at), &world_->vehicles);
  }
  // A complex of one block building at p, of the given kind.
  FakeComplex* AddComplex(const Vec3& p, ComplexKind* kind, std::uint8_t colour = kNoColour,
                          std::uint8_t team = 16) {
    complexes_.push_back(std::make_unique<FakeComplex>(
        "hqbldA1", p, std::vector<ModelPart>{MakePart(std::uint32_t(kBlock))},
        ModelBox{{p.x - 5, p.y, p.z - 5}, {p.x + 5, p.y + 10, p.z + 5}}, 0, 1, kind));
    complexes_.back()->complex.object.colour = colour;
    complexes_.back()->complex.object.team = team;
    world_->Add(*complexes_.back());
    return complexes_.back().get();
  }

  // The game's passes: a frame of `ms`, a tick.
  static void Frame(int ms = 40) {
    g_worldSettings.gameTimeMs += std::uint32_t(ms);
    SetTickTime(std::uint32_t(ms));
    FrameAllObjects();
  }
  static void Tick() {
    SetTickTime(125);
    TickAllObjects();
  }
  // A tick's worth of game time as the session runs it: its frame, then the tick.
  static void Step() {
    Frame(125);
    Tick();
  }

  // The pyros of a class in the list, oldest first.
  template <class T>
  static std::vector<T*> Pyros() {
    std::vector<T*> out;
    for (Pyro* p = g_pyroList ? g_pyroList->head : nullptr; p; p = p->next)
      if (auto* t = dynamic_cast<T*>(p)) out.insert(out.begin(), t);
    return out;
  }
  static int ActiveCount(ObjectManager* manager) { return int(manager->active.Count()); }

  MapBuilder builder_;
  MapData* map_;
  FakeModels models_;
  FakeKind kind_;
  std::unique_ptr<FakeWorld> world_;
  testsupport::TestManager table_{99};
  std::vector<std::unique_ptr<GameObject>> owned_;
  std::vector<std::unique_ptr<FakeComplex>> complexes_;
  WorldSettings saved_;
};

}  // namespace munitiontest
