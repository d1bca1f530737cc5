/*
 * Works on the raw bytes of a map's header chunk, filling the gaps in its parameter block from the
 * database settings and writing the results back in place. Stored offsets are dealt with first;
 * the bomb and torpedo minimums come after the vehicle counts, because they depend on counts that
 * already have their defaults.
 */
#include "game/world/map/map_defaults.h"

#include "common/bytes.h"
#include "game/core/db_schema.h"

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
constexpr std::size_t kFlagsField = 0x30;
constexpr std::uint32_t kOffsetsStored = 0x04;

void SetI16(std::uint8_t* p, std::int16_t v) { StoreU16(p, std::uint16_t(v)); }
std::int16_t GetI16(const std::uint8_t* p) { return std::int16_t(LoadU16(p)); }

}  // namespace

void MapApplyDefaults(std::uint8_t* header, std::size_t size) {
  if (!header || size < kBlockEnd) return;
  if (LoadU32(header + kFlagsField) & kOffsetsStored) {
    for (std::size_t field : {std::size_t(0x0C), std::size_t(0x10), std::size_t(0x14), std::size_t(0x88)}) {
      // The length test at the top only covers the block up to 0x44, so the field at 0x88 needs
      // its own check before it is read.
      if (field + 4 > size) continue;
      const std::uint32_t offset = LoadU32(header + field);
      if (offset != 0 && (offset < 8 || offset >= size)) StoreU32(header + field, 0);
    }
  }
  const auto& db = g_worldSettings.map;
  if (header[kFlagPercent] == 0) header[kFlagPercent] = db.flag_percent;
  if (header[kSeason] == 0) header[kSeason] = db.season;
  const std::int8_t counts[6] = {db.num_tanks, db.num_asvs, db.num_jeeps, db.num_jets, db.num_helicopters,
                                 db.num_ptboats};
  for (int i = 0; i < 6; ++i)
    if (std::int8_t(header[kVehicleCounts + i]) < 0) header[kVehicleCounts + i] = std::uint8_t(counts[i]);
  // Zero leaves the value to the database, a negative one asks for none: with a default of 4, 0
  // gives 4, -1 gives 0 and 7 stays 7.
  auto zeroOrDefault = [](std::int8_t value, std::int8_t fallback) -> std::int8_t {
    return value == 0 ? fallback : (value < 0 ? 0 : value);
  };
  std::int8_t bombs = zeroOrDefault(std::int8_t(header[kBombs]), db.num_bombs);
  std::int8_t torpedoes = zeroOrDefault(std::int8_t(header[kTorpedoes]), db.num_torpedoes);
  const std::int8_t jets = std::int8_t(header[kVehicleCounts + 3]);
  const std::int8_t boats = std::int8_t(header[kVehicleCounts + 5]);
  if (bombs < jets) bombs = jets;
  // Worked out in int and capped, since the signed byte ends at 127: 3 boats ask for 6 torpedoes,
  // 70 would ask for 140 and get 127.
  if (int(torpedoes) < 2 * int(boats)) torpedoes = std::int8_t(2 * int(boats) > 127 ? 127 : 2 * int(boats));
  header[kBombs] = std::uint8_t(bombs);
  header[kTorpedoes] = std::uint8_t(torpedoes);
  SetI16(header + kRadarRadius, db.radar_radius);
  std::int16_t extra = GetI16(header + kExtraMines);
  extra = extra == 0 ? db.extra_mines : (extra < 0 ? std::int16_t(0) : extra);
  SetI16(header + kExtraMines, extra);
  header[kMines] = std::uint8_t(zeroOrDefault(std::int8_t(header[kMines]), db.num_mines));
}
