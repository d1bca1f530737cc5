/*
 * Turns the text lines of a control set-up into a list of bindings and later puts those of one
 * player and vehicle class into effect. Player lines set the player and joystick numbers that the
 * action lines after them are stored with, so the order of lines matters. Applying walks the list
 * in that same order: axes are written into the caller's arrays, while keys and buttons become
 * "bind" and "jbind" console commands. Both halves rest on an action table worked out during
 * compilation from the action names.
 */
#include "game/core/input/control_bindings.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "common/ascii.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_number.h"
#include "game/core/console/console_output.h"
#include "game/core/input/key_bindings.h"

namespace {

// What an action does follows from the part of its name behind the dot.
struct ActionKind {
  std::string_view suffix;
  // For an axis the low bits are its number, so 0x8002 is axis 2; for a weapon the low byte is its
  // number, so 0x4002 is weapon 2. Actions that are neither have 0.
  std::uint16_t outputCode;
  std::int8_t direction;
  std::uint8_t commandKind;
};

// Rows are shared by every vehicle class with that suffix: changing "MISSILE" changes the jet, the
// helicopter and the ASV together.
constexpr ActionKind kActionKinds[] = {
    {"FORWARD", 0x8002, +1, kControlThrottleUp},    {"THRUST", 0x8002, +1, kControlThrottleUp},
    {"BACKWARD", 0x8002, -1, kControlThrottleDown}, {"BRAKE", 0x8002, -1, kControlThrottleDown},
    {"LEFT", 0x8000, -1, kControlLeft},             {"ROLLLEFT", 0x8000, -1, kControlLeft},
    {"RIGHT", 0x8000, +1, kControlRight},           {"ROLLRIGHT", 0x8000, +1, kControlRight},
    {"PITCHUP", 0x8001, +1, kControlUp},            {"TURRETUP", 0x8001, +1, kControlUp},
    {"PITCHDOWN", 0x8001, -1, kControlDown},        {"TURRETDOWN", 0x8001, -1, kControlDown},
    {"YAWLEFT", 0x8005, -1, kControlRudderLeft},    {"YAWRIGHT", 0x8005, +1, kControlRudderRight},
    {"MORTAR", 0x4001, +1, kControlFire},           {"MISSILE", 0x4001, +1, kControlFire},
    {"SHELL", 0x4001, +1, kControlFire},            {"GUN", 0x4002, +1, kControlFire},
    {"MINE", 0x4002, +1, kControlFire},             {"TORPEDO", 0x4002, +1, kControlFire},
    {"BOMBCAM", 0x4003, +1, kControlFire},          {"ASCEND", 0x4003, +1, kControlFire},
    {"SAMCAM", 0x4003, +1, kControlFire},           {"BOMB", 0x4004, +1, kControlFire},
    {"DESCEND", 0x4004, +1, kControlFire},          {"RELEASEFLAG", 0x4004, +1, kControlFire},
    {"SUICIDE", 0, +1, kControlKillSelf},           {"CAMERA", 0, +1, kControlCamera},
};

struct ActionName {
  const char* name;
  std::uint8_t vehicleClass;
};

// A row's position is the action number stored in the bindings. A row too few would leave a null
// name, which BuildActions cannot read during compilation, so the build stops.
constexpr ActionName kActionNames[kControlActionCount] = {
    {"JEEP.FORWARD", 4}, {"JEEP.BACKWARD", 4}, {"JEEP.BRAKE", 4}, {"JEEP.LEFT", 4}, {"JEEP.RIGHT", 4},
    {"JEEP.MORTAR", 4}, {"JEEP.RELEASEFLAG", 4}, {"JEEP.SUICIDE", 4}, {"JEEP.CAMERA", 4},
    {"JET.ROLLLEFT", 1}, {"JET.ROLLRIGHT", 1}, {"JET.PITCHUP", 1}, {"JET.PITCHDOWN", 1}, {"JET.YAWLEFT", 1},
    {"JET.YAWRIGHT", 1}, {"JET.THRUST", 1}, {"JET.BRAKE", 1}, {"JET.MISSILE", 1}, {"JET.GUN", 1},
    {"JET.BOMB", 1}, {"JET.BOMBCAM", 1}, {"JET.SUICIDE", 1}, {"JET.CAMERA", 1},
    {"HELI.ROLLLEFT", 0}, {"HELI.ROLLRIGHT", 0}, {"HELI.PITCHUP", 0}, {"HELI.PITCHDOWN", 0},
    {"HELI.YAWLEFT", 0}, {"HELI.YAWRIGHT", 0}, {"HELI.THRUST", 0}, {"HELI.BRAKE", 0}, {"HELI.MISSILE", 0},
    {"HELI.GUN", 0}, {"HELI.ASCEND", 0}, {"HELI.DESCEND", 0}, {"HELI.SUICIDE", 0}, {"HELI.CAMERA", 0},
    {"TANK.FORWARD", 3}, {"TANK.BACKWARD", 3}, {"TANK.BRAKE", 3}, {"TANK.LEFT", 3}, {"TANK.RIGHT", 3},
    {"TANK.TURRETUP", 3}, {"TANK.TURRETDOWN", 3}, {"TANK.SHELL", 3}, {"TANK.SUICIDE", 3}, {"TANK.CAMERA", 3},
    {"ASV.FORWARD", 5}, {"ASV.BACKWARD", 5}, {"ASV.BRAKE", 5}, {"ASV.LEFT", 5}, {"ASV.RIGHT", 5},
    {"ASV.TURRETUP", 5}, {"ASV.TURRETDOWN", 5}, {"ASV.MISSILE", 5}, {"ASV.MINE", 5}, {"ASV.SUICIDE", 5},
    {"ASV.CAMERA", 5},
    {"BOAT.FORWARD", 2}, {"BOAT.BACKWARD", 2}, {"BOAT.BRAKE", 2}, {"BOAT.LEFT", 2}, {"BOAT.RIGHT", 2},
    {"BOAT.TURRETUP", 2}, {"BOAT.TURRETDOWN", 2}, {"BOAT.MORTAR", 2}, {"BOAT.TORPEDO", 2},
    {"BOAT.SAMCAM", 2}, {"BOAT.RELEASEFLAG", 2}, {"BOAT.SUICIDE", 2}, {"BOAT.CAMERA", 2},
};

constexpr std::array<ControlAction, kControlActionCount> BuildActions() {
  std::array<ControlAction, kControlActionCount> rows{};
  for (int i = 0; i < kControlActionCount; ++i) {
    const std::string_view name = kActionNames[i].name;
    // "JEEP.LEFT" gives "LEFT". A name without a dot would be kept whole, since npos + 1 wraps to
    // 0.
    const std::string_view suffix = name.substr(name.find('.') + 1);
    const ActionKind* kind = nullptr;
    for (const ActionKind& k : kActionKinds)
      if (k.suffix == suffix) kind = &k;
    if (!kind) throw "action without a kind";  // stops the compilation
    rows[i] = ControlAction{kActionNames[i].name, kind->outputCode, kActionNames[i].vehicleClass,
                            kind->direction,      kind->commandKind, std::uint8_t(i + 1)};
  }
  return rows;
}

constexpr std::array<ControlAction, kControlActionCount> kActions = BuildActions();
// Spot checks on both ends of the table: row 0 is "JEEP.FORWARD" and row 70 "BOAT.CAMERA".
static_assert(kActions[0].outputCode == 0x8002 && kActions[70].commandKind == kControlCamera);

// Indexed by an action's commandKind, so the order must follow the kControl constants.
constexpr const char* kCommandNames[kControlCommandKindCount] = {
    "+up",           "+down",          "+left", "+right",    "+rudder_left", "+rudder_right",
    "+throttle_up", "+throttle_down", "+fire", "+killself", "camera",       "none",
};

// The position in this list is the control number a binding stores: the four axes come first, then
// the buttons, and ApplyControlBindings tells them apart by that number.
constexpr const char* kJoyControls[kJoyControlCount] = {
    "HAXIS",   "VAXIS",   "THROTTLE", "RUDDER",   "BUTTON1",  "BUTTON2",  "BUTTON3",
    "BUTTON4", "BUTTON5", "BUTTON6",  "BUTTON7",  "BUTTON8",  "BUTTON9",  "BUTTON10",
    "BUTTON11", "BUTTON12", "BUTTON13", "BUTTON14", "BUTTON15", "BUTTON16",
};
// Positions 0 and 1 are movement, 2 and 3 the buttons; ApplyControlBindings relies on this order.
constexpr const char* kMouseControls[kMouseControlCount] = {"HAXIS", "VAXIS", "LEFT", "RIGHT"};
// Source axis of each joystick axis control: X, Y, Z, Rz.
constexpr std::uint8_t kJoyAxisSource[4] = {0, 1, 2, 5};

constexpr std::size_t kLineMax = 254;  // longest name and arguments together, plus one
constexpr int kTokenMax = 10;

ListHead s_bindings;
// Both numbers carry over from one parsed line to the next.
int s_currentPlayer = 1;
int s_currentJoystick = 1;

bool IsSeparator(char c) { return c == ' ' || c == '/' || c == '=' || c == '\t'; }

// "P1".."P4" or "JOY1".."JOY4" (prefix given): the number, else 0.
int NumberedWord(const char* token, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(token, prefix, n) != 0) return 0;
  // The digit is tested first, so a token that ends right after the prefix is never read beyond
  // its terminator. 0 can mean "no match" because the numbers start at 1.
  if (token[n] < '1' || token[n] > '4' || token[n + 1] != '\0') return 0;
  return token[n] - '0';
}

