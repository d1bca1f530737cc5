// The controls script and the UI file in the real program: a fresh user folder gets
// "CONFIG/CONTROLS.CFG" written from the built-in default preset, which runs before
// the first game, so the default keys drive; the UI file a start saved is read back by
// the next; a save that cannot be written leaves the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

namespace fs = std::filesystem;
using testsupport::Pixels;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::Shot;
using testsupport::SunGame;

namespace {

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The one UI file of the user's configuration folder ("<first player>.UI").
fs::path UiFile(const ScriptedProgram& program) {
  fs::path found;
  if (fs::is_directory(program.home() / "CONFIG"))
    for (const auto& entry : fs::directory_iterator(program.home() / "CONFIG"))
      if (entry.path().extension() == ".UI") found = entry.path();
  return found;
}

// The tank chosen at 2 s is let go by the lift at about 10.3 s; the default preset's
// UPARROW opens its throttle from 10.54 s.
std::string TankScript(bool press) {
  return std::string("t2040 con vehicle 1 tank\n"
                     "t10200 shot lift.bmp\n") +
         (press ? "t10540 key UPARROW down\n" : "") +
         "t13000 shot drive.bmp\n"
         "t13040 quit\n";
}

TEST(ControlsRun, AFreshHomeGetsTheDefaultPresetsScriptAndItsKeysDriveTheTank) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = program.Run(TankScript(true), SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run));
  const fs::path script = program.home() / "CONFIG" / "CONTROLS.CFG";
  ASSERT_TRUE(fs::is_regular_file(script)) << run.result.out;
  const std::string text = ReadText(script);
  EXPECT_NE(text.find("P1 = JOY1\r\n"), std::string::npos);
  EXPECT_NE(text.find("TANK.FORWARD = KEY.UPARROW\r\n"), std::string::npos);
  EXPECT_NE(text.find("JET.THRUST = JOY.THROTTLE\r\n"), std::string::npos);
  EXPECT_NE(text.find("HELI.PITCHDOWN = JOY.VAXIS -1\r\n"), std::string::npos);
  const std::string echo = "ECHO \"**Controls.cfg executed**\" \r\n";
  ASSERT_GT(text.size(), echo.size());
  EXPECT_EQ(text.substr(text.size() - echo.size()), echo);
  EXPECT_TRUE(run.Contains("**Controls.cfg executed**")) << run.result.out;
  // Nothing of the sort lies in the program folder any more.
  EXPECT_FALSE(fs::exists(program.program() / "Data" / "CONFIG" / "controls.cfg"));

  // Off the lift: the chase camera behind the moving tank, not the bunker's view.
  const Pixels lift = Shot(program, "lift.bmp", "controls_tank_lift");
  const Pixels drive = Shot(program, "drive.bmp", "controls_tank_drive");
  ASSERT_EQ(lift.size(), 640u * 480u);
  ASSERT_EQ(drive.size(), 640u * 480u);
  EXPECT_GT(testsupport::ChangedShare(lift, drive, 24), 0.04);
  // Without the key the same world goes on until the press, and parts from it.
  ScriptedProgram quiet("gfx_opengl");
  const ScriptRun still = quiet.Run(TankScript(false), SunGame());
  ASSERT_EQ(still.result.exitCode, 0) << still.result.out;
  EXPECT_TRUE(testsupport::TracesPartBetween(run, still, 10540, 10800));
}

TEST(ControlsRun, ASecondStartReadsTheUiFileTheFirstSavedAndAFailedSaveKeepsIt) {
  ScriptedProgram program("gfx_opengl");
  testsupport::ScriptRunOptions options;
  options.frameMs = 40;
  // The menu step after start-up saves the record, with the command line's detail.
  options.args = {"+detail", "object", "37"};
  const ScriptRun first = program.Run("t800 quit\n", options);
  ASSERT_TRUE(testsupport::RanCleanly(first, {})) << first.result.out;
  const fs::path ui = UiFile(program);
  ASSERT_FALSE(ui.empty()) << "no UI file was saved";
  EXPECT_NE(ReadText(ui).find("[TARVEXII]\r\nCONFIGVERSION=1\r\nSIZEOFUIDATA=1188\r\n"), std::string::npos);

  options.args = {};
  const ScriptRun second = program.Run("t400 con detail object\nt800 quit\n", options);
  ASSERT_TRUE(testsupport::RanCleanly(second, {"Object detail = 37"}));
  const std::string saved = ReadText(ui);

  // A configuration folder that cannot be written: the save fails and says so, and the
  // old file stays as it was.
  fs::permissions(program.home() / "CONFIG", fs::perms::owner_write, fs::perm_options::remove);
  options.args = {"+detail", "object", "12"};
  const ScriptRun third = program.Run("t800 quit\n", options);
  fs::permissions(program.home() / "CONFIG", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(third.result.exitCode, 0) << third.result.out;
  if (::geteuid() != 0) EXPECT_TRUE(third.Contains("could not be written")) << third.result.out;
  EXPECT_EQ(ReadText(ui), saved);
}

}  // namespace
