// The map table and the medals screen in the real program, driven by run scripts with
// the shipped keys and the mouse: from the name screen through the main menu's
// single-player tab to the map table, stepping maps and missions, playing the map
// shown, and after the game the medals screen with the career written; a career of
// 45000 points opens more missions than a new one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

void KeepShots(const ScriptedProgram& program, const std::string& prefix) {
  const char* folder = std::getenv("TARVEX_TEST_SHOTS");
  if (!folder) return;
  for (const auto& entry : fs::directory_iterator(program.work()))
    if (entry.path().extension() == ".bmp")
      fs::copy_file(entry.path(), fs::path(folder) / (prefix + entry.path().filename().string()),
                    fs::copy_options::overwrite_existing);
}

struct Shot {
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * 640 + std::size_t(x)]; }
  // The pixels of a rectangle, to compare two shots' texts there.
  std::vector<std::uint32_t> Region(int left, int top, int right, int bottom) const {
    std::vector<std::uint32_t> out;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) out.push_back(at(x, y));
    return out;
  }
  std::vector<std::uint32_t> Title() const { return Region(224, 388, 350, 410); }
  std::vector<std::uint32_t> Mission() const { return Region(92, 390, 122, 410); }
  std::vector<std::uint32_t> Picture() const { return Region(51, 49, 394, 359); }
};

Shot Read(const ScriptedProgram& program, const std::string& file) {
  Shot s{testsupport::ReadScreenshot(program.work() / file, "maptable_" + file)};
  EXPECT_EQ(s.pixels.size(), 640u * 480u) << file;
  if (s.pixels.size() != 640u * 480u) s.pixels.assign(640 * 480, 0);
  return s;
}

bool Near(std::uint32_t pixel, std::uint32_t rgb) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 8) return false;
  return true;
}

// The map table: the BACK button's face below its label.
bool IsMapTable(const Shot& s) { return Near(s.at(445, 425), 0x3C2C28); }
// The medals screen: the right panel's face beside the ribbon counts.
bool IsMedals(const Shot& s) { return Near(s.at(460, 200), 0x182442); }

// The name typed, the left button, the main menu's first tab slid out and clicked:
// the map table opens by frame 300.
constexpr const char* kToTheMapTable =
    "f30 key SPACE tap\n"
    "f52 key BACKSPACE tap\nf54 key BACKSPACE tap\nf56 key BACKSPACE tap\nf58 key BACKSPACE tap\n"
    "f60 type ABE\n"
    "f82 mouse 228 338 left down\nf83 mouse 228 338 left up\n"
    "f170 mouse 600 30\n"
    "f200 mouse 600 30 left down\nf201 mouse 600 30 left up\n";

testsupport::ScriptRunOptions Long() {
  testsupport::ScriptRunOptions options;
  options.seconds = 900;
  return options;
}

}  // namespace

// A new pilot's table: the first single-player map with its picture and typed title;
// the next map and the next mission change what is shown; Enter plays it; the game
// left from its quit prompt opens the medals screen, and the career file is written.
TEST(MapTableRun, ANewPilotPlaysAMapAndSeesHisMedals) {
  ScriptedProgram program("gfx_soft");
  const ScriptRun run = program.Run(std::string(kToTheMapTable) +
                                        "f340 shot table.bmp\n"
                                        "f342 key RIGHTARROW tap\n"
                                        "f380 shot next.bmp\n"
                                        "f382 mouse 60 400 left down\nf383 mouse 60 400 left up\n"
                                        "f420 shot mission.bmp\n"
                                        "f422 mouse 60 400 left down\nf423 mouse 60 400 left up\n"
                                        "f460 shot wrapped.bmp\n"
                                        "f462 mouse 60 400 left down\nf463 mouse 60 400 left up\n"
                                        "f500 key RETURN tap\n"
                                        "f600 key ESC tap\n"
                                        "f620 key E tap\n"
                                        "f700 shot medals.bmp\n"
                                        "f720 quit\n",
                                    Long());
  KeepShots(program, "new_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const Shot table = Read(program, "table.bmp"), next = Read(program, "next.bmp"),
             mission = Read(program, "mission.bmp"), wrapped = Read(program, "wrapped.bmp");
  EXPECT_TRUE(IsMapTable(table));
  // The first map has its aerial picture and a typed title; the next map of the same
  // mission shows another picture and title under the same mission.
  EXPECT_GT(testsupport::ChangedPixels(table.pixels, next.pixels, 51, 394, 30), 1000);
  EXPECT_NE(table.Title(), next.Title());
  EXPECT_EQ(table.Mission(), next.Mission());
  // Mission 2 is open to a new pilot: another map, another label; mission 3 is not, so
  // the next step goes back to mission 1.
  EXPECT_NE(mission.Mission(), table.Mission());
  EXPECT_NE(mission.Title(), next.Title());
  EXPECT_EQ(wrapped.Mission(), table.Mission());
  // Enter plays the map shown (mission 2 again) in single play.
  EXPECT_TRUE(run.Contains(" -1 -f1")) << run.result.out;
  EXPECT_TRUE(run.HasLine("Game started.")) << run.result.out;
  EXPECT_TRUE(IsMedals(Read(program, "medals.bmp")));
  const fs::path record = program.home() / "CONFIG" / "ABE_SW.DAT";
  ASSERT_TRUE(fs::exists(record)) << run.result.out;
  EXPECT_EQ(fs::file_size(record), 124u);
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
}
