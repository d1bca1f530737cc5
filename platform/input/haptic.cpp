/*
 * Turns the game's force effects into device units and tracks them in a table that maps the game's
 * ids to device ids. CreateEffect converts an effect and uploads it when the device has its wave;
 * otherwise a periodic effect on a rumble device is stored with deviceId -1. Starting, stopping,
 * updating and releasing then branch on that id: real device effects go by id, the others share
 * the device's one rumble. Effects from files join the same path once parsed. The recording device
 * at the top stands in for hardware by logging calls and keeping its own set of live effects.
 */
#include "platform/input/haptic.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/system/files.h"
#include "platform/input/force_effect_file.h"
#include "platform/system/system.h"

namespace plat {

// --- Recording device ---

namespace {
RecordingHapticDevice::Call MakeCall(const char* op, int id = -1, const HapticEffect& effect = {}) {
  RecordingHapticDevice::Call c;
  c.op = op;
  c.id = id;
  c.effect = effect;
  return c;
}
}  // namespace

// Reports a requested failure once and clears the flag, so a device method must call it once per
// recorded call.
bool RecordingHapticDevice::Fail() {
  if (!failNext) return false;
  failNext = false;
  return true;
}

int RecordingHapticDevice::NewEffect(const HapticEffect& effect) {
  Call c = MakeCall("new", -1, effect);
  // Fail() comes first so that a requested failure is used up even when the wave is unsupported. A
  // refused effect is recorded with id -1 and uses up no id.
  if (Fail() || !(supported_ & SupportBitOf(effect.wave))) {
    calls.push_back(c);
    return -1;
  }
  c.id = nextId_++;
  live[c.id] = effect;
  calls.push_back(c);
  return c.id;
}

bool RecordingHapticDevice::UpdateEffect(int id, const HapticEffect& effect) {
  calls.push_back(MakeCall("update", id, effect));
  if (Fail() || !live.count(id)) return false;
  live[id] = effect;
  return true;
}

bool RecordingHapticDevice::RunEffect(int id, std::uint32_t iterations) {
  Call c = MakeCall("run", id);
  c.iterations = iterations;
  // The record gets a copy of the effect as it is at this run. The count() test keeps an unknown
  // id from being inserted into `live` by operator[].
  if (live.count(id)) c.effect = live[id];
  calls.push_back(c);
  return !Fail() && live.count(id);
}

bool RecordingHapticDevice::StopEffect(int id) {
  calls.push_back(MakeCall("stop", id));
  return !Fail() && live.count(id);
}

// With no result to return, this leaves failNext set for a later call that has one.
void RecordingHapticDevice::DestroyEffect(int id) {
  calls.push_back(MakeCall("destroy", id));
  live.erase(id);
}

bool RecordingHapticDevice::StopAll() {
  calls.push_back(MakeCall("stopall"));
  return !Fail();
}

bool RecordingHapticDevice::Rumble(float strength, std::uint32_t lengthMs) {
  Call c = MakeCall("rumble");
  c.strength = strength;
  c.lengthMs = lengthMs;
  calls.push_back(c);
  return !Fail() && (supported_ & kHapticRumble);
}

bool RecordingHapticDevice::StopRumble() {
  calls.push_back(MakeCall("stoprumble"));
  return !Fail() && (supported_ & kHapticRumble);
}

// --- Conversion ---

namespace {

// 1/10000 of full scale to the device's signed 16-bit level.
std::int16_t Level(std::int64_t v) {
  // The clamp keeps the result within 16 bits whatever the caller passes.
  v = std::clamp<std::int64_t>(v, -kForceFull, kForceFull);
  // Division truncates towards zero, so the rounding half takes the sign of v: 5000 gives 16384
  // and -5000 gives -16384.
  return std::int16_t((v * 32767 + (v < 0 ? -5000 : 5000)) / kForceFull);
}

// 1/10000 of full scale to the device's unsigned 16-bit span.
std::uint16_t Span(std::int64_t v) {
  v = std::clamp<std::int64_t>(v, 0, kForceFull);
  return std::uint16_t((v * 65535 + 5000) / kForceFull);
}

// Gain above full scale counts as full, so it can weaken a value but not amplify it: 8000 at gain
// 5000 gives 4000. The 64-bit product cannot overflow for 32-bit inputs.
std::int64_t WithGain(std::int64_t v, std::uint32_t gain) {
  return v * std::int64_t(std::min<std::uint32_t>(gain, kForceFull)) / kForceFull;
}

std::uint32_t Milliseconds(std::uint32_t us) {
  // Tested before the division, which would turn the infinite marker into 4294967 ms, a finite
  // time of about 72 minutes.
  if (us == kForceInfinite) return kHapticInfinite;
  std::uint32_t ms = std::uint32_t((std::uint64_t(us) + 500) / 1000);
  // Rounds to the nearest millisecond, but a nonzero time stays at least 1: 1500 us gives 2, and
  // 300 us gives 1 instead of vanishing.
  return (us > 0 && ms == 0) ? 1 : ms;
}

std::uint16_t ShortMilliseconds(std::uint32_t us) {
  return std::uint16_t(std::min<std::uint32_t>(Milliseconds(us), 0xFFFF));
}

std::int32_t Degrees100(std::int64_t v) {
  // The remainder keeps the sign of v, so a negative one is moved up a full turn: -9000 becomes
  // 27000.
  v %= 36000;
  return std::int32_t(v < 0 ? v + 36000 : v);
}

HapticWave WaveOf(ForceKind k) {
  switch (k) {
    case ForceKind::kSine:
    case ForceKind::kSquare: return HapticWave::kSine;  // no square wave on these devices
    case ForceKind::kTriangle: return HapticWave::kTriangle;
    case ForceKind::kSawtoothUp: return HapticWave::kSawtoothUp;
    case ForceKind::kSawtoothDown: return HapticWave::kSawtoothDown;
    case ForceKind::kSpring: return HapticWave::kSpring;
    case ForceKind::kDamper: return HapticWave::kDamper;
    case ForceKind::kInertia: return HapticWave::kInertia;
    case ForceKind::kFriction: return HapticWave::kFriction;
  }
  return HapticWave::kSine;
}

}  // namespace

// Fills only the half that belongs to the kind, periodic or condition; the other keeps its zero
// defaults. Gain scales forces and coefficients, while centre, saturation and dead band pass
// through unscaled.
HapticEffect ForceFeedback::Convert(const ForceEffect& f) {
  HapticEffect h;
  h.wave = WaveOf(f.kind);
  h.lengthMs = Milliseconds(f.durationUs);
  h.direction = Degrees100(f.direction);
  h.button = (f.triggerButton >= 1 && f.triggerButton <= 32) ? std::uint16_t(f.triggerButton) : 0;
  if (IsPeriodic(f.kind)) {
    h.periodMs = ShortMilliseconds(f.periodUs);
    h.magnitude = Level(WithGain(f.magnitude, f.gain));
    h.offset = Level(WithGain(f.offset, f.gain));
    h.phase = std::uint16_t(Degrees100(f.phase));
    h.attackLength = ShortMilliseconds(f.attackTimeUs);
    // Envelope levels use Level, not Span, because they share the magnitude's 0..32767 scale.
    h.attackLevel = std::uint16_t(std::max<std::int16_t>(0, Level(WithGain(f.attackLevel, f.gain))));
    h.fadeLength = ShortMilliseconds(f.fadeTimeUs);
    h.fadeLevel = std::uint16_t(std::max<std::int16_t>(0, Level(WithGain(f.fadeLevel, f.gain))));
  } else {
    // Limits the index to the two-element arrays. With one axis, the second axis of the result
    // stays zero.
    const int axes = std::clamp(f.axisCount, 1, 2);
    for (int i = 0; i < axes; ++i) {
      const ForceCondition& c = f.axes[i];
      h.center[i] = Level(c.offset);
      h.rightCoefficient[i] = Level(WithGain(c.positiveCoefficient, f.gain));
      h.leftCoefficient[i] = Level(WithGain(c.negativeCoefficient, f.gain));
      h.rightSaturation[i] = Span(c.positiveSaturation);
      h.leftSaturation[i] = Span(c.negativeSaturation);
      h.deadBand[i] = Span(c.deadBand);
    }
  }
  return h;
}

// --- Effects of one device ---

ForceFeedback::ForceFeedback(std::unique_ptr<HapticDevice> device) : device_(std::move(device)) {}

ForceFeedback::~ForceFeedback() {
  // device_ is still alive here, since members are destroyed after this body. A rumble entry holds
  // nothing on the device, so it needs a stop only if it was started.
  for (auto& [id, e] : effects_) {
    if (e.deviceId >= 0) {
      device_->DestroyEffect(e.deviceId);
    } else if (e.running) {
      device_->StopRumble();
    }
  }
}

Result ForceFeedback::CreateEffect(const ForceEffect& effect, ForceEffectId& out) {
  out = kNoForceEffect;
  Entry e{effect};
  const HapticEffect h = Convert(effect);
  const unsigned supported = device_->Supported();
  // A native wave is preferred over rumble when the device has both. On a rumble-only device a
  // sine is accepted without an upload, and a spring is refused.
  if (supported & SupportBitOf(h.wave)) {
    e.deviceId = device_->NewEffect(h);
    if (e.deviceId < 0) return kResultFail;
  } else if (!(IsPeriodic(effect.kind) && (supported & kHapticRumble))) {
    return kResultNotImplemented;
  }
  // The game's id is taken only after success and is independent of the device's id, which may be
  // 0.
  out = nextId_++;
  effects_[out] = e;
  return kResultOk;
}

Result ForceFeedback::CreateFileEffect(std::string_view path, ForceEffectId& out) {
  out = kNoForceEffect;
  const std::optional<std::uint64_t> size = FileSize(path);
  std::vector<std::uint8_t> bytes;
  if (!size) return kResultFail;
  ForceEffect effect;
  std::string error;
  Result r = kResultBadFileData;
  // The size is checked before reading, so an oversized file is not loaded; r already holds the
  // bad-data result for the log below.
  if (*size > kForceEffectFileMax) {
    error = "file too large";
  } else if (!ReadWholeFile(path, bytes)) {
    return kResultFail;
  } else {
    r = ParseForceEffectFile(bytes, &effect, &error);
  }
  if (r != kResultOk) {
    Log("ERROR: force effect file " + std::string(path) + ": " + error + ".");
    return r;
  }
  return CreateEffect(effect, out);
}

Result ForceFeedback::UpdateEffect(ForceEffectId id, const ForceEffect& effect) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return kResultBadArgument;
  Entry& e = it->second;
  // An effect cannot switch between periodic and condition, because that choice decided how it was
  // created.
  if (IsPeriodic(effect.kind) != IsPeriodic(e.effect.kind)) return kResultBadArgument;
  if (e.deviceId >= 0) {
    const HapticEffect h = Convert(effect);
    // Compares converted waves, not kinds, so a square may become a sine: both are sent as a sine.
    // The stored parameters change only once the device has accepted the new ones.
    if (h.wave != Convert(e.effect).wave) return kResultBadArgument;
    if (!device_->UpdateEffect(e.deviceId, h)) return kResultFail;
    e.effect = effect;
    return kResultOk;
  }
  e.effect = effect;
  // A running rumble is sent again with its full duration; a stopped one just waits for the next
  // start.
  return e.running ? PlayRumble(e) : kResultOk;
}

