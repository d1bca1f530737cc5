/*
 * Opens joysticks through SDL, reads them in the game's ranges and gives them force feedback. Open
 * picks the haptic device, from the installed factory or from SDL, and wraps it in a
 * ForceFeedback. State is read in two steps after Acquire: Poll makes SDL refresh its data, and
 * ReadState converts what SDL holds, passing axes through Scale. Losing the device clears the
 * acquired flag, so the caller has to acquire again. Virtual joysticks feed values in at SDL's end
 * and are then listed and opened like real ones.
 */
#include "platform/input/joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/display/sdl_init.h"
#include "platform/system/system.h"

namespace plat {
namespace {

// A local static is built on first use, so a factory can be set during static initialisation.
// While it is empty, Open uses SDL's haptics.
HapticFactory& Factory() {
  static HapticFactory factory;
  return factory;
}

bool StartJoysticks() { return SdlStart(kSdlEvents | kSdlJoystick); }

SDL_Joystick* Sdl(void* p) { return static_cast<SDL_Joystick*>(p); }

// SDL's haptic interface for one joystick; rumble-only pads go through SDL's
// joystick rumble.
class SdlHapticDevice : public HapticDevice {
 public:
  // `haptic` may be null for a pad that can only rumble. The capabilities are read once here and
  // kept, so Supported() does not ask SDL again.
  SdlHapticDevice(SDL_Joystick* joystick, SDL_Haptic* haptic) : joystick_(joystick), haptic_(haptic) {
    if (haptic_) {
      const unsigned q = SDL_HapticQuery(haptic_);
      if (q & SDL_HAPTIC_SINE) supported_ |= kHapticSine;
      if (q & SDL_HAPTIC_TRIANGLE) supported_ |= kHapticTriangle;
      if (q & SDL_HAPTIC_SAWTOOTHUP) supported_ |= kHapticSawtoothUp;
      if (q & SDL_HAPTIC_SAWTOOTHDOWN) supported_ |= kHapticSawtoothDown;
      if (q & SDL_HAPTIC_SPRING) supported_ |= kHapticSpring;
      if (q & SDL_HAPTIC_DAMPER) supported_ |= kHapticDamper;
      if (q & SDL_HAPTIC_INERTIA) supported_ |= kHapticInertia;
      if (q & SDL_HAPTIC_FRICTION) supported_ |= kHapticFriction;
      // Device gain is set to full because ForceFeedback::Convert has already folded each effect's
      // gain into its levels; a lower setting would weaken them twice.
      if (q & SDL_HAPTIC_GAIN) SDL_HapticSetGain(haptic_, 100);
      // SDL requires a successful rumble init before it plays one, so the flag is set only after
      // both calls succeed.
      if (SDL_HapticRumbleSupported(haptic_) == SDL_TRUE && SDL_HapticRumbleInit(haptic_) == 0) hapticRumble_ = true;
    }
    if (hapticRumble_ || SDL_JoystickHasRumble(joystick_)) supported_ |= kHapticRumble;
  }
  ~SdlHapticDevice() override {
    // The haptic handle is owned here, the joystick is not: it must stay open for as long as this
    // object lives.
    if (haptic_) SDL_HapticClose(haptic_);
  }

  unsigned Supported() const override { return supported_; }

