// Joysticks of the platform layer, over SDL's joystick and haptic interfaces.
//
// A Joystick is one opened device with the state layout the game reads: six axes
// (X, Y, Z, Rx, Ry, Rz: SDL's axes 0..5 in their order), two sliders (axes 6 and 7),
// four hats as angles in hundredths of a degree (0 north, 9000 east, ...; centred
// kPovCentred) and 32 buttons (0x80 pressed). Axes report in a range (by default
// -32768..32767, settable) after a dead zone around the centre. The device must be
// acquired before its state can be read; a device that is unplugged reports
// kResultInputLost and cannot be acquired again (open it anew once it is back).
// Devices with force feedback carry a ForceFeedback (haptic.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/input/haptic.h"

namespace plat {

inline constexpr int kJoystickAxes = 6;
inline constexpr int kJoystickSliders = 2;
inline constexpr int kJoystickPovs = 4;
inline constexpr int kJoystickButtons = 32;
inline constexpr std::uint32_t kPovCentred = 0xFFFFFFFFu;
inline constexpr std::uint8_t kButtonPressed = 0x80;

inline constexpr Result kResultNotAcquired = 0x8007000C;
inline constexpr Result kResultInputLost = 0x8007001E;
inline constexpr Result kResultUnplugged = 0x80040209;

enum JoystickCapsFlags : std::uint32_t {
  kJoystickAttached = 0x1,
  kJoystickForceFeedback = 0x100,
};

struct JoystickCaps {
  std::uint32_t flags = 0;
  int axes = 0;  // as the device has them (the state holds the first six)
  int buttons = 0;
  int povs = 0;
};

struct JoystickState {
  std::int32_t axes[kJoystickAxes] = {};
  std::int32_t sliders[kJoystickSliders] = {};
  std::uint32_t pov[kJoystickPovs] = {kPovCentred, kPovCentred, kPovCentred, kPovCentred};
  std::uint8_t buttons[kJoystickButtons] = {};
};

struct JoystickDeviceInfo {
  int device = -1;  // index for Joystick::Open, valid until devices come or go
  std::string name;
  std::string guid;
};

// The joysticks attached now, in the system's order.
std::vector<JoystickDeviceInfo> ListJoysticks();

class Joystick {
 public:
  // Opens device `device` of ListJoysticks; null (with *result set) when it cannot.
  static std::unique_ptr<Joystick> Open(int device, Result* result = nullptr);
  ~Joystick();
  Joystick(const Joystick&) = delete;
  Joystick& operator=(const Joystick&) = delete;

  const std::string& Name() const { return name_; }
  JoystickCaps Caps() const;

  // Axis 0..5 (X, Y, Z, Rx, Ry, Rz) or 6..7 (the sliders).
  Result GetRange(int axis, std::int32_t& min, std::int32_t& max) const;
  Result SetRange(int axis, std::int32_t min, std::int32_t max);
  // The part of the travel around the centre that reads as centre, in 1/10000.
  Result SetDeadZone(int axis, std::uint32_t deadZone);

  Result Acquire();  // kResultOk, also when already acquired
  void Unacquire();
  bool Acquired() const { return acquired_; }
  Result Poll();  // reads the device's newest values
  Result ReadState(JoystickState& out);

  // Force feedback, or null for a device without it.
  ForceFeedback* Forces() { return forces_.get(); }
  // Puts another force-feedback back end behind this joystick (null removes it).
  void SetHapticDevice(std::unique_ptr<HapticDevice> device);

 private:
  Joystick() = default;
  struct Axis {
    std::int32_t min = -32768;
    std::int32_t max = 32767;
    std::uint32_t deadZone = 0;
  };
  std::int32_t Scale(int axis, std::int32_t raw) const;

  void* sdl_ = nullptr;  // SDL_Joystick
  std::int32_t instance_ = -1;
  std::string name_;
  Axis axes_[kJoystickAxes + kJoystickSliders];
  bool acquired_ = false;
  std::unique_ptr<ForceFeedback> forces_;
};

// Chooses the force-feedback back end of every joystick opened from now on (tests
// give a recording device); the factory may answer null for "none". A null
// factory restores SDL's haptic interface.
using HapticFactory = std::function<std::unique_ptr<HapticDevice>(const JoystickDeviceInfo&)>;
void SetHapticFactory(HapticFactory factory);

// A joystick made in software (tests, and players without one who want to try the
// joystick paths): it shows up in ListJoysticks while it lives.
class VirtualJoystick {
 public:
  enum Hat : unsigned { kHatUp = 0x1, kHatRight = 0x2, kHatDown = 0x4, kHatLeft = 0x8 };
  VirtualJoystick(int axes = 6, int buttons = 32, int hats = 1, const std::string& name = "Virtual joystick");
  ~VirtualJoystick();
  VirtualJoystick(const VirtualJoystick&) = delete;
  VirtualJoystick& operator=(const VirtualJoystick&) = delete;

  bool Attached() const;
  int Device() const;  // its index for Joystick::Open now, or -1
  void SetAxis(int axis, std::int16_t value);
  void SetButton(int button, bool down);  // 0-based
  void SetHat(int hat, unsigned directions);
  void Detach();  // as if unplugged

 private:
  void* sdl_ = nullptr;
  std::int32_t instance_ = -1;
};

}  // namespace plat
