// Small fakes of the world objects for the engine's collision tests: model boxes by
// handle, game objects with parts, object managers, complexes with their parts and a
// complex kind that records building damage. A FakeWorld installs them into the
// globals the queries read and takes them out again.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/terrain.h"
#include "game/world/ground/model_boxes.h"
#include "game/world/map/complex.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/game_object.h"

inline ModelPart MakePart(std::uint32_t model, const Vec3& position = {0, 0, 0},
                          const Mat34& rotation = kMat34Identity) {
  ModelPart p{};
  p.model = model;
  for (int i = 0; i < 9; ++i) p.rot[i] = rotation[i];
  p.pos[0] = position.x;
  p.pos[1] = position.y;
  p.pos[2] = position.z;
  return p;
}

// Model boxes, box lists and radii by model handle (index and part bits).
class FakeModels {
 public:
  struct Model {
    ModelBox box;
    std::vector<ModelBox> list;
    float radius = 0.0f;
  };

  FakeModels() {
    current_ = this;
    static const ModelBoxServices services = {&Box, &List, &Radius};
    SetModelBoxServices(&services);
  }
  ~FakeModels() {
    SetModelBoxServices(nullptr);
    current_ = nullptr;
  }
  FakeModels(const FakeModels&) = delete;
  FakeModels& operator=(const FakeModels&) = delete;

  void Set(ModelHandle handle, const ModelBox& box, float radius = 0.0f,
           std::vector<ModelBox> list = {}) {
    models_[handle] = Model{box, std::move(list), radius};
  }

 private:
  static const ModelBox* Box(ModelHandle h) {
    auto it = current_->models_.find(h);
    return it == current_->models_.end() ? nullptr : &it->second.box;
  }
  static const ModelBox* List(ModelHandle h, int* count) {
    *count = 0;
    auto it = current_->models_.find(h);
    if (it == current_->models_.end() || it->second.list.empty()) return nullptr;
    *count = int(it->second.list.size());
    return it->second.list.data();
  }
  static float Radius(ModelHandle h) {
    auto it = current_->models_.find(h);
    return it == current_->models_.end() ? 0.0f : it->second.radius;
  }

  static inline FakeModels* current_ = nullptr;
  std::map<ModelHandle, Model> models_;
};

// A game object with up to eight parts; part 0's matrix is its world matrix.
class FakeObject : public GameObject {
 public:
  FakeObject(const char* layout, std::vector<ModelPart> parts, float radius) : instance_{} {
    instance_.layout = layout;
    instance_.radius = radius;
    instance_.colour = kNoColour;
    for (std::size_t i = 0; i < parts.size() && i < 8; ++i) instance_.parts[i] = parts[i];
  }
  ModelInstance* GetInstance() override { return instance_.instance(); }
  Mat34* GetMatrix() override { return ModelPartMatrix(&instance_.parts[0]); }
  int TakeDamage(int amount, int extra, GameObject* attacker) override {
    damage.push_back(amount);
    colours.push_back(g_lastAttackerColour);
    (void)extra;
    (void)attacker;
    return 0;
  }
  int IsLocal() override { return local; }

  ModelPart& part(int i) { return instance_.parts[i]; }

  std::vector<int> damage;
  std::vector<int> colours;  // g_lastAttackerColour at each TakeDamage
  int local = 1;

 private:
  ModelInstanceOf<8> instance_;
};

class FakeManager : public ObjectManager {
 public:
  std::vector<GameObject*> objects;
  GameObject* ManagerFirstObject() override { return objects.empty() ? nullptr : objects[0]; }
  GameObject* ManagerNextObject(GameObject* o) override {
    for (std::size_t i = 0; i + 1 < objects.size(); ++i) {
      if (objects[i] == o) return objects[i + 1];
    }
    return nullptr;
  }
};

// A complex kind that records building damage (building: the map's record of the
// damaged building number).
class FakeKind : public ComplexKind {
 public:
  struct Call {
    Complex* complex;
    Building* building;
    int damage;
    int colour;
  };
  std::vector<Call> calls;
  int ComplexBuildingDamage(Complex* complex, int building, int damage, int colour) override {
    Building* first = MapObjectModel(&complex->object);
    calls.push_back({complex, first ? first + building : nullptr, damage, colour});
    return 0;
  }
};

