// Force feedback of a joystick.
//
// The game describes forces in its own units (ForceEffect): magnitudes,
// coefficients, offsets and gains in 1/10000 of full scale, times in microseconds,
// directions in hundredths of a degree. ForceFeedback turns them into the units of
// the device (HapticEffect: 16-bit levels, milliseconds) and hands them to a
// HapticDevice: SDL's haptic interface for a real joystick, or the recording device
// of the tests.
//
// What the devices cannot do:
// - no square wave: a square is played as a sine of the same period;
// - no gain per effect (SDL has one gain for the whole device): the effect's gain is
//   folded into its magnitude, envelope levels and coefficients;
// - periods and times are whole milliseconds (at most 65535 ms per period);
// - there are no driver-made effects: effect files are read here, in a text form of
//   our own (force_effect_file.h);
// - a device that can only rumble plays periodic effects as a rumble of the same
//   strength (the wave form and period are lost) and refuses conditions (springs).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace plat {

inline constexpr std::uint32_t kForceInfinite = 0xFFFFFFFFu;
inline constexpr std::int32_t kForceFull = 10000;

enum class ForceKind {
  kSine,
  kSquare,
  kTriangle,
  kSawtoothUp,
  kSawtoothDown,
  kSpring,
  kDamper,
  kInertia,
  kFriction,
};
constexpr bool IsPeriodic(ForceKind k) { return k <= ForceKind::kSawtoothDown; }

struct ForceCondition {
  std::int32_t offset = 0;                // -10000..10000
  std::int32_t positiveCoefficient = 0;   // -10000..10000
  std::int32_t negativeCoefficient = 0;
  std::uint32_t positiveSaturation = kForceFull;  // 0..10000
  std::uint32_t negativeSaturation = kForceFull;
  std::uint32_t deadBand = 0;  // 0..10000
};

struct ForceEffect {
  ForceKind kind = ForceKind::kSine;
  std::uint32_t durationUs = kForceInfinite;
  std::uint32_t gain = kForceFull;  // 0..10000
  std::int32_t direction = 0;       // hundredths of a degree, polar (0 = north)
  int triggerButton = 0;            // 0 none, else button 1..32
  // Periodic effects.
  std::uint32_t magnitude = 0;  // 0..10000
  std::int32_t offset = 0;      // -10000..10000
  std::uint32_t phase = 0;      // hundredths of a degree
  std::uint32_t periodUs = 0;
  std::uint32_t attackLevel = 0, attackTimeUs = 0, fadeLevel = 0, fadeTimeUs = 0;
  // Conditions: per axis (X, Y); axisCount 1 means X only.
  int axisCount = 2;
  ForceCondition axes[2];
};

// An effect in the device's units.
enum class HapticWave { kSine, kTriangle, kSawtoothUp, kSawtoothDown, kSpring, kDamper, kInertia, kFriction };
inline constexpr std::uint32_t kHapticInfinite = 0xFFFFFFFFu;

struct HapticEffect {
  HapticWave wave = HapticWave::kSine;
  std::uint32_t lengthMs = kHapticInfinite;
  std::int32_t direction = 0;  // polar, hundredths of a degree
  std::uint16_t button = 0;    // 0 none
  // Periodic.
  std::uint16_t periodMs = 0;
  std::int16_t magnitude = 0;
  std::int16_t offset = 0;
  std::uint16_t phase = 0;
  std::uint16_t attackLength = 0, attackLevel = 0, fadeLength = 0, fadeLevel = 0;
  // Conditions, per axis.
  std::uint16_t rightSaturation[2] = {}, leftSaturation[2] = {};
  std::int16_t rightCoefficient[2] = {}, leftCoefficient[2] = {};
  std::uint16_t deadBand[2] = {};
  std::int16_t center[2] = {};
};