int FindIn(const char* const* list, int count, const char* name) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(list[i], name) == 0) return i;
  return -1;
}

int FindAction(const char* name) {
  for (int i = 0; i < kControlActionCount; ++i)
    if (std::strcmp(kActions[i].name, name) == 0) return i;
  return -1;
}

// A value token: a finite decimal number within a float, or none (NaN compares unequal
// to itself and would poison an axis).
std::optional<float> Number(const char* token) {
  // The limits lie inside the range of a float (about 3.4e38), so the narrowing below cannot
  // overflow to infinity.
  const std::optional<double> v = ConsoleReal(token, -3.0e38, 3.0e38);
  if (!v) return std::nullopt;
  return float(*v);
}

float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

// Values are compared exactly, but after clamping: lines that differ just in a first value of 1 or
// 5 give the same binding.
bool SameBinding(const ControlBinding& a, const ControlBinding& b) {
  return a.player == b.player && a.action == b.action && a.device == b.device && a.joystick == b.joystick &&
         a.control == b.control && a.value0 == b.value0 && a.value1 == b.value1 && a.value2 == b.value2 &&
         a.value3 == b.value3;
}

// The key name as a "bind" argument. ';' would end the command, so it is quoted.
void KeyArgument(const char* keyName, char* out, std::size_t size) {
  std::snprintf(out, size, std::strchr(keyName, ';') ? "\"%s\"" : "%s", keyName);
}

