/*
 * Keeps track of the game's objects from pool building through play to the end of a game.
 * ObjectPoolBuild gives each object a table slot and lists its manager; a spawn then takes the
 * head of the idle list, and ObjectEnterPlay puts it on the active list, the in-play list and the
 * draw chain. Sleeping and waking change only the manager's lists and the awake flag. The in-play
 * list and the draw chain must keep the same order, since removal finds an instance's predecessor
 * through the list. At the end, FreeAllObjects comes before ActiveObjectListReset, which empties
 * the chain.
 */
#include "game/world/objects/object_table.h"

#include <cmath>

#include "game/core/console/console_output.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/map/complex.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/game_object.h"
#include "game/world/complexes/gate_kind.h"
#include "game/world/complexes/station_kinds.h"
#include "game/world/objects.h"
#include "interface/model.h"

ObjectTable g_objectTable;
ListHead g_managerList;
ObjectManager* g_objectTypeTable[kObjectTypeTableSize] = {};
ListHead g_activeObjectList;
DrawChain g_drawChain;

ObjectHandle ObjectHandleAdvance(ObjectHandle handle) {
  const ObjectHandle slot = handle & kObjectHandleSlotMask;
  // The sum has clear slot bits, so the XOR just puts the slot back. Handle 0x805 (slot 5,
  // generation 1) becomes 0x1005; 0xFFFFF805 wraps to generation 0 and is turned into 0x805.
  const ObjectHandle next = ((handle & kObjectHandleGenerationMask) + kObjectHandleGenerationStep) ^ slot;
  // After generation 2^21 - 1 comes 1: no live handle has generation 0.
  if ((next & kObjectHandleGenerationMask) == 0) return slot ^ kObjectHandleGenerationStep;
  return next;
}

GameObject* ObjectByHandle(ObjectHandle handle) {
  const std::uint32_t slot = handle & kObjectHandleSlotMask;
  if (slot >= std::uint32_t(kObjectTableSize)) return nullptr;
  GameObject* object = g_objectTable.slots[slot];
  // Comparing the whole handle rejects earlier generations. It does not test for being in play: an
  // idle object's current handle resolves too.
  return object && object->handle == handle ? object : nullptr;
}

int NotifyObject(ObjectHandle handle, int code) {
  GameObject* object = ObjectByHandle(handle);
  if (!object) return 0;
  object->Notify(code);
  return 1;
}

int ObjectHandlePosition(float position[3], ObjectHandle handle) {
  GameObject* object = ObjectByHandle(handle);
  if (!object) return 0;
  const Mat34* m = object->GetMatrix();
  position[0] = (*m)[9];
  position[1] = (*m)[10];
  position[2] = (*m)[11];
  return 1;
}

GameObject* ManagerNearestObject(ObjectManager* manager, const float point[3], float maximum) {
  if (!manager) return nullptr;
  GameObject* best = nullptr;
  float bestDistance = maximum;
  for (GameObject* o = manager->ManagerFirstObject(); o; o = manager->ManagerNextObject(o)) {
    const Mat34* m = o->GetMatrix();
    const float dx = (*m)[9] - point[0], dy = (*m)[10] - point[1], dz = (*m)[11] - point[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < bestDistance) {
      best = o;
      bestDistance = d;
    }
  }
  return best && bestDistance < maximum ? best : nullptr;
}

void TickAllObjects() {
  for (ListNode* n = g_managerList.first(); n->next; n = n->next) n->Owner<ObjectManager>()->TickAll();
}

void FrameAllObjects() {
  for (ListNode* n = g_managerList.first(); n->next; n = n->next) n->Owner<ObjectManager>()->FrameAll();
}

void ObjectTypeTableBuild() {
  for (ListNode* n = g_managerList.first(); n->next; n = n->next) {
    ObjectManager* manager = n->Owner<ObjectManager>();
    // Of two listed managers with one type the later wins; a type with no listed manager keeps the
    // entry it had.
    if (manager->type < std::uint32_t(kObjectTypeTableSize)) g_objectTypeTable[manager->type] = manager;
  }
}

