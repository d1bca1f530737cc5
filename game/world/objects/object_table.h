// The object table and handles, the manager list, the objects in play with their
// draw chain, the global tick and frame passes, and the per-type queries that the
// screen module and the game code use.
//
// Every object holds one slot of the table for a whole game; a handle is the slot in
// bits 0-10 and a generation (1 .. 2^21 - 1) above it that moves on each time the
// object leaves play, so handles taken during an earlier life stop resolving.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/result.h"
#include "interface/game_object.h"

struct ModelInstance;

inline constexpr std::uint32_t kObjectHandleGenerationStep = 0x800;
inline constexpr std::uint32_t kObjectHandleGenerationMask = 0xFFFFF800;
// ObjectType values 1..23 (23 has no manager); the type table has one entry more.
inline constexpr int kObjectTypeLast = 23;
inline constexpr int kObjectTypeTableSize = 24;
inline constexpr std::uint32_t kObjectTypeVehicleRoster = 12;

// The one table of objects, addressed by a handle's slot, and the next free slot.
struct ObjectTable {
  GameObject* slots[kObjectTableSize] = {};
  std::uint32_t nextSlot = 0;
};
extern ObjectTable g_objectTable;

// The managers in the order their pools were built: the order of every pass.
extern ListHead g_managerList;
// The manager of each object type, filled by ObjectTypeTableBuild.
extern ObjectManager* g_objectTypeTable[kObjectTypeTableSize];
// The objects in play, in the order they entered it (through activeLink).
extern ListHead g_activeObjectList;

// The instances of the objects in play, in the same order, chained through their
// `next`: the head and the address of the last instance's `next` (the head itself
// while the chain is empty).
struct DrawChain {
  ModelInstance* head = nullptr;
  ModelInstance** tail = &head;
};
extern DrawChain g_drawChain;

// The handle an object gets when it leaves play: the next generation, 1 after the last.
ObjectHandle ObjectHandleAdvance(ObjectHandle handle);
// The object the handle names, or null: 0, a slot of 1200 and up, an empty slot or an
// object that has moved on to another generation resolve to nothing.
GameObject* ObjectByHandle(ObjectHandle handle);
// Notify(code) on the object the handle names: 1; 0 for a stale handle.
int NotifyObject(ObjectHandle handle, int code);
// The position of the object the handle names: 1; 0 (nothing written) for a stale one.
int ObjectHandlePosition(float position[3], ObjectHandle handle);

// The manager's object (active ones, then dormant ones) nearest to the point in 3D,
// counting only distances strictly below `maximum`; the first found wins a tie.
GameObject* ManagerNearestObject(ObjectManager* manager, const float point[3], float maximum);

// TickAll / FrameAll of every manager, in manager-list order.
void TickAllObjects();
void FrameAllObjects();
// Each listed manager becomes its type's entry of the type table.
void ObjectTypeTableBuild();
// The end of a game: every manager cleared (last built first), then the slots still
// held reported and cleared, and the slot counter back to 0.
void FreeAllObjects();
// Empties the objects in play and the draw chain: 1 when they were empty, else the
// count is reported and 0.
int ActiveObjectListReset();

// Puts an object that is not yet in play at the end of the list and its instance at
// the end of the draw chain.
void ActiveObjectListAdd(GameObject* object, ModelInstance* instance);
// Takes an object in play out of the list and its instance out of the draw chain,
// leaving its manager list and handle alone.
void ActiveObjectListRemove(GameObject* object, ModelInstance* instance);
// The draw chain stitched in front of `chain` (no copy): its first instance, or
// `chain` when nothing is in play.
ModelInstance* ObjectDrawChain(ModelInstance* chain);

// The first object (active, then dormant) of the manager of a type 1..23, or null.
GameObject* ObjectFirstOfType(int type);
// The next object of the same manager, or null.
GameObject* ObjectNextOfType(GameObject* object);
// 2 when the object shows on the map screen and radar of the team, else 0. A team of
// 100 and up is that team less 100, whose own objects always show.
int ObjectVisibleToTeam(GameObject* object, int team);
// The first manager of the manager list, or null.
ObjectManager* FirstObjectManager();

// Builds a manager's pool of `count` objects made by `make` (null when out of
// memory): the manager is cleared, takes the next table slots and joins the end of
// the manager list. 0; or 0x8007000E with the pool empty and the manager unlisted
// when an object cannot be made or the table is full.
using ObjectMaker = GameObject* (*)(int poolIndex, void* context);
Result ObjectPoolBuild(ObjectManager* manager, int count, ObjectMaker make, void* context);

// Entering play, for the classes' spawns: the object idle longest (null when none).
GameObject* ManagerIdleObject(ObjectManager* manager);
// Moves the object to the end of its manager's active list, awake, and into play.
void ObjectEnterPlay(GameObject* object);
// Sleeping: to the end of the dormant list (still in play, drawn, not ticked).
void ObjectSleep(GameObject* object);
// Waking: back to the end of the active list.
void ObjectWake(GameObject* object);
