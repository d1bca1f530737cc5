// Test objects and managers over the real object table: a one-part object with an
// optional action in its tick and frame updates, a manager of one type, and a pool
// of them built through the pool builder. A PoolWorld ends the game it built.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "game/world/objects/object_table.h"
#include "interface/model.h"

namespace testsupport {

class TestObject : public GameObject {
 public:
  explicit TestObject(std::uint32_t objectType) {
    type = objectType;
    record.layout = "*";
    record.colour = kNoColour;
    record.team = 16;
    SetPosition({0, 0, 0});
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  void TickUpdate() override {
    ++ticks;
    if (onTick) onTick(*this);
  }
  void FrameUpdate() override {
    ++frames;
    if (onFrame) onFrame(*this);
  }
  void Notify(int code) override { notified.push_back(code); }

  void SetPosition(Vec3 p) {
    Mat34 m = kMat34Identity;
    m.SetTranslation(p);
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = m[i];
    record.parts[0].pos[0] = p.x, record.parts[0].pos[1] = p.y, record.parts[0].pos[2] = p.z;
  }

  ModelInstanceOf<1> record{};
  int ticks = 0, frames = 0;
  std::vector<int> notified;
  std::function<void(TestObject&)> onTick, onFrame;
};

class TestManager : public ObjectManager {
 public:
  explicit TestManager(std::uint32_t managerType) { type = managerType; }
};

// Builds a pool of `count` test objects of the manager's type (or `objectType`).
inline Result BuildTestPool(ObjectManager* manager, int count, std::uint32_t objectType = 0) {
  struct Context {
    std::uint32_t type;
  } context{objectType ? objectType : manager->type};
  return ObjectPoolBuild(
      manager, count,
      [](int, void* c) -> GameObject* { return new TestObject(static_cast<Context*>(c)->type); }, &context);
}

// The pool's object at a pool index.
inline TestObject* PoolObject(ObjectManager* manager, int index) {
  return static_cast<TestObject*>(g_objectTable.slots[manager->firstSlot + std::uint32_t(index)]);
}

// Spawns the object idle longest: into play, awake.
inline TestObject* Spawn(ObjectManager* manager) {
  GameObject* o = ManagerIdleObject(manager);
  if (o) ObjectEnterPlay(o);
  return static_cast<TestObject*>(o);
}

// Ends whatever game a test built: the pools freed and the objects in play forgotten.
struct PoolWorld {
  PoolWorld() { End(); }
  ~PoolWorld() { End(); }
  static void End() {
    FreeAllObjects();
    ActiveObjectListReset();
    for (auto& entry : g_objectTypeTable) entry = nullptr;
  }
};

}  // namespace testsupport
