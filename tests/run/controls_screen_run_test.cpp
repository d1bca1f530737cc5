// The controls set-up screen in the real program, as a player reaches and uses it: a
// name typed on the name screen, the main menu, the gear, the options' Controls tab;
// there TANK FORWARD chosen and W pressed, the joystick page with the stick moved left
// and back and the hat from up to a diagonal, the preset saved as "MYKEYS", Back with a
// change asking first, Alt+F4 taken as a key to bind, not a quit; then back through
// the options to the main menu, its single-player tab, the map table and a game on Sun
// in which W drives the tank. A restart lists "MYKEYS" and loads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/menu_shots.h"
#include "tests/support/program/script_steps.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

namespace fs = std::filesystem;
using testsupport::Pixels;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Pixels Shot(const ScriptedProgram& program, const std::string& file) {
  return testsupport::ReadMenuShot(program, file, "controls_screen_").pixels;
}

// From the title to the controls screen: a name typed, the name screen's `route`
// button (x), the main menu's gear, the options' Controls tab (f290: the screen).
std::string ToTheControlsScreen(int routeX) {
  return "f30 key SPACE tap\n"
         "f52 key BACKSPACE tap\nf54 key BACKSPACE tap\nf56 key BACKSPACE tap\nf58 key BACKSPACE tap\n"
         "f60 type ABE\n" +
         testsupport::frame_steps::Click(82, routeX, 338) +
         "f180 mouse 40 30 left down\nf181 mouse 40 30 left up\n"
         "f230 mouse 501 30 left down\nf231 mouse 501 30 left up\n";
}

// The first run; `drive` presses W once the tank is off the lift.
std::string FirstScript(bool drive) {
  return ToTheControlsScreen(228) +
         "f290 shot controls.bmp\n"
         // TANK FORWARD, then W.
         "f292 mouse 140 45 left down\nf293 mouse 140 45 left up\n"
         "f296 key W tap\n"
         "f300 shot assigned.bmp\n"
         // The joystick page: TANK LEFT chosen, whose stick's x the stick left and back
         // unbinds and, once more, binds again; then the hat from up to a diagonal on
         // TANK FORWARD.
         "f302 mouse 40 100 left down\nf303 mouse 40 100 left up\n"
         "f332 mouse 140 77 left down\nf333 mouse 140 77 left up\n"
         "f340 joy 1 axis x -30000\n"
         "f346 joy 1 axis x 0\n"
         "f352 shot unbound.bmp\n"
         "f356 joy 1 axis x -30000\n"
         "f362 joy 1 axis x 0\n"
         "f364 mouse 140 45 left down\nf365 mouse 140 45 left up\n"
         "f368 joy 1 hat up\n"
         "f374 joy 1 hat up-right\n"
         "f380 joy 1 hat centre\n"
         "f386 shot joystick.bmp\n"
         // The name entry: "default" rubbed out, MYKEYS typed, Enter saves.
         "f392 mouse 40 189 left down\nf393 mouse 40 189 left up\n"
         "f395 key BACKSPACE tap\nf397 key BACKSPACE tap\nf399 key BACKSPACE tap\nf401 key BACKSPACE tap\n"
         "f403 key BACKSPACE tap\nf405 key BACKSPACE tap\nf407 key BACKSPACE tap\n"
         "f410 type MYKEYS\n"
         "f416 shot entry.bmp\n"
         "f418 key RETURN tap\n"
         "f424 shot saved.bmp\n"
         // A change (button 2 on TANK BACK), then Esc: the question; No stays.
         "f426 mouse 140 61 left down\nf427 mouse 140 61 left up\n"
         "f430 joy 1 button 2 down\nf436 joy 1 button 2 up\n"
         "f444 key ESC tap\n"
         "f454 shot discard.bmp\n"
         "f456 key N tap\n"
         "f464 shot kept.bmp\n"
         // The keyboard page again, TANK BACK chosen and Alt+F4 pressed: the screen takes
         // it as the key F4, and the program goes on.
         "f466 mouse 40 44 left down\nf467 mouse 40 44 left up\n"
         "f496 mouse 140 61 left down\nf497 mouse 140 61 left up\n"
         "f500 shot keyboard.bmp\n"
         "f502 key ALT down\nf504 key F4 tap\n"
         "f508 shot altf4.bmp\n"
         "f510 key ALT up\n"
         "f514 shot altup.bmp\n"
         // Esc asks again; Yes leaves the changes since the save for the options, whose
         // Esc goes back to the main menu; its first tab, the map table, mission 2's
         // second map: Sun, played with the saved preset.
         "f516 key ESC tap\n"
         "f526 shot discard2.bmp\n"
         "f528 key Y tap\n"
         "f580 shot options.bmp\n"
         "f582 key ESC tap\n"
         "f650 shot menu.bmp\n"
         "f652 mouse 600 30\n"
         "f682 mouse 600 30 left down\nf683 mouse 600 30 left up\n"
         "f790 shot table.bmp\n"
         "f792 mouse 60 400 left down\nf793 mouse 60 400 left up\n"
         "f830 key RIGHTARROW tap\n"
         "f870 shot sun.bmp\n"
         "f872 key RETURN tap\n"
         "f936 con vehicle 1 tank\n"
         "f1176 shot lift.bmp\n" +
         (drive ? "f1186 key W down\n" : "") +
         "f1256 shot drive.bmp\n"
         "f1258 quit\n";
}

