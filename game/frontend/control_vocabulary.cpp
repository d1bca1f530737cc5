// The controls' vocabulary: vehicles, actions, the function table and the control
// codes. It stands alone (no game state), so that the sample data's maker writes
// presets with the same names the game reads.
#include "game/frontend/control_vocabulary.h"

namespace {

// A name's position is its vehicle number, which also picks the column of kFunctionActions and the
// block of 17 slots: JET, number 3, begins at slot 20 + 3 * 17 = 71.
const char* const kVehicleNames[kPresetVehicles] = {"TANK", "ASV", "JEEP", "JET", "HELI", "BOAT"};

// Indexed by Action. kBad is 28, so a function that a vehicle lacks lands on the first "BADCODE"
// here and the lookup needs no branch for it.
const char* const kActionNames[30] = {
    "FORWARD", "BACKWARD", "LEFT",     "RIGHT",    "ROLLLEFT", "ROLLRIGHT", "PITCHUP",  "PITCHDOWN",
    "ASCEND",  "DESCEND",  "MISSILE",  "GUN",      "BOMB",     "CAMERA",    "BOMBCAM",  "SUICIDE",
    "RELEASEFLAG", "BRAKE", "MORTAR",  "YAWLEFT",  "YAWRIGHT", "THRUST",    "TURRETUP", "TURRETDOWN",
    "SHELL",   "MINE",     "TORPEDO",  "SAMCAM",   "BADCODE",  "BADCODE"};

// The enumerators are positions in kActionNames and must stay in its order: kYawLeft is 19, and
// entry 19 is "YAWLEFT".
enum Action : signed char {
  kForward, kBackward, kLeft, kRight, kRollLeft, kRollRight, kPitchUp, kPitchDown, kAscend, kDescend,
  kMissile, kGun, kBomb, kCamera, kBombCam, kSuicide, kReleaseFlag, kBrake, kMortar, kYawLeft, kYawRight,
  kThrust, kTurretUp, kTurretDown, kShell, kMine, kTorpedo, kSamCam, kBad
};

// The action of each function of each vehicle: TANK, ASV, JEEP, JET, HELI, BOAT.
const Action kFunctionActions[kPresetFunctions][kPresetVehicles] = {
    {kForward, kForward, kForward, kThrust, kThrust, kForward},
    {kBackward, kBackward, kBackward, kBrake, kBrake, kBackward},
    {kLeft, kLeft, kLeft, kYawLeft, kYawLeft, kLeft},
    {kRight, kRight, kRight, kYawRight, kYawRight, kRight},
    {kBad, kBad, kBad, kRollLeft, kRollLeft, kBad},
    {kBad, kBad, kBad, kRollRight, kRollRight, kBad},
    {kTurretDown, kTurretDown, kBad, kPitchDown, kPitchDown, kTurretDown},
    {kTurretUp, kTurretUp, kBad, kPitchUp, kPitchUp, kTurretUp},
    {kBad, kBad, kBad, kBad, kAscend, kBad},
    {kBad, kBad, kBad, kBad, kDescend, kBad},
    {kShell, kMissile, kMortar, kMissile, kMissile, kMortar},
    {kBad, kMine, kBad, kGun, kGun, kTorpedo},
    {kBad, kBad, kBad, kBomb, kBad, kBad},
    {kCamera, kCamera, kCamera, kCamera, kCamera, kCamera},
    {kBad, kBad, kBad, kBombCam, kBad, kSamCam},
    {kSuicide, kSuicide, kSuicide, kSuicide, kSuicide, kSuicide},
    {kBad, kBad, kReleaseFlag, kBad, kBad, kReleaseFlag},
};

// One key code's script name and virtual key. The row is the code minus kFirstKeyCode, so rows
// cannot be moved. A name need not be unique: "RETURN" stands at codes 193 and 213.
struct KeyName {
  const char* name;
  int virtualKey;  // 0 none, -1 looked up from the name's character
};
constexpr int kNone = 0, kLookedUp = -1;

// Codes 123..223.
const KeyName kKeys[kLastKeyCode - kFirstKeyCode + 1] = {
    {"ESC", kNone},       {"F1", 0x70},        {"F2", 0x71},        {"F3", 0x72},        {"F4", 0x73},
    {"F5", 0x74},         {"F6", 0x75},        {"F7", 0x76},        {"F8", 0x77},        {"F9", 0x78},
    {"F10", 0x79},        {"F11", 0x7A},       {"F12", 0x7B},       {"PRTSCR", kNone},   {"SCROLL", kNone},
    {"BREAK", kNone},     {"`", kNone},        {"1", 0x31},         {"2", 0x32},         {"3", 0x33},
    {"4", 0x34},          {"5", 0x35},         {"6", 0x36},         {"7", 0x37},         {"8", 0x38},
    {"9", 0x39},          {"0", 0x30},         {"-", kLookedUp},    {"=", kLookedUp},    {"BACKSPACE", 0x08},
    {"INSERT", kNone},    {"HOME", 0x24},      {"PGUP", 0x21},      {"NUMLOCK", 0x90},   {"NUM_/", 0x6F},
    {"NUM_*", 0x6A},      {"NUM_-", 0x6D},     {"TAB", 0x09},       {"Q", 0x51},         {"W", 0x57},
    {"E", 0x45},          {"R", 0x52},         {"T", 0x54},         {"Y", 0x59},         {"U", 0x55},
    {"I", 0x49},          {"O", 0x4F},         {"P", 0x50},         {"[", kLookedUp},    {"]", kLookedUp},
    {"\\", kNone},        {"DELETE", 0x2E},    {"END", 0x23},       {"PGDOWN", 0x22},    {"NUM_7", 0x67},
    {"NUM_8", 0x68},      {"NUM_9", 0x69},     {"NUM_+", 0x6B},     {"CAPLOCK", 0x14},   {"A", 0x41},
    {"S", 0x53},          {"D", 0x44},         {"F", 0x46},         {"G", 0x47},         {"H", 0x48},
    {"J", 0x4A},          {"K", 0x4B},         {"L", 0x4C},         {";", kLookedUp},    {"'", kLookedUp},
    {"RETURN", 0x0D},     {"NUM_4", 0x64},     {"NUM_5", 0x65},     {"NUM_6", 0x66},     {"LSHIFT", 0xA0},
    {"Z", 0x5A},          {"X", 0x58},         {"C", 0x43},         {"V", 0x56},         {"B", 0x42},
    {"N", 0x4E},          {"M", 0x4D},         {",", kLookedUp},    {".", kLookedUp},    {"/", kLookedUp},
    {"RSHIFT", 0xA1},     {"UPARROW", 0x26},   {"NUM_1", 0x61},     {"NUM_2", 0x62},     {"NUM_3", 0x63},
    {"RETURN", 0x0D},     {"LCONTROL", 0xA2},  {"LALT", kNone},     {"SPACE", 0x20},     {"RALT", kNone},
    {"RCONTROL", 0xA3},   {"LEFTARROW", 0x25}, {"DOWNARROW", 0x28}, {"RIGHTARROW", 0x27}, {"NUM_0", 0x60},
    {"NUM_.", 0x6E},
};
// 101 is 223 - 123 + 1. The array's bound comes from the code range, so this trips when the range
// changes; a dropped row would pass it, shift the later keys and leave the last name null.
static_assert(sizeof kKeys / sizeof kKeys[0] == 101);

// Codes 225 to 230. The two directions of an axis share a name, 225 and 226 both giving "VAXIS",
// so the code tells the direction and the name does not.
const char* const kMouseNames[kLastMouseCode - kFirstMouseCode + 1] = {"VAXIS", "VAXIS", "HAXIS",
                                                                       "HAXIS", "LEFT",  "RIGHT"};
// Codes 248 to 259, two to an axis as with the mouse. Codes 254 to 257 are named "NONE", yet
// PresetCodeIsValid accepts them.
const char* const kJoyAxisNames[12] = {"HAXIS", "HAXIS", "VAXIS", "VAXIS", "THROTTLE", "THROTTLE",
                                       "NONE",  "NONE",  "NONE",  "NONE",  "RUDDER",   "RUDDER"};
const char* const kJoyButtonNames[16] = {"BUTTON1",  "BUTTON2",  "BUTTON3",  "BUTTON4",  "BUTTON5",  "BUTTON6",
                                         "BUTTON7",  "BUTTON8",  "BUTTON9",  "BUTTON10", "BUTTON11", "BUTTON12",
                                         "BUTTON13", "BUTTON14", "BUTTON15", "BUTTON16"};

}  // namespace

