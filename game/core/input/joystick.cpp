/*
 * Turns stick, mouse and axis-key input into floats that other code binds, and joystick buttons
 * into console commands. JoystickInit lists opened devices first, then objects without a device,
 * and registers the commands. Each poll acquires the device if needed, reads its state or
 * substitutes a neutral one, runs the button lists and then writes the bound floats. The axis-key
 * commands write no float themselves: they set or clear flag bits that the next poll turns into
 * values. Those flag bits also remember which source moved last, so the sources take turns instead
 * of adding up.
 */
#include "game/core/input/joystick.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/math/vector_ops.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/key_bindings.h"

// The extra last entry stays null, so a loop may stop at the first null even when all four slots
// are filled.
Joystick* g_joysticks[kJoystickSlots + 1];
int g_joystickCount;

namespace {

// 1: the normalised stick value of source axis s changes sign on output o.
constexpr std::uint8_t kStickSign[kJoystickOutputs][kJoystickOutputs] = {
    {0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0},
};
// The same for the mouse: [output][0 mouse x, 1 mouse y].
constexpr std::uint8_t kMouseSign[kJoystickOutputs][2] = {{0, 0}, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {1, 1}};

constexpr std::uint32_t kDeadZone = 1000;        // a tenth of the travel
constexpr std::uint32_t kRampHoldMs = 500;       // both ramping keys: target 0 this long after
constexpr float kMoveThreshold = 0.05f;          // stick or mouse movement that takes over
// Stands in as the maximum when a device reports no range. With minimum 0 the middle is 32768, and
// WriteOutputs uses that middle as the reading, so such an axis normalises to 0.
constexpr std::int32_t kUnknownRangeMax = 65536;

// Packs the output index above eight flag bits: AxisKey(5, kAxisFixedPositive) is 5 * 256 + 2 =
// 1282. AxisKeyCommand unpacks it with a shift and a mask, so a flag of 0x100 or more would spill
// into the index.
constexpr std::uintptr_t AxisKey(int axis, std::uint32_t bits) { return std::uintptr_t(axis) * 256 + bits; }

// The "+" commands and their "-" twins, with the same values.
const ConsoleCommandTable kAxisKeysDown[] = {
    {"+left", AxisKeyCommand, AxisKey(0, kAxisFixedNegative)},
    {"+right", AxisKeyCommand, AxisKey(0, kAxisFixedPositive)},
    {"+up", AxisKeyCommand, AxisKey(1, kAxisFixedNegative)},
    {"+down", AxisKeyCommand, AxisKey(1, kAxisFixedPositive)},
    {"+throttle_up", AxisKeyCommand, AxisKey(2, kAxisRampPositive)},
    {"+throttle_down", AxisKeyCommand, AxisKey(2, kAxisRampNegative)},
    {"+throttle_forward", AxisKeyCommand, AxisKey(2, kAxisFixedNegative)},
    {"+throttle_reverse", AxisKeyCommand, AxisKey(2, kAxisFixedPositive)},
    {"+rudder_left", AxisKeyCommand, AxisKey(5, kAxisFixedPositive)},
    {"+rudder_right", AxisKeyCommand, AxisKey(5, kAxisFixedNegative)},
    {nullptr, nullptr, 0},
};
const ConsoleCommandTable kAxisKeysUp[] = {
    {"-left", AxisKeyCommand, AxisKey(0, kAxisFixedNegative)},
    {"-right", AxisKeyCommand, AxisKey(0, kAxisFixedPositive)},
    {"-up", AxisKeyCommand, AxisKey(1, kAxisFixedNegative)},
    {"-down", AxisKeyCommand, AxisKey(1, kAxisFixedPositive)},
    {"-throttle_up", AxisKeyCommand, AxisKey(2, kAxisRampPositive)},
    {"-throttle_down", AxisKeyCommand, AxisKey(2, kAxisRampNegative)},
    {"-throttle_forward", AxisKeyCommand, AxisKey(2, kAxisFixedNegative)},
    {"-throttle_reverse", AxisKeyCommand, AxisKey(2, kAxisFixedPositive)},
    {"-rudder_left", AxisKeyCommand, AxisKey(5, kAxisFixedPositive)},
    {"-rudder_right", AxisKeyCommand, AxisKey(5, kAxisFixedNegative)},
    {nullptr, nullptr, 0},
};
// Only its address is used, as the tag under which "jbind" is registered.
const char kJbindTag = 0;

bool ValidOutput(int output) { return output >= 0 && output < kJoystickOutputs; }

// The parentheses in the new expression zero the plain fields, so an object without a device
// starts with null targets, empty button slots and ranges whose scale is 0. The map starts as the
// identity, because zeros would send all outputs to source axis 0. Returns null when memory runs
// out.
Joystick* NewJoystick() {
  Joystick* j = new (std::nothrow) Joystick();
  if (!j) return nullptr;
  for (int i = 0; i < kJoystickOutputs; ++i) j->axisMap[i] = std::uint8_t(i);
  return j;
}

// Takes the object apart in dependency order: the effects go while the device still exists, then
// the device is let go, then closed.
void FreeJoystick(Joystick* j) {
  for (CommandList*& list : j->buttons) {
    FreeCommandList(list);
    list = nullptr;
  }
  if (j->device) {
    JoystickReleaseEffects(j);
    if (j->acquired) j->device->Unacquire();
    j->acquired = 0;
    j->device.reset();
  }
  delete j;
}

// Every field 0, each axis in the middle of its range, the hat centred, no button.
void NeutralState(const Joystick* j, plat::JoystickState& s) {
  s = plat::JoystickState{};
  // The sum is made in 64 bits because two large 32-bit limits could overflow. A range of 0 to
  // 10000 gives 5000, which normalises to 0.
  for (int i = 0; i < kJoystickOutputs; ++i)
    s.axes[i] = std::int32_t((std::int64_t(j->ranges[i].min) + j->ranges[i].max) / 2);
  s.pov[0] = plat::kPovCentred;
}

// One acquisition attempt; the effects are rebuilt after it whatever it answered.
Result Acquire(Joystick* j) {
  const Result r = j->device->Acquire();
  // kResultFalse counts as acquired too, and both are returned as kResultOk, so callers need only
  // one comparison.
  j->acquired = (r == kResultOk || r == kResultFalse) ? 1 : 0;
  JoystickSetupEffects(j);
  return j->acquired ? kResultOk : r;
}

void Unacquire(Joystick* j) {
  JoystickReleaseEffects(j);
  j->device->Unacquire();
  j->acquired = 0;
}

// The frame's real time is before `until` (the clock wraps; an unset time has passed).
bool Before(std::uint32_t now, std::uint32_t until) { return until != 0 && std::int32_t(now - until) < 0; }

// Runs a button's list only when its byte differs from the last poll, while the tick word collects
// presses from all polls. A tap that starts and ends between two ticks therefore still shows in
// buttonBits until JoystickShiftButtons runs.
void RunButtons(Joystick* j, const plat::JoystickState& s) {
  std::uint8_t bytes[kJoystickButtonCount];
  std::memcpy(bytes, s.buttons, sizeof bytes);
  // The hat's four main directions press buttons 29..32; diagonals press none.
  switch (s.pov[0]) {
    // The hat angle is in hundredths of a degree, so 9000 is a quarter turn. Index 28 is button
    // 29, since buttons are numbered from 1.
    case 0: bytes[28] = plat::kButtonPressed; break;
    case 9000: bytes[29] = plat::kButtonPressed; break;
    case 18000: bytes[30] = plat::kButtonPressed; break;
    case 27000: bytes[31] = plat::kButtonPressed; break;
    default: break;
  }
  for (int b = 0; b < kJoystickButtonCount; ++b) {
    // Set before the change test, so a held button marks the word at each poll and not just at the
    // press.
    if (bytes[b]) j->buttonBits |= 1u << b;
    if (bytes[b] == j->previousButtons[b]) continue;
    // Recorded even when nothing is bound. A list bound while the button is already held gets no
    // down call, only the up call at release.
    j->previousButtons[b] = bytes[b];
    // The list is read anew each time: a command may rebind or unbind this button.
    if (CommandList* list = j->buttons[b]) {
      if (bytes[b]) {
        ButtonCommandDown(list);
      } else {
        ButtonCommandUp(list);
      }
    }
  }
}

// Works out each bound output from the weakest source to the strongest: stick, then mouse, then
// ramped key value, then fixed keys. The flags carry the choice of source from one frame to the
// next.
void WriteOutputs(Joystick* j, const plat::JoystickState& s) {
  const std::uint32_t now = g_worldSettings.frameRealTimeMs;
  const float dt = g_worldSettings.frameSeconds;
  for (int i = 0; i < kJoystickOutputs; ++i) {
    JoystickAxis& a = j->outputs[i];
    // A map entry beyond the six source axes reads no axis.
    const int src = j->axisMap[i] < kJoystickOutputs ? j->axisMap[i] : -1;
    std::int32_t raw = 0;
    JoystickRange* r = nullptr;
    if (src >= 0) {
      r = &j->ranges[src];
      raw = (r->flags & kRangeUnknown) ? std::int32_t((std::int64_t(r->min) + r->max) / 2) : s.axes[src];
    }
    // An unbound output stops here, so its key value and its last mouse position stay frozen until
    // it is bound.
    if (!a.output) continue;

    if (a.flags & (kAxisRampNegative | kAxisRampPositive)) {
      float target = 0.0f;
      if ((a.flags & kAxisRampNegative) && (a.flags & kAxisRampPositive)) {
        // Renewed on each write while both keys are down, so the hold counts from the moment one
        // is let go. If the last such frame was at 10000 ms, the target stays 0 until 10500 and
        // then becomes -1 or 1 for the key still held. As 0 means unset, a sum that wraps to 0 is
        // stored as 1.
        a.holdTime = now + kRampHoldMs;
        if (a.holdTime == 0) a.holdTime = 1;
      } else if (!Before(now, a.holdTime)) {
        target = (a.flags & kAxisRampNegative) ? -1.0f : 1.0f;
      }
      ApproachValue(&a.keyValue, target, 1.0f, dt);
      // Letting go of the ramp keys clears neither this flag nor keyValue, so the output keeps its
      // level until the stick, the mouse or a fixed key takes over.
      a.flags |= kAxisKeyInForce;
    }

    float v = 0.0f;
    if (r) {
      // Maps the device range to -1..1. For 0 to 10000 the offset is -5000 and the scale 0.0002,
      // so a reading of 7500 becomes 0.5.
      float n = (float(raw) + r->offset) * r->scale;
      // Compares with the previous stored value, not with the centre: a stick held still at full
      // travel does not take the output back from a key, but a jump of more than 0.05 does.
      if (std::fabs(n - r->last) > kMoveThreshold) {
        a.flags &= ~kAxisKeyInForce;
        a.flags |= kAxisStickNewer;
      }
      r->last = n;
      // The sign changes only after the value is stored in last, so the movement test compares
      // unflipped values.
      if (kStickSign[i][src]) n = -n;
      v = n * a.scale;
    }

    if (a.flags & (kAxisMouseX | kAxisMouseY)) {
      // If both mouse bits are set, the x axis is used.
      const bool x = (a.flags & kAxisMouseX) != 0;
      const float m = x ? MouseX() : MouseY();
      if (std::fabs(m - a.lastMouse) > kMoveThreshold) a.flags &= ~(kAxisKeyInForce | kAxisStickNewer);
      // Replaces the stick value rather than adding to it, and only while the stick has not moved
      // more recently than the mouse.
      if (!(a.flags & kAxisStickNewer)) v = (kMouseSign[i][x ? 0 : 1] ? -m : m) * a.mouseScale;
      a.lastMouse = m;
    }

    if (a.flags & kAxisKeyInForce) v = a.keyValue;

    const std::uint32_t fixed = a.flags & (kAxisFixedNegative | kAxisFixedPositive);
    if (fixed) {
      // Dropping the ramped value here means that, once the fixed key is released, the output
      // returns to the stick or mouse instead of jumping back to an old ramp level.
      a.flags &= ~kAxisKeyInForce;
      v = fixed == kAxisFixedNegative ? -1.0f : fixed == kAxisFixedPositive ? 1.0f : 0.0f;
    }
    *a.output = v;
  }
}

// A decimal number at the start of a token, as the console reads them.
long Number(const char* text) { return std::strtol(text, nullptr, 10); }

}  // namespace