TEST(ControlsScreenRun, APresetMadeOnTheScreenDrivesTheTank) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_soft");
  testsupport::ScriptRunOptions options;
  options.env = {{"TARVEX_SEED", "4711"}};
  options.seconds = 600;
  const ScriptRun run = program.Run(FirstScript(true), options);
  testsupport::KeepMenuShots(program, "controls_first_");
  ASSERT_TRUE(testsupport::RanCleanly(run)) << run.result.out;

  // The preset and the script in the user's configuration folder.
  const std::string vfg = ReadText(program.home() / "CONFIG" / "MYKEYS.vfg");
  EXPECT_EQ(vfg.rfind("VFG= 001\r\n", 0), 0u) << vfg;
  EXPECT_NE(vfg.find("1, 0, 0, 0, 162, 0\r\n"), std::string::npos) << vfg;  // W on TANK FORWARD
  EXPECT_NE(vfg.find("1, 0, 2, 2, 248, 1\r\n"), std::string::npos) << vfg;  // the stick's x, a pair
  EXPECT_NE(vfg.find("1, 0, 3, 2, 249, 2\r\n"), std::string::npos) << vfg;
  EXPECT_NE(vfg.find("1, 0, 0, 2, 244, 0\r\n"), std::string::npos) << vfg;  // the hat's up
  EXPECT_EQ(vfg.find("1, 0, 1, 2, 233, 0\r\n"), std::string::npos) << vfg;  // the change was discarded
  const std::string script = ReadText(program.home() / "CONFIG" / "CONTROLS.CFG");
  EXPECT_NE(script.find("TANK.FORWARD = KEY.W\r\n"), std::string::npos) << script;
  EXPECT_NE(script.find("TANK.LEFT = JOY.HAXIS\r\n"), std::string::npos) << script;
  EXPECT_TRUE(run.Contains("**Controls.cfg executed**")) << run.result.out;

  // The screen; W marked on the keyboard and labelled beside FWD; the joystick page;
  // the name typed; the question over the screen, which stays after No.
  const Pixels controls = Shot(program, "controls.bmp"), assigned = Shot(program, "assigned.bmp");
  const Pixels unbound = Shot(program, "unbound.bmp"), joystick = Shot(program, "joystick.bmp");
  const Pixels entry = Shot(program, "entry.bmp");
  const Pixels discard = Shot(program, "discard.bmp"), kept = Shot(program, "kept.bmp");
  EXPECT_GT(testsupport::ChangedShareIn(controls, assigned, 150, 190, 378, 400, 40), 0.3);  // the W key
  EXPECT_GT(testsupport::ChangedShareIn(controls, assigned, 100, 130, 40, 54, 40), 0.05);   // its label
  EXPECT_GT(testsupport::ChangedShareIn(assigned, joystick, 97, 637, 330, 479, 40), 0.3);   // another page
  EXPECT_GT(testsupport::ChangedShareIn(unbound, joystick, 488, 536, 337, 356, 40), 0.5);   // X- marked again
  EXPECT_GT(testsupport::ChangedShareIn(unbound, joystick, 100, 130, 72, 86, 40), 0.05);    // and labelled
  EXPECT_GT(testsupport::ChangedShareIn(joystick, entry, 165, 230, 4, 20, 40), 0.05);        // the typed name
  EXPECT_GT(testsupport::ChangedShareIn(kept, discard, 208, 432, 152, 328, 40), 0.25);      // the prompt
  EXPECT_LT(testsupport::ChangedShareIn(joystick, kept, 98, 637, 26, 328, 40), 0.05);      // still the screen

  // Alt+F4 on the keyboard page with TANK BACK chosen: F4 marked on the keyboard and
  // labelled beside BACK, and the program goes on through the question (Yes) and the
  // options to the main menu, the map table and the game on Sun.
  const Pixels keyboard = Shot(program, "keyboard.bmp"), altF4 = Shot(program, "altf4.bmp");
  EXPECT_GT(testsupport::ChangedShareIn(keyboard, altF4, 217, 240, 333, 355, 40), 0.3);  // the F4 key
  EXPECT_GT(testsupport::ChangedShareIn(keyboard, altF4, 110, 140, 56, 68, 40), 0.05);   // its label
  EXPECT_GT(testsupport::ChangedShareIn(altF4, Shot(program, "discard2.bmp"), 208, 432, 152, 328, 40), 0.25);
  EXPECT_TRUE(testsupport::IsMainMenu({Shot(program, "menu.bmp")}));
  EXPECT_TRUE(testsupport::IsMapTable({Shot(program, "table.bmp")}));
  EXPECT_TRUE(testsupport::IsMapTable({Shot(program, "sun.bmp")}));
  EXPECT_TRUE(run.Contains("map Sun -1 -f1")) << run.result.out;

  // W drives the tank: the world parts from the run without the key, and not before.
  ScriptedProgram quiet("gfx_soft");
  const ScriptRun still = quiet.Run(FirstScript(false), options);
  ASSERT_EQ(still.result.exitCode, 0) << still.result.out;
  const auto a = testsupport::ParseTrace(run.trace), b = testsupport::ParseTrace(still.trace);
  ASSERT_GT(a.size(), 100u);
  ASSERT_EQ(a.size(), b.size());
  const std::size_t part = testsupport::FirstDifferentTick(a, b);
  ASSERT_LT(part, a.size()) << "W changed nothing";
  // The key goes down 250 frames (10 s) after the tank was chosen; the lift needs 8.3.
  EXPECT_GT(a[part].gameMs, a.back().gameMs - 3000) << "parted at " << a[part].gameMs << " of " << a.back().gameMs;
  EXPECT_GT(testsupport::ChangedShare(Shot(program, "lift.bmp"), Shot(program, "drive.bmp"), 24), 0.04);

  // A restart lists MYKEYS and loads it: the name at the top, W marked again.
  const ScriptRun second = program.Run(ToTheControlsScreen(400) +
                                           "f290 shot again.bmp\n"
                                           "f292 mouse 40 163 left down\nf293 mouse 40 163 left up\n"
                                           "f300 shot list.bmp\n"
                                           "f302 mouse 200 77 left down\nf303 mouse 200 77 left up\n"
                                           "f310 shot loaded.bmp\n"
                                           "f312 quit\n",
                                       options);
  testsupport::KeepMenuShots(program, "controls_second_");
  ASSERT_TRUE(testsupport::RanCleanly(second, {})) << second.result.out;
  const Pixels again = Shot(program, "again.bmp"), list = Shot(program, "list.bmp");
  const Pixels loaded = Shot(program, "loaded.bmp");
  EXPECT_GT(testsupport::ChangedShareIn(again, list, 153, 297, 24, 83, 40), 0.5);  // five rows
  EXPECT_LT(testsupport::ChangedShareIn(again, loaded, 97, 637, 330, 479, 40), 0.01);
  EXPECT_LT(testsupport::ChangedShareIn(assigned, loaded, 150, 190, 378, 400, 40), 0.05);
}

}  // namespace
