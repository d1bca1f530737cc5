// What the controls screen captures from the keyboard and the joysticks, apart from
// the screen so that it can be checked case by case.
#include <cctype>
#include <cstring>

#include "game/core/console/console_output.h"
#include "game/frontend/control_vocabulary.h"
#include "game/frontend/screens/controls/controls_screen.h"
#include "platform/display/window.h"
#include "platform/input/keys.h"

namespace {

constexpr int kKeyRows = kLastKeyCode - kFirstKeyCode + 1;
constexpr std::uint32_t kRightShiftScanCode = 0x36;

// The key table's codes, completed once: a row whose code is looked up from its name
// gets the code of the key that types the name's first character on this keyboard.
const int* KeyTable() {
  static int table[kKeyRows];
  static bool made = false;
  if (!made) {
    for (int row = 0; row < kKeyRows; ++row) {
      int vk = PresetControlVirtualKey(kFirstKeyCode + row);
      if (vk < 0) {
        const char* name = PresetControlName(kFirstKeyCode + row);
        const int looked = name && name[0] ? plat::KeyCodeForChar(name[0]) : -1;
        vk = looked > 0 ? (looked & 0xFF) : 0;
      }
      table[row] = vk;
    }
    made = true;
  }
  return table;
}

bool Active(std::int32_t value, std::int32_t centre, std::int32_t margin, bool positive) {
  return positive ? value > centre + margin : value < centre - margin;
}

}  // namespace

int ControlsKeyCode(plat::WParam key, plat::LParam lParam) {
  int vk = int(key & 0xFF);
  const std::uint32_t bits = std::uint32_t(lParam);
  const bool extended = (bits & plat::kKeyBitExtended) != 0;
  if (vk == plat::kKeyShift) vk = ((bits >> 16) & 0xFF) == kRightShiftScanCode ? plat::kKeyRShift : plat::kKeyLShift;
  else if (vk == plat::kKeyControl) vk = extended ? plat::kKeyRControl : plat::kKeyLControl;
  else if (vk == plat::kKeyAlt) vk = extended ? plat::kKeyRAlt : plat::kKeyLAlt;
  if (vk == 0) return 0;
  const int* table = KeyTable();
  for (int row = 0; row < kKeyRows; ++row)
    if (table[row] == vk) return kFirstKeyCode + row;
  return 0;
}

bool PresetNameIsValid(const char* name) {
  if (!name) return false;
  const std::size_t n = std::strlen(name);
  if (n < 1 || n > kPresetNameMax) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c) && c != ' ' && c != '-' && c != '_') return false;
  }
  return true;
}

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

bool IsBuiltInPreset(const char* name) {
  if (!name) return false;
  for (const char* builtIn : kBuiltInPresets)
    if (SameIgnoringCase(name, builtIn)) return true;
  return false;
}

std::vector<std::string> PresetListNames(const std::vector<std::string>& files) {
  std::vector<std::string> names(std::begin(kBuiltInPresets), std::end(kBuiltInPresets));
  for (const std::string& file : files) {
    if (file.size() < 5) continue;  // ".vfg" and at least one character
    const std::string name = file.substr(0, file.size() - 4);
    if (IsBuiltInPreset(name.c_str())) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || SameIgnoringCase(n, name);
    if (seen) continue;
    if (!PresetNameIsValid(name.c_str())) {
      ConsolePrintf("Warning: The control preset \"%s\" is not listed: a preset's name is 1 to 31 letters, digits, "
                    "blanks, '-' or '_'.",
                    file.c_str());
      continue;
    }
    names.push_back(name);
  }
  return names;
}

plat::JoystickState NeutralJoystickState(const std::int32_t min[6], const std::int32_t max[6]) {
  plat::JoystickState s;
  for (int a = 0; a < 6; ++a) s.axes[a] = std::int32_t((std::int64_t(min[a]) + max[a]) / 2);
  return s;
}

std::vector<int> JoystickCaptureStep(JoystickCaptureState& stored, const plat::JoystickState& now,
                                     const std::int32_t min[6], const std::int32_t max[6]) {
  std::vector<int> released;
  int code = kFirstJoyCode;
  for (int b = 0; b < 12; ++b, ++code) {
    const bool was = stored.buttons[b] != 0, is = now.buttons[b] != 0;
    if (was && !is) released.push_back(code);
    stored.buttons[b] = now.buttons[b];
  }
  const std::uint32_t hat = now.pov[0];
  for (int k = 0; k < 4; ++k, ++code) {
    if (hat == stored.hat) continue;
    // Only the four exact directions count: a diagonal is none of them.
    if (stored.hat == std::uint32_t(k * 9000)) released.push_back(code);
  }
  stored.hat = hat;
  for (int a = 0; a < 6; ++a) {
    const std::int64_t centre = (std::int64_t(min[a]) + max[a]) / 2;
    // The margin is a sixteenth of the travel (of the range, not of its ends' sum,
    // which is about zero for a range around zero).
    const std::int64_t margin = (std::int64_t(max[a]) - min[a]) / 16;
    for (int half = 0; half < 2; ++half, ++code) {
      const bool positive = half == 1;
      const bool was = Active(stored.axes[a], std::int32_t(centre), std::int32_t(margin), positive);
      const bool is = Active(now.axes[a], std::int32_t(centre), std::int32_t(margin), positive);
      if (was && !is) released.push_back(code);
    }
    stored.axes[a] = now.axes[a];
  }
  return released;
}
