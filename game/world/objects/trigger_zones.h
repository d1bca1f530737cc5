// Trigger zones: axis-aligned boxes with a callback that the vehicles test every tick
// with their position, radius and a byte of flags (mines, station pads, gates).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/list.h"
#include "common/math/math_types.h"

// Flag bits of a test, as the vehicles build them.
inline constexpr std::uint8_t kZoneTestAlways = 0x05;  // 0x01 and 0x04: every test
inline constexpr std::uint8_t kZoneTestMoving = 0x10;
inline constexpr std::uint8_t kZoneTestStanding = 0x20;
inline constexpr std::uint8_t kZoneTestOwnTick = 0x40;  // the machine that simulates the vehicle

// The owner, the tester's context and the matched flags; nonzero means "handled".
using TriggerZoneCallback = int (*)(void* owner, void* context, std::uint8_t flags);

struct TriggerZone {
  ListNode link;               // in the zone list
  std::uint8_t counter = 0;    // free for the owner
  std::uint8_t required = 0;   // flags that must all be present
  std::uint8_t anyOf = 0;      // when not 0, one of these must be present
  std::uint8_t noneOf = 0;     // flags that must all be absent
  TriggerZoneCallback callback = nullptr;
  ModelBox box{};              // world units
  void* owner = nullptr;       // handed to the callback
};
// The fields in their order; the record holds pointers, so its size is the 64-bit one.
static_assert(offsetof(TriggerZone, counter) == sizeof(ListNode));
static_assert(offsetof(TriggerZone, callback) > offsetof(TriggerZone, noneOf));
static_assert(offsetof(TriggerZone, box) > offsetof(TriggerZone, callback));
static_assert(offsetof(TriggerZone, owner) > offsetof(TriggerZone, box));

// Every zone, in descending order of the boxes' minimum x; its destructor at program
// exit frees the zones still in it.
struct TriggerZoneList {
  ListHead zones;
  TriggerZoneList() = default;
  ~TriggerZoneList();
};
extern TriggerZoneList g_triggerZones;

// A new zone over the box, inserted in front of the first zone whose minimum x is not
// above its own (newest first among equals); null when out of memory.
TriggerZone* TriggerZoneAdd(void* owner, const ModelBox& box, TriggerZoneCallback callback, std::uint8_t required,
                            std::uint8_t anyOf, std::uint8_t noneOf);
// The same over a box of `size` around `centre`.
TriggerZone* TriggerZoneAddCentred(void* owner, const Vec3& centre, const Vec3& size, TriggerZoneCallback callback,
                                   std::uint8_t required, std::uint8_t anyOf, std::uint8_t noneOf);
// Unlinks and frees the zone; null does nothing. Not from inside a zone's callback.
void TriggerZoneRemove(TriggerZone* zone);
// Unlinks and frees every zone (map unload).
void TriggerZonesClear();
// Calls the callback of every zone the sphere touches whose masks accept the flags,
// with (anyOf AND flags) OR required; answers how many callbacks answered nonzero.
int TriggerZonesTest(const Vec3& centre, float radius, void* context, std::uint8_t flags);
