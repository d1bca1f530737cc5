// The local players' joysticks: one joystick object per local player slot (always
// four after start-up, with a device behind it or not), polled every frame.
//
// A poll runs the console command lists bound to the buttons ("jbind"; the hat's
// four main directions act as buttons 29..32) and computes six output axes. Each
// output writes a float the player bound (x, y, throttle, rudder of its input), taken
// from a stick axis (through the axis map, the per-axis calibration and fixed sign
// tables), from the mouse, or from keys through the twenty axis-key commands
// ("+left" ... "-rudder_right"), which is how keyboard players steer without a
// joystick. The same object holds its device's force-feedback effects.
#pragma once

#include <cstdint>
#include <memory>

#include "common/result.h"
#include "game/core/input/force_feedback.h"
#include "platform/input/joystick.h"

struct CommandList;
struct ConsoleCommand;

inline constexpr int kJoystickSlots = 4;
inline constexpr int kJoystickOutputs = 6;
inline constexpr int kJoystickButtonCount = 32;
inline constexpr std::uint8_t kAxisMapNone = 0xFF;

// Output axes the players bind.
enum JoystickOutput : int { kOutputX = 0, kOutputY = 1, kOutputThrottle = 2, kOutputRudder = 5 };

// JoystickRange.flags
inline constexpr std::uint32_t kRangeUnknown = 0x10;

// Calibration of one source axis.
struct JoystickRange {
  std::int32_t min;  // the device's range (0 and 65536 when it reports none)
  std::int32_t max;
  float offset;      // -(min + max) / 2
  float scale;       // +-2 / (max - min), 0 when max = min
  std::uint32_t flags;
  float last;        // the last normalised value
};

// JoystickAxis.flags
enum JoystickAxisFlags : std::uint32_t {
  kAxisFixedNegative = 0x1,  // with kAxisFixedPositive: 0.0
  kAxisFixedPositive = 0x2,
  kAxisRampNegative = 0x4,   // ramping key target -1.0 (both: 0)
  kAxisRampPositive = 0x8,
  kAxisKeyInForce = 0x100,   // the ramped key value drives the output
  kAxisMouseX = 0x200,       // the mouse is a source
  kAxisMouseY = 0x400,
  kAxisStickNewer = 0x800,   // the stick moved more recently than the mouse
};

// One output axis.
struct JoystickAxis {
  float* output;          // where the value goes; null: unused
  std::uint32_t flags;
  float keyValue;         // driven by the ramping keys
  std::uint32_t holdTime; // real ms until which a ramping key target stays 0
  float lastMouse;
  float scale;            // factor of the stick value
  float mouseScale;       // factor of the mouse value
};

struct Joystick {
  CommandList* buttons[kJoystickButtonCount];  // "jbind" commands of buttons 1..32
  std::uint8_t previousButtons[kJoystickButtonCount];
  std::unique_ptr<plat::Joystick> device;      // null for an object without a device
  plat::JoystickCaps capabilities;             // axes cut to 6
  JoystickForces forces;
  JoystickRange ranges[kJoystickOutputs];      // source axes X, Y, Z, Rx, Ry, Rz
  std::uint8_t axisMap[kJoystickOutputs];      // output -> source axis, or kAxisMapNone
  std::uint32_t acquired;
  JoystickAxis outputs[kJoystickOutputs];
  void* owner;                                 // the local player or camera using it
  // The players' tick words, bit 0 button 1 .. bit 31 button 32: buttons seen pressed
  // by a poll since the last tick, and that word of the tick before.
  std::uint32_t buttonBits;
  std::uint32_t previousButtonBits;
};

// The joystick list: up to four objects, then null; and how many there are.
extern Joystick* g_joysticks[kJoystickSlots + 1];
extern int g_joystickCount;

// Opens up to four attached joysticks, fills the list to four with objects without
// a device, and registers "jbind" and the axis-key commands. 0, a registration's
// failure, or kResultFail when an object cannot be made.
Result JoystickInit();
// Makes and opens an object for one device and lists it. 1 while fewer than four are
// listed (go on), else 0.
int JoystickEnumDevice(const plat::JoystickDeviceInfo& device);
// Opens the device into an empty object: dead zones, ranges, calibration, identity map.
Result JoystickOpen(Joystick* joystick, const plat::JoystickDeviceInfo& device);
// Frees every object (their bindings too); the commands stay registered.
void JoystickShutdown();

// Once a frame: polls every listed object.
void PollAllJoysticks();
// One poll: acquire when needed, read (the neutral state when that fails), run the
// button commands that changed, write the outputs.
Result JoystickPoll(Joystick* joystick);
// Acquires the device now (force 1: lets it go first). kResultFail without a device.
Result JoystickSetActive(Joystick* joystick, int force);

// At the end of a player's tick: the tick word becomes the previous one, and the new
// word starts with the buttons still held at the last poll (a button held across two
// ticks of one frame is not pressed afresh at the second).
void JoystickShiftButtons(Joystick* joystick);

// Copies the output -> source map; null sets the identity.
void JoystickSetAxisMap(Joystick* joystick, const std::uint8_t* map);
// Source of an output besides the stick: 0, kAxisMouseX or kAxisMouseY.
void JoystickSetAxisSource(Joystick* joystick, int output, std::uint32_t source);
// Scale of the stick and of the mouse part of an output (0 means 1.0).
void JoystickSetAxisScale(Joystick* joystick, int output, float scale);
void JoystickSetMouseAxisScale(Joystick* joystick, int output, float scale);
// Binds output `axis` to a float (null unbinds), direction 1 normal or 0 reversed;
// the old and the new target are set to 0, and range record `axis` is calibrated.
void JoystickBindAxis(Joystick* joystick, int axis, float* target, int direction);
// Zeroes every bound float and unbinds the six outputs.
void JoystickUnbindAxes(Joystick* joystick);

// "jbind <joystick 1..4> <button 1..32> [command]"
Result JbindCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
// "+left 1" ... "-rudder_right 4": user = output axis x 256 + flag bits.
Result AxisKeyCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