void FreeAllObjects() {
  while (!g_managerList.empty()) {
    ListNode* last = g_managerList.last();
    ListNodeUnlink(last);
    last->Owner<ObjectManager>()->ClearAll();
  }
  for (int slot = 0; slot < kObjectTableSize; ++slot) {
    if (GameObject* object = g_objectTable.slots[slot]) {
      ConsolePrintf("%d obj was not freed. Type %d\n", slot, int(object->type));
      g_objectTable.slots[slot] = nullptr;
    }
  }
  g_objectTable.nextSlot = 0;
}

int ActiveObjectListReset() {
  // Counts only objects that still exist: a deleted one has unlinked itself, though the draw chain
  // may still point at its instance until the reset below.
  const std::size_t count = g_activeObjectList.Count();
  // Each left-over object is unlinked, so that none keeps links into the list.
  while (!g_activeObjectList.empty()) ListNodeUnlink(g_activeObjectList.first());
  g_drawChain.head = nullptr;
  g_drawChain.tail = &g_drawChain.head;
  if (count == 0) return 1;
  ConsolePrintf("ERR: %d items are still in object list\n", int(count));
  return 0;
}

void ActiveObjectListAdd(GameObject* object, ModelInstance* instance) {
  if (!object || !instance || object->activeLink.linked()) return;
  instance->next = nullptr;
  *g_drawChain.tail = instance;
  g_drawChain.tail = &instance->next;
  g_activeObjectList.AddTail(&object->activeLink);
}

// Traced on A, B, C: removing B links A to C; removing C ends the chain at A and moves the tail to
// A's `next`; removing A empties the chain and puts the tail back on `head`. With the tail left on
// a removed instance, the next one added would be lost to the chain.
void ActiveObjectListRemove(GameObject* object, ModelInstance* instance) {
  if (!object || !instance || !object->activeLink.linked()) return;
  ListNode* link = &object->activeLink;
  // The chain runs in list order: the previous object's instance links to this one.
  const bool last = link->next->next == nullptr;
  // A neighbour with no further link is an end node of the list, not an object, so `Owner` must
  // not be used on it.
  const bool first = link->prev->prev == nullptr;
  if (!first) {
    ModelInstance* previous = link->prev->Owner<GameObject>()->GetInstance();
    if (last) {
      previous->next = nullptr;
      g_drawChain.tail = &previous->next;
    } else {
      previous->next = instance->next;
    }
  } else if (last) {
    g_drawChain.head = nullptr;
    g_drawChain.tail = &g_drawChain.head;
  } else {
    g_drawChain.head = instance->next;
  }
  instance->next = nullptr;
  ListNodeUnlink(link);
}

// The last instance's `next` keeps pointing into `chain` afterwards, until another call or a
// change at the end of the chain overwrites it.
ModelInstance* ObjectDrawChain(ModelInstance* chain) {
  if (!g_drawChain.head) return chain;
  *g_drawChain.tail = chain;
  return g_drawChain.head;
}

GameObject* ObjectFirstOfType(int type) {
  if (type < 1 || type > kObjectTypeLast) return nullptr;
  ObjectManager* manager = g_objectTypeTable[type];
  return manager ? manager->ManagerFirstObject() : nullptr;
}

GameObject* ObjectNextOfType(GameObject* object) {
  if (!object || !object->manager) return nullptr;
  return object->manager->ManagerNextObject(object);
}

namespace {

// Squared distance in x and z only: heights never matter to the map screen.
float FlatDistanceSq(float x0, float z0, float x1, float z1) {
  const float dx = x1 - x0, dz = z1 - z0;
  return dx * dx + dz * dz;
}

// A complex of the kind with the team within the squared radius of (x, z).
bool ComplexOfTeamNear(int kind, int team, float x, float z, float radiusSq) {
  for (Complex* c = ComplexFirstOfKind(kind); c; c = ComplexNextOfKind(c)) {
    if (c->object.team == team &&
        FlatDistanceSq(float(c->object.position.x), float(c->object.position.z), x, z) <= radiusSq)
      return true;
  }
  return false;
}

// An object of the manager (active, then dormant) with the team within the squared
// radius of (x, z).
bool ObjectOfTeamNear(ObjectManager* manager, int team, float x, float z, float radiusSq) {
  if (!manager) return false;
  for (GameObject* o = manager->ManagerFirstObject(); o; o = manager->ManagerNextObject(o)) {
    const Mat34* m = o->GetMatrix();
    if (o->GetInstance()->team == team && FlatDistanceSq((*m)[9], (*m)[11], x, z) <= radiusSq) return true;
  }
  return false;
}

}  // namespace

