// World objects as both the game and the screen modules see them: the base class of
// every object on the battlefield (vehicles included) and of the per-type object
// managers. The screen module calls the virtual operations by their place in these
// declarations, so their order is fixed: new operations go only in derived classes.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/math/math_types.h"
#include "interface/model.h"

class NetMessageBuffer;
class ObjectManager;

// An object reference: the table slot in bits 0-10, a generation above it (from 1,
// advanced whenever the object leaves play); 0 is no object.
using ObjectHandle = std::uint32_t;
inline constexpr std::uint32_t kObjectHandleSlotMask = 0x7FF;
inline constexpr int kObjectTableSize = 1200;

// Owner colours 0..15; 16 means none.
inline constexpr std::uint8_t kNoColour = 16;

class GameObject {
 public:
  GameObject() { activeLink.owner = managerLink.owner = this; }
  // Unlinks the object from its manager's list and the list of objects in play.
  virtual ~GameObject();
  // The object's drawable record.
  virtual ModelInstance* GetInstance() = 0;
  // The object's 3x4 world matrix: part 0 of its instance.
  virtual Mat34* GetMatrix();
  // How far the model's lowest point lies below the object's origin.
  virtual float BottomOffset();
  // Takes the object out of play: back to its manager's idle list, generation advanced.
  virtual void RemoveFromPlay();
  // The fixed-step simulation step, once per game tick while active.
  virtual void TickUpdate() {}
  // The per-frame visual step, once per rendered frame while active.
  virtual void FrameUpdate() {}
  // Reads the object's state from a tick record; the base reads nothing.
  virtual void ReadState(NetMessageBuffer* buffer, int tick) {
    (void)buffer;
    (void)tick;
  }
  // Writes the object's state into the outgoing tick message; the base writes nothing.
  virtual void WriteState(NetMessageBuffer* buffer) { (void)buffer; }
  // Applies the state read last, for an object simulated at another machine.
  virtual void ApplyState() {}
  // Applies damage; nonzero when the object is destroyed. Without an attacker the
  // damage is charged to g_lastAttackerColour. The base does nothing.
  virtual int TakeDamage(int amount, int extra, GameObject* attacker) {
    (void)amount;
    (void)extra;
    (void)attacker;
    return 0;
  }
  // Nonzero when this machine simulates the object.
  virtual int IsLocal() { return 1; }
  // Network id of the machine that simulates the object, 0 for this one.
  virtual std::uint32_t OwnerMachine();
  // An event reported by a munition the object launched; ignored by the base.
  virtual void Notify(int code) { (void)code; }

  ListNode activeLink;
  std::uint32_t type = 0;
  ObjectHandle handle = 0;
  ListNode managerLink;
  ObjectManager* manager = nullptr;
  std::uint8_t poolIndex = 0;
  std::uint8_t awake = 0;
  std::uint8_t state = 0;
  std::uint8_t pendingBits = 0;
  // The computer player may attack the object (a mine, a turret, a vehicle): set by its
  // re-arm of the targets, cleared when it has finished with the object.
  std::uint8_t mayBeAttacked = 0;
};

class ObjectManager {
 public:
  ObjectManager() { listLink.owner = this; }
  virtual ~ObjectManager();
  // Deletes every object of the pool and leaves the manager list.
  virtual void ClearAll();
  // Gives the object the next table slot and its first handle; idle list tail.
  virtual GameObject* AddObject(GameObject* object);
  // TickUpdate / FrameUpdate of every active object, in list order.
  virtual void TickAll();
  virtual void FrameAll();
  // The first active object, else the first dormant one; null when none.
  virtual GameObject* ManagerFirstObject();
  // The object after the given one: actives first, then dormants; null at the end.
  virtual GameObject* ManagerNextObject(GameObject* object);
  // Reads one manager record of a tick message: a count, then per object its pool
  // index and its state as its ReadState reads it.
  virtual void ReadRecords(NetMessageBuffer* buffer, int tick);

  ListNode listLink;
  std::uint32_t firstSlot = 0;
  std::int32_t count = 0;
  std::uint32_t type = 0;
  ListHead idle;
  ListHead dormant;
  ListHead active;
};