  int NewEffect(const HapticEffect& e) override {
    if (!haptic_) return -1;
    // SDL returns the new effect's id or a negative error, which fits the interface's own
    // convention.
    SDL_HapticEffect s = ToSdl(e);
    return SDL_HapticNewEffect(haptic_, &s);
  }
  bool UpdateEffect(int id, const HapticEffect& e) override {
    if (!haptic_) return false;
    SDL_HapticEffect s = ToSdl(e);
    return SDL_HapticUpdateEffect(haptic_, id, &s) == 0;
  }
  bool RunEffect(int id, std::uint32_t iterations) override {
    return haptic_ && SDL_HapticRunEffect(haptic_, id, iterations == kHapticInfinite ? SDL_HAPTIC_INFINITY
                                                                                      : iterations) == 0;
  }
  bool StopEffect(int id) override { return haptic_ && SDL_HapticStopEffect(haptic_, id) == 0; }
  void DestroyEffect(int id) override {
    if (haptic_) SDL_HapticDestroyEffect(haptic_, id);
  }
  // Without a haptic handle no effects can exist, so there is nothing to stop and the call
  // succeeds. ForceFeedback::StopAll then depends on the rumble's result alone.
  bool StopAll() override { return !haptic_ || SDL_HapticStopAll(haptic_) == 0; }
  bool Rumble(float strength, std::uint32_t lengthMs) override {
    strength = std::clamp(strength, 0.0f, 1.0f);
    if (hapticRumble_)
      return SDL_HapticRumblePlay(haptic_, strength, lengthMs == kHapticInfinite ? SDL_HAPTIC_INFINITY : lengthMs) == 0;
    // Joystick rumble runs for a limited time; the game renews it with each change.
    const Uint16 level = Uint16(std::lround(strength * 65535.0f));
    // Both motors get the same level; strength 0.5 gives 32768. The length is capped at 65535 ms,
    // which is also what an infinite one becomes.
    return SDL_JoystickRumble(joystick_, level, level, std::min<std::uint32_t>(lengthMs, 0xFFFF)) == 0;
  }
  bool StopRumble() override {
    // Stops by the same route that Rumble used. For joystick rumble, zero strength replaces the
    // rumble in progress.
    if (hapticRumble_) return SDL_HapticRumbleStop(haptic_) == 0;
    return SDL_JoystickRumble(joystick_, 0, 0, 0) == 0;
  }

 private:
  // SDL_HapticEffect is a union whose type field tells SDL which member to read, so exactly one
  // branch fills it. Zeroing it first gives defined values to the fields not set here, such as the
  // start delay.
  static SDL_HapticEffect ToSdl(const HapticEffect& e) {
    SDL_HapticEffect s;
    SDL_zero(s);
    const Uint32 length = e.lengthMs == kHapticInfinite ? SDL_HAPTIC_INFINITY : e.lengthMs;
    switch (e.wave) {
      case HapticWave::kSine:
      case HapticWave::kTriangle:
      case HapticWave::kSawtoothUp:
      case HapticWave::kSawtoothDown: {
        SDL_HapticPeriodic& p = s.periodic;
        p.type = e.wave == HapticWave::kSine       ? SDL_HAPTIC_SINE
                 : e.wave == HapticWave::kTriangle ? SDL_HAPTIC_TRIANGLE
                 : e.wave == HapticWave::kSawtoothUp ? SDL_HAPTIC_SAWTOOTHUP
                                                     : SDL_HAPTIC_SAWTOOTHDOWN;
        p.direction.type = SDL_HAPTIC_POLAR;
        // SDL's polar direction is also in hundredths of a degree, so it needs no conversion.
        p.direction.dir[0] = e.direction;
        p.length = length;
        p.button = e.button;
        p.period = e.periodMs;
        p.magnitude = e.magnitude;
        p.offset = e.offset;
        p.phase = e.phase;
        p.attack_length = e.attackLength;
        p.attack_level = e.attackLevel;
        p.fade_length = e.fadeLength;
        p.fade_level = e.fadeLevel;
        break;
      }
      // Takes the four condition waves: the periodic ones are all listed above.
      default: {
        SDL_HapticCondition& c = s.condition;
        c.type = e.wave == HapticWave::kSpring   ? SDL_HAPTIC_SPRING
                 : e.wave == HapticWave::kDamper ? SDL_HAPTIC_DAMPER
                 : e.wave == HapticWave::kInertia ? SDL_HAPTIC_INERTIA
                                                  : SDL_HAPTIC_FRICTION;
        c.direction.type = SDL_HAPTIC_POLAR;
        c.direction.dir[0] = e.direction;
        c.length = length;
        c.button = e.button;
        // SDL has room for three axes; the third keeps its zeros.
        for (int i = 0; i < 2; ++i) {
          c.right_sat[i] = e.rightSaturation[i];
          c.left_sat[i] = e.leftSaturation[i];
          c.right_coeff[i] = e.rightCoefficient[i];
          c.left_coeff[i] = e.leftCoefficient[i];
          c.deadband[i] = e.deadBand[i];
          c.center[i] = e.center[i];
        }
        break;
      }
    }
    return s;
  }

