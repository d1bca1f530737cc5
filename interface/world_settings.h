// WorldSettings: the one block of engine variables that the game fills and the screen
// module reads directly, at the same layout in both.
//
// A head of 19 32-bit words (interface version and timing), then one record per
// database section, in the order of the definition table world_settings.inc. Each
// record starts on a multiple of 4 bytes and holds its section's keys in table order,
// each at its natural alignment (texts of n characters take n + 1 bytes at any byte).
// Every field starts at its built-in value; the game's settings database overwrites
// the fields whose keys it gives. The same table generates the database schema that
// binds each field to its key, so the two cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

struct Sound;
using ModelHandle = int;

// Degrees to radians, as the settings keep angles.
constexpr float WorldDegrees(double degrees) { return float(degrees * 0.017453292); }

// One record type per section, WorldSection_<section>: its fields, aligned to at least
// 4 bytes (more when a field needs it).
#define WS_SECTION(sec) struct WorldFields_##sec {
#define WS_SECTION_END(sec)                                                                          \
  }                                                                                                  \
  ;                                                                                                  \
  struct alignas(alignof(WorldFields_##sec) > 4 ? alignof(WorldFields_##sec) : 4) WorldSection_##sec \
      : WorldFields_##sec {};
#define WS_I8(sec, key, def) std::int8_t key = def;
#define WS_U8(sec, key, def) std::uint8_t key = def;
#define WS_I16(sec, key, def) std::int16_t key = def;
#define WS_U16(sec, key, def) std::uint16_t key = def;
#define WS_I32(sec, key, def) std::int32_t key = def;
#define WS_U32(sec, key, def) std::uint32_t key = def;
#define WS_F32(sec, key, def) float key = float(def);
#define WS_F64(sec, key, def) double key = def;
#define WS_VEC(sec, key, x, y, z) float key[3] = {float(x), float(y), float(z)};
#define WS_MODEL(sec, key) ModelHandle key = 0;
#define WS_ANGLE(sec, key, degrees) float key = WorldDegrees(degrees);
#define WS_SOUND(sec, key) Sound* key = nullptr;
#define WS_TEXT(sec, key, n, def) char key[(n) + 1] = def;
#include "interface/world_settings.inc"
#include "interface/world_settings_done.inc"

inline constexpr std::uint32_t kWorldSettingsVersion = 1;

struct WorldSettings {
  // The head: 19 words.
  std::uint32_t interfaceVersion = kWorldSettingsVersion;  // 0: the screen module accepts only 1
  std::uint32_t tick = 0;                 // 1: the current tick number
  std::uint32_t gameTimeMs = 0;           // 2: game time in milliseconds
  std::uint32_t stepMs = 0;               // 3: the current step length in ms (SetTickTime)
  float stepSeconds = 0.0f;               // 4: the same in seconds (0 becomes 0.1)
  std::uint32_t tickMs = 125;             // 5: the game's tick length in ms
  std::uint32_t frameRealTimeMs = 0;      // 6: the system clock at the current frame
  std::uint32_t frameTimeSumMs = 0;       // 7: sum of the scaled frame times
  std::uint32_t frameMs = 0;              // 8: this frame's elapsed time, scaled by the game speed
  float frameSeconds = 0.0f;              // 9: the same in seconds
  std::uint32_t nextTickMs = 0;           // 10: game time at which the next tick is due (the game)
  float stepRate = 0.0f;                  // 11: 1 / step length in seconds
  std::uint32_t unused12 = 0;             // 12
  std::uint32_t framesPerSecond1000 = 0;  // 13: frames per second x 1000 from the frame meter
  std::uint32_t unused14[5] = {};         // 14..18

  // The section records.
#define WS_SECTION(sec) WorldSection_##sec sec;
#include "interface/world_settings_keys_skipped.inc"
#include "interface/world_settings.inc"
#include "interface/world_settings_done.inc"
};

static_assert(offsetof(WorldSettings, stepMs) == 12);
static_assert(offsetof(WorldSettings, stepSeconds) == 16);
static_assert(offsetof(WorldSettings, frameRealTimeMs) == 24);
static_assert(offsetof(WorldSettings, frameTimeSumMs) == 28);
static_assert(offsetof(WorldSettings, frameMs) == 32);
static_assert(offsetof(WorldSettings, frameSeconds) == 36);
static_assert(offsetof(WorldSettings, stepRate) == 44);
static_assert(offsetof(WorldSettings, framesPerSecond1000) == 52);
static_assert(offsetof(WorldSettings, world) == 19 * 4, "the first section follows the 19-word head");
