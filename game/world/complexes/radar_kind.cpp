// The radar kind: every radar of one subtype shows one copy of the part records of the
// first radar of that subtype, whose last part (the dish) turns; a destroyed radar goes
// back to the still parts at the end of its group's turn.
#include <cmath>
#include <cstring>
#include <new>

#include "common/ascii.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/complexes/station_kinds.h"

namespace {

const char* const kRadarNames[3] = {"rarbcA1", "rarshAC1", "rarapSC1"};

// The part records the complex's layout walks behind its link.
int WalkedParts(const Complex* complex) {
  const int n = LinkedPartCount(complex->object.layout);
  return n > 0 ? n : 0;
}

RadarKind* Radars() { return static_cast<RadarKind*>(StationKindById(kKindRadar)); }

}  // namespace

RadarKind::RadarKind() : StationKind(kKindRadar, &WorldFields_score::radar_t, &WorldFields_score::radar_s,
                                     &WorldFields_score::radar_p) {}

int RadarKind::StationSubtype(const Complex* complex) const {
  const char* name = ComplexName(complex);
  for (int s = 0; s < 3; ++s)
    if (EqualsIgnoringCase(name, kRadarNames[s])) return s;
  return -1;
}

void RadarKind::FreeGroups() {
  // Every radar back on the parts of its info before the copies go.
  for (Complex* c = ComplexFirstOfKind(kKindRadar); c; c = ComplexNextOfKind(c))
    for (const Group& g : groups)
      if (g.copy && MapObjectGetLink(&c->object) == g.copy) {
        const ComplexInfo* info = ComplexInfoOf(c);
        MapObjectSetLink(&c->object, info ? info->parts : g.kept);
      }
  for (Group& g : groups) {
    delete[] g.copy;
    g = Group{};
  }
}

void RadarKind::KindClear() {
  FreeGroups();
  StationKind::KindClear();
}

Result RadarKind::KindStart() {
  FreeGroups();
  if (const Result r = StationKind::KindStart(); r != kResultOk) return r;
  for (Complex* c = ComplexFirstOfKind(kKindRadar); c; c = ComplexNextOfKind(c)) {
    Group& g = groups[StationStoredSubtype(c) % 3];
    const int parts = WalkedParts(c);
    ModelPart* own = MapObjectGetLink(&c->object);
    if (!g.copy) {
      // A radar without parts has no dish: its group stays still.
      if (parts == 0 || !own) continue;
      g.copy = new (std::nothrow) ModelPart[std::size_t(parts)];
      if (!g.copy) return kResultOutOfMemory;
      std::memcpy(g.copy, own, sizeof(ModelPart) * std::size_t(parts));
      g.kept = own;
      g.dish = &g.copy[parts - 1];
      g.parts = parts;
    }
    // A radar whose layout walks more parts than the copy holds keeps its own.
    if (parts <= g.parts) MapObjectSetLink(&c->object, g.copy);
  }
  return kResultOk;
}

void RadarKind::DishesUpdate() {
  for (int s = 0; s < 3; ++s) {
    Group& g = groups[s];
    if (!g.copy) continue;
    g.angle += g_worldSettings.stepSeconds * g_worldSettings.radar.spin1_speed;
    if (g.angle > kTwoPi) {
      if (second && g.handled != second) {
        bool all = true;
        for (Complex* c = second; c; c = c->nextOfKind) {
          if (!(c->flags & kRadarDishStopped) && StationStoredSubtype(c) == s) {
            if (MapObjectGetLink(&c->object) == g.copy) MapObjectSetLink(&c->object, g.kept);
            c->flags |= kRadarDishStopped;
          }
          all = all && (c->flags & kRadarDishStopped);
        }
        if (all) g.handled = second;
      }
      g.angle = std::fmod(g.angle, kTwoPi);
    }
    const float c = std::cos(g.angle), sn = std::sin(g.angle);
    const float rows[9] = {c, 0.0f, -sn, 0.0f, 1.0f, 0.0f, sn, 0.0f, c};
    std::memcpy(g.dish->rot, rows, sizeof rows);
  }
}

void RadarDishesUpdate() {
  if (RadarKind* radars = Radars()) radars->DishesUpdate();
}
