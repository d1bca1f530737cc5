#include "game/frontend/control_presets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "game/core/app.h"
#include "game/core/console_print.h"
#include "game/core/data_files.h"
#include "platform/files.h"

namespace {

const char* const kVehicleNames[kPresetVehicles] = {"TANK", "ASV", "JEEP", "JET", "HELI", "BOAT"};

const char* const kActionNames[30] = {
    "FORWARD", "BACKWARD", "LEFT",     "RIGHT",    "ROLLLEFT", "ROLLRIGHT", "PITCHUP",  "PITCHDOWN",
    "ASCEND",  "DESCEND",  "MISSILE",  "GUN",      "BOMB",     "CAMERA",    "BOMBCAM",  "SUICIDE",
    "RELEASEFLAG", "BRAKE", "MORTAR",  "YAWLEFT",  "YAWRIGHT", "THRUST",    "TURRETUP", "TURRETDOWN",
    "SHELL",   "MINE",     "TORPEDO",  "SAMCAM",   "BADCODE",  "BADCODE"};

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
static_assert(sizeof kKeys / sizeof kKeys[0] == 101);

const char* const kMouseNames[kLastMouseCode - kFirstMouseCode + 1] = {"VAXIS", "VAXIS", "HAXIS",
                                                                       "HAXIS", "LEFT",  "RIGHT"};
const char* const kJoyAxisNames[12] = {"HAXIS", "HAXIS", "VAXIS", "VAXIS", "THROTTLE", "THROTTLE",
                                       "NONE",  "NONE",  "NONE",  "NONE",  "RUDDER",   "RUDDER"};
const char* const kJoyButtonNames[16] = {"BUTTON1",  "BUTTON2",  "BUTTON3",  "BUTTON4",  "BUTTON5",  "BUTTON6",
                                         "BUTTON7",  "BUTTON8",  "BUTTON9",  "BUTTON10", "BUTTON11", "BUTTON12",
                                         "BUTTON13", "BUTTON14", "BUTTON15", "BUTTON16"};

const PresetBinding* BindingOf(const TreeNode* node) { return static_cast<const PresetBinding*>(node->data); }

int Sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

}  // namespace

const char* PresetVehicleName(int vehicle) {
  return vehicle >= 0 && vehicle < kPresetVehicles ? kVehicleNames[vehicle] : nullptr;
}

const char* PresetActionName(int action) { return action >= 0 && action < 30 ? kActionNames[action] : "BADCODE"; }

const char* PresetFunctionAction(int vehicle, int function) {
  if (vehicle < 0 || vehicle >= kPresetVehicles || function < 0 || function >= kPresetFunctions) return "BADCODE";
  return kActionNames[kFunctionActions[function][vehicle]];
}

bool PresetCodeIsValid(int code) {
  return (code >= kFirstKeyCode && code <= kLastKeyCode) || (code >= kFirstMouseCode && code <= kLastMouseCode) ||
         (code >= kFirstJoyCode && code <= kLastJoyCode);
}

const char* PresetControlName(int code) {
  if (code >= kFirstKeyCode && code <= kLastKeyCode) return kKeys[code - kFirstKeyCode].name;
  if (code >= kFirstMouseCode && code <= kLastMouseCode) return kMouseNames[code - kFirstMouseCode];
  if (code >= kFirstJoyCode && code < kFirstJoyCode + 16) return kJoyButtonNames[code - kFirstJoyCode];
  if (code >= kFirstJoyCode + 16 && code <= kLastJoyCode) return kJoyAxisNames[code - kFirstJoyCode - 16];
  return nullptr;
}

int PresetControlVirtualKey(int code) {
  return code >= kFirstKeyCode && code <= kLastKeyCode ? kKeys[code - kFirstKeyCode].virtualKey : kNone;
}

PresetBinding::PresetBinding(std::int32_t player_, std::int32_t slot_, std::int32_t device_, std::int32_t code_,
                             std::int32_t pairFlags_)
    : TreeNode(), link(this), player(player_), slot(slot_), vehicle((slot_ - kPresetFirstSlot) / kPresetFunctions),
      device(device_), code(code_), pairFlags(pairFlags_) {}

PresetBindingSet::~PresetBindingSet() {
  // List 1 holds only the link nodes inside the bindings: it is emptied, and list 0's
  // own destructor then deletes the bindings.
  ListForget(&list1);
}

void PresetBindingSetSelect(PresetBindingSet* set, int selector) {
  set->selector = selector ? 1 : 0;
  set->selected = selector ? &set->list1 : static_cast<NodeList*>(set);
}