// Can be called again: an existing list is freed first. On failure the objects made so far stay
// listed, and JoystickShutdown frees them.
Result JoystickInit() {
  if (g_joystickCount > 0 || g_joysticks[0]) JoystickShutdown();
  for (const plat::JoystickDeviceInfo& info : plat::ListJoysticks())
    if (!JoystickEnumDevice(info)) break;
  // Fills the remaining slots so that a player without a joystick still has an object for the axis
  // keys and the mouse to work on.
  while (g_joystickCount < kJoystickSlots) {
    Joystick* j = NewJoystick();
    if (!j) return kResultFail;
    g_joysticks[g_joystickCount++] = j;
  }
  g_joysticks[kJoystickSlots] = nullptr;

  Result r = RegisterCommand("jbind", JbindCommand, 0, &kJbindTag);
  // JoystickShutdown leaves "jbind" registered, so finding it already there is no failure.
  if (r != kResultOk && r != kResultAlreadyRegistered) return r;
  r = RegisterCommandTable(kAxisKeysDown, kAxisKeysDown);
  if (r != kResultOk) return r;
  return RegisterCommandTable(kAxisKeysUp, kAxisKeysDown);
}

// A device that cannot be opened also answers 1, so one bad device does not end the enumeration. A
// slot is used only after a successful open, which keeps the list free of gaps.
int JoystickEnumDevice(const plat::JoystickDeviceInfo& device) {
  if (g_joystickCount >= kJoystickSlots) return 0;
  Joystick* j = NewJoystick();
  if (!j) return 1;
  if (JoystickOpen(j, device) != kResultOk) {
    FreeJoystick(j);
    return 1;
  }
  g_joysticks[g_joystickCount++] = j;
  return g_joystickCount < kJoystickSlots ? 1 : 0;
}

