// The real program driven by run scripts with each screen module, headless, on a fixed
// frame clock: console lines at frames, a key and a virtual joystick button reaching
// their bindings, typed text at the console, a screenshot at a given time, repeatable
// logs, the run summary, and bad steps reported without stopping the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "game/core/data/crc.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
namespace fs = std::filesystem;

namespace {

// The log without the lines that measure real time or tell that a texture was
// converted into the user's texture cache (the first run fills the cache, the second
// finds it; whether the copied program folder holds caches already depends on the
// tests run before).
std::vector<std::string> Repeatable(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.find("ms real time") == std::string::npos && line.find("to 3DFX Format") == std::string::npos)
      kept.push_back(line);
  return kept;
}

std::size_t IndexOf(const ScriptRun& run, const std::string& line) {
  return std::size_t(std::find(run.lines.begin(), run.lines.end(), line) - run.lines.begin());
}

// The start's fade to the menus takes the first frames (the program reads no input
// inside it), so the steps begin at frame 20.
const char kDriveScript[] =
    "# bindings first, then the inputs that reach them\n"
    "f20 con bind F5 \"echo key five reached\"\n"
    "f21 con jbind 1 3 \"echo joystick button three\"\n"
    "f22 con echo frame twenty-two\n"
    "f23 key F5 tap\n"
    "f25 joy 1 button 3 down\n"
    "f26 joy 1 button 3 up\n"
    "f28 key TAB tap\n"
    "f30 type echo Typed At The Console\n"
    "f31 key RETURN tap\n"
    "t2800 shot console.bmp\n"
    "t2840 quit\n";

class ScriptedRunModuleTest : public ::testing::TestWithParam<const char*> {};

// A game runs: without one the menus would have the keys.
testsupport::ScriptRunOptions InAGame() {
  testsupport::ScriptRunOptions options;
  options.args = {"+map Tiny"};
  return options;
}

TEST_P(ScriptedRunModuleTest, ScriptDrivesTheProgram) {
  ScriptedProgram program(GetParam());
  const ScriptRun run = program.Run(kDriveScript, InAGame());
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;

  // Each step's effect, in the script's order.
  const std::vector<std::string> expected = {"]bind F5 \"echo key five reached\"",
                                             "]jbind 1 3 \"echo joystick button three\"",
                                             "]echo frame twenty-two",
                                             "frame twenty-two",
                                             "key five reached",
                                             "joystick button three",
                                             "]echo Typed At The Console",
                                             "Typed At The Console"};
  std::size_t at = 0;
  for (const std::string& line : expected) {
    const std::size_t found = IndexOf(run, line);
    ASSERT_LT(found, run.lines.size()) << "missing: " << line << "\n" << run.result.out;
    EXPECT_GE(found, at) << "out of order: " << line << "\n" << run.result.out;
    at = found;
  }
  // The bindings ran once each: a tap is one press.
  EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "key five reached"), 1);
  EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "joystick button three"), 1);
  // 2840 ms at 40 ms a frame: the quit step runs at the start of frame 71, the last.
  EXPECT_TRUE(run.HasLine("run: 2880 ms of program time")) << run.result.out;
  EXPECT_TRUE(run.Contains("run: 72 frames in ")) << run.result.out;

  // The picture shows the open console with the typed line: light text pixels in
  // its top part, a dark view elsewhere.
  const std::vector<std::uint32_t> pixels =
      testsupport::ReadScreenshot(program.work() / "console.bmp", std::string("scripted_console_") + GetParam());
  ASSERT_EQ(pixels.size(), 640u * 480u);
  int bright = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::uint32_t p = pixels[std::size_t(y) * 640 + std::size_t(x)];
      if (((p >> 16) & 0xFF) > 128 && ((p >> 8) & 0xFF) > 128 && (p & 0xFF) > 128) ++bright;
    }
  EXPECT_GT(bright, 500) << "no console text in the screenshot";
}

