// The controls' vocabulary of the control presets: players, vehicles, the 17
// functions of each vehicle and their actions, and the control codes of the keys,
// the mouse and the joysticks.
#pragma once

// The vocabulary.
inline constexpr int kPresetPlayers = 4;
inline constexpr int kPresetVehicles = 6;    // TANK ASV JEEP JET HELI BOAT
inline constexpr int kPresetFunctions = 17;  // 0..9 five direction pairs, 10..16 single
inline constexpr int kPresetFirstSlot = 20;  // slot = 20 + vehicle * 17 + function
inline constexpr int kPresetLastSlot = kPresetFirstSlot + kPresetVehicles * kPresetFunctions - 1;
inline constexpr int kPresetDevices = 6;  // 0 keyboard, 1 mouse, 2..5 the joysticks of players 1..4
inline constexpr int kFirstKeyCode = 123, kLastKeyCode = 223;
inline constexpr int kFirstMouseCode = 225, kLastMouseCode = 230;
inline constexpr int kFirstJoyCode = 232, kLastJoyCode = 259;
// Pair flags: bit 0 the first half of a control pair (partner code + 1), bit 1 the
// second half (partner code - 1).
inline constexpr int kPairFirstHalf = 1, kPairSecondHalf = 2;

const char* PresetVehicleName(int vehicle);  // null outside 0..5
const char* PresetActionName(int action);    // "BADCODE" outside 0..27
// The action of a vehicle's function ("BADCODE" when the vehicle lacks it).
const char* PresetFunctionAction(int vehicle, int function);
// The script name of a control code; null for no code.
const char* PresetControlName(int code);
// The Windows virtual-key code the controls screen matches for a key code: 0 none,
// -1 looked up from the name's character, otherwise the code.
int PresetControlVirtualKey(int code);
// True for a code the table holds.
bool PresetCodeIsValid(int code);