  SDL_Joystick* joystick_;
  // Owned; null when only joystick rumble is available.
  SDL_Haptic* haptic_;
  unsigned supported_ = 0;
  // Chooses SDL's haptic rumble over the joystick rumble in Rumble and StopRumble.
  bool hapticRumble_ = false;
};

// Gives hundredths of a degree clockwise from up. Any other combination, such as up with down,
// counts as centred.
std::uint32_t PovOfHat(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
  }
}

// `device` is SDL's current index, which can shift when a joystick is plugged in or removed.
JoystickDeviceInfo InfoOf(int device) {
  JoystickDeviceInfo info;
  info.device = device;
  if (const char* name = SDL_JoystickNameForIndex(device)) info.name = name;
  // A GUID prints as 32 hex digits, plus the terminator.
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
  info.guid = guid;
  return info;
}

}  // namespace

std::vector<JoystickDeviceInfo> ListJoysticks() {
  std::vector<JoystickDeviceInfo> list;
  if (!StartJoysticks()) return list;
  // Lets SDL notice joysticks plugged in or removed since the last update before they are counted.
  SDL_JoystickUpdate();
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) list.push_back(InfoOf(i));
  return list;
}

// Affects later calls of Open; joysticks already open keep their haptic device. An empty factory
// brings back SDL's own.
void SetHapticFactory(HapticFactory factory) { Factory() = std::move(factory); }

// Returns null on failure; the reason goes to `result` when the caller gives one.
std::unique_ptr<Joystick> Joystick::Open(int device, Result* result) {
  auto fail = [result](Result r) {
    if (result) *result = r;
    return std::unique_ptr<Joystick>();
  };
  if (!StartJoysticks()) return fail(kResultFail);
  if (device < 0 || device >= SDL_NumJoysticks()) return fail(kResultBadArgument);
  SDL_Joystick* sdl = SDL_JoystickOpen(device);
  if (!sdl) {
    Log("ERROR: cannot open joystick " + std::to_string(device) + " (" + SdlError() + ").");
    return fail(kResultFail);
  }
  std::unique_ptr<Joystick> j(new Joystick);
  // Stored at once, so the destructor closes the SDL handle however the rest of this function
  // ends.
  j->sdl_ = sdl;
  j->instance_ = SDL_JoystickInstanceID(sdl);
  const JoystickDeviceInfo info = InfoOf(device);
  j->name_ = info.name;
  // A factory replaces SDL's haptics entirely. If it returns null, the joystick has no force
  // feedback.
  if (Factory()) {
    j->SetHapticDevice(Factory()(info));
  } else {
    SDL_Haptic* haptic = nullptr;
    // Any step that fails leaves `haptic` null, and the joystick may still get force feedback
    // through plain rumble below.
    if (SDL_JoystickIsHaptic(sdl) == SDL_TRUE && SdlStart(kSdlHaptic)) haptic = SDL_HapticOpenFromJoystick(sdl);
    if (haptic || SDL_JoystickHasRumble(sdl)) j->SetHapticDevice(std::make_unique<SdlHapticDevice>(sdl, haptic));
  }
  if (result) *result = kResultOk;
  return j;
}

Joystick::~Joystick() {
  forces_.reset();  // haptic devices close before their joystick
  if (sdl_) SDL_JoystickClose(Sdl(sdl_));
}

void Joystick::SetHapticDevice(std::unique_ptr<HapticDevice> device) {
  // The old device goes first, so its effects are destroyed before the new one takes over; effect
  // ids from the old one are then void. A null device just removes force feedback.
  forces_.reset();
  if (device) forces_ = std::make_unique<ForceFeedback>(std::move(device));
}

