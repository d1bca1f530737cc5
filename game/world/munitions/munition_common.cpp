// The parts the three flying munitions share: their parameter blocks, the one-part
// object base, the building of a cast hit, the managers and the world hash.
#include "game/world/munitions/munition_common.h"

#include "common/terrain.h"
#include "common/world_hash.h"
#include "game/core/sound/sound_manager.h"
#include "game/vehicles/effect_spawners.h"
#include "game/players/session/game_session.h"
#include "game/world/map/complex.h"
#include "game/world/munitions/mines.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/torpedoes.h"
#include "game/world/munitions/projectiles.h"
#include "interface/vehicle.h"

namespace {

Vec3 V(const float (&v)[3]) { return {v[0], v[1], v[2]}; }

// Adds only the object type to the base manager; the objects come later from builders such as
// BuildMissilePool.
class MunitionManager : public ObjectManager {
 public:
  explicit MunitionManager(std::uint32_t objectType) { type = objectType; }
};
MunitionManager s_rocketManager(kObjectRocket);
MunitionManager s_missileManager(kObjectMissile);
MunitionManager s_mortarShellManager(kObjectMortarShell);

}  // namespace

ObjectManager* const g_rocketManager = &s_rocketManager;
ObjectManager* const g_missileManager = &s_missileManager;
ObjectManager* const g_mortarShellManager = &s_mortarShellManager;

// Returns a fresh copy on each call. Missiles ask again every tick and frame, so a changed setting
// reaches those in flight, except the range, which is copied at launch. Values are matched to the
// block's members by position, so their order must follow the struct. An unknown kind gets the
// standard values.
MissileBlock MissileBlockOf(int kind) {
  const auto& s = g_worldSettings.obj_missile;
  switch (kind) {
    case kMissileJet:
      return {s.jet_model, s.jet_max_speed, s.jet_thrust, s.jet_range, s.jet_strength, s.jet_turn_rate,
              V(s.jet_loc_flame), s.jet_splash_scale};
    case kMissileAsv:
      return {s.asv_model, s.asv_max_speed, s.asv_thrust, s.asv_range, s.asv_strength, s.asv_turn_rate,
              V(s.asv_loc_flame), s.asv_splash_scale};
    case kMissileCarrier:
      return {s.carrier_model, s.carrier_max_speed, s.carrier_thrust, s.carrier_range, s.carrier_strength,
              s.carrier_turn_rate, V(s.carrier_loc_flame), s.carrier_splash_scale};
    case kMissileSub:
      return {s.sub_model, s.sub_max_speed, s.sub_thrust, s.sub_range, s.sub_strength, s.sub_turn_rate,
              V(s.sub_loc_flame), s.sub_splash_scale};
    default:
      return {s.std_model, s.std_max_speed, s.std_thrust, s.std_range, s.std_strength, s.std_turn_rate,
              V(s.std_loc_flame), s.std_splash_scale};
  }
}

RocketBlock RocketBlockOf(int kind) {
  const auto& s = g_worldSettings.obj_rocket;
  switch (kind) {
    // The speed is cast explicitly because list initialisation refuses narrowing conversions.
    case kRocketShell: return {s.shell_model, float(s.shell_speed), s.shell_range, s.shell_strength};
    case kRocketPtBoat: return {s.ptboat_model, s.ptboat_speed, s.ptboat_range, s.ptboat_strength};
    case kRocketHeli: return {s.heli_model, s.heli_speed, s.heli_range, s.heli_strength};
    case kRocketHeliAi: return {s.heli_ai_model, s.heli_ai_speed, s.heli_ai_range, s.heli_ai_strength};
    default: return {s.std_model, s.std_speed, s.std_range, s.std_strength};
  }
}

