// Control presets and the controls script: reading ".vfg" files into the two-list set,
// the script's lines (player lines, the inversion rule, the ECHO line), the writer's
// format, and what a preset that cannot be read or a script that cannot be written do.
#include "game/frontend/control_presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/core/data/data_files.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kEcho = "ECHO \"**Controls.cfg executed**\" \r\n";

class ControlPresetsTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    InitConfigFolder();
    testsupport::CaptureConsole();
    g_controlsPending = 0;
  }
  void TearDown() override {
    testsupport::StopCapturingConsole();
    g_controlsPending = 1;
    TempHomeTest::TearDown();
  }
  void WritePreset(const std::string& name, const std::string& text) { home_.Write("CONFIG/" + name + ".vfg", text); }
  std::string Script() const { return home_.Read("CONFIG/CONTROLS.CFG"); }
  // The script of a preset of these rows, applied.
  std::string ScriptOf(const std::string& rows) {
    WritePreset("rows", rows);
    EXPECT_EQ(ControlsApplyPreset("rows"), 1);
    return Script();
  }
};

TEST_F(ControlPresetsTest, AHeaderlessRowGivesOnePlayerLineOneBindingAndTheEcho) {
  EXPECT_EQ(ScriptOf("1, 0, 0, 0, 209, 0\r\n0, 0, 0, 0, 0, 0 \r\n"),
            std::string("P1 = JOY1\r\nTANK.FORWARD = KEY.UPARROW\r\n") + kEcho);
  EXPECT_EQ(g_controlsPending, 1);
}

TEST_F(ControlPresetsTest, PresetsThatApplyNothingLeaveTheScriptAndTheFlag) {
  home_.Write("CONFIG/CONTROLS.CFG", "old");
  struct Case {
    const char* text;
    int answer;
  } cases[] = {
      {"VFG= 001", 1},                              // a header and nothing behind it
      {"VFG= 001\r\n", 1},
      {"VFG= 002\r\n1, 0, 0, 0, 209, 0\r\n", 0},    // another version
      {"", 0},                                      // no first line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WritePreset("p", c.text);
    testsupport::ClearConsoleLines();
    EXPECT_EQ(ControlsApplyPreset("p"), c.answer);
    EXPECT_EQ(Script(), "old");
    EXPECT_EQ(g_controlsPending, 0);
    EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), std::string(c.text).find("002") != std::string::npos)
        << testsupport::ConsoleText();
  }
  EXPECT_EQ(ControlsApplyPreset("missing"), 0);
  EXPECT_EQ(ControlsApplyPreset("../CONFIG/p"), 0);
  EXPECT_EQ(Script(), "old");
}

TEST_F(ControlPresetsTest, OneKeyDrivesOneFunctionPerVehicleAndTheLaterRowWins) {
  // SPACE for the tank's shell, then its camera; SPACE for the jeep's mortar too.
  const std::string script = ScriptOf(
      "VFG= 001\r\n1, 0, 10, 0, 216, 0\r\n1, 2, 10, 0, 216, 0\r\n1, 0, 13, 0, 216, 0\r\n0, 0, 0, 0, 0, 0 \r\n");
  EXPECT_EQ(script, std::string("P1 = JOY1\r\nTANK.CAMERA = KEY.SPACE\r\nJEEP.MORTAR = KEY.SPACE\r\n") + kEcho);
}

TEST_F(ControlPresetsTest, PlayerLinesComeBeforeEachRunOfAPlayersBindings) {
  // In list-0 order (device, code, vehicle): player 1 on A, player 2 on S, player 1 on D.
  const std::string script =
      ScriptOf("2, 0, 1, 0, 183, 0\r\n1, 0, 2, 0, 184, 0\r\n1, 0, 0, 0, 182, 0\r\n0, 0, 0, 0, 0, 0 \r\n");
  EXPECT_EQ(script, std::string("P1 = JOY1\r\nTANK.FORWARD = KEY.A\r\nP2 = JOY2\r\nTANK.BACKWARD = KEY.S\r\n"
                                "P1 = JOY1\r\nTANK.LEFT = KEY.D\r\n") +
                        kEcho);
}

TEST_F(ControlPresetsTest, TheRowsPairFlagsGiveTheInversions) {
  struct Case {
    int function, device, code, flags;
    const char* line;
  } cases[] = {
      {0, 2, 251, 2, "HELI.THRUST = JOY.VAXIS -1"},  // first function on the second half
      {0, 2, 250, 1, "HELI.THRUST = JOY.VAXIS"},
      {1, 2, 250, 1, "HELI.BRAKE = JOY.VAXIS -1"},   // second function on the first half
      {1, 2, 251, 2, "HELI.BRAKE = JOY.VAXIS"},
      {0, 2, 251, 0, "HELI.THRUST = JOY.VAXIS"},     // no pair flags: never
      {0, 1, 226, 2, "HELI.THRUST = MOUSE.VAXIS -1"},
      {0, 0, 209, 2, "HELI.THRUST = KEY.UPARROW"},   // keys: never
      {10, 3, 250, 1, "HELI.MISSILE = JOY.VAXIS"},   // single functions: never
      {8, 5, 254, 1, "HELI.ASCEND = JOY.NONE"},
      {9, 2, 257, 2, "HELI.DESCEND = JOY.NONE"},
      {12, 2, 232, 0, "HELI.BADCODE = JOY.BUTTON1"},  // a function the helicopter lacks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string row = "1, 4, " + std::to_string(c.function) + ", " + std::to_string(c.device) + ", " +
                            std::to_string(c.code) + ", " + std::to_string(c.flags) + "\r\n";
    EXPECT_EQ(ScriptOf("VFG= 001\r\n" + row + "0, 0, 0, 0, 0, 0 \r\n"),
              std::string("P1 = JOY1\r\n") + c.line + "\r\n" + kEcho);
  }
}