JoystickCaps Joystick::Caps() const {
  JoystickCaps caps;
  SDL_Joystick* j = Sdl(sdl_);
  if (SDL_JoystickGetAttached(j)) caps.flags |= kJoystickAttached;
  if (forces_) caps.flags |= kJoystickForceFeedback;
  // SDL reports errors as negative counts, which become 0 here.
  caps.axes = std::max(0, SDL_JoystickNumAxes(j));
  caps.buttons = std::max(0, SDL_JoystickNumButtons(j));
  caps.povs = std::max(0, SDL_JoystickNumHats(j));
  return caps;
}

Result Joystick::GetRange(int axis, std::int32_t& min, std::int32_t& max) const {
  // One index covers both groups: the axes first, then the sliders.
  if (axis < 0 || axis >= kJoystickAxes + kJoystickSliders) return kResultBadArgument;
  min = axes_[axis].min;
  max = axes_[axis].max;
  return kResultOk;
}

Result Joystick::SetRange(int axis, std::int32_t min, std::int32_t max) {
  // An empty or reversed range is refused, so the centre that Scale computes lies within the
  // limits.
  if (axis < 0 || axis >= kJoystickAxes + kJoystickSliders || min >= max) return kResultBadArgument;
  axes_[axis].min = min;
  axes_[axis].max = max;
  return kResultOk;
}

// The dead zone is in 1/10000 of the half travel. At 10000 it covers everything and Scale returns
// the centre for any input.
Result Joystick::SetDeadZone(int axis, std::uint32_t deadZone) {
  if (axis < 0 || axis >= kJoystickAxes + kJoystickSliders || deadZone > 10000) return kResultBadArgument;
  axes_[axis].deadZone = deadZone;
  return kResultOk;
}

Result Joystick::Acquire() {
  if (!SDL_JoystickGetAttached(Sdl(sdl_))) {
    acquired_ = false;
    return kResultUnplugged;
  }
  acquired_ = true;
  return kResultOk;
}

void Joystick::Unacquire() { acquired_ = false; }

// Refreshes SDL's data; ReadState does not, so without a Poll or another SDL update it returns old
// values.
Result Joystick::Poll() {
  if (!acquired_) return kResultNotAcquired;
  SDL_JoystickUpdate();
  return kResultOk;
}

// Raw SDL values (-32768..32767) to the axis's range, after the dead zone: the
// travel outside the dead zone is stretched over the whole half range, so the value
// leaves the centre smoothly.
std::int32_t Joystick::Scale(int axis, std::int32_t raw) const {
  const Axis& a = axes_[axis];
  // The raw range has one more step below zero than above, so each side has its own divisor and
  // both ends reach exactly 1 in size.
  double n = raw >= 0 ? raw / 32767.0 : raw / 32768.0;
  const double dz = a.deadZone / 10000.0;
  const double mag = std::fabs(n);
  // With a dead zone of 2000, a deflection of 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5. The dz test
  // also prevents a division by zero at full dead zone.
  n = (mag <= dz || dz >= 1.0) ? 0.0 : std::copysign((mag - dz) / (1.0 - dz), n);
  n = std::clamp(n, -1.0, 1.0);
  // Added in 64 bits so that wide limits cannot overflow.
  const std::int64_t centre = (std::int64_t(a.min) + a.max) / 2;
  // The halves can differ by one: for 0..65535 the centre is 32767, with 32767 below and 32768
  // above. Separate spans let full travel hit both limits exactly.
  const double span = n >= 0 ? double(a.max - centre) : double(centre - a.min);
  return std::int32_t(std::llround(double(centre) + n * span));
}