Result JoystickOpen(Joystick* joystick, const plat::JoystickDeviceInfo& device) {
  Result r = kResultFail;
  joystick->device = plat::Joystick::Open(device.device, &r);
  // A missing device is reported as a failure even if the result code says success, because the
  // caller keeps the object when it sees kResultOk.
  if (!joystick->device) return r == kResultOk ? kResultFail : r;
  joystick->capabilities = joystick->device->Caps();
  if (joystick->capabilities.axes > kJoystickOutputs) joystick->capabilities.axes = kJoystickOutputs;
  for (int i = 0; i < kJoystickOutputs; ++i) joystick->device->SetDeadZone(i, kDeadZone);
  for (int i = 0; i < kJoystickOutputs; ++i) {
    JoystickRange& range = joystick->ranges[i];
    range.flags = 0;
    if (joystick->device->GetRange(i, range.min, range.max) != kResultOk) {
      range.min = 0;
      range.max = kUnknownRangeMax;
      range.flags |= kRangeUnknown;
    }
    joystick->outputs[i].output = nullptr;
    joystick->outputs[i].holdTime = 0;
    // Called with a null target just to compute the calibration and set both scales to 1. It needs
    // the range filled in above, and the output cleared first so that it writes through no old
    // pointer.
    JoystickBindAxis(joystick, i, nullptr, 1);
  }
  JoystickSetAxisMap(joystick, nullptr);
  return kResultOk;
}