// The console's half-dark panel over the start's still backdrop looks the same on the
// hundredth frame as on the first: it used to be blended again at every frame over the
// picture kept from the frame before, and went black within a dozen frames.
TEST_P(ScriptedRunModuleTest, TheConsolePanelLooksTheSameOnEveryFrame) {
  ScriptedProgram program(GetParam());
  // The game is paused, so that only the console could change the picture.
  const ScriptRun run = program.Run(
      "t2000 con pause on\n"
      "t2500 key TAB tap\n"
      "t2560 shot first.bmp\n"
      "t6560 shot later.bmp\n"
      "t6600 quit\n",
      InAGame());
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const std::string module = GetParam();
  const auto first = testsupport::ReadScreenshot(program.work() / "first.bmp", "panel_first_" + module);
  const auto later = testsupport::ReadScreenshot(program.work() / "later.bmp", "panel_later_" + module);
  ASSERT_EQ(first.size(), 640u * 480u);
  ASSERT_EQ(later.size(), 640u * 480u);
  // Only the edit line's cursor (one 8 x 8 glyph) may differ between the two.
  EXPECT_LE(testsupport::ChangedPixels(first, later, 0, 640, 8), 64);
  if (module == "gfx_soft") return;  // its backdrop is black, and so is the panel over it
  // The panel (the console's top left) shows the backdrop darkened, not black: the
  // mean of its pixels' brightest channel away from the text.
  long sum = 0, count = 0;
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 300; ++x) {
      const std::uint32_t p = later[std::size_t(y) * 640 + std::size_t(x)];
      const int brightest = int(std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}));
      if (brightest > 128) continue;  // text
      sum += brightest;
      ++count;
    }
  ASSERT_GT(count, 0);
  EXPECT_GT(double(sum) / double(count), 16.0) << "the panel is black";
}

INSTANTIATE_TEST_SUITE_P(Modules, ScriptedRunModuleTest, ::testing::Values("gfx_glide", "gfx_opengl", "gfx_soft"));

TEST(ScriptedRunTest, TwoRunsOfOneScriptLogTheSame) {
  ScriptedProgram program("gfx_glide");
  const char script[] =
      "f20 con bind F6 \"echo six\"\n"
      "f21 key F6 tap\n"
      "t400 con echo at 400\n"
      "f20 con version\n"
      "f25 quit\n";
  testsupport::ScriptRunOptions seeded = InAGame();
  seeded.env["TARVEX_SEED"] = "4711";
  const ScriptRun first = program.Run(script, seeded);
  const ScriptRun second = program.Run(script, seeded);
  ASSERT_EQ(first.result.exitCode, 0) << first.result.out;
  ASSERT_EQ(second.result.exitCode, 0) << second.result.out;
  EXPECT_EQ(Repeatable(first.lines), Repeatable(second.lines));
  EXPECT_TRUE(first.HasLine("six"));
  // On one seed the game's ticks trace alike, the second run in the user folder the
  // first one left.
  EXPECT_FALSE(first.trace.empty());
  EXPECT_EQ(first.trace, second.trace);
}