Result ForceFeedback::GetEffect(ForceEffectId id, ForceEffect& out) const {
  auto it = effects_.find(id);
  if (it == effects_.end()) return kResultBadArgument;
  out = it->second.effect;
  return kResultOk;
}

// Reduces the effect to one strength in 0..1 and a length: magnitude 8000 at gain 5000 gives 0.4.
Result ForceFeedback::PlayRumble(const Entry& e) {
  const float strength =
      float(std::clamp<std::int64_t>(WithGain(e.effect.magnitude, e.effect.gain), 0, kForceFull)) / kForceFull;
  return device_->Rumble(strength, Milliseconds(e.effect.durationUs)) ? kResultOk : kResultFail;
}

Result ForceFeedback::StartEffect(ForceEffectId id, std::uint32_t iterations) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return kResultBadArgument;
  Entry& e = it->second;
  Result r;
  if (e.deviceId >= 0) {
    r = device_->RunEffect(e.deviceId, iterations == kForceInfinite ? kHapticInfinite : iterations) ? kResultOk
                                                                                                 : kResultFail;
  } else {
    r = PlayRumble(e);
  }
  // `running` means started and not stopped since; an effect that ends by itself leaves it set. A
  // failed start does not change it.
  if (r == kResultOk) e.running = true;
  return r;
}

Result ForceFeedback::StopEffect(ForceEffectId id) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return kResultBadArgument;
  Entry& e = it->second;
  const bool wasRunning = e.running;
  e.running = false;
  if (e.deviceId >= 0) return device_->StopEffect(e.deviceId) ? kResultOk : kResultFail;
  // StopRumble acts on the whole device, so stopping an effect that was not started must not
  // silence another one's rumble.
  if (!wasRunning) return kResultOk;
  return device_->StopRumble() ? kResultOk : kResultFail;
}

// An unknown or already released id is ignored.
void ForceFeedback::ReleaseEffect(ForceEffectId id) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return;
  if (it->second.deviceId >= 0) {
    device_->DestroyEffect(it->second.deviceId);
  } else if (it->second.running) {
    device_->StopRumble();
  }
  effects_.erase(it);
}

Result ForceFeedback::StopAll() {
  bool rumbling = false;
  for (auto& [id, e] : effects_) {
    rumbling |= e.running && e.deviceId < 0;
    e.running = false;
  }
  bool ok = device_->StopAll();
  // StopRumble stands left of && so that it is called even when the device's StopAll failed.
  if (rumbling) ok = device_->StopRumble() && ok;
  return ok ? kResultOk : kResultFail;
}

}  // namespace plat
