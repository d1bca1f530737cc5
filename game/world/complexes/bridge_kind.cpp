// Bridges: the bases "brbasA1".."brbasA3" and the road piece "brtopA1", fitted
// between their end tiles at game start; a destroyed piece brings its neighbours down.
#include <cmath>
#include <cstdint>

#include "common/ascii.h"
#include "common/terrain.h"
#include "game/core/console/console_print.h"
#include "game/core/data/db_schema.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/strategy.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/model_instance.h"

namespace {

constexpr float kAlongXLow = 1.553343f;    // 89 degrees
constexpr float kAlongXHigh = 1.5882496f;  // 91 degrees
constexpr float kHalfPi = 1.5707964f;
constexpr float kOneDegree = 0.017453292f;
constexpr float kDeckClearance = 1.19f;

// A road piece has 'o' as the fourth letter of its name; the others are bases.
bool IsRoadPiece(const Complex* complex) {
  const char* name = ComplexName(complex);
  return name[0] && name[1] && name[2] && (name[3] == 'o' || name[3] == 'O');
}

bool Overlap3(const ModelBox& a, const ModelBox& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// One end of the piece along the step: the height at the centre of its end tile.
bool EndHeight(const MapData* map, const Vec3& at, int stepX, int stepZ, float* height) {
  float x, z;
  if (!FindTileAlong(map, at, "RB", stepX, stepZ, &x, &z) && !FindTileAlong(map, at, "Road", stepX, stepZ, &x, &z))
    return false;
  *height = TerrainHeight(map, x, z);
  return true;
}

// Snaps, turns and raises one piece: false when an end tile is missing.
bool FitPiece(const MapData* map, Complex* c) {
  MapObject& o = c->object;
  const float cs = map->cellSize;
  Vec3 at;
  MapObjectPosition(&o, &at);
  // The centre of its cell, the height kept.
  const float x = std::trunc(at.x / cs) * cs + cs / 2.0f, z = std::trunc(at.z / cs) * cs + cs / 2.0f;
  MapObjectSetPosition(&o, {x, at.y, z});
  // Along x when turned by 89 to 91 degrees either way, else along z.
  const float a = MapObjectHeadingAngle(&o);
  const bool alongX = (a > kAlongXLow && a < kAlongXHigh) || (a > -kAlongXHigh && a < -kAlongXLow);
  const int stepX = alongX ? 1 : 0, stepZ = alongX ? 0 : 1;
  MapObjectSetHeading(&o, alongX ? kHalfPi : 0.0f);
  // The box follows the piece to its cell centre and heading.
  MapObjectWorldBox(&o, &c->box);

  MapObjectPosition(&o, &at);
  float h1, h2;
  if (!EndHeight(map, at, stepX, stepZ, &h1) || !EndHeight(map, at, -stepX, -stepZ, &h2)) {
    ConsolePrintf("ERROR: Bridge piece on tile\n    %d,%d does not have\n    end piece.", int(at.x / cs),
                  int(at.z / cs));
    return false;
  }
  float h = h1;
  if (std::trunc(h1 * 10.0f) != std::trunc(h2 * 10.0f)) {
    ConsolePrintf("Warning: Bridge ends not equal\n   (%.2f != %.2f)", double(h1), double(h2));
    h = std::fmin(h1, h2);
  }
  // The deck just above the lower end.
  const float d = h - c->box.max.y + kDeckClearance;
  MapObjectSetPosition(&o, {at.x, at.y + d, at.z});
  c->box.min.y += d;
  c->box.max.y += d;
  o.flags |= kInstanceKeepFarAxes | kInstanceDecalPart3;
  return true;
}

}  // namespace

const MapCell* FindTileAlong(const MapData* map, const Vec3& point, const char* tileName, int stepX, int stepZ,
                             float* outX, float* outZ) {
  if (!map || !tileName || map->cellSize <= 0.0f || !map->cells || !map->tileEntries || (stepX == 0 && stepZ == 0))
    return nullptr;
  const float fx = std::trunc(point.x / map->cellSize), fz = std::trunc(point.z / map->cellSize);
  if (!(fx >= 0.0f && fx < float(map->width) && fz >= 0.0f && fz < float(map->height))) return nullptr;
  for (int x = int(fx), z = int(fz);; x += stepX, z += stepZ) {
    if (x < 0 || x >= map->width || z < 0 || z >= map->height) return nullptr;
    const int index = z * kMapGridSize + x;
    if (index >= map->cellCount) return nullptr;
    const MapCell& cell = map->cells[index];
    if (cell.tileEntry >= map->tileEntryCount) continue;
    const TileShape* shape = map->tileEntries[cell.tileEntry].shape;
    if (shape && shape->name && EqualsIgnoringCase(shape->name, tileName)) {
      if (outX) *outX = float(x) * map->cellSize + map->cellSize / 2.0f;
      if (outZ) *outZ = float(z) * map->cellSize + map->cellSize / 2.0f;
      return &cell;
    }
  }
}

Result BridgeKind::KindStart() {
  const MapData* map = TerrainBoundMap();
  if (map && map->cellSize > 0.0f) {
    for (Complex* c = ComplexFirstOfKind(kKindBridge); c; c = ComplexNextOfKind(c))
      if (!FitPiece(map, c)) return kResultFail;
  }
  // Into the grid with the boxes of the fitted pieces.
  return ComplexKind::KindStart();
}

int BridgeKind::ComplexScoreValue(const Complex*) const { return g_worldSettings.score.bridge; }

void BridgeKind::ComplexDestroyed(Complex* complex, int, int destroyerColour) {
  if (!complex) return;
  if (!(complex->flags & kComplexDestroyed)) {
    complex->flags |= kComplexDestroyed;
    if (destroyerColour != complex->object.colour && destroyerColour >= 0 && destroyerColour < 16 && g_currentGame)
      g_currentGame->GameSessionAddTeamStat(destroyerColour, ComplexScoreValue(complex));
  }
  // Also for a piece destroyed before: its neighbours come down.
  ModelBox reach = complex->box;
  reach.min = reach.min - Vec3{2.0f, 2.0f, 2.0f};
  reach.max = reach.max + Vec3{2.0f, 2.0f, 2.0f};
  for (Complex* c = ComplexFirstOfKind(kKindBridge); c; c = ComplexNextOfKind(c)) {
    if (!Overlap3(c->box, reach)) continue;
    if (IsRoadPiece(c)) {
      if (Building* b = ComplexBuilding(c, 0)) c->kind->ComplexBuildingDamage(c, 0, b->hitPoints, kNoColour);
      continue;
    }
    Building* second = ComplexBuilding(c, 1);
    BuildingInfo* info = second ? const_cast<BuildingInfo*>(BuildingInfoOf(second)) : nullptr;
    if (!info) continue;
    // The base falls towards the side away from the destroyed piece.
    const std::uint8_t kept = info->firstDestruction;
    const float a = MapObjectHeadingAngle(&c->object);
    const bool far = std::fabs(a) >= kOneDegree ? MapObjectX(&c->object) >= reach.min.x
                                                : MapObjectZ(&c->object) >= reach.min.z;
    info->firstDestruction = far ? 1 : 0;
    c->kind->ComplexBuildingDamage(c, 1, second->hitPoints, kNoColour);
    info->firstDestruction = kept;
  }
  if (g_computerPlayer) {
    Vec3 at;
    MapObjectPosition(&complex->object, &at);
    StrategyCellChanged(at);
  }
}

// ---- The bridge bases' effect strings -----------------------------------------------

namespace {

// Literal-text tokens: byte 1, then the text.
#define LITERAL(text) reinterpret_cast<const std::uint8_t*>("\x01" text)
const std::uint8_t* const kEmpty = LITERAL("");
const std::uint8_t* const kS1 = LITERAL(
    "E3D0#4 S1D0#1 E1D0#1 e2x6d0#4 w300 e2x9.5d0#1 w250 e2x2d0#4 n1x2d0#5 n1x3.5d0#8 e3x10d0#4 1B 2D !4 "
    "F1X0.2*2000D1#1 P1X0.5*4000D1#1");
const std::uint8_t* const kS2 = LITERAL(
    "E3D0#4 S1D0#1 E1D0#1 e2x6d0#4 w300 e2x9.5d0#1 w250 e2x2d0#4 n1x2d0#5 n1x1.5d0#6 e3x10d0#4 1D 2D !4 "
    "F1X0.2*2000D1#1 P1X0.5*4000D1#1");
const std::uint8_t* const kS3 = LITERAL(
    "E3D0#4 S1D0#1 E1D0#1 e2x12d0#4 w300 e2x6d0#4 w300 e2x9.5d0#1 w250 e2x2d0#4 n1x2d0#5 n1x1.5d0#6 e3x10d0#4 "
    "1D 2D !4 F1X0.2*2000D1#1 P1X0.5*4000D1#1");
const std::uint8_t* const kS4 = LITERAL("E3D0#1 S1D0#1 N1x2D0#8 N1X0.5D0#10 2D 1B !4 T1");
#undef LITERAL

const BuildingEffectRow kBridgeBaseEffects[2] = {
    {"B", {kS1, kEmpty, kS2, kS3, kEmpty}},
    {"D", {kEmpty, kEmpty, kS4, kS4, kS4}},
};

}  // namespace

const BuildingEffectRow* BridgeBaseEffects(int* rows) {
  if (rows) *rows = 2;
  return kBridgeBaseEffects;
}