Vec3 RocketFlamePoint(int kind) {
  const auto& s = g_worldSettings.obj_rocket;
  switch (kind) {
    case kRocketShell: return V(s.shell_loc_flame);
    case kRocketPtBoat: return V(s.ptboat_loc_flame);
    // kRocketHeliAi has a block of its own but shares kRocketHeli's flame point here and its
    // splash scale below.
    case kRocketHeli:
    case kRocketHeliAi: return V(s.heli_loc_flame);
    default: return V(s.std_loc_flame);
  }
}

float RocketSplashScale(int kind) {
  const auto& s = g_worldSettings.obj_rocket;
  switch (kind) {
    case kRocketShell: return s.shell_splash_scale;
    case kRocketPtBoat: return s.ptboat_splash_scale;
    case kRocketHeli:
    case kRocketHeliAi: return s.heli_splash_scale;
    default: return s.std_splash_scale;
  }
}

// A damage radius of 0 makes MortarShell deal a direct hit and leave play at the impact; otherwise
// damage, steps and step time drive its rings. An unknown kind gets the standard row.
MortarRow MortarRowOf(int kind) {
  const auto& s = g_worldSettings.obj_mortar;
  switch (kind) {
    case kMortarGernade:
      return {s.gernade_model, s.gernade_damage, s.gernade_steps, s.gernade_step_time, s.gernade_damage_radius,
              s.gernade_splash_scale};
    case kMortarBomb:
      return {s.bomb_model, s.bomb_damage, s.bomb_steps, s.bomb_step_time, s.bomb_damage_radius,
              s.bomb_splash_scale};
    case kMortarSuperbomb:
      return {s.superbomb_model, s.superbomb_damage, s.superbomb_steps, s.superbomb_step_time,
              s.superbomb_damage_radius, s.superbomb_splash_scale};
    case kMortarAsv:
      return {s.asv_model, s.asv_damage, s.asv_steps, s.asv_step_time, s.asv_damage_radius, s.asv_splash_scale};
    case kMortarPtBoat:
      return {s.ptboat_model, s.ptboat_damage, s.ptboat_steps, s.ptboat_step_time, s.ptboat_damage_radius,
              s.ptboat_splash_scale};
    default:
      return {s.std_model, s.std_damage, s.std_steps, s.std_step_time, s.std_damage_radius, s.std_splash_scale};
  }
}

Munition::Munition(std::uint32_t objectType, int index) {
  type = objectType;
  // One byte holds the index, so a pool can't go past 256 objects; the missiles' 128 and the
  // shells' 64 fit.
  poolIndex = std::uint8_t(index);
  record.layout = "*";
  record.colour = kNoColour;
  record.team = 16;
  for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = kMat34Identity[i];
}

// Views the nine rotation floats and the position behind them as one matrix, which needs pos to
// follow rot without a gap. Writing through it changes the record itself, and M[10] is the height,
// pos[1].
Mat34* Munition::GetMatrix() { return reinterpret_cast<Mat34*>(record.parts[0].rot); }

// Part numbers count from 1, so part 3 is building 2. Part 0, or a number beyond the complex's
// buildings, falls back to building 0. The query's complex must be set.
int MunitionHitBuilding(const SegmentQuery& query) {
  const int k = query.hitPartNumber - 1;
  return k >= 0 && k < ComplexBuildingCount(query.complex) ? k : 0;
}

// kNoColour doubles as the answer for no team, given for a colour outside the participants array
// or when there is no current game; both are tested before the array is read.
std::uint8_t MunitionColourTeam(std::uint8_t colour) {
  if (colour >= kMaxParticipants || !g_currentGame) return kNoColour;
  return g_currentGame->participants[colour].team;
}

std::uint8_t MunitionObjectColour(GameObject* object) {
  return object ? object->GetInstance()->colour : kNoColour;
}

void MunitionPlayAt(Sound* sound, const Vec3& point) {
  if (!sound) return;
  const float p[3] = {point.x, point.y, point.z};
  g_soundManager.PlaySoundAtPoint(sound, p);
}

