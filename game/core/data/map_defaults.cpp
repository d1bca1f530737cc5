#include "game/core/data/map_defaults.h"

#include "common/bytes.h"
#include "game/core/data/db_schema.h"
#include "interface/map_data.h"

namespace {

// The parameter block, from header + 0x34, in the layout of the database section "map".
enum ParamOffset : std::size_t {
  kFlagPercent = 0x34,
  kSeason = 0x35,
  kVehicleCounts = 0x36,  // tanks, ASVs, jeeps, jets, helicopters, PT boats
  kBombs = 0x3C,
  kTorpedoes = 0x3D,
  kRadarRadius = 0x3E,
  kExtraMines = 0x40,
  kMines = 0x42,
  kBlockEnd = 0x44,
};

void SetI16(std::uint8_t* p, std::int16_t v) { StoreU16(p, std::uint16_t(v)); }
std::int16_t GetI16(const std::uint8_t* p) { return std::int16_t(LoadU16(p)); }

}  // namespace

void MapApplyDefaults(std::uint8_t* header, std::size_t size) {
  if (!header || size < kBlockEnd) return;
  // The offsets at 0x0c, 0x10, 0x14 and 0x88 stay offsets (with flag bit 2 they hold
  // for this chunk alone): a 64-bit pointer does not fit their words, and each reader
  // checks the one it follows against the chunk.
  const auto& db = g_worldSettings.map;
  if (header[kFlagPercent] == 0) header[kFlagPercent] = db.flag_percent;
  if (header[kSeason] == 0) header[kSeason] = db.season;
  const std::int8_t counts[6] = {db.num_tanks, db.num_asvs, db.num_jeeps, db.num_jets, db.num_helicopters,
                                 db.num_ptboats};
  for (int i = 0; i < 6; ++i)
    if (std::int8_t(header[kVehicleCounts + i]) < 0) header[kVehicleCounts + i] = std::uint8_t(counts[i]);
  auto zeroOrDefault = [](std::int8_t value, std::int8_t fallback) -> std::int8_t {
    return value == 0 ? fallback : (value < 0 ? 0 : value);
  };
  std::int8_t bombs = zeroOrDefault(std::int8_t(header[kBombs]), db.num_bombs);
  std::int8_t torpedoes = zeroOrDefault(std::int8_t(header[kTorpedoes]), db.num_torpedoes);
  const std::int8_t jets = std::int8_t(header[kVehicleCounts + 3]);
  const std::int8_t boats = std::int8_t(header[kVehicleCounts + 5]);
  if (bombs < jets) bombs = jets;
  if (int(torpedoes) < 2 * int(boats)) torpedoes = std::int8_t(2 * int(boats) > 127 ? 127 : 2 * int(boats));
  header[kBombs] = std::uint8_t(bombs);
  header[kTorpedoes] = std::uint8_t(torpedoes);
  SetI16(header + kRadarRadius, db.radar_radius);
  std::int16_t extra = GetI16(header + kExtraMines);
  extra = extra == 0 ? db.extra_mines : (extra < 0 ? std::int16_t(0) : extra);
  SetI16(header + kExtraMines, extra);
  header[kMines] = std::uint8_t(zeroOrDefault(std::int8_t(header[kMines]), db.num_mines));
}

int MapFlagPercent(const MapData* map) {
  const int byte = map && map->header ? map->header[kFlagPercent] : 0;
  return byte != 0 ? byte : g_worldSettings.map.flag_percent;
}