int PresetBindingCompare(const PresetBinding& a, const PresetBinding& b, int selector) {
  if (selector) {
    if (a.player != b.player) return Sign(static_cast<long long>(a.player) - b.player);
    if (a.slot != b.slot) return Sign(static_cast<long long>(a.slot) - b.slot);
  }
  if (a.device != b.device) return Sign(static_cast<long long>(a.device) - b.device);
  if (a.code != b.code) return Sign(static_cast<long long>(a.code) - b.code);
  return Sign(static_cast<long long>(a.vehicle) - b.vehicle);
}

int PresetBindingSetSeek(PresetBindingSet* set, const PresetBinding* binding) {
  NodeList* list = set->selected;
  if (!ListCursor(list)) return 1;
  int c = PresetBindingCompare(*binding, *BindingOf(ListCursor(list)), set->selector);
  if (c < 0) {
    while (ListPrevious(list)) {
      const int earlier = PresetBindingCompare(*binding, *BindingOf(ListCursor(list)), set->selector);
      if (earlier >= 0) return earlier;
      c = earlier;
    }
  } else if (c > 0) {
    while (ListNext(list)) {
      const int later = PresetBindingCompare(*binding, *BindingOf(ListCursor(list)), set->selector);
      if (later <= 0) return later;
      c = later;
    }
  }
  return c;
}

void PresetBindingSetAdd(PresetBindingSet* set, PresetBinding* binding) {
  const int saved = set->selector;
  PresetBindingSetSelect(set, 1);
  if (PresetBindingSetSeek(set, binding) < 0)
    ListInsertBeforeCursor(&set->list1, &binding->link);
  else
    ListInsertAfterCursor(&set->list1, &binding->link);  // after an equal one: the older stays first
  PresetBindingSetSelect(set, 0);
  const int place = PresetBindingSetSeek(set, binding);
  if (place < 0) {
    ListInsertBeforeCursor(set, binding);
  } else if (place > 0) {
    ListInsertAfterCursor(set, binding);
  } else {
    auto* old = static_cast<PresetBinding*>(ListReplaceCursor(set, binding));
    if (old) {
      ListRemove(&set->list1, &old->link);
      delete old;
    }
  }
  PresetBindingSetSelect(set, saved);
}

void PresetBindingSetRemoveEqual(PresetBindingSet* set, const PresetBinding* probe) {
  PresetBindingSetSelect(set, 0);
  if (PresetBindingSetSeek(set, probe) != 0 || !ListCursor(set)) return;
  auto* found = static_cast<PresetBinding*>(ListRemoveCursor(set));
  ListRemove(&set->list1, &found->link);
  delete found;
}

