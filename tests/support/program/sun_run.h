// What the run tests on the sample map Sun share: whether the program folder holds the
// map (a test skips without it), the options of a game on Sun with a fixed seed (also a
// single-player one), a
// screenshot of a run read back as pixels, and the fire and smoke in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"

namespace testsupport {

inline bool HaveSun() {
  return std::filesystem::exists(std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data/Maps/Sun.map");
}
#define REQUIRE_SUN() \
  if (!testsupport::HaveSun()) GTEST_SKIP() << "no Data/Maps/Sun.map in the program folder"

// "+map Sun" on the fixed frame clock of frameMs, generator seed 4711.
inline ScriptRunOptions SunGame(int frameMs = 40) {
  ScriptRunOptions o;
  o.frameMs = frameMs;
  o.args = {"+map", "Sun"};
  o.env = {{"TARVEX_SEED", "4711"}};
  return o;
}

// A single-player game on Sun ("map Sun -1") in `program`, on SunGame's clock and seed.
// The command line is cut at every " -", so the option comes from a script in the
// program's data folder that the program runs at start ("+exec single.cfg").
inline ScriptRunOptions SinglePlayerSunGame(const ScriptedProgram& program, int frameMs = 40) {
  std::ofstream(program.program() / "Data" / "single.cfg") << "map Sun -1\n";
  ScriptRunOptions o = SunGame(frameMs);
  o.args = {"+exec", "single.cfg"};
  return o;
}

// A run that ended with exit code 0, said each of `lines` as a whole line and printed
// no "ERROR:"; the failure carries the program's output.
inline ::testing::AssertionResult RanCleanly(const ScriptRun& run,
                                             std::initializer_list<const char*> lines = {"Game started."}) {
  if (run.result.exitCode != 0)
    return ::testing::AssertionFailure() << "exit code " << run.result.exitCode << "\n"
                                         << run.result.out << run.result.err;
  for (const char* line : lines)
    if (!run.HasLine(line)) return ::testing::AssertionFailure() << "no line \"" << line << "\"\n" << run.result.out;
  if (run.Contains("ERROR:")) return ::testing::AssertionFailure() << "an ERROR line\n" << run.result.out;
  return ::testing::AssertionSuccess();
}

using Pixels = std::vector<std::uint32_t>;

// The share of the picture's 3D part (left of the radar, above the gauges) in the map
// picture of the bunker's map screen (the player back in the bunker after a landing).
inline double MapPictureShare(const Pixels& px) {
  int blue = 0;
  for (int y = 40; y < 280; ++y)
    for (int x = 40; x < 280; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      // The map picture's land, sea and grid lines: no red at all (the world has some in
      // every colour of its ground).
      blue += r < 8 && (g > 60 || b > 60);
    }
  return blue / (240.0 * 240.0);
}

// The row of the bunker's vehicle choice whose arrows are lit (yellow left of the
// picture): 0 tank, 1 ASV, 2 jeep, 3 jet, 4 helicopter, 5 PT boat; -1 when none or
// several are.
inline int HighlightedRow(const Pixels& px) {
  int row = -1;
  for (int r = 0; r < 6; ++r) {
    int yellow = 0;
    for (int y = r * 80; y < r * 80 + 80; ++y)
      for (int x = 370; x < 410; ++x) {
        const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
        const int red = int(p >> 16) & 0xFF, green = int(p >> 8) & 0xFF, blue = int(p) & 0xFF;
        yellow += red > 160 && green > 120 && blue < 80;
      }
    if (yellow > 40) {
      if (row >= 0) return -1;
      row = r;
    }
  }
  return row;
}

// In the picture's 3D part (left of the radar, above the gauges): pixels of flame
// (bright, mostly red) and of smoke and scorched metal (nearly black).
struct FireLook {
  int fiery = 0, dark = 0;
};
inline FireLook FireLookOf(const Pixels& px) {
  FireLook l;
  for (int y = 0; y < 330; ++y)
    for (int x = 80; x < 480; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      l.fiery += r > 150 && r > g + 30 && r > b + 70;
      l.dark += r < 40 && g < 40 && b < 40;
    }
  return l;
}

// Two runs of one script traced the same world, tick by tick: the second ended with exit
// code 0, the first traced more than `moreThan` ticks, both as many, none differing.
inline ::testing::AssertionResult SameWorlds(const ScriptRun& run, const ScriptRun& second, std::size_t moreThan) {
  if (second.result.exitCode != 0)
    return ::testing::AssertionFailure() << "the second run's exit code " << second.result.exitCode << "\n"
                                         << second.result.out << second.result.err;
  const auto a = ParseTrace(run.trace), b = ParseTrace(second.trace);
  if (a.size() <= moreThan) return ::testing::AssertionFailure() << "only " << a.size() << " ticks traced";
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << "the runs traced " << a.size() << " and " << b.size() << " ticks";
  const std::size_t first = FirstDifferentTick(a, b);
  if (first != a.size()) return ::testing::AssertionFailure() << "the runs part at " << a[first].gameMs << " ms";
  return ::testing::AssertionSuccess();
}

// Two runs of one script, the second without a button press the first makes at
// fromMs: their worlds agree tick by tick up to a tick within fromMs..toMs and part
// there (the press changed something, and nothing before it did).
inline ::testing::AssertionResult TracesPartBetween(const ScriptRun& pressed, const ScriptRun& quiet,
                                                    std::uint32_t fromMs, std::uint32_t toMs) {
  const auto a = ParseTrace(pressed.trace), b = ParseTrace(quiet.trace);
  if (a.size() <= 100) return ::testing::AssertionFailure() << "only " << a.size() << " ticks traced";
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << "the runs traced " << a.size() << " and " << b.size() << " ticks";
  const std::size_t first = FirstDifferentTick(a, b);
  if (first == a.size()) return ::testing::AssertionFailure() << "the press changed nothing";
  if (a[first].gameMs < fromMs || a[first].gameMs > toMs)
    return ::testing::AssertionFailure() << "the worlds part at " << a[first].gameMs << " ms, not within "
                                         << fromMs << ".." << toMs << " ms";
  return ::testing::AssertionSuccess();
}

// The run's screenshot `file` (in its work folder), kept under `name` when asked.
inline Pixels Shot(const ScriptedProgram& program, const std::string& file, const std::string& name) {
  return ReadScreenshot(program.work() / file, name);
}

// The computer player's small view ("cpcam"): 0.237 of the screen, 16 from the right
// and the top edge.
inline constexpr int kCpViewX0 = 473, kCpViewY0 = 16, kCpViewW = 151, kCpViewH = 113;
// The small view's pixels (less `inset` on each side) for which pick(r, g, b) holds.
template <class Pick>
int CpViewCount(const Pixels& px, int inset, Pick pick) {
  int n = 0;
  for (int y = kCpViewY0 + inset; y < kCpViewY0 + kCpViewH - inset; ++y)
    for (int x = kCpViewX0 + inset; x < kCpViewX0 + kCpViewW - inset; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      n += pick(int(p >> 16) & 0xFF, int(p >> 8) & 0xFF, int(p) & 0xFF);
    }
  return n;
}
// Pixels of the small view in the computer player's colour (red).
inline int CpViewRedPixels(const Pixels& px) {
  return CpViewCount(px, 0, [](int r, int g, int b) { return r > 150 && g < 90 && b < 90; });
}
// Pixels of the small view (its border aside) in the backdrop's water colours (dark,
// mostly blue): the computer player waits in its bunker.
inline int CpViewWaterPixels(const Pixels& px) {
  return CpViewCount(px, 2, [](int r, int g, int b) { return r < 40 && b > g + 20 && b > 80; });
}
// Whether (r, g, b) is in the sky's colours in a screen module's picture on Sun. Below
// the clouds each module has its own sky: gfx_opengl its fixed lavender (178, 178, 255),
// into which its cloud layer fades too; gfx_glide the world's fog colour, on Sun a warm
// 0xD8A790, and gfx_soft its palette's nearest to that, 0xC89898. From above the clouds
// the board and software modules show their pale cloud layer, bluer than grey (the
// software module's untextured models and the bunker's pad are neutral greys).
inline bool SkyColour(const std::string& module, int r, int g, int b) {
  if (module == "gfx_opengl") return b > 200 && r > 140 && g > 140 && b > r + 20;
  const bool fog = std::abs(r - 0xD8) < 36 && std::abs(g - 0xA7) < 36 && std::abs(b - 0x90) < 36 && r > b + 30;
  const bool cloud = r > 160 && g > 160 && b > 180 && b >= r + 8 && b - r < 50 && std::abs(r - g) < 16;
  return fog || cloud;
}
// Pixels of the small view (its border aside) in the sky's colours of `module`.
inline int CpViewSkyPixels(const Pixels& px, const std::string& module = "gfx_opengl") {
  return CpViewCount(px, 2, [&](int r, int g, int b) { return SkyColour(module, r, g, b); });
}
// The computer player's aircraft in the small view (its border aside), lit or in its
// own shade: red, the computer's colour.
inline int CpViewAircraftPixels(const Pixels& px) {
  return CpViewCount(px, 2, [](int r, int g, int b) { return r > 90 && g * 2 < r && b * 2 < r; });
}
inline int CpViewArea() { return (kCpViewW - 4) * (kCpViewH - 4); }
// The share of the small view's pixels that changed between two shots.
inline double CpViewChange(const Pixels& a, const Pixels& b) {
  int changed = 0;
  for (int y = kCpViewY0; y < kCpViewY0 + kCpViewH; ++y)
    for (int x = kCpViewX0; x < kCpViewX0 + kCpViewW; ++x) {
      const std::uint32_t p = a[std::size_t(y) * 640 + std::size_t(x)], q = b[std::size_t(y) * 640 + std::size_t(x)];
      for (int s : {0, 8, 16}) {
        if (std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)) > 40) {
          ++changed;
          break;
        }
      }
    }
  return double(changed) / double(kCpViewW * kCpViewH);
}

}  // namespace testsupport
