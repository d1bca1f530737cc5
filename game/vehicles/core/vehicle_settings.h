// The database values the vehicle classes divide by (speeds, turn, pitch and roll
// ranges, strengths, ammunition maxima, model extents) are checked when a vehicle is
// constructed: a value that is zero, negative or an inverted range prints one
// "ERROR: " line naming the key and is replaced by its built-in value, so that every
// later reader, and every later construction, sees a usable value.
#pragma once

#include <cstdint>

#include "game/core/data/db_schema.h"

// The settings as the definition table builds them, before the database is read.
const WorldSettings& BuiltInWorldSettings();

// `value` above zero, else the built-in value (with the error line). True when the
// value was good.
bool VehicleSettingPositive(float* value, float builtIn, const char* key);
bool VehicleSettingPositive(std::int16_t* value, std::int16_t builtIn, const char* key);
bool VehicleSettingPositive(std::uint16_t* value, std::uint16_t builtIn, const char* key);
bool VehicleSettingPositive(std::uint8_t* value, std::uint8_t builtIn, const char* key);
// min strictly below max, else both built-in values (with the error line).
bool VehicleSettingRange(float* min, float* max, float builtInMin, float builtInMax, const char* minKey,
                         const char* maxKey);

// The same for one key of the settings: VEHICLE_SETTING_POSITIVE(obj_tank, speed_max).
#define VEHICLE_SETTING_POSITIVE(section, key) \
  VehicleSettingPositive(&g_worldSettings.section.key, BuiltInWorldSettings().section.key, #section "." #key)
#define VEHICLE_SETTING_RANGE(section, minKey, maxKey)                                             \
  VehicleSettingRange(&g_worldSettings.section.minKey, &g_worldSettings.section.maxKey,            \
                      BuiltInWorldSettings().section.minKey, BuiltInWorldSettings().section.maxKey, \
                      #section "." #minKey, #section "." #maxKey)

// What a vehicle kind's files read of the world settings: K(), the kind's own section,
// and Now(), the game clock in ms by which the vehicles time reloads, locks and delays.
// A kind's file takes both with `using namespace tank_settings;` (or its own kind's).
namespace vehicle_clock {
inline std::int32_t Now() { return std::int32_t(g_worldSettings.gameTimeMs); }
}  // namespace vehicle_clock
// One kind's namespace: kind_settings::K() the section, and Now().
#define VEHICLE_KIND_SETTINGS(kind, section)                                     \
  namespace kind##_settings {                                                    \
  inline const WorldSection_##section& K() { return g_worldSettings.section; } \
  using vehicle_clock::Now;                                                      \
  }
VEHICLE_KIND_SETTINGS(asv, obj_asv)
VEHICLE_KIND_SETTINGS(heli, obj_heli)
VEHICLE_KIND_SETTINGS(jeep, obj_jeep)
VEHICLE_KIND_SETTINGS(jet, obj_jet)
VEHICLE_KIND_SETTINGS(ptboat, obj_ptboat)
VEHICLE_KIND_SETTINGS(tank, obj_tank)
#undef VEHICLE_KIND_SETTINGS
