/*
 * Gives a joystick its force effects and changes them while the game runs. JoystickSetupEffects
 * releases whatever the joystick holds, loads the file effects named in the database and starts an
 * endless spring. The later calls work on the ids and read-back parameters kept in the joystick's
 * JoystickForces: the rumble changes its period, a jolt aims and starts the hit effect, and the
 * tilt moves the spring's centre. Jolts and spring updates share nextJoltTime and springDirty, so
 * that the spring stays quiet during a jolt and is sent again after it. The makers at the end fill
 * a ForceEffect and hand it to the device.
 */
#include "game/core/input/force_feedback.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/joystick.h"

namespace {

using plat::ForceEffect;
using plat::ForceEffectId;
using plat::ForceFeedback;
using plat::ForceKind;
using plat::kNoForceEffect;

constexpr std::uint32_t kSpringCoefficient = 5000;
constexpr std::uint32_t kRumbleMagnitude = 1000;
constexpr std::uint32_t kRumbleAttackUs = 1000;
constexpr std::uint32_t kExplodeDurationUs = 1000000;
constexpr std::int32_t kJoltInterval = 10;
constexpr std::int32_t kJoltMinimumGain = 100;
// 18000 / pi: radians to hundredths of a degree.
constexpr double kRadiansToHundredths = 5729.5779513;
constexpr double kTiltOffsetScale = -14142.1356;  // full offset at 45 degrees
constexpr float kSpringAngleSlack = 0.00005f;

// Wave kind and period of the rumble of each vehicle kind, from the helicopter on.
struct RumbleKind {
  // 1-based wave number as CreatePeriodicEffect takes it, not a ForceKind.
  int wave;
  std::uint32_t periodUs;
};
// Indexed by object type minus kRumbleFirstKind, so the rows must stay in object type order and
// cover 13 to 18.
constexpr RumbleKind kRumbles[] = {
    {1, 50000},    // helicopter: sine
    {1, 10000},    // jet: sine
    {1, 1000000},  // PT boat: sine
    {5, 80000},    // tank: triangle
    {7, 100000},   // jeep: sawtooth up
    {5, 80000},    // ASV: triangle
};

// The device's force feedback, when it reports some.
ForceFeedback* Forces(Joystick* j) {
  // Accepts a null joystick and one without a device, so callers need only test the result before
  // they touch joystick->forces.
  if (!j || !j->device || !(j->capabilities.flags & plat::kJoystickForceFeedback)) return nullptr;
  return j->device->Forces();
}

// Clearing the id makes a second release harmless and lets the rest of the code test for the
// effect by its id.
void Release(ForceFeedback* ff, ForceEffectId& id) {
  if (id != kNoForceEffect) ff->ReleaseEffect(id);
  id = kNoForceEffect;
}

// A float to an integer within lo..hi (NaN counts as 0).
std::int32_t ClampToInt(double v, std::int32_t lo, std::int32_t hi) {
  // Only NaN differs from itself. Clamping comes before the cast because converting an
  // out-of-range double to an integer is undefined.
  if (!(v == v)) return 0;
  return std::int32_t(std::clamp(v, double(lo), double(hi)));
}

// True while the game clock has not reached nextTime. The signed difference keeps this right when
// the 32-bit clock wraps, as long as both times lie within 2^31 ms of each other: clock 5 against
// 0xFFFFFFFB gives +10, so that time has passed.
bool Before(std::int32_t nextTime) { return std::int32_t(g_worldSettings.gameTimeMs - std::uint32_t(nextTime)) < 0; }

// Effect files are plain names inside "data\effects".
bool PlainFileName(const char* name) {
  if (!name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') return false;
  return true;
}

}  // namespace

Result JoystickSetupEffects(Joystick* joystick) {
  ForceFeedback* ff = Forces(joystick);
  if (!ff || !(joystick->device->Caps().flags & plat::kJoystickAttached)) return kResultOk;
  // Must come before the loads below, which overwrite the ids; an effect still held would
  // otherwise be lost without a release.
  JoystickReleaseEffects(joystick);
  JoystickForces& f = joystick->forces;
  // Without the section not even the spring is made, although it needs no file.
  if (!DbFindNode("joystick_effects", nullptr)) return kResultOk;
  // The results of the loads are ignored, so one failed effect does not keep the others from being
  // set up.
  LoadJoystickEffect(joystick, "fire", &f.fireEffect, 0);
  LoadJoystickEffect(joystick, "explode", &f.explodeEffect, kExplodeDurationUs);
  if (CreateSpringEffect(ff, &f.springEffect, plat::kForceInfinite, kSpringCoefficient, 0, kSpringCoefficient, 0,
                         -1) == kResultOk) {
    ff->StartEffect(f.springEffect, 1);
    // JoystickSetTiltSpring edits this copy and sends it whole, so it has to hold what the device
    // reports for the running spring.
    ff->GetEffect(f.springEffect, f.springParameters);
  }
  LoadJoystickEffect(joystick, "hit", &f.hitEffect, 0);
  if (f.hitEffect != kNoForceEffect) f.joltInterval = kJoltInterval;
  if (f.rumbleKind >= kRumbleFirstKind && f.rumbleKind <= kRumbleLastKind) {
    JoystickStartRumble(joystick, f.rumbleKind);
    JoystickSetRumbleLevel(joystick, f.rumbleLevel);
  }
  return kResultOk;
}

void JoystickReleaseEffects(Joystick* joystick) {
  ForceFeedback* ff = Forces(joystick);
  if (!ff) return;
  JoystickForces& f = joystick->forces;
  ff->StopAll();
  Release(ff, f.hitEffect);
  Release(ff, f.explodeEffect);
  Release(ff, f.springEffect);
  Release(ff, f.fireEffect);
  if (f.rumbleEffect != kNoForceEffect) {
    Release(ff, f.rumbleEffect);
    f.rumbleKind = 0;
  }
}

Result JoystickStartRumble(Joystick* joystick, std::uint32_t objectType) {
  ForceFeedback* ff = Forces(joystick);
  if (!ff) return kResultOk;
  JoystickForces& f = joystick->forces;
  // Runs before the type is checked: this is how a type outside 13..18 ends the rumble.
  if (f.rumbleEffect != kNoForceEffect) {
    ff->StopEffect(f.rumbleEffect);
    Release(ff, f.rumbleEffect);
  }
  if (objectType < kRumbleFirstKind || objectType > kRumbleLastKind) {
    // No vehicle, no rumble: a later set-up must not bring the old one back.
    f.rumbleKind = 0;
    return kResultOk;
  }
  // Type 16 gives row 3, the tank: triangle, 80000 µs.
  const RumbleKind& k = kRumbles[objectType - kRumbleFirstKind];
  Result r = CreatePeriodicEffect(ff, &f.rumbleEffect, k.wave, plat::kForceInfinite, k.periodUs, 0, kRumbleMagnitude,
                                  0, kRumbleAttackUs, 0, 0, 0, -1);
  if (r != kResultOk) return r;
  // The base period is taken from the effect as read back, not from the table.
  // JoystickSetRumbleLevel divides this base each time, so repeated calls do not add up.
  ff->GetEffect(f.rumbleEffect, f.rumbleParameters);
  f.rumbleBasePeriod = f.rumbleParameters.periodUs;
  r = ff->StartEffect(f.rumbleEffect, 1);
  if (r != kResultOk) return r;
  f.rumbleKind = objectType;
  return kResultOk;
}

Result JoystickSetRumbleLevel(Joystick* joystick, float level) {
  if (!joystick) return kResultOk;
  JoystickForces& f = joystick->forces;
  // Stored before the device is looked at, so the level is kept even when no rumble exists.
  f.rumbleLevel = level;
  ForceFeedback* ff = Forces(joystick);
  if (!ff || f.rumbleEffect == kNoForceEffect) return kResultOk;
  // The factor grows on both sides of 0, so the period is never longer than the base. With a base
  // of 50000, level 1 gives 50000 / 3 = 16666 and level -1 gives 50000 / 1.5 = 33333.
  const double factor = level > 0.0f ? 1.0 + 2.0 * level : 1.0 - 0.5 * level;
  const double period = double(f.rumbleBasePeriod) / factor;
  f.rumbleParameters.periodUs = std::uint32_t(ClampToInt(period, 1, 0x7FFFFFFF));
  return ff->UpdateEffect(f.rumbleEffect, f.rumbleParameters);
}

Result JoystickJolt(Joystick* joystick, float angle, std::int32_t gain) {
  if (!joystick) return kResultFail;
  JoystickForces& f = joystick->forces;
  ForceFeedback* ff = Forces(joystick);
  if (!ff || f.hitEffect == kNoForceEffect) return kResultFail;
  // A jolt that comes too early is dropped, not queued, and still counts as success.
  if (Before(f.nextJoltTime)) return kResultOk;
  // Tested before nextJoltTime is set, so a jolt too weak to play does not hold up the next one or
  // the spring.
  if (gain < kJoltMinimumGain) return kResultOk;
  gain = std::min(gain, kEffectFullScale);
  SetEffectGain(ff, f.hitEffect, std::uint32_t(gain));
  // Pi / 2 becomes 9000. The angle is not brought into one turn, so a negative angle gives a
  // negative direction.
  SetEffectDirection(ff, f.hitEffect, ClampToInt(double(angle) * kRadiansToHundredths, -0x7FFFFFFF, 0x7FFFFFFF));
  // With an interval of 10, a jolt at 500 blocks others up to 509; one at 510 plays.
  f.nextJoltTime = std::int32_t(g_worldSettings.gameTimeMs + std::uint32_t(f.joltInterval));
  // Makes the first spring update after the jolt go out even if the tilt has not changed.
  f.springDirty = 1;
  return ff->StartEffect(f.hitEffect, 1);
}

Result JoystickJoltFull(Joystick* joystick, float angle, float) {
  return JoystickJolt(joystick, angle, kEffectFullScale);
}

void JoystickSetTiltSpring(Joystick* joystick, float xCoefficient, float xAngle, float yCoefficient, float yAngle) {
  ForceFeedback* ff = Forces(joystick);
  if (!ff) return;
  JoystickForces& f = joystick->forces;
  // Leaves before lastSpringInput is written, so a tilt change during a jolt is still seen as a
  // change afterwards.
  if (f.springEffect == kNoForceEffect || Before(f.nextJoltTime)) return;
  const float* last = f.lastSpringInput;
  // Compared with the last values sent, not the last ones passed in, so slow drift adds up: two
  // steps of 0.00003 exceed the slack and are sent.
  if (!f.springDirty && xCoefficient == last[0] && yCoefficient == last[2] &&
      std::fabs(xAngle - last[1]) <= kSpringAngleSlack && std::fabs(yAngle - last[3]) <= kSpringAngleSlack)
    return;
  f.lastSpringInput[0] = xCoefficient;
  f.lastSpringInput[1] = xAngle;
  f.lastSpringInput[2] = yCoefficient;
  f.lastSpringInput[3] = yAngle;
  f.springDirty = 0;
  plat::ForceCondition* c = f.springParameters.axes;
  // The offset runs against the tilt: 30 degrees gives 0.5 x -14142.1356, cut to -7071. Past 45
  // degrees the clamp holds it at full scale.
  c[0].offset = ClampToInt(std::trunc(std::sin(double(xAngle)) * kTiltOffsetScale), -kEffectFullScale,
                           kEffectFullScale);
  c[1].offset = ClampToInt(std::trunc(std::sin(double(yAngle)) * kTiltOffsetScale), -kEffectFullScale,
                           kEffectFullScale);
  // In single precision, so that 0.01 gives 100.
  c[0].positiveCoefficient = c[0].negativeCoefficient =
      ClampToInt(xCoefficient * float(kEffectFullScale), -kEffectFullScale, kEffectFullScale);
  c[1].positiveCoefficient = c[1].negativeCoefficient =
      ClampToInt(yCoefficient * float(kEffectFullScale), -kEffectFullScale, kEffectFullScale);
  // Sends the whole parameter set; everything but offsets and coefficients is still as read back
  // at set-up.
  ff->UpdateEffect(f.springEffect, f.springParameters);
}

Result LoadJoystickEffect(Joystick* joystick, const char* key, ForceEffectId* out, std::uint32_t durationUs) {
  ForceFeedback* ff = Forces(joystick);
  if (!ff || !key || !out) return kResultBadArgument;
  DbNode* section = DbFindNode("joystick_effects", nullptr);
  DbNode* node = section ? DbFindNode(key, section) : nullptr;
  const char* text = node ? DbGetText(node, nullptr) : nullptr;
  // Success here leaves *out untouched, so callers must test the id, not the result, to learn
  // whether an effect exists.
  if (!text) return kResultOk;
  // A separator or colon in the text could lead out of the effects directory, so it is refused
  // before the path is built.
  if (!PlainFileName(text)) return kResultBadArgument;
  const std::string path = std::string("data\\effects\\") + text;
  Result r = CreateFileEffect(ff, out, path);
  if (r != kResultOk) return r;
  // 0 keeps the duration the file brings.
  if (durationUs != 0) {
    ForceEffect e;
    r = ff->GetEffect(*out, e);
    if (r == kResultOk) {
      e.durationUs = durationUs;
      r = ff->UpdateEffect(*out, e);
    }
    // An effect whose duration could not be set is given up, so that a failure here leaves no id
    // behind.
    if (r != kResultOk) Release(ff, *out);
  }
  return r;
}

Result CreateFileEffect(ForceFeedback* device, ForceEffectId* out, std::string_view path) {
  if (!device || !out || path.empty()) return kResultBadArgument;
  return device->CreateFileEffect(path, *out);
}

Result CreatePeriodicEffect(ForceFeedback* device, ForceEffectId* out, int wave, std::uint32_t durationUs,
                            std::uint32_t periodUs, std::int32_t direction, std::uint32_t magnitude,
                            std::int32_t offset, std::uint32_t attackTimeUs, std::uint32_t attackLevel,
                            std::uint32_t fadeTimeUs, std::uint32_t fadeLevel, int triggerButton) {
  if (!device || !out) return kResultBadArgument;
  // Row = wave - 1. Phases are hundredths of a degree: 9000 is a quarter of a cycle, 18000 half.
  static constexpr struct {
    ForceKind kind;
    std::uint32_t phase;
  } kWaves[8] = {
      {ForceKind::kSine, 0},     {ForceKind::kSine, 9000},      {ForceKind::kSquare, 0},
      {ForceKind::kSquare, 18000}, {ForceKind::kTriangle, 0},   {ForceKind::kTriangle, 18000},
      {ForceKind::kSawtoothUp, 0}, {ForceKind::kSawtoothDown, 0},
  };
  if (wave < 1 || wave > 8) return kResultBadArgument;
  ForceEffect e;
  e.kind = kWaves[wave - 1].kind;
  e.phase = kWaves[wave - 1].phase;
  e.durationUs = durationUs;
  e.gain = plat::kForceFull;
  e.direction = direction;
  // Numbers outside the button range, such as the -1 passed by the rumble, are stored as 0.
  e.triggerButton = triggerButton >= 1 && triggerButton <= kJoystickButtonCount ? triggerButton : 0;
  e.magnitude = magnitude;
  e.offset = offset;
  e.periodUs = periodUs;
  e.attackTimeUs = attackTimeUs;
  e.attackLevel = attackLevel;
  e.fadeTimeUs = fadeTimeUs;
  e.fadeLevel = fadeLevel;
  return device->CreateEffect(e, *out);
}

Result CreateConditionEffect(ForceFeedback* device, ForceEffectId* out, int kind, std::uint32_t durationUs,
                             std::int32_t xCoefficient, std::int32_t xOffset, std::int32_t yCoefficient,
                             std::int32_t yOffset, int triggerButton) {
  if (!device || !out) return kResultBadArgument;
  ForceEffect e;
  switch (kind) {
    case 11: e.kind = ForceKind::kSpring; break;
    case 12: e.kind = ForceKind::kInertia; break;
    case 13: e.kind = ForceKind::kDamper; break;
    case 14: e.kind = ForceKind::kFriction; break;
    default: return kResultBadArgument;
  }
  e.durationUs = durationUs;
  e.gain = plat::kForceFull;
  e.triggerButton = triggerButton >= 1 && triggerButton <= kJoystickButtonCount ? triggerButton : 0;
  const bool x = xCoefficient != 0, y = yCoefficient != 0;
  // X only is a one-axis effect; Y only keeps an idle X axis in front of it.
  e.axisCount = (x && !y) ? 1 : 2;
  // These tests also cover both coefficients being 0: then both axes are filled with their
  // offsets. With Y only, xOffset is dropped; with X only, axes[1] is not written.
  if (x || !y) e.axes[0] = {xOffset, xCoefficient, xCoefficient, plat::kForceFull, plat::kForceFull, 0};
  if (y || !x) e.axes[1] = {yOffset, yCoefficient, yCoefficient, plat::kForceFull, plat::kForceFull, 0};
  if (y && !x) e.axes[0] = {0, 0, 0, plat::kForceFull, plat::kForceFull, 0};
  return device->CreateEffect(e, *out);
}

Result CreateSpringEffect(ForceFeedback* device, ForceEffectId* out, std::uint32_t durationUs,
                          std::int32_t xCoefficient, std::int32_t xOffset, std::int32_t yCoefficient,
                          std::int32_t yOffset, int triggerButton) {
  return CreateConditionEffect(device, out, 11, durationUs, xCoefficient, xOffset, yCoefficient, yOffset,
                               triggerButton);
}

// Reads the effect, changes one field and writes it back, because UpdateEffect takes a full
// parameter set. The gain is not limited here; JoystickJolt does that first.
Result SetEffectGain(ForceFeedback* device, ForceEffectId effect, std::uint32_t gain) {
  if (!device || effect == kNoForceEffect) return kResultBadArgument;
  ForceEffect e;
  Result r = device->GetEffect(effect, e);
  if (r != kResultOk) return r;
  e.gain = gain;
  return device->UpdateEffect(effect, e);
}

Result SetEffectDirection(ForceFeedback* device, ForceEffectId effect, std::int32_t direction) {
  if (!device || effect == kNoForceEffect) return kResultBadArgument;
  ForceEffect e;
  Result r = device->GetEffect(effect, e);
  if (r != kResultOk) return r;
  e.direction = direction;
  return device->UpdateEffect(effect, e);
}
