// Playing from the keyboard with the shipped data: "+map Sun", then only key presses.
// In the first bunker the player moves the highlight down to the end of the row (Z;
// it stops at the PT boat), back up to a vehicle (A), picks it (SPACE), drives off (UPARROW), steers (LEFTARROW), fires each of
// its weapons in turn and, holding K, gives the vehicle up, which brings the player
// back to the bunker's choice.
//
// Each weapon is shown against a run that is the same but for that one key press:
// the two worlds agree tick by tick until the press and part right after it, and
// the screenshot taken just after the press shows the munition where the other run's
// picture has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/script_steps.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

using testsupport::HighlightedRow;
using testsupport::Pixels;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::Shot;
using testsupport::SunGame;

namespace {

struct Weapon {
  const char* key;
  // An aircraft's machine gun fires no munition object: its shots are streaks a
  // fifth of a unit wide flying away from the camera behind it, which the picture
  // does not resolve; what the picture shows is its bullet gauge going down.
  bool gun;
};
constexpr Weapon kFire{"SPACE", false}, kSecond{"LCONTROL", false}, kGun{"LCONTROL", true}, kBomb{"B", false};

struct Vehicle {
  const char* name;
  int row;                       // its row in the bunker's choice
  std::vector<Weapon> weapons;   // in the order fired
};

const Vehicle kVehicles[] = {
    {"Tank", 0, {kFire}},                  // shell
    {"Asv", 1, {kFire, kSecond}},          // missile, mine
    {"Jeep", 2, {kFire}},                  // its machine gun, low and near: seen
    {"Jet", 3, {kFire, kGun, kBomb}},      // missile, gun, bomb
    {"Heli", 4, {kFire, kGun}},            // rockets, gun
    {"Boat", 5, {kFire, kSecond}},         // rockets, torpedo
};

// Program times (ms) of the script. A key is held for 200 ms: a tick (125 ms) must
// see it down.
constexpr int kFirstMove = 2000;
// Six moves down from the tank (the last one past the end) and up to the vehicle.
int MovesDown() { return 6; }
int MovesUp(const Vehicle& v) { return 5 - v.row; }
int ChoiceShot(const Vehicle& v) { return kFirstMove + 400 * (MovesDown() + MovesUp(v)); }
// The lift takes the vehicle up in about 8 s after the pick.
int DriveStart(const Vehicle& v) { return ChoiceShot(v) + 8600; }
int SteerStart(const Vehicle& v) { return DriveStart(v) + 2400; }
int SteerEnd(const Vehicle& v) { return SteerStart(v) + 2000; }
int WeaponPress(const Vehicle& v, int w) { return SteerEnd(v) + 1000 + 1500 * w; }
// Shots of the munition after the press: a mine or a bomb needs a moment to come
// out from under its vehicle.
constexpr int kMunitionShots[] = {200, 400, 800};
int GiveUp(const Vehicle& v) { return WeaponPress(v, int(v.weapons.size())); }
int BackInBunker(const Vehicle& v) { return GiveUp(v) + 10000; }

using testsupport::clock_steps::At;
std::string Hold(int ms, const std::string& key, int forMs = 200) {
  return At(ms, "key " + key + " down") + At(ms + forMs, "key " + key + " up");
}

// The script that fires the first `fired` weapons; with all of them fired the vehicle
// is given up and the run ends back in the bunker, else it ends after the next press
// would have come.
std::string Script(const Vehicle& v, int fired) {
  std::string s;
  for (int i = 0; i < MovesDown() + MovesUp(v); ++i) s += Hold(kFirstMove + 400 * i, i < MovesDown() ? "Z" : "A");
  s += At(ChoiceShot(v), "shot choice.bmp");
  s += Hold(ChoiceShot(v) + 40, "SPACE");
  s += At(DriveStart(v) - 40, "shot start.bmp");
  s += At(DriveStart(v), "key UPARROW down");
  s += At(SteerStart(v), "shot drive.bmp") + At(SteerStart(v), "key LEFTARROW down");
  s += At(SteerEnd(v), "shot steer.bmp") + At(SteerEnd(v), "key LEFTARROW up") + At(SteerEnd(v), "key UPARROW up");
  for (int w = 0; w < int(v.weapons.size()); ++w) {
    const int t = WeaponPress(v, w);
    if (w < fired) s += Hold(t, v.weapons[std::size_t(w)].key);
    for (int i = 0; i < 3; ++i)
      s += At(t + kMunitionShots[i], "shot w" + std::to_string(w) + char('a' + i) + ".bmp");
    if (w == fired) return s + At(t + 1000, "quit");
  }
  s += Hold(GiveUp(v), "K", 1200);
  s += At(BackInBunker(v), "shot back.bmp");
  return s + At(BackInBunker(v) + 40, "quit");
}

void PrintTo(const Vehicle& v, std::ostream* os) { *os << v.name; }

class KeyboardPlay : public ::testing::TestWithParam<Vehicle> {};

TEST_P(KeyboardPlay, TheDefaultKeysPickDriveSteerFireEachWeaponAndComeBack) {
  REQUIRE_SUN();
  const Vehicle& v = GetParam();
  const int weapons = int(v.weapons.size());
  // runs[k] fires the first k weapons; runs[weapons] plays the whole round.
  std::vector<ScriptRun> runs;
  std::vector<std::unique_ptr<ScriptedProgram>> programs;
  for (int k = 0; k <= weapons; ++k) {
    programs.push_back(std::make_unique<ScriptedProgram>("gfx_opengl"));
    runs.push_back(programs.back()->Run(Script(v, k), SunGame()));
    ASSERT_TRUE(testsupport::RanCleanly(runs.back())) << "firing " << k << " weapons";
  }
  const ScriptedProgram& whole = *programs.back();
  const std::string name = std::string("keys_") + v.name;

  EXPECT_EQ(HighlightedRow(Shot(whole, "choice.bmp", name + "_choice")), v.row);
  // Out of the bunker: the picture is no longer the choice, and it moves with the
  // vehicle as it drives and turns.
  const Pixels start = Shot(whole, "start.bmp", name + "_start");
  const Pixels drive = Shot(whole, "drive.bmp", name + "_drive");
  const Pixels steer = Shot(whole, "steer.bmp", name + "_steer");
  EXPECT_EQ(HighlightedRow(start), -1);
  const double drove = testsupport::ChangedShare(start, steer, 24), turned = testsupport::ChangedShare(drive, steer, 24);
  EXPECT_GT(drove, 0.1);
  EXPECT_GT(turned, 0.05);
  std::printf("%s: %.3f of the picture changed driving, %.3f turning\n", v.name, drove, turned);

  for (int w = 0; w < weapons; ++w) {
    const Weapon& weapon = v.weapons[std::size_t(w)];
    SCOPED_TRACE(std::string("weapon ") + std::to_string(w) + " on " + weapon.key);
    const auto without = testsupport::ParseTrace(runs[std::size_t(w)].trace);
    const auto with = testsupport::ParseTrace(runs[std::size_t(w) + 1].trace);
    const std::size_t part = testsupport::FirstDifferentTick(without, with);
    ASSERT_LT(part, without.size()) << "the press changed nothing";
    const int press = WeaponPress(v, w);
    EXPECT_GE(int(with[part].gameMs), press - 150) << "the worlds part before the press";
    EXPECT_LE(int(with[part].gameMs), press + 400) << "the worlds part long after the press";
    // The munition, between the gauges (whose ammunition count drops) and the radar;
    // a gun's shot, on its gauge.
    int changed = 0;
    for (int i = 0; i < 3; ++i) {
      const std::string file = "w" + std::to_string(w) + char('a' + i) + ".bmp";
      const std::string kept = name + "_" + file.substr(0, file.size() - 4);
      const Pixels fired = Shot(*programs[std::size_t(w) + 1], file, kept);
      const Pixels quiet = Shot(*programs[std::size_t(w)], file, kept + "_quiet");
      changed = std::max(changed, weapon.gun ? testsupport::ChangedPixels(fired, quiet, 0, 100)
                                             : testsupport::ChangedPixels(fired, quiet, 100, 480));
    }
    EXPECT_GT(changed, 3) << (weapon.gun ? "the gauge did not move" : "no munition in the picture");
    std::printf("%s weapon %d: worlds part at %u ms (press at %d), %d pixels changed\n", v.name, w,
                with[part].gameMs, press, changed);
  }

  // Back in the bunker's choice, on the row of the vehicle given up.
  EXPECT_EQ(HighlightedRow(Shot(whole, "back.bmp", name + "_back")), v.row);
}

INSTANTIATE_TEST_SUITE_P(Vehicles, KeyboardPlay, ::testing::ValuesIn(kVehicles),
                         [](const ::testing::TestParamInfo<Vehicle>& info) { return std::string(info.param.name); });

// A player's quick tap of Space in the bunker (down and up within one frame, quicker
// than a tick) takes the highlighted tank as a held press does: the lift brings it up.
TEST(KeyboardTap, ASpaceTappedQuickerThanATickTakesTheTank) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = program.Run(At(kFirstMove, "shot choice.bmp") + At(kFirstMove + 40, "key SPACE tap") +
                                        At(kFirstMove + 8600, "shot start.bmp") + At(kFirstMove + 8640, "quit"),
                                    SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run));
  EXPECT_EQ(HighlightedRow(Shot(program, "choice.bmp", "tap_choice")), 0);
  EXPECT_EQ(HighlightedRow(Shot(program, "start.bmp", "tap_start")), -1) << "still in the bunker";
}

}  // namespace