const char* PresetVehicleName(int vehicle) {
  return vehicle >= 0 && vehicle < kPresetVehicles ? kVehicleNames[vehicle] : nullptr;
}

const char* PresetActionName(int action) { return action >= 0 && action < 30 ? kActionNames[action] : "BADCODE"; }

// Goes from function and vehicle to an action, then to its name. Function 11 of vehicle 1 is kMine
// and gives "MINE"; function 8 of vehicle 0 is kBad and gives "BADCODE", the same answer as for
// numbers out of range.
const char* PresetFunctionAction(int vehicle, int function) {
  if (vehicle < 0 || vehicle >= kPresetVehicles || function < 0 || function >= kPresetFunctions) return "BADCODE";
  return kActionNames[kFunctionActions[function][vehicle]];
}

// The three ranges do not touch: 224 and 231 lie between them and are refused.
bool PresetCodeIsValid(int code) {
  return (code >= kFirstKeyCode && code <= kLastKeyCode) || (code >= kFirstMouseCode && code <= kLastMouseCode) ||
         (code >= kFirstJoyCode && code <= kLastJoyCode);
}

// Each range is rebased to its own table. Joystick codes split after the 16 buttons: 240 is entry
// 8, "BUTTON9", while 250 is axis entry 250 - 232 - 16 = 2, "VAXIS".
const char* PresetControlName(int code) {
  if (code >= kFirstKeyCode && code <= kLastKeyCode) return kKeys[code - kFirstKeyCode].name;
  if (code >= kFirstMouseCode && code <= kLastMouseCode) return kMouseNames[code - kFirstMouseCode];
  if (code >= kFirstJoyCode && code < kFirstJoyCode + 16) return kJoyButtonNames[code - kFirstJoyCode];
  if (code >= kFirstJoyCode + 16 && code <= kLastJoyCode) return kJoyAxisNames[code - kFirstJoyCode - 16];
  return nullptr;
}

// 0 stands both for a key without a virtual key, such as "ESC", and for a code that is no key. -1
// is handed on unresolved, as for code 150, "-".
int PresetControlVirtualKey(int code) {
  return code >= kFirstKeyCode && code <= kLastKeyCode ? kKeys[code - kFirstKeyCode].virtualKey : kNone;
}

