// What the controls screen captures, case by case: the key messages that name a row of
// the key table (and the keys that never do), the joystick's buttons, hat and axis
// halves between two polls, and the names the preset list shows for the files found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frontend/control_vocabulary.h"
#include "game/frontend/screens/controls/controls_screen.h"
#include "platform/input/keys.h"
#include "tests/support/program/console_capture.h"

namespace {

std::string NameOf(int code) {
  const char* name = code ? PresetControlName(code) : nullptr;
  return name ? name : "";
}

plat::LParam KeyBits(unsigned scan, bool extended = false, bool repeat = false) {
  return plat::LParam(1u | (scan << 16) | (extended ? plat::kKeyBitExtended : 0u) | (repeat ? plat::kKeyBitWasDown : 0u));
}

int FirstRowOf(const char* name) {
  for (int code = kFirstKeyCode; code <= kLastKeyCode; ++code)
    if (NameOf(code) == name) return code;
  return 0;
}

TEST(ControlsKeyCaptureTest, KeysNameTheirRowAndSomeNeverDo) {
  struct Case {
    const char* what;
    plat::WParam key;
    plat::LParam bits;
    const char* name;  // "" for no capture
  } cases[] = {
      {"a letter", plat::kKeyA, KeyBits(0x1E), "A"},
      {"a function key", plat::kKeyF4, KeyBits(0x3E), "F4"},
      {"left shift by its scan code", plat::kKeyShift, KeyBits(0x2A), "LSHIFT"},
      {"right shift by its scan code", plat::kKeyShift, KeyBits(0x36), "RSHIFT"},
      {"left control", plat::kKeyControl, KeyBits(0x1D), "LCONTROL"},
      {"right control by the extended bit", plat::kKeyControl, KeyBits(0x1D, true), "RCONTROL"},
      {"the keypad's Enter", plat::kKeyReturn, KeyBits(0x1C, true), "RETURN"},
      {"Escape", plat::kKeyEscape, KeyBits(0x01), ""},
      {"Print Screen", plat::kKeyPrintScreen, KeyBits(0x37, true), ""},
      {"Scroll Lock", plat::kKeyScrollLock, KeyBits(0x46), ""},
      {"Pause", plat::kKeyPause, KeyBits(0x45), ""},
      {"the backquote", plat::kKeyBackquote, KeyBits(0x29), ""},
      {"Insert", plat::kKeyInsert, KeyBits(0x52, true), ""},
      {"backslash", plat::kKeyBackslash, KeyBits(0x2B), ""},
      {"left Alt", plat::kKeyAlt, KeyBits(0x38), ""},
      {"right Alt", plat::kKeyAlt, KeyBits(0x38, true), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NameOf(ControlsKeyCode(c.key, c.bits)), c.name);
  }
  // Both Enter keys take the first of the two RETURN rows.
  EXPECT_EQ(ControlsKeyCode(plat::kKeyReturn, KeyBits(0x1C, true)), FirstRowOf("RETURN"));
  EXPECT_EQ(ControlsKeyCode(plat::kKeyReturn, KeyBits(0x1C)), FirstRowOf("RETURN"));
}

// A joystick reading of a stick position, a hat and buttons held.
plat::JoystickState Reading(int x, std::uint32_t hat = plat::kPovCentred, std::vector<int> buttons = {}) {
  plat::JoystickState s;
  s.axes[0] = x;
  s.pov[0] = hat;
  for (int b : buttons) s.buttons[b - 1] = 0x80;
  return s;
}

TEST(ControlsJoystickCaptureTest, ControlsAreCapturedWhenLetGo) {
  constexpr std::uint32_t kUp = 0, kUpRight = 4500, kRight = 9000, kCentre = plat::kPovCentred;
  const std::int32_t min[6] = {-32768, -32768, -32768, -32768, -32768, -32768};
  const std::int32_t max[6] = {32767, 32767, 32767, 32767, 32767, 32767};
  struct Case {
    const char* what;
    std::vector<plat::JoystickState> readings;  // after a centred start
    std::vector<std::vector<int>> released;     // at each reading
  } cases[] = {
      {"the stick left and back: 248 on the way back", {Reading(-30000), Reading(0)}, {{}, {248}}},
      {"the stick right and back: 249", {Reading(30000), Reading(0)}, {{}, {249}}},
      // A sixteenth of the travel reads as centre: a stick's noise binds nothing.
      {"noise around the centre", {Reading(-1500), Reading(1500), Reading(0)}, {{}, {}, {}}},
      {"the hat from up to a diagonal", {Reading(0, kUp), Reading(0, kUpRight)}, {{}, {244}}},
      {"the hat from the centre to a diagonal and back",
       {Reading(0, kUpRight), Reading(0, kCentre)},
       {{}, {}}},
      {"the hat right and back", {Reading(0, kRight), Reading(0, kCentre)}, {{}, {245}}},
      {"button 3 and button 12", {Reading(0, kCentre, {3, 12}), Reading(0)}, {{}, {234, 243}}},
      {"a button beyond the twelfth", {Reading(0, kCentre, {13}), Reading(0)}, {{}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JoystickCaptureState stored;
    JoystickCaptureStep(stored, NeutralJoystickState(min, max), min, max);
    for (std::size_t i = 0; i < c.readings.size(); ++i)
      EXPECT_EQ(JoystickCaptureStep(stored, c.readings[i], min, max), c.released[i]) << "reading " << i;
  }
  // A joystick that cannot be read is taken as let go: what was held is captured.
  JoystickCaptureState stored;
  JoystickCaptureStep(stored, Reading(32767, kUp, {1}), min, max);
  EXPECT_EQ(JoystickCaptureStep(stored, NeutralJoystickState(min, max), min, max), (std::vector<int>{232, 244, 249}));
}

TEST(ControlsPresetListTest, BuiltInsFirstThenTheFilesOnceEach) {
  testsupport::CaptureConsole();
  const std::vector<std::string> names = PresetListNames({
      "Default.vfg",                                      // a built-in in another case
      "zeta.vfg", "x.vfg",                                // x.vfg: five characters, one letter
      ".vfg",                                             // four characters: no name
      "ZETA.vfg",                                         // zeta again
      "MYKEYS.vfg", "far too long a name for a preset.vfg",  // 32 characters
      "bad;name.vfg",                                     // not a file name a preset may have
      "with blank-and_more.vfg",
  });
  const std::string console = testsupport::ConsoleText();
  testsupport::StopCapturingConsole();
  EXPECT_EQ(names, (std::vector<std::string>{"default", "default2", "4joypads", "blank", "zeta", "x", "MYKEYS",
                                             "with blank-and_more"}));
  EXPECT_NE(console.find("Warning: The control preset \"far too long a name for a preset.vfg\" is not listed"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("Warning: The control preset \"bad;name.vfg\" is not listed"), std::string::npos);
}

TEST(ControlsPresetListTest, PresetNamesAreFileNames) {
  for (const char* good : {"MYKEYS", "x", "two words", "a-b_c", "1234567890123456789012345678901"})
    EXPECT_TRUE(PresetNameIsValid(good)) << good;
  for (const char* bad : {"", "../up", "a/b", "a\\b", "C:x", "dot.name", "12345678901234567890123456789012"})
    EXPECT_FALSE(PresetNameIsValid(bad)) << bad;
  EXPECT_TRUE(IsBuiltInPreset("BLANK"));
  EXPECT_FALSE(IsBuiltInPreset("blanks"));
}

}  // namespace