// What a device can play.
enum HapticSupport : unsigned {
  kHapticSine = 0x001,
  kHapticTriangle = 0x002,
  kHapticSawtoothUp = 0x004,
  kHapticSawtoothDown = 0x008,
  kHapticSpring = 0x010,
  kHapticDamper = 0x020,
  kHapticInertia = 0x040,
  kHapticFriction = 0x080,
  kHapticRumble = 0x100,
};
constexpr unsigned SupportBitOf(HapticWave w) { return 1u << unsigned(w); }

class HapticDevice {
 public:
  virtual ~HapticDevice() = default;
  virtual unsigned Supported() const = 0;
  virtual int NewEffect(const HapticEffect& effect) = 0;  // id >= 0, or -1
  virtual bool UpdateEffect(int id, const HapticEffect& effect) = 0;
  virtual bool RunEffect(int id, std::uint32_t iterations) = 0;  // kHapticInfinite: repeat
  virtual bool StopEffect(int id) = 0;
  virtual void DestroyEffect(int id) = 0;
  virtual bool StopAll() = 0;
  virtual bool Rumble(float strength, std::uint32_t lengthMs) = 0;  // 0..1
  virtual bool StopRumble() = 0;
};

// Records every call; tests read `calls`. Supports everything unless told otherwise.
class RecordingHapticDevice : public HapticDevice {
 public:
  struct Call {
    std::string op;  // "new", "update", "run", "stop", "destroy", "stopall", "rumble", "stoprumble"
    int id = -1;
    HapticEffect effect;
    std::uint32_t iterations = 0;
    float strength = 0.0f;
    std::uint32_t lengthMs = 0;
  };
  explicit RecordingHapticDevice(unsigned supported = 0x1FF) : supported_(supported) {}
  unsigned Supported() const override { return supported_; }
  int NewEffect(const HapticEffect& effect) override;
  bool UpdateEffect(int id, const HapticEffect& effect) override;
  bool RunEffect(int id, std::uint32_t iterations) override;
  bool StopEffect(int id) override;
  void DestroyEffect(int id) override;
  bool StopAll() override;
  bool Rumble(float strength, std::uint32_t lengthMs) override;
  bool StopRumble() override;

  std::vector<Call> calls;
  std::map<int, HapticEffect> live;  // effects created and not destroyed
  bool failNext = false;             // the next call fails (and is still recorded)

 private:
  bool Fail();
  unsigned supported_;
  int nextId_ = 0;
};

// The game's effects on one device.
using ForceEffectId = int;
inline constexpr ForceEffectId kNoForceEffect = -1;

class ForceFeedback {
 public:
  explicit ForceFeedback(std::unique_ptr<HapticDevice> device);
  ~ForceFeedback();
  ForceFeedback(const ForceFeedback&) = delete;
  ForceFeedback& operator=(const ForceFeedback&) = delete;

  HapticDevice& Device() { return *device_; }

  Result CreateEffect(const ForceEffect& effect, ForceEffectId& out);
  // An effect described by an effect file (force_effect_file.h), named as the game
  // names files. kResultFail when it cannot be read, kResultBadFileData (with an
  // "ERROR: " log line) when it is damaged, else as CreateEffect.
  Result CreateFileEffect(std::string_view path, ForceEffectId& out);
  // Replaces the effect's parameters (a running effect goes on with the new ones).
  Result UpdateEffect(ForceEffectId id, const ForceEffect& effect);
  // The parameters in the game's units, as last set.
  Result GetEffect(ForceEffectId id, ForceEffect& out) const;
  Result StartEffect(ForceEffectId id, std::uint32_t iterations = 1);
  Result StopEffect(ForceEffectId id);
  void ReleaseEffect(ForceEffectId id);
  Result StopAll();

  // The conversion the device gets (exposed for tests and the log).
  static HapticEffect Convert(const ForceEffect& effect);

 private:
  struct Entry {
    ForceEffect effect;
    int deviceId = -1;     // -1: played as a rumble
    bool running = false;
  };
  Result PlayRumble(const Entry& e);
  std::unique_ptr<HapticDevice> device_;
  std::map<ForceEffectId, Entry> effects_;
  ForceEffectId nextId_ = 1;
};

}  // namespace plat