// "bind" of a key or mouse button, or "jbind" of a joystick button.
void BindLine(const ControlAction& action, int player, const char* keyName, int joystick, int button) {
  const char* command = kCommandNames[action.commandKind];
  const bool fire = action.commandKind == kControlFire;
  // Used for fire commands alone. "TANK.SHELL" on the left mouse button for player 1 becomes: bind
  // LBUTTON "+fire 1 1". "JEEP.SUICIDE" on button 3 of joystick 2 for player 2 becomes: jbind 2 3
  // "+killself 2".
  const int weapon = action.outputCode & 0xFF;
  char line[160];
  if (keyName) {
    char key[24];
    KeyArgument(keyName, key, sizeof key);
    if (fire)
      std::snprintf(line, sizeof line, "%s %s \"%s %d %d\"", "bind", key, command, player, weapon);
    else
      std::snprintf(line, sizeof line, "%s %s \"%s %d\"", "bind", key, command, player);
  } else if (fire) {
    std::snprintf(line, sizeof line, "%s %d %d \"%s %d %d\"", "jbind", joystick, button, command, player, weapon);
  } else {
    std::snprintf(line, sizeof line, "%s %d %d \"%s %d\"", "jbind", joystick, button, command, player);
  }
  ExecuteCommandLine(line);
}

}  // namespace