int ObjectVisibleToTeam(GameObject* object, int team) {
  if (!object) return 0;
  team &= 0xFF;
  // Team 103 is team 3 with its own objects shown at once; plain 3 has to pass the coverage tests
  // below.
  if (team >= 100) {
    team -= 100;
    if (object->GetInstance()->team == team) return 2;
  }
  const Mat34* m = object->GetMatrix();
  const float x = (*m)[9], z = (*m)[11];
  const float radarSq = RadarCoverRadiusSq();
  if (ComplexOfTeamNear(kComplexKindRadar, team, x, z, radarSq)) return 2;
  if (ObjectOfTeamNear(g_vehicleRoster, team, x, z, VehicleRosterSightRadiusSq())) return 2;
  // Doubling the squared radius stretches the reach by about 1.41: a radar radius of 100 gives
  // 10000 squared, a carrier 20000, so about 141.
  if (ObjectOfTeamNear(g_carrierManager, team, x, z, 2.0f * radarSq)) return 2;
  if (ComplexOfTeamNear(kComplexKindBunker, team, x, z, radarSq)) return 2;
  return 0;
}

ObjectManager* FirstObjectManager() { return g_managerList.FirstOwner<ObjectManager>(); }

Result ObjectPoolBuild(ObjectManager* manager, int count, ObjectMaker make, void* context) {
  manager->ClearAll();
  // Must follow ClearAll, which zeroes it. The pool's slots run on from here, and ReadRecords
  // finds an object at this slot plus its pool index.
  manager->firstSlot = g_objectTable.nextSlot;
  for (int i = 0; i < count; ++i) {
    GameObject* object = make(i, context);
    if (object) object->poolIndex = std::uint8_t(i);
    if (!manager->AddObject(object)) {
      // An object refused by the full table belongs to no pool yet, so it is deleted here; a null
      // one means `make` failed. Slots already taken stay used until FreeAllObjects resets the
      // counter.
      if (object) {
        ConsolePrintf("ERROR: the object table is full: the pool of object type %d is not built\n",
                      int(manager->type));
        delete object;
      }
      manager->ClearAll();
      return kResultOutOfMemory;
    }
  }
  // Listed only once complete, so the tick and frame passes never meet a half-built pool.
  ListNodeUnlink(&manager->listLink);
  g_managerList.AddTail(&manager->listLink);
  return kResultOk;
}

// Only looks: the object stays idle until ObjectEnterPlay, so two calls without it answer the same
// object.
GameObject* ManagerIdleObject(ObjectManager* manager) { return manager ? manager->idle.FirstOwner<GameObject>() : nullptr; }

void ObjectEnterPlay(GameObject* object) {
  if (!object || !object->manager) return;
  ListNodeUnlink(&object->managerLink);
  object->manager->active.AddTail(&object->managerLink);
  object->awake = 1;
  ActiveObjectListAdd(object, object->GetInstance());
}

void ObjectSleep(GameObject* object) {
  if (!object || !object->manager) return;
  ListNodeUnlink(&object->managerLink);
  object->manager->dormant.AddTail(&object->managerLink);
  object->awake = 0;
}

// For objects already in play: an idle one moved here would be ticked without joining the draw
// chain, which is ObjectEnterPlay's work.
void ObjectWake(GameObject* object) {
  if (!object || !object->manager) return;
  ListNodeUnlink(&object->managerLink);
  object->manager->active.AddTail(&object->managerLink);
  object->awake = 1;
}