void JoystickShutdown() {
  for (int i = 0; i < kJoystickSlots + 1; ++i) {
    if (g_joysticks[i]) FreeJoystick(g_joysticks[i]);
    g_joysticks[i] = nullptr;
  }
  g_joystickCount = 0;
}

void PollAllJoysticks() {
  for (int i = 0; i < kJoystickSlots && g_joysticks[i]; ++i) JoystickPoll(g_joysticks[i]);
}

// Returns the device's result, but writes the outputs even when that is a failure. Only a null
// object is refused outright.
Result JoystickPoll(Joystick* joystick) {
  if (!joystick) return kResultBadArgument;
  plat::JoystickState state;
  Result result = kResultOk;
  // Without a device the keys and the mouse can still drive the outputs. The button step is
  // skipped, as there is nothing to press.
  if (!joystick->device) {
    NeutralState(joystick, state);
    WriteOutputs(joystick, state);
    return kResultOk;
  }
  if (!joystick->acquired) result = Acquire(joystick);
  if (result != kResultOk) {
    // The neutral state has no button down, so losing the device runs the up commands of buttons
    // that were held and nothing stays stuck.
    NeutralState(joystick, state);
  } else {
    joystick->device->Poll();
    result = joystick->device->ReadState(state);
    // One new acquisition and one new read are tried per poll. If the acquisition fails, acquired
    // stays 0 and the next poll tries again.
    if (result == plat::kResultInputLost) {
      Unacquire(joystick);
      result = Acquire(joystick);
      if (result == kResultOk) result = joystick->device->ReadState(state);
    }
    if (result != kResultOk) NeutralState(joystick, state);
  }
  // Buttons run before the outputs, so a button bound to a command such as "+left 1" affects the
  // floats written in this same poll.
  RunButtons(joystick, state);
  WriteOutputs(joystick, state);
  return result;
}