Result Joystick::ReadState(JoystickState& out) {
  // Reset before any check, so a failed read does not leave the previous state in `out`.
  out = JoystickState{};
  if (!acquired_) return kResultNotAcquired;
  SDL_Joystick* j = Sdl(sdl_);
  if (!SDL_JoystickGetAttached(j)) {
    // The loss is reported once; later reads return kResultNotAcquired until Acquire succeeds.
    acquired_ = false;
    return kResultInputLost;
  }
  const int axes = SDL_JoystickNumAxes(j);
  for (int i = 0; i < kJoystickAxes + kJoystickSliders; ++i) {
    // An axis the device lacks reads as raw 0, which Scale turns into the middle of its range, not
    // into 0: 32767 for 0..65535.
    const std::int32_t raw = i < axes ? SDL_JoystickGetAxis(j, i) : 0;
    const std::int32_t v = Scale(i, raw);
    if (i < kJoystickAxes) {
      out.axes[i] = v;
    } else {
      out.sliders[i - kJoystickAxes] = v;
    }
  }
  // Limited to the size of the output array; further hats are dropped, and a negative error count
  // runs no loop.
  const int hats = std::min(SDL_JoystickNumHats(j), kJoystickPovs);
  for (int i = 0; i < hats; ++i) out.pov[i] = PovOfHat(SDL_JoystickGetHat(j, i));
  const int buttons = std::min(SDL_JoystickNumButtons(j), kJoystickButtons);
  for (int i = 0; i < buttons; ++i) out.buttons[i] = SDL_JoystickGetButton(j, i) ? kButtonPressed : 0;
  return kResultOk;
}

// --- Virtual joysticks ---

VirtualJoystick::VirtualJoystick(int axes, int buttons, int hats, const std::string& name) {
  // A failure here or below leaves the object without an SDL handle, which the setters check for.
  if (!StartJoysticks()) return;
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
  desc.naxes = Uint16(std::clamp(axes, 0, 16));
  desc.nbuttons = Uint16(std::clamp(buttons, 0, 64));
  desc.nhats = Uint16(std::clamp(hats, 0, 4));
  desc.name = name.c_str();
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  if (device < 0) {
    Log("ERROR: cannot make a virtual joystick (" + SdlError() + ").");
    return;
  }
  // The functions that set virtual values need an open joystick, not an index.
  sdl_ = SDL_JoystickOpen(device);
  if (!sdl_) {
    // Removes the half-made device, which would otherwise remain in SDL's list.
    SDL_JoystickDetachVirtual(device);
    return;
  }
  // The instance id stays the same while device indices shift, so it is what identifies this
  // joystick later.
  instance_ = SDL_JoystickInstanceID(Sdl(sdl_));
}

VirtualJoystick::~VirtualJoystick() {
  // Detached before the handle is closed; if Detach was already called, no device is found and it
  // detaches nothing.
  Detach();
  if (sdl_) SDL_JoystickClose(Sdl(sdl_));
}

// Searches by instance id on each call, since the index may have changed. Returns -1 once
// detached.
int VirtualJoystick::Device() const {
  if (instance_ < 0) return -1;
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == instance_) return i;
  return -1;
}

bool VirtualJoystick::Attached() const { return Device() >= 0; }

// The value reaches readers with the next SDL joystick update, for example through Joystick::Poll.
void VirtualJoystick::SetAxis(int axis, std::int16_t value) {
  if (sdl_) SDL_JoystickSetVirtualAxis(Sdl(sdl_), axis, value);
}

void VirtualJoystick::SetButton(int button, bool down) {
  if (sdl_) SDL_JoystickSetVirtualButton(Sdl(sdl_), button, down ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualJoystick::SetHat(int hat, unsigned directions) {
  // The low four bits are SDL's hat directions: 1 up, 2 right, 4 down, 8 left. A diagonal combines
  // two, so 3 is up and right.
  if (sdl_) SDL_JoystickSetVirtualHat(Sdl(sdl_), hat, Uint8(directions & 0xF));
}

void VirtualJoystick::Detach() {
  const int device = Device();
  if (device >= 0) SDL_JoystickDetachVirtual(device);
  // Cleared so that Device() and Attached() report it gone and a second Detach removes nothing.
  instance_ = -1;
  // Lets SDL process the removal right away, without waiting for the next poll.
  SDL_JoystickUpdate();
}

}  // namespace plat
