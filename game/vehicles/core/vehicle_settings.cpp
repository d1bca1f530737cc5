/*
 * Repairs bad settings where they live. The checks take a pointer to the value in use, print it,
 * then overwrite it with the built-in one, so the error line still shows what was wrong. A
 * repaired setting passes later checks silently as long as its built-in value is good.
 */
#include "game/vehicles/core/vehicle_settings.h"

#include "game/core/console/console_output.h"

// Built on the first call, so it does not depend on the order in which global objects are
// constructed.
const WorldSettings& BuiltInWorldSettings() {
  static const WorldSettings builtIn;
  return builtIn;
}

namespace {

// Converting to double lets one %g format print each integer type. For the unsigned types 0 alone
// fails.
template <typename T>
bool Positive(T* value, T builtIn, const char* key) {
  if (*value > T(0)) return true;
  ConsolePrintf("ERROR: The setting %s is %g: a vehicle needs it above 0; the built-in %g is used.", key,
                double(*value), double(builtIn));
  *value = builtIn;
  return false;
}

}  // namespace

bool VehicleSettingPositive(float* value, float builtIn, const char* key) {
  // A value that is not a number is not above zero either.
  if (!(*value > 0.0f)) {
    ConsolePrintf("ERROR: The setting %s is %g: a vehicle needs it above 0; the built-in %g is used.", key,
                  double(*value), double(builtIn));
    *value = builtIn;
    return false;
  }
  return true;
}

bool VehicleSettingPositive(std::int16_t* value, std::int16_t builtIn, const char* key) {
  return Positive(value, builtIn, key);
}

bool VehicleSettingPositive(std::uint16_t* value, std::uint16_t builtIn, const char* key) {
  return Positive(value, builtIn, key);
}

bool VehicleSettingPositive(std::uint8_t* value, std::uint8_t builtIn, const char* key) {
  return Positive(value, builtIn, key);
}

bool VehicleSettingRange(float* min, float* max, float builtInMin, float builtInMax, const char* minKey,
                         const char* maxKey) {
  // Equal ends fail too, since max minus min would be 0. Both ends are replaced together, because
  // one built-in end beside one old end could still be inverted.
  if (*min < *max) return true;
  ConsolePrintf("ERROR: The settings %s (%g) and %s (%g) make no range: the built-in %g and %g are used.", minKey,
                double(*min), maxKey, double(*max), double(builtInMin), double(builtInMax));
  *min = builtInMin;
  *max = builtInMax;
  return false;
}