// Without force an acquired device is left alone. With force it is let go and acquired again,
// which also rebuilds its effects.
Result JoystickSetActive(Joystick* joystick, int force) {
  if (!joystick || !joystick->device) return kResultFail;
  if (joystick->acquired) {
    if (!force) return kResultOk;
    Unacquire(joystick);
  }
  return Acquire(joystick);
}

void JoystickShiftButtons(Joystick* joystick) {
  if (!joystick) return;
  joystick->previousButtonBits = joystick->buttonBits;
  // Rebuilt from the last poll's bytes instead of copied from the word. If button 1 was tapped and
  // button 2 is still held, the word 3 moves to previousButtonBits and the new word is 2.
  std::uint32_t held = 0;
  for (int b = 0; b < kJoystickButtonCount; ++b)
    if (joystick->previousButtons[b]) held |= 1u << b;
  joystick->buttonBits = held;
}

void JoystickSetAxisMap(Joystick* joystick, const std::uint8_t* map) {
  if (!joystick) return;
  // Entries are stored unchecked, since WriteOutputs treats a value of 6 or more as no axis.
  for (int i = 0; i < kJoystickOutputs; ++i) joystick->axisMap[i] = map ? map[i] : std::uint8_t(i);
}

void JoystickSetAxisSource(Joystick* joystick, int output, std::uint32_t source) {
  if (!joystick || !ValidOutput(output)) return;
  JoystickAxis& a = joystick->outputs[output];
  source &= kAxisMouseX | kAxisMouseY;
  a.flags = (a.flags & ~(kAxisMouseX | kAxisMouseY | kAxisStickNewer)) | source;
  // The stick keeps the output at first, so choosing the mouse causes no jump. The mouse takes
  // over once it moves by more than the threshold between two writes.
  if (source) a.flags |= kAxisStickNewer;
}

void JoystickSetAxisScale(Joystick* joystick, int output, float scale) {
  if (joystick && ValidOutput(output)) joystick->outputs[output].scale = scale == 0.0f ? 1.0f : scale;
}