const char* ControlCommandName(int kind) {
  return kind >= 0 && kind < kControlCommandKindCount ? kCommandNames[kind] : nullptr;
}

const ControlAction* ControlActionTable() { return kActions.data(); }

const ListHead& ControlBindings() { return s_bindings; }

void FreeControlBindings() {
  while (!s_bindings.empty()) {
    ListNode* n = s_bindings.first();
    // The list node is part of the binding, so it has to leave the list before the binding is
    // deleted.
    ListNodeUnlink(n);
    delete n->Owner<ControlBinding>();
  }
  s_currentPlayer = 1;
  s_currentJoystick = 1;
}

// Returns 1 for a line that was taken, a repeated one included, and 0 for one that was refused. A
// refused line changes neither the list nor the current player and joystick.
int ParseControlBinding(const char* name, const char* args) {
  if (!name || !*name) return 0;
  if (!args) args = "";
  const std::size_t nameLength = std::strlen(name);
  // The name is tested first, which keeps the unsigned subtraction from wrapping.
  if (nameLength >= kLineMax || std::strlen(args) >= kLineMax - nameLength) return 0;

  char line[kLineMax + 2];
  std::snprintf(line, sizeof line, "%s %s", name, args);
  // The name tables are in capitals and compared exactly, so this is what lets "jet.gun" match.
  for (char* c = line; *c; ++c) *c = AsciiUpper(*c);

  // Separators end tokens, except right behind a '.', where they are key names
  // ("KEY./", "KEY.=").
  char* tokens[kTokenMax];
  int count = 0;
  // Measured before the cutting, because the terminators written below would make a later strlen
  // stop at the first token.
  const std::size_t length = std::strlen(line);
  for (std::size_t i = 0; i < length; ++i)
    if (IsSeparator(line[i]) && !(i > 0 && line[i - 1] == '.')) line[i] = '\0';
  // A token starts at the line's start or behind a terminator, so a run of separators yields no
  // empty tokens. Tokens after the tenth are dropped.
  for (std::size_t i = 0; i < length && count < kTokenMax; ++i)
    if (line[i] != '\0' && (i == 0 || line[i - 1] == '\0')) tokens[count++] = line + i;
  if (count == 0) return 0;

  if (const int player = NumberedWord(tokens[0], "P")) {
    // "P2" also selects joystick 2 for the lines that follow.
    s_currentPlayer = s_currentJoystick = player;
    if (count > 1) {
      if (NumberedWord(tokens[1], "JOY")) {
        s_currentJoystick = s_currentPlayer;
        if (count > 2) ConsolePrintf("Extra ignored on command line %s", tokens[0]);
      } else {
        ConsolePrintf("Extra ignored on command line %s", tokens[0]);
      }
    }
    return 1;
  }
  if (NumberedWord(tokens[0], "JOY")) {
    s_currentJoystick = s_currentPlayer;
    if (count > 1) ConsolePrintf("Extra ignored on command line %s", tokens[0]);
    return 1;
  }

  if (count < 2) return 0;
  const int action = FindAction(tokens[0]);
  if (action < 0) return 0;
  // The first dot separates device and control, so "KEY.." names the key ".".
  char* dot = std::strchr(tokens[1], '.');
  if (!dot) return 0;
  *dot = '\0';
  const char* deviceName = tokens[1];
  const char* controlName = dot + 1;
  if (!*controlName) return 0;
  int device;
  int control;
  if (std::strcmp(deviceName, "JOY") == 0) {
    device = kControlJoy;
    control = FindIn(kJoyControls, kJoyControlCount, controlName);
  } else if (std::strcmp(deviceName, "MOUSE") == 0) {
    device = kControlMouse;
    control = FindIn(kMouseControls, kMouseControlCount, controlName);
  } else if (std::strcmp(deviceName, "KEY") == 0) {
    device = kControlKey;
    control = FindKeyName(controlName);
  } else {
    return 0;
  }
  if (control < 0) return 0;

  ControlBinding b{};
  b.player = std::uint8_t(s_currentPlayer);
  b.action = std::uint32_t(action);
  b.device = std::uint8_t(device);
  b.joystick = std::uint8_t(s_currentJoystick);
  b.control = std::uint32_t(control);
  // A value that is not a number makes the line one that is not taken.
  const float defaults[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  float values[4];
  for (int i = 0; i < 4; ++i) {
    // Values left out take their defaults: "JET.ROLLLEFT JOY.HAXIS 0.5" is stored with 0.5, 0, 0,
    // 0.
    const std::optional<float> v = count > 2 + i ? Number(tokens[2 + i]) : std::optional<float>(defaults[i]);
    if (!v) return 0;
    values[i] = *v;
  }
  // The first and third values are held to -1..1, so 2.5 becomes 1; the second and fourth stay as
  // read.
  b.value0 = Clamp1(values[0]);
  b.value1 = values[1];
  b.value2 = Clamp1(values[2]);
  b.value3 = values[3];

  // The walk ends at a node without a successor, which closes the list and holds no binding. A
  // repeated line counts as taken but is not stored twice.
  for (ListNode* n = s_bindings.first(); n->next; n = n->next)
    if (SameBinding(*n->Owner<ControlBinding>(), b)) return 1;
  auto* record = new (std::nothrow) ControlBinding(b);
  if (!record) return 0;
  record->node = ListNode{};
  // List walks get from the node back to its binding through this pointer, so it is set before the
  // node is linked.
  record->node.owner = record;
  // Adding at the tail keeps the order of the lines, which decides who wins when two bindings
  // claim one axis.
  s_bindings.AddTail(&record->node);
  return 1;
}

// Array entries that no binding touches keep the caller's values, so the caller has to fill all
// four arrays beforehand.
void ApplyControlBindings(int player, int vehicleClass, std::uint8_t axisMap[6], std::uint8_t axisSources[6],
                          float mouseScales[6], float axisScales[6]) {
  const KeyName* keys = KeyNameTable();
  for (ListNode* n = s_bindings.first(); n->next; n = n->next) {
    const ControlBinding& b = *n->Owner<ControlBinding>();
    if (b.player != player || b.action >= std::uint32_t(kControlActionCount)) continue;
    const ControlAction& action = kActions[b.action];
    if (action.vehicleClass != vehicleClass) continue;
    // A weapon action has no axis: 0x4002 would give a = 0x4002, far outside the arrays. Such an
    // action bound to an axis control is passed over.
    const bool axis = (action.outputCode & kControlAxisBit) != 0;
    const int a = action.outputCode & 0x7FFF;
    switch (b.device) {
      case kControlKey:
        if (b.control < std::uint32_t(kKeyNameCount)) BindLine(action, player, keys[b.control].name, 0, 0);
        break;
      case kControlMouse:
        if (b.control <= 1) {
          if (axis && a < 6) {
            // "LEFT" and "RIGHT" both lead to axis 0, so the later binding replaces the source and
            // scale of the earlier one.
            axisSources[a] = b.control == 0 ? kSourceMouseX : kSourceMouseY;
            mouseScales[a] = b.value0;
          }
        } else if (b.control < std::uint32_t(kMouseControlCount)) {
          BindLine(action, player, b.control == 2 ? "LBUTTON" : "RBUTTON", 0, 0);
        }
        break;
      case kControlJoy:
        if (b.control < std::uint32_t(kJoyFirstButton)) {
          if (axis && a < 6) {
            const std::uint8_t src = kJoyAxisSource[b.control];
            // One joystick axis drives one output. With "HAXIS" bound to roll and later to yaw,
            // entry 0 loses its source and entry 5 gets it. Clearing comes first, or it would wipe
            // the new entry too.
            for (int i = 0; i < 6; ++i)
              if (axisMap[i] == src) axisMap[i] = kAxisNoSource;
            axisMap[a] = src;
            axisScales[a] = b.value0;
          }
        } else if (b.control < std::uint32_t(kJoyControlCount)) {
          // The "jbind" command gets buttons counted from 1, so "BUTTON1" is passed as 1.
          BindLine(action, player, nullptr, b.joystick, int(b.control) - kJoyFirstButton + 1);
        }
        break;
      default:
        break;
    }
  }
}
