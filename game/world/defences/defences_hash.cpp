/*
 * Feeds the state of the defences into the world hash in a fixed order, from the active turrets
 * and SAM sites through the gun-tower bursts to the defence complexes, so that reordering the
 * calls changes the hash of an unchanged world.
 */
#include <initializer_list>

#include "common/terrain.h"
#include "common/world_hash.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/defences/defences.h"
#include "game/world/defences/gun_towers.h"
#include "game/world/defences/sam_sites.h"
#include "game/world/defences/turrets.h"
#include "game/world/map/complex.h"

void DefencesStateHash(WorldHash& h) {
  for (ObjectManager* m : {static_cast<ObjectManager*>(&g_turretManager), static_cast<ObjectManager*>(&g_samSiteManager)})
    for (ListNode* n = m->active.first(); n->next; n = n->next) EmplacementStateHash(h, n->Owner<Emplacement>());
  // The node whose next is null only ends the list and is not hashed.
  for (ListNode* n = g_turretManager.active.first(); n->next; n = n->next) {
    h.U8(n->Owner<Turret>()->unread);
    h.I32(n->Owner<Turret>()->fireCountdown);
  }
  for (ListNode* n = g_samSiteManager.active.first(); n->next; n = n->next) h.I32(n->Owner<SamSite>()->fireCountdown);
  for (std::int32_t t : g_turretManager.nextShotTime) h.I32(t);
  for (ListNode* n = g_guntowerManager.active.first(); n->next; n = n->next) {
    const GuntowerBurst* b = n->Owner<GuntowerBurst>();
    h.U32(b->handle);
    h.I32(b->timeLeft);
    h.U32(b->target);
    h.Bytes(&b->muzzleFrame, sizeof b->muzzleFrame);
    h.I32(b->gunBurst.nextShotTime);
  }
  for (int kind : {kKindTurret, kKindSam, kKindGunTower})
    for (Complex* c = ComplexFirstOfKind(kind); c; c = ComplexNextOfKind(c)) {
      h.I32(c->timer);
      // Only whether an object is bound goes in, since a pointer's value can differ between runs.
      h.U8(c->boundObject != nullptr);
    }
}