void JoystickSetMouseAxisScale(Joystick* joystick, int output, float scale) {
  if (joystick && ValidOutput(output)) joystick->outputs[output].mouseScale = scale == 0.0f ? 1.0f : scale;
}

void JoystickBindAxis(Joystick* joystick, int axis, float* target, int direction) {
  if (!joystick || !ValidOutput(axis)) return;
  JoystickAxis& a = joystick->outputs[axis];
  // The old target is zeroed before it is let go, otherwise its control would stay at the last
  // value written.
  if (a.output && a.output != target) *a.output = 0.0f;
  a.output = target;
  if (target) *target = 0.0f;
  a.scale = 1.0f;
  a.mouseScale = 1.0f;
  // Clears key and takeover state but keeps the mouse source bits, so the choice made with
  // JoystickSetAxisSource survives a new binding.
  a.flags &= ~(kAxisFixedNegative | kAxisFixedPositive | kAxisRampNegative | kAxisRampPositive | kAxisKeyInForce |
               kAxisStickNewer);
  if (a.flags & (kAxisMouseX | kAxisMouseY)) a.flags |= kAxisStickNewer;
  JoystickRange& r = joystick->ranges[axis];
  // Computed in double so that adding or subtracting large limits cannot overflow an integer. For
  // -1000 to 1000 with direction 0 the offset is 0 and the scale -0.001, so a reading of 1000
  // becomes -1.
  r.offset = -float((double(r.min) + r.max) / 2.0);
  r.scale = r.max == r.min ? 0.0f : float((direction ? 2.0 : -2.0) / (double(r.max) - r.min));
  joystick->forces.springDirty = 1;
}

// Flags, scales and calibration are left as they are, and JoystickBindAxis resets what a new
// binding needs.
void JoystickUnbindAxes(Joystick* joystick) {
  if (!joystick) return;
  for (JoystickAxis& a : joystick->outputs) {
    if (a.output) *a.output = 0.0f;
    a.output = nullptr;
  }
}

Result JbindCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* tokens[3];
  const int n = SplitArguments(args, tokens, 3);
  if (n < 2) {
    ConsolePrintf("    %s <joystick number> <command>\n", name);
    return kResultOk;
  }
  // Text that is not a number reads as 0, which the range check below refuses.
  const long stick = Number(tokens[0]);
  if (stick < 1 || stick > kJoystickSlots) {
    ConsolePrintf("ERROR: Joystick number must be from 1 to %d.\n", kJoystickSlots);
    return kResultOk;
  }
  const long button = Number(tokens[1]);
  if (button < 1 || button > kJoystickButtonCount) {
    ConsolePrintf("ERROR: Buttons numbers must range from 1 to %d.\n", kJoystickButtonCount);
    return kResultOk;
  }
  Joystick* j = g_joysticks[stick - 1];
  if (!j) return kResultOk;
  CommandList*& slot = j->buttons[button - 1];
  FreeCommandList(slot);
  // Cleared right after the free, so the slot holds no dangling pointer if there is no new command
  // or it fails to compile.
  slot = nullptr;
  if (n < 3) return kResultOk;
  return CompileCommandList(tokens[2], &slot);
}

Result AxisKeyCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand*) {
  while (*args == ' ' || *args == '\t') ++args;
  // Only the first character after the blanks counts. An empty argument is a zero byte, which is
  // below '1', and is ignored without a message.
  if (*args < '1' || *args > '4') return kResultOk;
  Joystick* j = g_joysticks[*args - '1'];
  // For "+rudder_left 2" the value 1282 gives output 5 and bits 2, applied to the joystick at
  // index 1.
  const int axis = int(user >> 8);
  if (!j || !ValidOutput(axis)) return kResultOk;
  const std::uint32_t bits = std::uint32_t(user & 0xFF);
  // The twin commands carry equal values, so the first character of the name alone tells a press
  // from a release.
  if (name[0] == '+') {
    j->outputs[axis].flags |= bits;
  } else {
    j->outputs[axis].flags &= ~bits;
  }
  return kResultOk;
}
