// Force feedback of the local players' joysticks.
//
// A joystick whose device has force feedback gets an engine rumble (wave form and
// period by vehicle kind, the period shortened by a level the vehicle sets every
// tick), a centring spring whose offsets follow the tilt of a ground vehicle, a short
// "hit" jolt in a direction and with a gain, and the "fire" and "explode" effects.
// "hit", "fire" and "explode" are effect files named in the database section
// "joystick_effects" ("data\effects\<name>"). All values are in the game's force
// units: 1/10000 of full scale, microseconds, hundredths of a degree.
//
// The effects are built after every acquisition of the device and released before it
// is let go. On a device without force feedback every operation does nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "platform/input/haptic.h"

struct Joystick;

// The force-feedback block of a joystick object.
struct JoystickForces {
  plat::ForceEffectId fireEffect = plat::kNoForceEffect;     // "fire"
  plat::ForceEffectId explodeEffect = plat::kNoForceEffect;  // "explode", one second long
  plat::ForceEffectId springEffect = plat::kNoForceEffect;   // the centring spring
  plat::ForceEffect springParameters;  // as read back; axes[0] and axes[1] are the X and Y conditions
  plat::ForceEffectId hitEffect = plat::kNoForceEffect;      // "hit": the jolts play it
  std::int32_t nextJoltTime = 0;   // game ms; jolts and spring updates before it are ignored
  std::int32_t joltInterval = 0;   // ms, 10 once a hit effect exists
  float lastSpringInput[4] = {};   // x coefficient, x angle, y coefficient, y angle
  std::uint32_t springDirty = 0;   // 1: the next spring update is applied whatever it says
  plat::ForceEffectId rumbleEffect = plat::kNoForceEffect;
  float rumbleLevel = 0.0f;        // last level set; outlives the effects
  std::uint32_t rumbleKind = 0;    // ObjectType 13..18 of the running rumble, 0 none
  plat::ForceEffect rumbleParameters;  // as read back from the effect
  std::uint32_t rumbleBasePeriod = 0;  // µs, the period at creation
};

inline constexpr std::uint32_t kRumbleFirstKind = 13;  // helicopter
inline constexpr std::uint32_t kRumbleLastKind = 18;   // ASV
inline constexpr std::int32_t kEffectFullScale = 10000;

// Rebuilds every effect of a force-feedback device that is attached: releases them,
// loads "fire", "explode" (one second) and "hit" from "joystick_effects", creates and
// starts the spring, and restarts a remembered rumble at its stored level. 0.
Result JoystickSetupEffects(Joystick* joystick);
// Stops everything and releases the hit, explode, spring, fire and rumble effects; a
// released rumble forgets its kind.
void JoystickReleaseEffects(Joystick* joystick);

// Replaces the rumble by the one of a vehicle ObjectType (13..18); another type stops
// it. 0 or the first failing call's result.
Result JoystickStartRumble(Joystick* joystick, std::uint32_t objectType);
// Stores the level and shortens the running rumble's period: base / (1 + 2 level) for
// a level above 0, else base / (1 - level / 2).
Result JoystickSetRumbleLevel(Joystick* joystick, float level);

// Plays the hit effect towards `angle` (radians) with `gain` (1/10000: below 100
// nothing, above 10000 cut). kResultFail without a hit effect; 0 while the last jolt
// is younger than the jolt interval; else the start's result.
Result JoystickJolt(Joystick* joystick, float angle, std::int32_t gain);
// The same at full gain; the second argument is not used.
Result JoystickJoltFull(Joystick* joystick, float angle, float unused = 0.0f);
// Points the spring's centre by the vehicle's tilt: offsets sin(angle) x -14142.1356,
// coefficients x 10000, all within -10000..10000. Skipped while a jolt plays and when
// nothing changed (angles within 0.00005), unless the spring was marked dirty.
void JoystickSetTiltSpring(Joystick* joystick, float xCoefficient, float xAngle, float yCoefficient, float yAngle);

// The effect named by `key` in "joystick_effects": 0 with no effect when the key has
// no text; else the file "data\effects\<text>" (a plain file name) through
// CreateFileEffect, with the duration set when it is not 0. The failure otherwise.
Result LoadJoystickEffect(Joystick* joystick, const char* key, plat::ForceEffectId* out, std::uint32_t durationUs);

// Effect makers over a device's force feedback. kResultBadArgument for a missing
// argument or an unknown kind.
Result CreateFileEffect(plat::ForceFeedback* device, plat::ForceEffectId* out, std::string_view path);
// Wave kinds: 1 sine, 2 sine at phase 9000, 3 square, 4 square at phase 18000,
// 5 triangle, 6 triangle at phase 18000, 7 sawtooth up, 8 sawtooth down. Trigger: -1
// none, else the 1-based button.
Result CreatePeriodicEffect(plat::ForceFeedback* device, plat::ForceEffectId* out, int wave, std::uint32_t durationUs,
                            std::uint32_t periodUs, std::int32_t direction, std::uint32_t magnitude,
                            std::int32_t offset, std::uint32_t attackTimeUs, std::uint32_t attackLevel,
                            std::uint32_t fadeTimeUs, std::uint32_t fadeLevel, int triggerButton);
// Kinds: 11 spring, 12 inertia, 13 damper, 14 friction. X is used when its coefficient
// is not 0, Y likewise; both when both or neither are.
Result CreateConditionEffect(plat::ForceFeedback* device, plat::ForceEffectId* out, int kind,
                             std::uint32_t durationUs, std::int32_t xCoefficient, std::int32_t xOffset,
                             std::int32_t yCoefficient, std::int32_t yOffset, int triggerButton);
Result CreateSpringEffect(plat::ForceFeedback* device, plat::ForceEffectId* out, std::uint32_t durationUs,
                          std::int32_t xCoefficient, std::int32_t xOffset, std::int32_t yCoefficient,
                          std::int32_t yOffset, int triggerButton);
// Change one parameter of an effect.
Result SetEffectGain(plat::ForceFeedback* device, plat::ForceEffectId effect, std::uint32_t gain);
Result SetEffectDirection(plat::ForceFeedback* device, plat::ForceEffectId effect, std::int32_t direction);
