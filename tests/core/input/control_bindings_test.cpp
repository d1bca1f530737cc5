#include "game/core/input/control_bindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tests/core/console/console_test_util.h"
#include "game/app/app.h"
#include "game/core/input/key_bindings.h"
#include "game/frontend/control_presets.h"
#include "platform/system/files.h"
#include "platform/input/keys.h"
#include "platform/display/window.h"

namespace {

using consoletest::g_calls;
using consoletest::g_lines;
using Lines = std::vector<std::string>;

// The lines ApplyControlBindings runs, as the console hands them to "bind" and
// "jbind" (both recorded here).
class ControlBindingTest : public consoletest::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    FreeControlBindings();
    Register({"bind", "jbind"});
  }
  void TearDown() override {
    FreeControlBindings();
    ConsoleTest::TearDown();
  }
  // Runs lines as the console does: each one it does not know is offered here.
  static void Run(const char* lines) { ASSERT_EQ(ExecuteCommandLine(lines), kResultOk); }

  struct Axes {
    std::array<std::uint8_t, 6> map{0, 1, 2, 3, 4, 5};
    std::array<std::uint8_t, 6> sources{};
    std::array<float, 6> mouseScales{1, 1, 1, 1, 1, 1};
    std::array<float, 6> scales{1, 1, 1, 1, 1, 1};
  };
  static Axes Apply(int player, int vehicleClass) {
    Axes a;
    g_calls.clear();
    ApplyControlBindings(player, vehicleClass, a.map.data(), a.sources.data(), a.mouseScales.data(),
                         a.scales.data());
    return a;
  }
  static std::vector<ControlBinding> Recorded() {
    std::vector<ControlBinding> out;
    for (ListNode* n = ControlBindings().first(); n->next; n = n->next) out.push_back(*n->Owner<ControlBinding>());
    return out;
  }
};

TEST_F(ControlBindingTest, ActionTableFollowsTheNames) {
  const ControlAction* t = ControlActionTable();
  struct Row {
    int index;
    const char* name;
    std::uint16_t code;
    int vehicleClass, direction;
    const char* command;
  };
  const Row rows[] = {
      {0, "JEEP.FORWARD", 0x8002, 4, 1, "+throttle_up"},   {8, "JEEP.CAMERA", 0, 4, 1, "camera"},
      {9, "JET.ROLLLEFT", 0x8000, 1, -1, "+left"},         {13, "JET.YAWLEFT", 0x8005, 1, -1, "+rudder_left"},
      {16, "JET.BRAKE", 0x8002, 1, -1, "+throttle_down"},  {20, "JET.BOMBCAM", 0x4003, 1, 1, "+fire"},
      {34, "HELI.DESCEND", 0x4004, 0, 1, "+fire"},         {43, "TANK.TURRETDOWN", 0x8001, 3, -1, "+down"},
      {45, "TANK.SUICIDE", 0, 3, 1, "+killself"},          {55, "ASV.MINE", 0x4002, 5, 1, "+fire"},
      {67, "BOAT.SAMCAM", 0x4003, 2, 1, "+fire"},          {70, "BOAT.CAMERA", 0, 2, 1, "camera"},
  };
  for (const Row& r : rows) {
    const ControlAction& a = t[r.index];
    EXPECT_STREQ(a.name, r.name);
    EXPECT_EQ(a.outputCode, r.code) << r.name;
    EXPECT_EQ(a.vehicleClass, r.vehicleClass) << r.name;
    EXPECT_EQ(a.direction, r.direction) << r.name;
    EXPECT_STREQ(ControlCommandName(a.commandKind), r.command) << r.name;
    EXPECT_EQ(a.number, r.index + 1);
  }
}