namespace {

// The decimal fields of a line: runs of anything but blanks, commas, tabs and line
// ends, each read as a decimal integer (0 when it is not one).
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  for (char c : line) {
    if (c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r') {
      if (!field.empty()) fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) fields.push_back(std::move(field));
  return fields;
}

long FieldNumber(const std::vector<std::string>& fields, std::size_t i) {
  if (i >= fields.size()) return 0;
  char* end = nullptr;
  const long v = std::strtol(fields[i].c_str(), &end, 10);
  return v;
}

// The lines of the text, each cut at 254 characters as the reader's line buffer does.
std::vector<std::string> Lines(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = char(bytes[i]);
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else if (line.size() < 254) {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool RowInVocabulary(long player, long vehicle, long function, long device, long code, long flags) {
  return player >= 1 && player <= kPresetPlayers && vehicle >= 0 && vehicle < kPresetVehicles && function >= 0 &&
         function < kPresetFunctions && device >= 0 && device < kPresetDevices && PresetCodeIsValid(int(code)) &&
         flags >= 0 && flags <= (kPairFirstHalf | kPairSecondHalf);
}

// A preset far larger than every binding the vocabulary allows is not one.
constexpr std::uint64_t kPresetFileMax = 1u << 20;

}  // namespace

int PresetRead(const std::string& path, PresetBindingSet* set, bool* headerOnly) {
  if (headerOnly) *headerOnly = false;
  const auto size = plat::FileSize(path);
  std::vector<std::uint8_t> bytes;
  if (!size) return 0;
  if (*size > kPresetFileMax) {
    ConsolePrintf("ERROR: The control preset \"%s\" is too large to be one.", path.c_str());
    return 0;
  }
  if (!plat::ReadWholeFile(path, bytes)) return 0;
  const std::vector<std::string> lines = Lines(bytes);
  if (lines.empty()) return 0;
  std::size_t at = 0;
  {
    const auto header = Fields(lines[0]);
    if (!header.empty() && header[0] == "VFG=") {
      const long version = FieldNumber(header, 1);
      if (version != 1) {
        ConsolePrintf("ERROR: The control preset \"%s\" is of version %ld, not 1: nothing was applied.",
                      path.c_str(), version);
        return 0;
      }
      at = 1;
      if (lines.size() == 1) {
        if (headerOnly) *headerOnly = true;
        return 1;
      }
    }
  }
  int skipped = 0;
  for (; at < lines.size(); ++at) {
    const auto f = Fields(lines[at]);
    const long player = FieldNumber(f, 0);
    if (player == 0) break;
    const long vehicle = FieldNumber(f, 1), function = FieldNumber(f, 2), device = FieldNumber(f, 3),
               code = FieldNumber(f, 4);
    // The pair flags are the sixth field when the row has one (the controls screen writes
    // them), so that the script carries the inversions the preset was saved with.
    const long flags = f.size() >= 6 ? FieldNumber(f, 5) : 0;
    if (!RowInVocabulary(player, vehicle, function, device, code, flags)) {
      ++skipped;
      continue;
    }
    auto* binding = new (std::nothrow)
        PresetBinding(std::int32_t(player), std::int32_t(kPresetFirstSlot + vehicle * kPresetFunctions + function),
                      std::int32_t(device), std::int32_t(code), std::int32_t(flags));
    if (!binding) continue;
    PresetBindingSetAdd(set, binding);
  }
  if (skipped)
    ConsolePrintf("Warning: The control preset \"%s\" has %d rows outside the controls' vocabulary; they were skipped.",
                  path.c_str(), skipped);
  return 1;
}

std::string PresetText(const PresetBindingSet& set) {
  std::string text = "VFG= 001\r\n";
  char row[96];
  for (const TreeNode* node = ListFirst(&set); node; node = NodeNextOf(node)) {
    const PresetBinding& b = *BindingOf(node);
    std::snprintf(row, sizeof row, "%d, %d, %d, %d, %d, %d\r\n", b.player, b.vehicle,
                  (b.slot - kPresetFirstSlot) % kPresetFunctions, b.device, b.code, b.pairFlags);
    text += row;
  }
  text += "0, 0, 0, 0, 0, 0 \r\n";
  return text;
}

namespace {

bool Inverted(const PresetBinding& b) {
  const int function = (b.slot - kPresetFirstSlot) % kPresetFunctions;
  if (function >= 10 || b.pairFlags == 0) return false;
  return (function % 2 == 0) != ((b.pairFlags & kPairFirstHalf) != 0);
}

}  // namespace

std::string ControlsScriptText(const PresetBindingSet& set) {
  std::string text;
  int player = 0;
  char line[128];
  for (const TreeNode* node = ListFirst(&set); node; node = NodeNextOf(node)) {
    const PresetBinding& b = *BindingOf(node);
    if (b.player != player) {
      std::snprintf(line, sizeof line, "P%d = JOY%d\r\n", b.player, b.player);
      text += line;
      player = b.player;
    }
    const char* vehicle = PresetVehicleName(b.vehicle);
    const char* control = PresetControlName(b.code);
    const char* device = b.device == 0 ? "KEY" : b.device == 1 ? "MOUSE" : "JOY";
    std::snprintf(line, sizeof line, "%s.%s = %s.%s%s\r\n", vehicle ? vehicle : "BADCODE",
                  PresetFunctionAction(b.vehicle, (b.slot - kPresetFirstSlot) % kPresetFunctions), device,
                  control ? control : "NONE", b.device != 0 && Inverted(b) ? " -1" : "");
    text += line;
  }
  text += "ECHO \"**Controls.cfg executed**\" \r\n";
  return text;
}

int WriteControlsScript(const PresetBindingSet& set) {
  const std::string folder = GetConfigFolder();
  const std::string path = folder + "CONTROLS.CFG";
  const std::string text = ControlsScriptText(set);
  if (!plat::CreateFolderPath(folder) || !plat::WriteFileAtomic(path, text.data(), text.size())) {
    ConsolePrintf("ERROR: The controls script \"%s\" could not be written.", path.c_str());
    return 0;
  }
  return 1;
}

int ControlsApplyPreset(const char* name) {
  if (!name || !*name || !DataNameIsSafe(name)) return 0;
  const std::string path = FindConfigFile((std::string(name) + ".vfg").c_str());
  PresetBindingSet set;
  bool headerOnly = false;
  if (!PresetRead(path, &set, &headerOnly)) return 0;
  // A header with nothing behind it applies nothing: the script stays as it is.
  if (headerOnly) return 1;
  if (!WriteControlsScript(set)) return 0;
  g_controlsPending = 1;
  return 1;
}
