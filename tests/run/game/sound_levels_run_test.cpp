// What a player hears, measured on the real program's output through SDL's disk audio
// driver (the mix the sound card would get, written to a file): the CD's music at its
// default volume, and apart from it, the sounds of a tank game on Sun: the lift
// raising the chosen tank, its engine driving off, and a shell fired. The engine must
// be heard beside the music (within 20 dB of its level) and the shot stand out above
// it; the lift is heard while it rises. The engine used to reach the mix some 40 dB
// under the music (the chase camera was far out in the engine sound's fading range),
// the lift not at all (the bunker's view lay beyond its range), a shot barely.
//
// The program runs on the fixed frame clock: under it the mix is pulled by the clock
// and written to the driver's file, so a recording holds exactly the mix of the
// script's program time, however busy the machine is, and one script records the
// same bytes every time. Every figure is taken over the recording's stretches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/sun_run.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;

namespace {

constexpr int kRate = 44100;              // the device's rate: stereo 16-bit frames
constexpr std::size_t kWindow = kRate / 4;  // a quarter second
constexpr double kSilent = -70.0;           // dBFS: below this a window holds nothing

double Db(double level) { return 20.0 * std::log10(std::max(level, 1e-9) / 32768.0); }

// A recording cut into quarter seconds: the RMS level and the peak of each, in dBFS.
struct Recording {
  std::vector<double> rms, peak;
  double Peak() const { return peak.empty() ? -200.0 : *std::max_element(peak.begin(), peak.end()); }
};

std::vector<char> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Recording Read(const fs::path& file) {
  const std::vector<char> bytes = ReadBytes(file);
  Recording r;
  const std::size_t samples = bytes.size() / 2, perWindow = kWindow * 2;
  for (std::size_t at = 0; at + perWindow <= samples; at += perWindow) {
    double sum = 0, top = 0;
    for (std::size_t i = at; i < at + perWindow; ++i) {
      const auto lo = static_cast<unsigned char>(bytes[2 * i]), hi = static_cast<unsigned char>(bytes[2 * i + 1]);
      const double v = double(std::int16_t(std::uint16_t(lo | hi << 8)));
      sum += v * v;
      top = std::max(top, std::fabs(v));
    }
    r.rms.push_back(Db(std::sqrt(sum / double(perWindow))));
    r.peak.push_back(Db(top));
  }
  return r;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -200.0;
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The sounding windows' RMS levels, from the first to the last that holds a sound.
std::vector<double> Sounding(const Recording& r) {
  std::vector<double> levels;
  for (double level : r.rms)
    if (level > kSilent) levels.push_back(level);
  return levels;
}

// The longest run of silent windows between the first sound and the last, in seconds.
double LongestSilence(const Recording& r) {
  int first = -1, last = -1;
  for (int i = 0; i < int(r.rms.size()); ++i)
    if (r.rms[std::size_t(i)] > kSilent) {
      if (first < 0) first = i;
      last = i;
    }
  int longest = 0, run = 0;
  for (int i = first; i >= 0 && i <= last; ++i) {
    run = r.rms[std::size_t(i)] > kSilent ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return double(longest) * double(kWindow) / kRate;
}

constexpr int kFrameMs = 20;

// One run of the program on the frame clock with its mix written to `raw`.
testsupport::ScriptRun Record(ScriptedProgram& program, const std::string& script, const fs::path& raw, bool music,
                              bool game) {
  testsupport::ScriptRunOptions options = testsupport::SunGame(kFrameMs);
  if (!game) options.args.clear();
  options.env["SDL_AUDIODRIVER"] = "disk";
  options.env["SDL_DISKAUDIOFILE"] = raw.string();
  if (music) options.env["TARVEX_CD"] = (fs::path(TARVEX_TEST_GAME_DIR) / "CD").string();
  options.seconds = 120;
  return program.Run(script, options);
}

TEST(SoundLevelsRun, TheEngineIsHeardBesideTheMusicAndAShotStandsOut) {
  REQUIRE_SUN();
  if (!fs::exists(fs::path(TARVEX_TEST_GAME_DIR) / "CD" / "disc.txt")) GTEST_SKIP() << "no music CD in the build";
  ScriptedProgram program("gfx_opengl");
  const fs::path musicFile = program.work() / "music.raw", quietFile = program.work() / "drive.raw",
                 shotFile = program.work() / "shot.raw";

  // The menus' music, alone: the console runs over the backdrop.
  const auto musicRun = Record(program, "t5000 quit\n", musicFile, true, false);
  ASSERT_EQ(musicRun.result.exitCode, 0) << musicRun.result.out << musicRun.result.err;
  const std::vector<double> musicLevels = Sounding(Read(musicFile));
  ASSERT_GT(musicLevels.size(), 8u) << "no music in the recording\n" << musicRun.result.out;
  const double music = Median(musicLevels);

  // The tank, chosen at 2 s, rises on the lift and drives off at 10.5 s; the last two
  // seconds before the program quits hold its engine alone.
  const std::string drive = "t2040 con vehicle 1 tank\nt10540 joy 1 axis z -32767\n";
  const auto quietRun = Record(program, drive + "t15000 quit\n", quietFile, false, true);
  ASSERT_TRUE(testsupport::RanCleanly(quietRun));
  const Recording quiet = Read(quietFile);
  const std::vector<double> sounding = Sounding(quiet);
  ASSERT_GT(sounding.size(), 16u) << quietRun.result.out;
  const double engine = Median(std::vector<double>(sounding.end() - 8, sounding.end()));

  // The same with a shell fired at 12 s, twice: one script records one mix, byte for
  // byte, however the machine's load moved the two runs.
  const std::string shotScript = drive + "t12000 joy 1 button 1 down\nt12100 joy 1 button 1 up\nt15000 quit\n";
  const auto shotRun = Record(program, shotScript, shotFile, false, true);
  ASSERT_TRUE(testsupport::RanCleanly(shotRun));
  const double shot = Read(shotFile).Peak();
  const fs::path againFile = program.work() / "shot-again.raw";
  const auto againRun = Record(program, shotScript, againFile, false, true);
  ASSERT_TRUE(testsupport::RanCleanly(againRun));
  EXPECT_TRUE(ReadBytes(shotFile) == ReadBytes(againFile)) << "two recordings of one script differ";

  std::printf("music %.1f dBFS (RMS), engine %.1f dBFS (RMS), loudest without the shot %.1f, shot peak %.1f dBFS"
              " (%.2f s recorded)\n",
              music, engine, quiet.Peak(), shot, double(fs::file_size(shotFile)) / (4.0 * kRate));
  EXPECT_GT(music, -30.0) << "the music is too quiet to measure against";
  EXPECT_LT(std::fabs(engine - music), 20.0);
  EXPECT_GT(shot, music);
  EXPECT_GT(shot, quiet.Peak()) << "the shot is not the loudest sound of its run";
  // From the choice to the engine the lift's motor is heard: the only silence is the
  // bunker's three seconds between the choice and the lift's start, not the eight from
  // the choice to the engine.
  EXPECT_LT(LongestSilence(quiet), 5.0);
}

}  // namespace
