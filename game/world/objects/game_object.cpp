// The base behaviour of world objects and of their managers.
#include "game/world/game_object.h"

#include <initializer_list>

#include "game/world/ground/model_boxes.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/world/objects/object_table.h"

ObjectManager* g_vehicleRoster = nullptr;
ObjectManager* g_wreckManager = nullptr;
ObjectManager* g_manManager = nullptr;
ObjectManager* g_carrierManager = nullptr;
ObjectManager* g_mineManager = nullptr;

std::uint8_t g_lastAttackerColour = kNoColour;

namespace {

// Unlinks every node of the list, so that no node keeps links into it.
void UnlinkAll(ListHead& list) {
  while (!list.empty()) ListNodeUnlink(list.first());
}

}  // namespace

GameObject::~GameObject() {
  // The draw chain is left alone: ActiveObjectListReset empties it after the pools go.
  ListNodeUnlink(&managerLink);
  ListNodeUnlink(&activeLink);
}

Mat34* GameObject::GetMatrix() { return reinterpret_cast<Mat34*>(GetInstance()->part(0)->rot); }

float GameObject::BottomOffset() {
  const std::uint32_t model = GetInstance()->part(0)->model;
  if (model == 0) return 0.0f;
  return -ModelBoxOf(ModelHandle(model & kModelHandleMask)).min.y;
}

void GameObject::RemoveFromPlay() {
  ModelInstance* instance = GetInstance();
  ActiveObjectListRemove(this, instance);
  if (manager) {
    ListNodeUnlink(&managerLink);
    manager->idle.AddTail(&managerLink);
  }
  handle = ObjectHandleAdvance(handle);
  awake = 0;
}

std::uint32_t GameObject::OwnerMachine() {
  // A colour byte outside 0..16 counts as none: the host's entry.
  std::uint8_t colour = GetInstance()->colour;
  if (colour >= kColourMachineEntries) colour = kNoColour;
  return g_colourMachineTable[colour];
}

ObjectManager::~ObjectManager() {
  ClearAll();
  ListNodeUnlink(&listLink);
  UnlinkAll(idle);
  UnlinkAll(dormant);
  UnlinkAll(active);
}

void ObjectManager::ClearAll() {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t slot = firstSlot + std::uint32_t(i);
    if (slot >= std::uint32_t(kObjectTableSize)) break;
    GameObject*& object = g_objectTable.slots[slot];
    // Only this pool's own objects: a manager whose objects were added without a
    // builder may not know its first slot.
    if (object && object->manager == this) {
      delete object;
      object = nullptr;
    }
  }
  // Objects added after other pools were built lie beyond the pool's slot range: those
  // still on its lists that the table holds are the pool's too.
  for (ListHead* list : {&active, &dormant, &idle}) {
    for (ListNode* n = list->first(); n->next;) {
      GameObject* object = n->Owner<GameObject>();
      n = n->next;
      const std::uint32_t slot = object->handle & kObjectHandleSlotMask;
      if (slot < std::uint32_t(kObjectTableSize) && g_objectTable.slots[slot] == object && object->manager == this) {
        g_objectTable.slots[slot] = nullptr;
        delete object;
      }
    }
  }
  count = 0;
  firstSlot = 0;
  ListNodeUnlink(&listLink);
}

GameObject* ObjectManager::AddObject(GameObject* object) {
  if (!object) return nullptr;
  // The table has 1200 slots for the whole game: a pool past them is not built.
  if (g_objectTable.nextSlot >= std::uint32_t(kObjectTableSize)) return nullptr;
  const std::uint32_t slot = g_objectTable.nextSlot++;
  g_objectTable.slots[slot] = object;
  object->handle = (slot & kObjectHandleSlotMask) | kObjectHandleGenerationStep;
  ListNodeUnlink(&object->managerLink);
  idle.AddTail(&object->managerLink);
  object->manager = this;
  ++count;
  return object;
}

// An update may take its own object out of play, put it to sleep or move it to the
// end of the list: the successor is fetched before the call.
void ObjectManager::TickAll() {
  for (ListNode* n = active.first(); n->next;) {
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

GameObject* ObjectManager::ManagerFirstObject() {
  if (!active.empty()) return active.FirstOwner<GameObject>();
  return dormant.FirstOwner<GameObject>();
}

GameObject* ObjectManager::ManagerNextObject(GameObject* object) {
  if (!object) return nullptr;
  const ListNode* node = &object->managerLink;
  if (!node->next) return nullptr;
  // After the last active object come the dormant ones.
  if (node->next == active.end()) return dormant.FirstOwner<GameObject>();
  return ListHead::NextOwner<GameObject>(node);
}

void ObjectManager::ReadRecords(NetMessageBuffer* buffer, int tick) {
  const int n = NetReadU8(buffer);
  for (int i = 0; i < n && !NetBufferFailed(buffer); ++i) {
    const std::uint32_t index = NetReadU8(buffer);
    if (NetBufferFailed(buffer)) return;
    // A pool index the pool does not have ends the record and the message.
    const std::uint32_t slot = firstSlot + index;
    GameObject* object = index < std::uint32_t(count > 0 ? count : 0) && slot < std::uint32_t(kObjectTableSize)
                             ? g_objectTable.slots[slot]
                             : nullptr;
    // Only the machine that simulates an object reports it.
    if (!object || (g_tickRecordSender != 0 && !ColourMachineMayReport(object->OwnerMachine(), g_tickRecordSender))) {
      NetBufferFail(buffer);
      return;
    }
    object->ReadState(buffer, tick);
  }
}
