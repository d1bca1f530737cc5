// The ASV in the real program on the sample map Sun with gfx_opengl, on the fixed
// frame clock: the first player chooses the ASV, rides the bunker lift up, drives off
// with the stick pushed forward, holds fire to raise the launcher, fires a salvo of
// three missiles by releasing the button three times, lays mines, and destroys it,
// which leaves a burning wreck. Two runs of the same script trace the same world
// until the first press of the fire button.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using testsupport::Pixels;
using testsupport::Shot;
using testsupport::SunGame;

// The share of the pixels around the ASV in the chase view (the middle of the
// picture's lower part, where its launcher rises) that differ clearly between two shots.
double ChangeAroundTheAsv(const Pixels& a, const Pixels& b) {
  int changed = 0;
  for (int y = 260; y < 400; ++y)
    for (int x = 240; x < 400; ++x) {
      const std::uint32_t p = a[std::size_t(y) * 640 + std::size_t(x)], q = b[std::size_t(y) * 640 + std::size_t(x)];
      for (int sh : {0, 8, 16})
        if (std::abs(int((p >> sh) & 0xFF) - int((q >> sh) & 0xFF)) > 24) {
          ++changed;
          break;
        }
    }
  return double(changed) / (160.0 * 140.0);
}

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
  ASSERT_TRUE(testsupport::RanCleanly(run));
  const Pixels drive = Shot(program, "drive.bmp", "asv_drive");
  const Pixels raised = Shot(program, "raised.bmp", "asv_raised");
  const Pixels salvo = Shot(program, "salvo.bmp", "asv_salvo");
  const Pixels wreck = Shot(program, "wreck.bmp", "asv_wreck");
  for (const Pixels* px : {&drive, &raised, &salvo, &wreck}) ASSERT_EQ(px->size(), 640u * 480u);
  // The raised launcher changes the view around the ASV (the ground passing by changes
  // the rest of the picture as much with the launcher down); the wreck burns under its
  // smoke.
  EXPECT_GT(ChangeAroundTheAsv(drive, raised), 0.01);
  const testsupport::FireLook driving = testsupport::FireLookOf(drive), burning = testsupport::FireLookOf(wreck);
  EXPECT_LT(driving.fiery, 5);
  EXPECT_GT(burning.fiery, 20);
  EXPECT_GT(burning.dark, 2000);

  // Without the weapons: the same world tick by tick until the button goes down, a
  // different one from then on (the launcher starts to rise).
  ScriptedProgram again("gfx_opengl");
  const ScriptRun quiet = again.Run(Script(false), SunGame());
  ASSERT_EQ(quiet.result.exitCode, 0);
  EXPECT_TRUE(testsupport::TracesPartBetween(run, quiet, 14000, 14250));
}

// In a single-player game the ASV meets the computer player's tank: it turns right off
// its lift to face the enemy's side, raises its launcher and fires a salvo of three as
// the tank comes within the launcher's cone and range, lays mines, and burns out. The
// computer player's small view shows its tank under the salvo. The computer player
// opens the game with its jet's raid and takes its tank out of the bunker only once the
// jet has landed (at about 143 s); the human's ASV waits in its bunker until then (the
// raiding jet would engage it in the open) and comes up 136 s into the game.
// Light grey smoke below and around the ASV, where its launches leave their puffs.
int LaunchSmoke(const Pixels& px) {
  int n = 0;
  for (int y = 150; y < 480; ++y)
    for (int x = 200; x < 480; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      n += r > 170 && g > 170 && b > 170 && std::abs(r - b) < 25 && std::abs(r - g) < 25;
    }
  return n;
}

// The game ms at which the ASV is chosen, after the computer player's raid; the script
// of the ASV runs from there.
constexpr std::uint32_t kAfterRaidMs = 136000;

