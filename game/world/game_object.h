// Minimal game objects and object managers: the operations the engine's collision
// queries, segment casts and blasts call, until the object table and its managers are
// built with the world objects. The virtual operations keep the names the world
// objects give them; the full classes add the others in their own slot order.
#pragma once

#include <cstdint>

#include "common/math_types.h"
#include "interface/model.h"

class GameObject {
 public:
  virtual ~GameObject() = default;
  // The object's model instance (with its bounding radius).
  virtual ModelInstance* GetInstance() = 0;
  // The object's 3x4 world matrix (translation in elements 9-11).
  virtual const Mat34* GetMatrix() = 0;
  // Applies damage; non-zero when the object is destroyed. The blasts pass (damage, 0,
  // null) and leave the attacker's colour in g_lastAttackerColour.
  virtual int TakeDamage(int amount, int extra, GameObject* attacker) {
    (void)amount;
    (void)extra;
    (void)attacker;
    return 0;
  }
  // Non-zero when this machine simulates the object.
  virtual int IsLocal() { return 1; }
};

class ObjectManager {
 public:
  virtual ~ObjectManager() = default;
  // The first object of the active list, else of the dormant list; null when none.
  virtual GameObject* ManagerFirstObject() = 0;
  // The object after the given one in the same order; null at the end.
  virtual GameObject* ManagerNextObject(GameObject* object) = 0;
};

// The managers the segment casts and blasts walk, in their order; null while a game
// has not built them.
extern ObjectManager* g_vehicleRoster;
extern ObjectManager* g_wreckManager;
extern ObjectManager* g_manManager;
extern ObjectManager* g_carrierManager;
extern ObjectManager* g_mineManager;

// The colour (0..15) charged with damage dealt without an attacker; 16 when none.
inline constexpr std::uint8_t kNoColour = 16;
extern std::uint8_t g_lastAttackerColour;