// The complex table the fakes take their records from (the grid numbers complexes by
// their place in one table), and their info records.
struct FakeComplexTable {
  static constexpr int kSize = 256;
  Complex records[kSize] = {};
  ComplexInfo infos[kSize] = {};
  int used = 0;
  static FakeComplexTable& Get() {
    static FakeComplexTable table;
    return table;
  }
  // The slot of the next complex; a test that places more than the table holds stops
  // here rather than writing past it.
  static int Claim() {
    FakeComplexTable& table = Get();
    if (table.used >= kSize) {
      std::fprintf(stderr, "FakeComplexTable: more than %d complexes in one test\n", kSize);
      std::abort();
    }
    return table.used++;
  }
};

// A complex placed at a map position with heading octant 0: its layout walks the top
// placement ("*c$c>c") and then its parts, one 't' each unless a layout is given. Its
// record and info are the next of the fake table's.
struct FakeComplex {
  Complex& complex;
  ComplexInfo& info;
  std::string name;
  std::string layout;
  std::vector<ModelPart> parts;

  FakeComplex(const std::string& complexName, const Vec3& position, std::vector<ModelPart> partList,
              const ModelBox& box, int firstBuilding, int buildingCount, ComplexKind* kind,
              const std::string& bodyLayout = "")
      : FakeComplex(FakeComplexTable::Claim(), complexName, position, std::move(partList), box,
                    firstBuilding, buildingCount, kind, bodyLayout) {}
  FakeComplex(const FakeComplex&) = delete;
  FakeComplex& operator=(const FakeComplex&) = delete;

 private:
  FakeComplex(int number, const std::string& complexName, const Vec3& position,
              std::vector<ModelPart> partList, const ModelBox& box, int firstBuilding,
              int buildingCount, ComplexKind* kind, const std::string& bodyLayout)
      : complex(FakeComplexTable::Get().records[number]),
        info(FakeComplexTable::Get().infos[number]),
        name(complexName),
        parts(std::move(partList)) {
    complex = Complex{};
    info = ComplexInfo{};
    layout = "*c$c>c" + (bodyLayout.empty() ? std::string(parts.size(), 't') : bodyLayout);
    info.name = name.c_str();
    info.buildingCount = std::uint8_t(buildingCount);
    complex.object.layout = layout.c_str();
    complex.object.colour = kNoColour;
    complex.object.modelIndex = std::uint16_t(firstBuilding);
    complex.object.info = std::uint16_t(8 + number * kComplexInfoRecordBytes);
    MapObjectSetPosition(&complex.object, position);
    MapObjectSetHeading(&complex.object, 0.0f);
    complex.object.link = parts.data();
    complex.box = box;
    complex.kind = kind;
  }
};

// Installs the managers and complexes into the globals for one test: the map's
// complex infos and complexes become the fake table's, and each complex added goes
// into the complex grid with its cells flagged.
class FakeWorld {
 public:
  FakeManager vehicles, wrecks, men, carriers, mines;

  explicit FakeWorld(MapData* map) : map_(map) {
    FakeComplexTable& table = FakeComplexTable::Get();
    table.used = 0;
    map->complexInfos = table.infos;
    map->complexInfoCount = FakeComplexTable::kSize;
    TerrainSetMap(map);
    ComplexGridSetUp(map, table.records, FakeComplexTable::kSize);
    g_vehicleRoster = &vehicles;
    g_wreckManager = &wrecks;
    g_manManager = &men;
    g_carrierManager = &carriers;
    g_mineManager = &mines;
    g_lastAttackerColour = kNoColour;
  }
  ~FakeWorld() {
    TerrainSetMap(nullptr);
    ComplexGridClear();
    ComplexGridSetUp(nullptr, nullptr, 0);
    g_vehicleRoster = g_wreckManager = g_manManager = g_carrierManager = g_mineManager = nullptr;
  }
  FakeWorld(const FakeWorld&) = delete;
  FakeWorld& operator=(const FakeWorld&) = delete;

  // Into the grid, with cell flag 0x01 under its box.
  void Add(FakeComplex& c, std::uint8_t cellFlags = kCellComplex) {
    const float inv = map_->inverseCellSize;
    for (int z = std::max(0, int(std::floor(c.complex.box.min.z * inv)));
         z < std::min(map_->height, int(std::ceil(c.complex.box.max.z * inv)) + 1); ++z)
      for (int x = std::max(0, int(std::floor(c.complex.box.min.x * inv)));
           x < std::min(map_->width, int(std::ceil(c.complex.box.max.x * inv)) + 1); ++x)
        map_->cellFlags[z * kMapGridSize + x] |= cellFlags;
    c.complex.cellFlags = cellFlags;
    ComplexGridInsertBounded(&c.complex);
  }

 private:
  MapData* map_;
};