TEST_F(ControlPresetsTest, RowsOutsideTheVocabularyAreSkippedWithOneWarning) {
  const std::string script = ScriptOf(
      "VFG= 001\r\n5, 0, 0, 0, 209, 0\r\n1, 6, 0, 0, 209, 0\r\n1, 0, 17, 0, 209, 0\r\n1, 0, 0, 6, 209, 0\r\n"
      "1, 0, 0, 0, 224, 0\r\n1, 0, 0, 0, 260, 0\r\n1, 0, 0, 0, 209, 4\r\n-1, 0, 0, 0, 209, 0\r\n"
      "1, 0, 0, 0, 216, 0\r\n0, 0, 0, 0, 0, 0 \r\n1, 0, 1, 0, 220, 0\r\n");
  EXPECT_EQ(script, std::string("P1 = JOY1\r\nTANK.FORWARD = KEY.SPACE\r\n") + kEcho);
  EXPECT_EQ(testsupport::CountConsoleLines("Warning: "), 1) << testsupport::ConsoleText();
  EXPECT_EQ(testsupport::CountConsoleLines("rows.vfg"), 1) << testsupport::ConsoleText();
}

TEST_F(ControlPresetsTest, AScriptThatCannotBeWrittenIsAnErrorAndLeavesTheFlag) {
  // The configuration folder's place holds a file: neither folder nor script can be made.
  home_.Write("CONFIG", "in the way");
  PresetBindingSet set;
  PresetBindingSetAdd(&set, new PresetBinding(1, 20, 0, 209, 0));
  EXPECT_EQ(WriteControlsScript(set), 0);
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), 1) << testsupport::ConsoleText();
  EXPECT_EQ(g_controlsPending, 0);
}

TEST_F(ControlPresetsTest, TheWriterWritesTheFormatTheReaderTakesBack) {
  PresetBindingSet set;
  PresetBindingSetAdd(&set, new PresetBinding(2, 20 + 4 * 17 + 0, 3, 251, 2));
  PresetBindingSetAdd(&set, new PresetBinding(1, 20 + 3 * 17 + 12, 0, 202, 0));
  PresetBindingSetAdd(&set, new PresetBinding(1, 20, 0, 209, 0));
  const std::string text = PresetText(set);
  EXPECT_EQ(text,
            "VFG= 001\r\n1, 3, 12, 0, 202, 0\r\n1, 0, 0, 0, 209, 0\r\n2, 4, 0, 3, 251, 2\r\n0, 0, 0, 0, 0, 0 \r\n");
  WritePreset("again", text);
  PresetBindingSet back;
  ASSERT_EQ(PresetRead(FindConfigFile("again.vfg"), &back, nullptr), 1);
  EXPECT_EQ(PresetText(back), text);
  // List 1 holds the same bindings in (player, slot, ...) order.
  std::vector<int> slots;
  for (const TreeNode* n = ListFirst(&back.list1); n; n = NodeNextOf(n))
    slots.push_back(static_cast<const PresetBinding*>(NodeData(n))->slot);
  EXPECT_EQ(slots, (std::vector<int>{20, 20 + 3 * 17 + 12, 20 + 4 * 17}));
  PresetBinding probe(9, 20, 0, 202, 0);
  probe.vehicle = 3;
  PresetBindingSetRemoveEqual(&back, &probe);
  EXPECT_EQ(ListCount(&back), 2);
  EXPECT_EQ(ListCount(&back.list1), 2);
}

// Bindings added in any order, replacing each other and removed again: both lists stay
// in their orders, with list 1's cursor index at its place after every step.
TEST(PresetBindingSetTest, BothListsKeepTheirOrdersWhateverTheOrderOfAdding) {
  PresetBindingSet set;
  std::uint32_t seed = 4711;
  const auto draw = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % std::uint32_t(n));
  };
  for (int step = 0; step < 3000; ++step) {
    const int device = draw(3), code = kFirstKeyCode + draw(20), vehicle = draw(kPresetVehicles);
    auto* b = new PresetBinding(1 + draw(4), kPresetFirstSlot + vehicle * kPresetFunctions + draw(3), device, code, 0);
    if (step % 7 == 3) {
      PresetBindingSetRemoveEqual(&set, b);
      delete b;
    } else {
      PresetBindingSetAdd(&set, b);
      ASSERT_EQ(ListCursor(&set.list1), ListNodeAt(&set.list1, ListCursorIndex(&set.list1) - 1)) << step;
    }
    ASSERT_EQ(ListCount(&set), ListCount(&set.list1));
  }
  for (int list = 0; list < 2; ++list) {
    const NodeList& l = list ? set.list1 : static_cast<const NodeList&>(set);
    int n = 0;
    for (const TreeNode* node = ListFirst(&l); node && node->next; node = node->next, ++n)
      ASSERT_LT(PresetBindingCompare(*static_cast<const PresetBinding*>(node->data),
                                     *static_cast<const PresetBinding*>(node->next->data), list),
                0)
          << "list " << list << " at " << n;
  }
}

}  // namespace