std::string EnemyScript() {
  static const struct {
    std::uint32_t ms;  // after kAfterRaidMs
    const char* line;
  } kLines[] = {{2040, "con vehicle 1 asv"},
                {10600, "joy 1 axis x 32767"},
                {13100, "joy 1 axis x 0"},
                {13100, "shot enemy_turned.bmp"},
                {13200, "joy 1 axis z -32767"},
                {17000, "joy 1 axis z 0"},
                {18000, "shot enemy_off.bmp"},
                {40000, "shot enemy_t40.bmp"},
                {56000, "joy 1 button 1 down"},
                {57000, "shot enemy_raised.bmp"},
                {63000, "joy 1 button 1 up"},
                {63500, "shot enemy_salvo.bmp"},
                {64000, "joy 1 button 1 down"},
                {64500, "joy 1 button 1 up"},
                {65500, "joy 1 button 1 down"},
                {66000, "joy 1 button 1 up"},
                {66500, "shot enemy_salvo2.bmp"},
                {67000, "joy 1 button 2 down"},
                {70000, "joy 1 button 2 up"},
                {71000, "shot enemy_hit.bmp"},
                {75000, "con -killself 1"},
                {77500, "shot enemy_wreck.bmp"},
                {77600, "quit"}};
  std::string s = "t2100 con cpcam\n";
  for (const auto& l : kLines) s += "t" + std::to_string(kAfterRaidMs + l.ms) + " " + l.line + "\n";
  return s;
}

TEST(AsvRun, TheAsvFiresASalvoAtTheComputersTankInItsCone) {
  REQUIRE_SUN();
  ScriptRun runs[2];
  for (ScriptRun& run : runs) {
    ScriptedProgram program("gfx_opengl");
    testsupport::ScriptRunOptions options = testsupport::SinglePlayerSunGame(program, 250);
    options.seconds = 480;
    run = program.Run(EnemyScript(), options);
    ASSERT_TRUE(testsupport::RanCleanly(run, {"Computer player on"}));
    if (&run != &runs[0]) continue;
    const Pixels turned = Shot(program, "enemy_turned.bmp", "asv_enemy_turned");
    const Pixels raised = Shot(program, "enemy_raised.bmp", "asv_enemy_raised");
    const Pixels salvo = Shot(program, "enemy_salvo.bmp", "asv_enemy_salvo");
    const Pixels salvo2 = Shot(program, "enemy_salvo2.bmp", "asv_enemy_salvo2");
    const Pixels hit = Shot(program, "enemy_hit.bmp", "asv_enemy_hit");
    const Pixels wreck = Shot(program, "enemy_wreck.bmp", "asv_enemy_wreck");
    const Pixels off = Shot(program, "enemy_off.bmp", "asv_enemy_off");
    const Pixels t40 = Shot(program, "enemy_t40.bmp", "asv_enemy_t40");
    for (const Pixels* px : {&turned, &off, &t40, &raised, &salvo, &salvo2, &hit, &wreck})
      ASSERT_EQ(px->size(), 640u * 480u);
    // Off its lift and waiting, then the launcher up; the launches' smoke behind the
    // ASV while the salvo leaves (the missiles turn after the tank); burning at the end.
    EXPECT_GT(testsupport::ChangedShare(t40, raised, 24), 0.01);
    EXPECT_EQ(LaunchSmoke(t40), 0);
    EXPECT_GT(LaunchSmoke(salvo) + LaunchSmoke(salvo2), 100);
    EXPECT_GT(testsupport::FireLookOf(wreck).fiery, 20);
    // The salvo meets the computer player's tank: its small view, on the tank against
    // the sky while the missiles fly, is filled with the burst's smoke after (without
    // the missiles the tank drives on under a clear sky).
    EXPECT_GT(testsupport::CpViewSkyPixels(salvo2), testsupport::CpViewArea() / 3);
    EXPECT_LT(testsupport::CpViewSkyPixels(hit), testsupport::CpViewArea() / 10);
  }
  EXPECT_TRUE(testsupport::SameWorlds(runs[0], runs[1], 500));
}

}  // namespace