// A game-time step waits for a game in play and its clock, whatever the program's
// time: here the map loads only at t300, and the quit behind the game-time steps
// waits with them. A step counted from this machine's game start (j) waits alike: a
// game played here from its beginning starts at game time 0.
TEST(ScriptedRunTest, GameTimeStepsWaitForTheGamesClock) {
  for (const char clock : {'g', 'j'}) {
    SCOPED_TRACE(std::string(1, clock));
    ScriptedProgram program("gfx_soft");
    const std::string c(1, clock);
    const ScriptRun run = program.Run("t300 con map Tiny\n" + c + "0 con echo in play\n" + c +
                                      "2000 con echo two seconds of play\n"
                                      "t0 quit\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
    EXPECT_TRUE(run.HasLine("in play")) << run.result.out;
    EXPECT_TRUE(run.HasLine("two seconds of play")) << run.result.out;
    // The quit came after the echo, at two seconds of game time and not before.
    ASSERT_FALSE(run.trace.empty()) << run.result.out;
    unsigned tick = 0, gameMs = 0;
    ASSERT_EQ(std::sscanf(run.trace.back().c_str(), "%u %u", &tick, &gameMs), 2) << run.trace.back();
    EXPECT_GE(gameMs, 2000u);
    EXPECT_LT(gameMs, 2500u);
  }
}

TEST(ScriptedRunTest, FixedFrameTimeCountsProgramTime) {
  ScriptedProgram program("gfx_soft");
  const ScriptRun run = program.Run("f249 quit\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_TRUE(run.Contains("run: 250 frames in ")) << run.result.out;
  EXPECT_TRUE(run.HasLine("run: 10000 ms of program time")) << run.result.out;
}

TEST(ScriptedRunTest, BadStepsAreReportedAndTheRunGoesOn) {
  ScriptedProgram program("gfx_soft");
  const ScriptRun run = program.Run(
      "f0 con echo first\n"
      "f1 wave hello\n"
      "x5 con echo never\n"
      "f2 key NOSUCHKEY tap\n"
      "f2 joy 9 button 1 down\n"
      "f2 joy 1 button 33 down\n"
      "f2 mouse 10\n"
      "f3 con echo last\n"
      "f4 quit now\n"
      "f5 joy 1 hat north\n"
      "f6 mouse 10 10 wheel 0\n"
      "f30 quit\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  for (const char* line : {"ERROR: run script line 2: unknown action \"wave\"",
                           "ERROR: run script line 3: the time \"x5\" is not f<frame>, t<ms>, g<ms> or j<ms>",
                           "ERROR: run script line 4: \"NOSUCHKEY\" is not a key name",
                           "ERROR: run script line 5: a joystick number is from 1 to 4",
                           "ERROR: run script line 6: a joystick button is from 1 to 32",
                           "ERROR: run script line 7: a mouse position is two numbers from 0 to 32767",
                           "ERROR: run script line 9: unexpected \"now\" after the step",
                           "ERROR: run script line 10: \"north\" is not a hat direction (centre, up, up-right, ... up-left)",
                           "ERROR: run script line 11: a wheel turn is a number of notches from -100 to 100, not 0"})
    EXPECT_TRUE(run.HasLine(line)) << line << "\n" << run.result.out;
  EXPECT_TRUE(run.HasLine("first"));
  EXPECT_TRUE(run.HasLine("last"));
  EXPECT_TRUE(run.Contains("run: 31 frames in ")) << run.result.out;
}

TEST(ScriptedRunTest, UnreadableScriptAndBadFrameTimeAreReported) {
  ScriptedProgram program("gfx_soft");
  testsupport::ScriptRunOptions options;
  options.frameMs = 0;
  options.env = {{"TARVEX_RUN_SCRIPT", (program.work() / "missing.txt").string()}, {"TARVEX_FRAME_MS", "5000"}};
  options.args = {"+quit", "now"};
  const ScriptRun run = program.Run("", options);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_TRUE(run.Contains("ERROR: TARVEX_FRAME_MS \"5000\" is not a number from 1 to 1000")) << run.result.out;
  EXPECT_TRUE(run.Contains("ERROR: The run script \"")) << run.result.out;
}

// Words of the command line that no command takes are named in one warning; the
// commands after them still run.
TEST(ScriptedRunTest, UntakenCommandLineWordsAreNamed) {
  ScriptedProgram program("gfx_soft");
  testsupport::ScriptRunOptions options;
  options.args = {"--nosuchflag", "-x", "nonplus", "+echo", "still", "here", "+quit", "now"};
  const ScriptRun run = program.Run("", options);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_TRUE(run.HasLine("Warning: not taken from the command line: \"--nosuchflag\" \"-x\" \"nonplus\" (commands "
                          "begin with \"+\"; TarvexII --help shows the forms)"))
      << run.result.out;
  EXPECT_TRUE(run.HasLine("still here")) << run.result.out;
}

// The sample map with one thing broken, sealed again unless the checksum is what breaks:
// the game refuses each with the first failed check before "Can't start".
TEST(ScriptedRunTest, RefusedMapsNameTheirReason) {
  ScriptedProgram program("gfx_soft");
  const fs::path maps = program.program() / "Data" / "Maps";
  std::string sun;
  {
    std::ifstream in(maps / "Sun.map", std::ios::binary);
    sun.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(sun.size(), 16u);
  // The offset of a chunk's header, walking the chunks from the start.
  auto chunkAt = [](const std::string& b, const char* tag) -> std::size_t {
    for (std::size_t at = 0; at + 8 <= b.size();) {
      if (std::memcmp(&b[at], tag, 4) == 0) return at;
      const std::uint32_t size = LoadU32(reinterpret_cast<const std::uint8_t*>(&b[at + 4]));
      if (size < 8) break;
      at += size;
    }
    return std::string::npos;
  };
  auto reseal = [](std::string& b) {
    StoreU32(reinterpret_cast<std::uint8_t*>(&b[b.size() - 4]), Crc32(b.data(), std::uint32_t(b.size() - 4)));
  };
  struct Case {
    const char* name;
    std::function<void(std::string&)> breakIt;
    const char* reason;
  };
  const Case cases[] = {
      {"Crc", [](std::string& b) { b[b.size() / 2] ^= 0x5A; }, "chunk block: checksum"},
      {"Cell",
       [&](std::string& b) {
         StoreU16(reinterpret_cast<std::uint8_t*>(&b[chunkAt(b, "MCEL") + 8 + 4 * 5]), 60000);
         reseal(b);
       },
       "cell (5, 0) names tile entry 60000 of"},
      {"TexIndex",
       [&](std::string& b) {
         StoreU32(reinterpret_cast<std::uint8_t*>(&b[chunkAt(b, "TILE") + 8 + 4]), 0x7000);
         reseal(b);
       },
       "names the texture entry at offset 28672, not one of the map's"},
      {"NoTexture",
       [&](std::string& b) {
         const std::size_t name = b.find("DgrassD1");
         ASSERT_NE(name, std::string::npos);
         b[name + 6] = 'Q';
         reseal(b);
       },
       "\"DgrassQ1\", cannot be loaded"},
  };
  std::vector<std::string> args;
  for (const Case& c : cases) {
    std::string bytes = sun;
    c.breakIt(bytes);
    std::ofstream(maps / (std::string(c.name) + ".map"), std::ios::binary) << bytes;
    args.push_back(std::string("+map ") + c.name);
  }
  args.insert(args.end(), {"+quit", "now"});
  testsupport::ScriptRunOptions options;
  options.args = args;
  const ScriptRun run = program.Run("", options);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refused = std::string("ERROR: Can't start \"") + c.name + "\".";
    const std::size_t at = run.result.out.find(refused);
    ASSERT_NE(at, std::string::npos) << run.result.out;
    // The reason is the map's last ERROR line before the refusal.
    const std::string head = std::string("ERROR: Map \"") + c.name + "\": ";
    const std::size_t reason = run.result.out.rfind(head, at);
    ASSERT_NE(reason, std::string::npos) << run.result.out;
    EXPECT_NE(run.result.out.substr(reason, at - reason).find(c.reason), std::string::npos) << run.result.out;
    EXPECT_EQ(run.result.out.find("ERROR: Can't start \"", reason + 1), at) << run.result.out;
  }
}

// An empty model, sound or picture is named as damaged, as a half one is, where a
// missing one is normal: the model and the sound while the game starts, the picture of
// a map texture by each screen module (the map then cannot start).
TEST(ScriptedRunTest, EmptyDataFilesAreNamed) {
  {
    ScriptedProgram program("gfx_soft");
    const fs::path data = program.program() / "Data";
    std::ofstream(data / "Sounds" / "beep.wav", std::ios::trunc);
    std::ofstream(data / "Models" / "buxtlC1a.mmg", std::ios::trunc);
    testsupport::ScriptRunOptions options;
    options.args = {"+map Sun", "+quit", "now"};
    const ScriptRun run = program.Run("", options);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
    EXPECT_TRUE(run.Contains("ERROR: Sound \"beep\" is not a usable wave file: the file is empty.")) << run.result.out;
    EXPECT_TRUE(run.Contains("ERROR: RMODEL \"buxtlC1a\" is damaged: the file is empty")) << run.result.out;
  }
  for (const char* module : {"gfx_soft", "gfx_glide", "gfx_opengl"}) {
    SCOPED_TRACE(module);
    ScriptedProgram program(module);
    const fs::path graphics = program.program() / "Data" / "Graphics";
    for (const char* ext : {".bmp", ".tga"}) std::ofstream(graphics / (std::string("DgrassD1") + ext), std::ios::trunc);
    // The build ships the Glide module's conversion of the picture: without it the
    // module converts the (empty) picture itself.
    fs::remove(graphics / "DgrassD1.3dx");
    testsupport::ScriptRunOptions options;
    options.args = {"+map Sun", "+quit", "now"};
    const ScriptRun run = program.Run("", options);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
    EXPECT_TRUE(run.Contains("DgrassD1.")) << run.result.out;
    const std::size_t named = run.result.out.find("DgrassD1.");
    const std::size_t line = run.result.out.rfind('\n', named) + 1;
    EXPECT_EQ(run.result.out.compare(line, 7, "ERROR: "), 0) << run.result.out;
    EXPECT_TRUE(run.Contains("ERROR: Map \"Sun\": texture 0, \"DgrassD1\", cannot be loaded")) << run.result.out;
  }
}

// A seed that is not a 32-bit number is refused by name, never wrapped into another one
// nor swapped silently for a drawn one.
TEST(ScriptedRunTest, BadSeedIsReported) {
  ScriptedProgram program("gfx_soft");
  for (const char* seed : {"abc", "-1", "4294967296", "18446744073709551617", "12x", "", "4294967295"}) {
    SCOPED_TRACE(seed);
    testsupport::ScriptRunOptions options;
    options.env = {{"TARVEX_SEED", seed}};
    options.args = {"+quit", "now"};
    const ScriptRun run = program.Run("", options);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
    const std::string line = std::string("ERROR: TARVEX_SEED \"") + seed + "\" is not a number from 0 to 4294967295";
    EXPECT_EQ(run.Contains(line), std::string(seed) != "4294967295") << run.result.out;
  }
}

}  // namespace
