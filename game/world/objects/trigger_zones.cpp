/*
 * Keeps callback boxes in one global list, sorted by descending minimum x, and tests spheres
 * against them. Adding a zone keeps the order that lets the test skip the leading zones beyond the
 * sphere's reach. The list owns its zones: they come from the heap and are freed on removal, on
 * clearing or at program exit. The test raises s_testing while it walks, and removal and clearing
 * assert that it is 0.
 */
#include "game/world/objects/trigger_zones.h"

#include <cassert>
#include <new>

#include "common/math/math3d.h"

TriggerZoneList g_triggerZones;

namespace {

// Set while callbacks run: the test holds the next link across each call, so a
// callback must not take a zone out of the list.
int s_testing = 0;

// The link lies inside the zone, so it must leave the list before the delete.
void FreeZones(ListHead& zones) {
  while (!zones.empty()) {
    TriggerZone* zone = zones.first()->Owner<TriggerZone>();
    ListNodeUnlink(&zone->link);
    delete zone;
  }
}

}  // namespace

TriggerZoneList::~TriggerZoneList() { FreeZones(zones); }

TriggerZone* TriggerZoneAdd(void* owner, const ModelBox& box, TriggerZoneCallback callback, std::uint8_t required,
                            std::uint8_t anyOf, std::uint8_t noneOf) {
  auto* zone = new (std::nothrow) TriggerZone;
  if (!zone) return nullptr;
  zone->link.owner = zone;
  zone->required = required;
  zone->anyOf = anyOf;
  zone->noneOf = noneOf;
  zone->callback = callback;
  zone->box = box;
  zone->owner = owner;
  ListNode* at = g_triggerZones.zones.first();
  while (at->next && at->Owner<TriggerZone>()->box.min.x > box.min.x) at = at->next;
  // The walk stops at the end node at the latest, the one with a null next, so an empty list or
  // the lowest minimum x appends.
  ListHead::InsertBefore(at, &zone->link);
  return zone;
}

TriggerZone* TriggerZoneAddCentred(void* owner, const Vec3& centre, const Vec3& size, TriggerZoneCallback callback,
                                   std::uint8_t required, std::uint8_t anyOf, std::uint8_t noneOf) {
  ModelBox box;
  box.min = {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, centre.z - size.z * 0.5f};
  box.max = {box.min.x + size.x, box.min.y + size.y, box.min.z + size.z};
  return TriggerZoneAdd(owner, box, callback, required, anyOf, noneOf);
}

void TriggerZoneRemove(TriggerZone* zone) {
  if (!zone) return;
  assert(s_testing == 0 && "a trigger zone's callback must not remove a zone");
  ListNodeUnlink(&zone->link);
  delete zone;
}

void TriggerZonesClear() {
  assert(s_testing == 0 && "a trigger zone's callback must not remove a zone");
  FreeZones(g_triggerZones.zones);
}

int TriggerZonesTest(const Vec3& centre, float radius, void* context, std::uint8_t flags) {
  int count = 0;
  ListNode* n = g_triggerZones.zones.first();
  // The zones lie in descending minimum x: those beyond the sphere come first.
  const float reach = centre.x + radius;
  while (n->next && n->Owner<TriggerZone>()->box.min.x > reach) n = n->next;
  // A count, not a bool: a test started from a callback leaves it above 0 until the outer test
  // ends.
  ++s_testing;
  // No early end here: a later zone starts further left but may be wide enough to reach the
  // sphere.
  for (; n->next; n = n->next) {
    TriggerZone* zone = n->Owner<TriggerZone>();
    if (!SphereTouchesBox(centre, radius, zone->box)) continue;
    if ((flags & zone->required) != zone->required || (flags & zone->noneOf) != 0) continue;
    if (zone->anyOf != 0 && (flags & zone->anyOf) == 0) continue;
    // With required 0x05, anyOf 0x30 and flags 0x55 the callback gets 0x15: the 0x40 that no mask
    // asked for is dropped.
    if (zone->callback && zone->callback(zone->owner, context, std::uint8_t((zone->anyOf & flags) | zone->required)))
      ++count;
  }
  --s_testing;
  return count;
}
