// The ASV in the real program on the sample map Sun with gfx_opengl, on the fixed
// frame clock: the first player chooses the ASV, rides the bunker lift up, drives off
// with the stick pushed forward, holds fire to raise the launcher, fires a salvo of
// three missiles by releasing the button three times, lays mines, and destroys it,
// which leaves a burning wreck. Two runs of the same script trace the same world
// until the first press of the fire button.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_trace.h"
#include "tests/support/scripted_program.h"
#include "tests/support/screenshot_pixels.h"
#include "tests/support/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using testsupport::Pixels;
using testsupport::Shot;
using testsupport::SunGame;

// The ASV's life: chosen at 2 s, let go by the lift at about 10.3 s, driving from
// 10.5 s; fire held from 14 s raises the launcher (up by 14.6 s); each release fires a
// missile (15.5, 16.6 and 17.7 s), the third folds the launcher; the mine button held
// from 18.5 s lays a mine every 2 s; destroyed at 22 s, burning at 24.5 s.
std::string Script(bool fire) {
  std::string s = "t2040 con vehicle 1 asv\n"
                  "t10540 joy 1 axis z -32767\n"
                  "t13900 shot drive.bmp\n";
  if (fire)
    s += "t14000 joy 1 button 1 down\n"
         "t15000 shot raised.bmp\n"
         "t15500 joy 1 button 1 up\n"
         "t15600 shot salvo.bmp\n"
         "t16500 joy 1 button 1 down\n"
         "t16600 joy 1 button 1 up\n"
         "t17600 joy 1 button 1 down\n"
         "t17700 joy 1 button 1 up\n"
         "t18500 joy 1 button 2 down\n"
         "t21000 joy 1 button 2 up\n";
  else
    s += "t15000 shot raised.bmp\n";
  s += "t22000 con -killself 1\n"
       "t24500 shot wreck.bmp\n"
       "t24540 quit\n";
  return s;
}

TEST(AsvRun, TheAsvRisesDrivesFiresASalvoLaysMinesAndBurnsOut) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = program.Run(Script(true), SunGame());
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_TRUE(run.HasLine("Game started.")) << run.result.out;
  EXPECT_FALSE(run.Contains("ERROR:")) << run.result.out;
  const Pixels drive = Shot(program, "drive.bmp", "asv_drive");
  const Pixels raised = Shot(program, "raised.bmp", "asv_raised");
  const Pixels salvo = Shot(program, "salvo.bmp", "asv_salvo");
  const Pixels wreck = Shot(program, "wreck.bmp", "asv_wreck");
  for (const Pixels* px : {&drive, &raised, &salvo, &wreck}) ASSERT_EQ(px->size(), 640u * 480u);
  // The raised launcher (and the reticle that now shows) changes the view behind the
  // ASV; the wreck burns under its smoke.
  EXPECT_GT(testsupport::ChangedShare(drive, raised, 24), 0.01);
  const testsupport::FireLook driving = testsupport::FireLookOf(drive), burning = testsupport::FireLookOf(wreck);
  EXPECT_LT(driving.fiery, 5);
  EXPECT_GT(burning.fiery, 20);
  EXPECT_GT(burning.dark, 2000);

  // Without the weapons: the same world tick by tick until the button goes down, a
  // different one from then on (the launcher starts to rise).
  ScriptedProgram again("gfx_opengl");
  const ScriptRun quiet = again.Run(Script(false), SunGame());
  ASSERT_EQ(quiet.result.exitCode, 0);
  const auto a = testsupport::ParseTrace(run.trace), b = testsupport::ParseTrace(quiet.trace);
  ASSERT_GT(a.size(), 100u);
  ASSERT_EQ(a.size(), b.size());
  const std::size_t first = testsupport::FirstDifferentTick(a, b);
  ASSERT_LT(first, a.size()) << "the weapons changed nothing";
  EXPECT_GE(a[first].gameMs, 14000u);
  EXPECT_LE(a[first].gameMs, 14250u);
}

}  // namespace