TEST_F(ControlBindingTest, LinesAreTakenOrNot) {
  struct Case {
    const char* line;
    bool taken;
    int device = -1;  // of the recorded binding; -1: none recorded
    int control = 0;
    float value0 = 1.0f, value1 = 0.0f, value2 = 0.0f, value3 = 0.0f;
  };
  const Case cases[] = {
      {"TANK.FORWARD = JOY.THROTTLE", true, kControlJoy, 2},
      {"tank.forward=joy.throttle 2.5", true, kControlJoy, 2, 1.0f},
      {"TANK.FORWARD = JOY.THROTTLE -3", true, kControlJoy, 2, -1.0f},
      {"TANK.FORWARD = JOY.THROTTLE 0.5 7 -9 3 99 99", true, kControlJoy, 2, 0.5f, 7.0f, -1.0f, 3.0f},
      {"JEEP.MORTAR = KEY./", true, kControlKey, FindKeyName("/")},
      {"JEEP.MORTAR = KEY.=", true, kControlKey, FindKeyName("=")},
      {"JEEP.MORTAR\tKEY.SPACE", true, kControlKey, FindKeyName("SPACE")},
      {"HELI.GUN = JOY.BUTTON16", true, kControlJoy, 19},
      {"JET.PITCHUP = MOUSE.VAXIS", true, kControlMouse, 1},
      {"JEEP.FORWARD = PAD.X", false},
      {"JEEP.FORWARD JOY", false},
      {"JEEP.FORWARD = JOY.", false},
      {"JEEP.FORWARD = JOY.BUTTON17", false},
      {"JEEP.FLY = KEY.A", false},
      {"JEEP.FORWARD = KEY.F17", false},
      {"JEEP.FORWARD", false},
      {"P5", false},
      // A value that is not a whole number (NaN would poison the axis) refuses the line.
      {"TANK.FORWARD = JOY.THROTTLE nan", false},
      {"TANK.FORWARD = JOY.THROTTLE 0.5 inf", false},
      {"TANK.FORWARD = JOY.THROTTLE 0.5x", false},
      {"TANK.FORWARD = JOY.THROTTLE 1 2 3 abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FreeControlBindings();
    g_lines.clear();
    Run(c.line);
    const std::vector<ControlBinding> got = Recorded();
    if (!c.taken) {
      EXPECT_TRUE(got.empty());
      ASSERT_EQ(g_lines.size(), 1u);
      EXPECT_EQ(g_lines[0].rfind("Command not found: ", 0), 0u);
      continue;
    }
    EXPECT_TRUE(g_lines.empty());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].device, c.device);
    EXPECT_EQ(got[0].control, std::uint32_t(c.control));
    EXPECT_EQ(got[0].player, 1);
    EXPECT_EQ(got[0].joystick, 1);
    EXPECT_FLOAT_EQ(got[0].value0, c.value0);
    EXPECT_FLOAT_EQ(got[0].value1, c.value1);
    EXPECT_FLOAT_EQ(got[0].value2, c.value2);
    EXPECT_FLOAT_EQ(got[0].value3, c.value3);
  }
}

TEST_F(ControlBindingTest, HeadersChooseThePlayerAndDuplicatesAreKeptOnce) {
  Run("JEEP.LEFT = KEY.LEFTARROW; JEEP.LEFT = KEY.LEFTARROW; JEEP.LEFT = KEY.LEFTARROW 0.5");
  Run("p2; HELI.GUN = JOY.BUTTON3");
  Run("P3 = JOY1; TANK.SHELL = KEY.SPACE");
  Run("JOY4; TANK.CAMERA = KEY.C");
  EXPECT_TRUE(g_lines.empty());
  const std::vector<ControlBinding> got = Recorded();
  ASSERT_EQ(got.size(), 5u);
  const int players[] = {1, 1, 2, 3, 3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(got[i].player, players[i]) << i;
    EXPECT_EQ(got[i].joystick, players[i]) << i;  // the number of a JOY token is not used
  }

  // Header lines with more than they take say so and still take effect.
  g_lines.clear();
  Run("P4 = JOY4 extra; JOY1 x; P2 nonsense");
  EXPECT_EQ(g_lines, (Lines{"Extra ignored on command line P4", "Extra ignored on command line JOY1",
                            "Extra ignored on command line P2"}));
  Run("JEEP.SUICIDE = KEY.K");
  EXPECT_EQ(Recorded().back().player, 2);
}

