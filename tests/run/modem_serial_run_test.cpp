// The modem and serial set-up screens in the real program, driven by a run script
// with the mouse and the keys: the main menu's Modem tab opens the modem screen, Dial
// finds no modem on this computer and says so in an OK prompt, OK keeps the screen,
// Back returns to the main menu; its Serial tab opens the serial screen, Host says
// that no serial cable is there, Esc answers the prompt and a second Esc returns.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program/menu_shots.h"
#include "tests/support/program/script_steps.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using Shot = testsupport::MenuShot;
using testsupport::IsMainMenu;
bool Near(std::uint32_t pixel, std::uint32_t rgb) { return testsupport::NearMenuColor(pixel, rgb); }
Shot Read(const ScriptedProgram& program, const std::string& file) {
  return testsupport::ReadMenuShot(program, file, "modem_serial_");
}

// The buttons' face colour of the set-up panels.
constexpr std::uint32_t kButtonFace = 0x3C507C;
// The modem screen: the faces of Dial and Answer left of their labels.
bool IsModemScreen(const Shot& s) { return Near(s.at(90, 50), kButtonFace) && Near(s.at(90, 110), kButtonFace); }
// The serial screen: the faces of Join and Host.
bool IsSerialScreen(const Shot& s) { return Near(s.at(40, 30), kButtonFace) && Near(s.at(490, 30), kButtonFace); }
// The prompt's box: how much of it differs from the same screen without it.
double PromptShare(const Shot& with, const Shot& without) {
  return testsupport::ChangedShareIn(with.pixels, without.pixels, 208, 432, 152, 328, 30);
}

// From the title to the main menu: Space, a name, the right route (the set-up).
constexpr const char* kToMainMenu =
    "f30 key SPACE tap\n"
    "f52 key BACKSPACE tap\nf54 key BACKSPACE tap\nf56 key BACKSPACE tap\nf58 key BACKSPACE tap\n"
    "f60 type ABE\n"
    "f82 mouse 400 338 left down\nf83 mouse 400 338 left up\n";

using testsupport::frame_steps::At;
using testsupport::frame_steps::Click;

TEST(ModemSerialRun, BothLinesSayTheyAreNotHereAndBackReturns) {
  ScriptedProgram program("gfx_soft");
  const std::string script =
      std::string(kToMainMenu) +
      // The Modem tab: pointed at, it slides out; clicked, it slides back and opens
      // the modem screen.
      At(140, "mouse 610 230") + At(170, "shot menu.bmp") + Click(172, 610, 230) + At(220, "shot modem.bmp") +
      Click(222, 120, 40) + At(232, "shot modem_prompt.bmp") + Click(236, 320, 300) +
      At(246, "shot modem_kept.bmp") + Click(250, 620, 450) + At(300, "shot menu_again.bmp") +
      // The Serial tab.
      At(302, "mouse 610 300") + Click(332, 610, 300) + At(380, "shot serial.bmp") + Click(382, 540, 50) +
      At(392, "shot serial_prompt.bmp") + At(396, "key ESC tap") + At(406, "shot serial_kept.bmp") +
      At(410, "key ESC tap") + At(460, "shot menu_last.bmp") + At(470, "quit");
  testsupport::ScriptRunOptions options;
  options.seconds = 900;
  const ScriptRun run = program.Run(script, options);
  testsupport::KeepMenuShots(program, "modem_serial_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;

  EXPECT_TRUE(IsMainMenu(Read(program, "menu.bmp")));
  const Shot modem = Read(program, "modem.bmp"), modemPrompt = Read(program, "modem_prompt.bmp"),
             modemKept = Read(program, "modem_kept.bmp");
  EXPECT_TRUE(IsModemScreen(modem));
  EXPECT_TRUE(IsModemScreen(modemPrompt));
  EXPECT_TRUE(IsModemScreen(modemKept));
  EXPECT_GT(PromptShare(modemPrompt, modemKept), 0.5);
  EXPECT_LT(PromptShare(modem, modemKept), 0.05);
  EXPECT_TRUE(IsMainMenu(Read(program, "menu_again.bmp")));

  const Shot serial = Read(program, "serial.bmp"), serialPrompt = Read(program, "serial_prompt.bmp"),
             serialKept = Read(program, "serial_kept.bmp");
  EXPECT_TRUE(IsSerialScreen(serial));
  EXPECT_TRUE(IsSerialScreen(serialPrompt));
  EXPECT_TRUE(IsSerialScreen(serialKept));
  EXPECT_GT(PromptShare(serialPrompt, serialKept), 0.5);
  EXPECT_TRUE(IsMainMenu(Read(program, "menu_last.bmp")));

  // The network layer said why (on standard error); nothing else went wrong.
  const std::string& err = run.result.err;
  EXPECT_NE(err.find("ERROR: Modem connections are not available on this system"), std::string::npos) << err;
  EXPECT_NE(err.find("ERROR: Serial cable connections are not available on this system"), std::string::npos) << err;
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
  EXPECT_FALSE(run.Contains("HOSTING")) << run.result.out;
}

}  // namespace
