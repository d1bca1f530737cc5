// The base behaviour of world objects and their managers, as far as the engine needs
// it until the world objects themselves are built.
#include "game/core/model_boxes.h"
#include "game/world/game_object.h"
#include "game/world/objects.h"

ObjectManager* g_vehicleRoster = nullptr;
ObjectManager* g_wreckManager = nullptr;
ObjectManager* g_manManager = nullptr;
ObjectManager* g_carrierManager = nullptr;
ObjectManager* g_mineManager = nullptr;

std::uint8_t g_lastAttackerColour = kNoColour;

// Both links come out here, so deleting an object leaves no list pointing into freed memory.
GameObject::~GameObject() {
  ListNodeUnlink(&managerLink);
  ListNodeUnlink(&activeLink);
}

// Reads the part's nine rotation floats and the three after them as one matrix, so the position
// must directly follow rot in ModelPart. An object whose GetInstance may return null has to
// override this.
Mat34* GameObject::GetMatrix() { return reinterpret_cast<Mat34*>(GetInstance()->part(0)->rot); }

// The distance from the origin down to the box's bottom: a min.y of -1.5 gives 1.5.
float GameObject::BottomOffset() {
  const std::uint32_t model = GetInstance()->part(0)->model;
  if (model == 0) return 0.0f;
  return -ModelBoxOf(ModelHandle(model & kModelHandleMask)).min.y;
}

// Retires the object without deleting it: it goes back to its manager's idle list and old handles
// stop matching. Handle 2053 (generation 1, slot 5) becomes 4101 (generation 2, slot 5).
void GameObject::RemoveFromPlay() {
  ListNodeUnlink(&activeLink);
  if (manager) {
    ListNodeUnlink(&managerLink);
    manager->idle.AddTail(&managerLink);
  }
  // The slot stays; the generation above the slot bits moves on, never to 0.
  const ObjectHandle slot = handle & kObjectHandleSlotMask;
  ObjectHandle generation = (handle >> 11) + 1;
  if ((generation << 11) == 0) generation = 1;
  handle = (generation << 11) | slot;
  awake = 0;
}

std::uint32_t GameObject::OwnerMachine() { return 0; }

ObjectManager::~ObjectManager() { ClearAll(); }

// Deletes a run of slots counted from firstSlot, so a manager's objects must have been added
// without another manager's in between.
void ObjectManager::ClearAll() {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t slot = firstSlot + std::uint32_t(i);
    if (slot >= std::uint32_t(kObjectTableSize)) break;
    delete g_objectTable.slots[slot];
    g_objectTable.slots[slot] = nullptr;
  }
  count = 0;
  firstSlot = 0;
  ListNodeUnlink(&listLink);
  idle.Clear();
  dormant.Clear();
  active.Clear();
}

// On success the table holds the object and ClearAll deletes it; on null the caller still has it.
// Generations start at 1, so even slot 0 gets a handle other than 0.
GameObject* ObjectManager::AddObject(GameObject* object) {
  if (!object) return nullptr;
  if (g_objectTable.nextSlot >= std::uint32_t(kObjectTableSize)) return nullptr;
  const std::uint32_t slot = g_objectTable.nextSlot++;
  if (count == 0) firstSlot = slot;
  ++count;
  g_objectTable.slots[slot] = object;
  object->handle = (1u << 11) | slot;
  object->manager = this;
  idle.AddTail(&object->managerLink);
  return object;
}

void ObjectManager::TickAll() {
  for (ListNode* n = active.first(); n->next;) {
    // Read before the call, because the update may take the object off this list.
    ListNode* next = n->next;
    n->Owner<GameObject>()->TickUpdate();
    n = next;
  }
}

void ObjectManager::FrameAll() {
  for (ListNode* n = active.first(); n->next;) {
    ListNode* next = n->next;
    n->Owner<GameObject>()->FrameUpdate();
    n = next;
  }
}

// Idle objects are not visited by this pair of methods.
GameObject* ObjectManager::ManagerFirstObject() {
  if (!active.empty()) return active.FirstOwner<GameObject>();
  return dormant.FirstOwner<GameObject>();
}

GameObject* ObjectManager::ManagerNextObject(GameObject* object) {
  if (!object) return nullptr;
  if (GameObject* next = ListHead::NextOwner<GameObject>(&object->managerLink)) return next;
  // After the last active object come the dormant ones.
  const ListNode* n = &object->managerLink;
  while (n->next) n = n->next;  // the tail sentinel of the object's own list
  // Only the end of the active list leads on to the dormant one; the last dormant object ends the
  // walk.
  if (n == active.end()) return dormant.FirstOwner<GameObject>();
  return nullptr;
}