TEST_F(ControlBindingTest, ApplyMakesBindLinesForThePlayerAndClass) {
  Run("JEEP.MORTAR = KEY.SPACE; JEEP.FORWARD = KEY.UPARROW; JEEP.CAMERA = KEY.C; JEEP.SUICIDE = MOUSE.RIGHT");
  Run("JEEP.RELEASEFLAG = JOY.BUTTON2; JEEP.LEFT = JOY.BUTTON5");
  // A console line ends at ';', so only a direct call can name that key.
  EXPECT_EQ(ParseControlBinding("jeep.brake", "= KEY.;"), 1);
  Run("JEEP.RIGHT = KEY.\\");
  Run("TANK.SHELL = KEY.SPACE");
  Run("p2; HELI.GUN = JOY.BUTTON3; JEEP.MORTAR = MOUSE.LEFT");
  Run("P3; JEEP.MORTAR = KEY.X");

  Apply(1, kControlJeep);
  EXPECT_EQ(g_calls, (Lines{"bind|SPACE \"+fire 1 1\"", "bind|UPARROW \"+throttle_up 1\"", "bind|C \"camera 1\"",
                            "bind|RBUTTON \"+killself 1\"", "jbind|1 2 \"+fire 1 4\"", "jbind|1 5 \"+left 1\"",
                            "bind|\";\" \"+throttle_down 1\"", "bind|\\ \"+right 1\""}));
  Apply(2, kControlHeli);
  EXPECT_EQ(g_calls, Lines{"jbind|2 3 \"+fire 2 2\""});
  Apply(2, kControlJeep);
  EXPECT_EQ(g_calls, Lines{"bind|LBUTTON \"+fire 2 1\""});
  Apply(4, kControlJeep);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(ControlBindingTest, ApplyLinesBindTheRealKeys) {
  // The generated lines through the real "bind", the ';' key included.
  UnregisterCommands(&tag_);
  plat::WindowDesc desc;
  desc.flags = plat::kWindowHidden;
  g_mainWindow = plat::WindowCreate(desc);
  ASSERT_EQ(KeyBindInit(), kResultOk);
  Register({"jbind", "+fire", "+throttle_down"});
  Run("JEEP.MORTAR = KEY.SPACE");
  EXPECT_EQ(ParseControlBinding("jeep.brake", "= KEY.;"), 1);
  g_lines.clear();
  Apply(1, kControlJeep);
  EXPECT_TRUE(g_lines.empty());
  ASSERT_NE(g_keyBindings[plat::kKeySpace], nullptr);
  ButtonCommandDown(g_keyBindings[plat::kKeySpace]);
  const KeyName& semicolon = KeyNameTable()[FindKeyName(";")];
  ASSERT_NE(g_keyBindings[semicolon.code], nullptr);
  ButtonCommandDown(g_keyBindings[semicolon.code]);
  EXPECT_EQ(g_calls, (Lines{"+fire|1 1", "+throttle_down|1"}));
  UnbindAllKeys();
  plat::WindowDestroy(g_mainWindow);
  g_mainWindow = nullptr;
}

TEST_F(ControlBindingTest, ApplySetsUpTheAxes) {
  Run("JET.THRUST = JOY.VAXIS 0.5; JET.PITCHUP = JOY.VAXIS -0.25; JET.YAWLEFT = JOY.HAXIS");
  Run("JET.ROLLLEFT = MOUSE.HAXIS 0.75; JET.MISSILE = MOUSE.VAXIS; JET.GUN = JOY.RUDDER");
  Run("P3; JET.BRAKE = JOY.RUDDER");
  const Axes a = Apply(1, kControlJet);
  EXPECT_TRUE(g_calls.empty());
  // Y moved from the throttle output to the pitch output; X went to the rudder output.
  EXPECT_EQ(a.map, (std::array<std::uint8_t, 6>{kAxisNoSource, 1, kAxisNoSource, 3, 4, 0}));
  EXPECT_FLOAT_EQ(a.scales[1], -0.25f);
  EXPECT_FLOAT_EQ(a.scales[2], 0.5f);
  EXPECT_FLOAT_EQ(a.scales[5], 1.0f);
  // The mouse drives the roll output; a weapon on a mouse axis does nothing.
  EXPECT_EQ(a.sources, (std::array<std::uint8_t, 6>{kSourceMouseX, 0, 0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(a.mouseScales[0], 0.75f);
  EXPECT_FLOAT_EQ(a.mouseScales[1], 1.0f);

  const Axes other = Apply(1, kControlTank);
  EXPECT_EQ(other.map, (std::array<std::uint8_t, 6>{0, 1, 2, 3, 4, 5}));
}


// The script the game writes from the shipped default preset: every line but its
// closing ECHO is a binding line, and for player 1 every function of every vehicle has
// a key (the ground vehicles' BRAKE is no function of a preset: their BACKWARD brakes).
// No key drives two functions of one vehicle, and none of the keys the program binds
// itself or that scripts and run tests bind (ESC, TAB, F1, F5, F6, RETURN, the console
// key) is taken.
TEST_F(ControlBindingTest, TheShippedControlsBindEveryFunctionOfEveryVehicle) {
  PresetBindingSet preset;
  ASSERT_EQ(PresetRead(std::string(TARVEX_TEST_GAME_DIR) + "/Data/CONFIG/default.vfg", &preset, nullptr), 1);
  const std::string text = ControlsScriptText(preset);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (line.rfind("ECHO ", 0) == 0) continue;
    ++lines;
    Run(line.c_str());
  }
  EXPECT_TRUE(g_lines.empty()) << g_lines.front();
  ASSERT_EQ(Recorded().size() + 1, lines) << "every line but the player's is a binding";

  const ControlAction* actions = ControlActionTable();
  for (int vehicleClass = 0; vehicleClass < 6; ++vehicleClass) {
    std::vector<std::string> keys;
    Apply(1, vehicleClass);
    for (const std::string& call : g_calls) {
      if (call.rfind("bind|", 0) != 0) continue;
      const std::string key = call.substr(5, call.find(' ') - 5);
      EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << key << " twice in " << call;
      keys.push_back(key);
      for (const char* taken : {"ESC", "TAB", "F1", "F5", "F6", "RETURN", "`"}) EXPECT_NE(key, taken);
    }
    for (int a = 0; a < kControlActionCount; ++a) {
      const std::string name = actions[a].name;
      if (actions[a].vehicleClass != vehicleClass) continue;
      if (name.ends_with(".BRAKE") && vehicleClass != kControlJet && vehicleClass != kControlHeli) continue;
      bool bound = false;
      for (const ControlBinding& b : Recorded())
        bound = bound || (b.player == 1 && b.action == std::uint32_t(a) && b.device == kControlKey);
      EXPECT_TRUE(bound) << name << " has no key";
    }
  }
  // Only player 1 is bound, on today's lines too: the tank forward on the up arrow, its
  // shell on the space bar, the jet's thrust on the joystick's throttle.
  for (const ControlBinding& b : Recorded()) EXPECT_EQ(b.player, 1);
  const std::string start = text.substr(0, text.find('\n'));
  EXPECT_EQ(start, "P1 = JOY1\r");
  for (const char* line :
       {"\nTANK.FORWARD = KEY.UPARROW\r\n", "\nTANK.SHELL = KEY.SPACE\r\n", "\nJET.THRUST = JOY.THROTTLE\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

}  // namespace
