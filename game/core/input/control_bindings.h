// Vehicle control bindings: the lines of "controls.cfg".
//
// "P1 = JOY1" chooses the player the following lines are for; each other line binds
// one action of one vehicle kind to a key, a mouse control or a joystick control:
// "TANK.FORWARD = JOY.THROTTLE", "JEEP.MORTAR = KEY.SPACE", optionally followed by
// a scale. They are not console commands: the console offers every line whose
// command it does not know to ParseControlBinding, which keeps the bindings. When a
// local player enters a vehicle, ApplyControlBindings turns that player's bindings
// for that vehicle kind into "bind" and "jbind" lines and into the axis set-up of
// the player's joystick object.
#pragma once

#include <cstdint>

#include "common/list.h"

// Vehicle classes (a vehicle's object type minus 13).
enum ControlVehicleClass : std::uint8_t {
  kControlHeli = 0,
  kControlJet = 1,
  kControlBoat = 2,
  kControlTank = 3,
  kControlJeep = 4,
  kControlAsv = 5,
};

// Output codes: bit 15 an output axis of the joystick object (low bits 0 x, 1 y,
// 2 throttle, 5 rudder); bit 14 a weapon number (low bits 1..4) for "+fire".
inline constexpr std::uint16_t kControlAxisBit = 0x8000;
inline constexpr std::uint16_t kControlWeaponBit = 0x4000;

// The commands an action runs (index = ControlAction::commandKind).
enum ControlCommandKind : std::uint8_t {
  kControlUp,
  kControlDown,
  kControlLeft,
  kControlRight,
  kControlRudderLeft,
  kControlRudderRight,
  kControlThrottleUp,
  kControlThrottleDown,
  kControlFire,
  kControlKillSelf,
  kControlCamera,
  kControlNone,
};
inline constexpr int kControlCommandKindCount = 12;
// "+up", "+down", ..., "camera", "none".
const char* ControlCommandName(int kind);

struct ControlAction {
  const char* name;            // "JEEP.FORWARD"
  std::uint16_t outputCode;
  std::uint8_t vehicleClass;   // ControlVehicleClass
  std::int8_t direction;       // +1 or -1
  std::uint8_t commandKind;    // ControlCommandKind
  std::uint8_t number;         // 1..71, the row's position
};

inline constexpr int kControlActionCount = 71;
const ControlAction* ControlActionTable();  // kControlActionCount rows

// Devices of a binding and their controls.
enum ControlDevice : std::uint8_t { kControlJoy = 0, kControlMouse = 1, kControlKey = 2 };
// Joystick controls: 0 "HAXIS", 1 "VAXIS", 2 "THROTTLE", 3 "RUDDER", 4.. "BUTTON1".. "BUTTON16".
inline constexpr int kJoyControlCount = 20;
inline constexpr int kJoyFirstButton = 4;
// Mouse controls: 0 "HAXIS", 1 "VAXIS", 2 "LEFT", 3 "RIGHT". Keys: rows of the key-name table.
inline constexpr int kMouseControlCount = 4;

// Axis sources of ApplyControlBindings.
inline constexpr std::uint8_t kAxisNoSource = 0xFF;
enum ControlAxisSource : std::uint8_t { kSourceJoystick = 0, kSourceMouseX = 1, kSourceMouseY = 2 };

struct ControlBinding {
  ListNode node;               // link in the binding list; owner = the record
  std::uint8_t player;         // 1..4
  std::uint32_t action;        // row of the action table
  std::uint8_t device;         // ControlDevice
  std::uint8_t joystick;       // joystick number 1..4 of "jbind" lines
  std::uint32_t control;       // index in the device's control list
  float value0;                // scale of an axis binding, -1..1
  float value1;
  float value2;                // -1..1
  float value3;
};

// 1 when the line (command name and argument text) is a binding line and was taken,
// 0 when it is not one.
int ParseControlBinding(const char* name, const char* args);

// Executes the "bind" and "jbind" lines of the player's bindings for the vehicle
// class and sets up the axes. The caller fills the arrays first (map 0..5, sources
// 0, scales 1.0); an axis binding changes its output's entries.
void ApplyControlBindings(int player, int vehicleClass, std::uint8_t axisMap[6], std::uint8_t axisSources[6],
                          float mouseScales[6], float axisScales[6]);

// Every binding recorded, in the order the lines came.
const ListHead& ControlBindings();

// Frees every binding and makes player 1 and joystick 1 current again (program exit).
void FreeControlBindings();