// Tests only the end point of the frame's path, against the terrain and against height 0. On true
// the splash or dust and the sound are done, but dealing damage and removing the munition stay
// with the caller.
bool MunitionStruckGround(const Vec3& old, const Vec3& d, float length, const Vec3& at, float splashScale) {
  const MapData* map = TerrainBoundMap();
  std::uint8_t surface = 0;
  float h = TerrainHeight(map, at.x, at.z, &surface);
  if (!(at.y < h || at.y < 0.0f)) return false;
  Vec3 E = at;
  const float t = TerrainSegmentHit(map, old, d, length, 4, nullptr);
  // The end point can lie well below the surface, so the effect moves to where the path met the
  // terrain, and the surface is read again because it may differ there. Without such a point, the
  // end point's x and z are kept.
  if (t < length) {
    E = old + d * t;
    h = TerrainHeight(map, E.x, E.z, &surface);
  }
  // The splash is placed from sea level and the dust from the terrain height, each 0.1 above it.
  if (surface == 3 || surface == 4) {
    E.y = 0.1f;
    if (splashScale != 0.0f) SpawnBlastPyro(E, splashScale, 1500);
  } else {
    E.y = h + 0.1f;
    SpawnDustPyro(E, 1.0f, 1000, nullptr);
  }
  MunitionPlayAt(g_worldSettings.sfx.explosion_small, at);
  return true;
}

// Feeds in fields particular to each type, chosen by object->type, which must match the real class
// for the casts to hold. The order and width of the fields shape the result, so hashes can be
// compared only between programs that list them alike.
void MunitionStateHash(WorldHash& h, GameObject* object) {
  switch (object->type) {
    case kObjectMissile: {
      auto* m = static_cast<Missile*>(object);
      h.U8(m->kind);
      h.I32(m->trailTimer);
      h.F32(m->rangeLeft);
      h.F32(m->speed);
      h.U32(m->launcher);
      h.U32(m->target);
      h.F32(m->velocity.x);
      h.F32(m->velocity.y);
      h.F32(m->velocity.z);
      h.U8(m->pendingBits);
      h.U8(m->raisedLock);
      break;
    }
    case kObjectRocket: {
      auto* r = static_cast<Rocket*>(object);
      h.U8(r->kind);
      h.I32(r->lifeLeft);
      h.I32(r->launchTime);
      h.I32(r->nextTrailTime);
      h.U32(r->launcher);
      h.F32(r->speed);
      h.U8(r->pendingBits);
      break;
    }
    case kObjectMortarShell: {
      auto* s = static_cast<MortarShell*>(object);
      h.U8(s->kind);
      h.U32(s->owner);
      h.F32(s->launchVelocity.x);
      h.F32(s->launchVelocity.y);
      h.F32(s->launchVelocity.z);
      h.F32(s->launchHeight);
      h.U8(s->ringCount);
      h.U32(s->timer);
      // Set to 0 at the impact, so the hash notices the change of phase although struck itself
      // isn't fed in.
      h.U32(std::uint32_t(s->record.parts[0].model));
      h.U8(s->pendingBits);
      break;
    }
    case kObjectMine: {
      auto* m = static_cast<Mine*>(object);
      h.U32(m->mineId);
      h.U32(m->instance.parts[0].model);
      h.I32(m->timer);
      h.I32(m->blinkTimer);
      // Only the presence of a zone counts; its address can differ between runs of the same game.
      h.U8(m->zone != nullptr);
      h.U32(m->owner);
      h.U8(m->state);
      h.U8(m->pendingBits);
      h.U8(m->awake);
      break;
    }
    case kObjectTorpedo: {
      auto* t = static_cast<Torpedo*>(object);
      h.U32(t->launcher);
      h.U32(t->launchTimer);
      h.U8(t->tube);
      h.F32(t->speed);
      h.F32(t->rangeLeft);
      // Not the wake's time and point: the wake is only drawn, from the effects' own
      // draws.
      h.I32(t->splashed);
      h.U32(t->target);
      h.U8(t->state);
      h.U8(t->pendingBits);
      break;
    }
    default: break;
  }
}
