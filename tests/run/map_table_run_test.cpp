// The map table and the medals screen in the real program, driven by run scripts with
// the shipped keys and the mouse: from the name screen through the main menu's
// single-player tab to the map table, stepping maps and missions, playing the map
// shown, and after the game the medals screen with the career written; a career of
// 45000 points opens more missions than a new one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program/menu_shots.h"
#include "tests/support/program/script_steps.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

struct Shot : testsupport::MenuShot {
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
  return Shot{testsupport::ReadMenuShot(program, file, "maptable_")};
}

using testsupport::IsMapTable;
using testsupport::IsMedals;
constexpr const char* kToTheMapTable = testsupport::kTitleToTheMapTable;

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
  testsupport::KeepMenuShots(program, "new_");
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
  // Enter plays the map shown in single play: mission 2 again, whose map remembered is
  // the first of mission 2 after the second map of mission 1 (Tiny): Vast.
  EXPECT_TRUE(run.Contains("map Vast -1 -f1")) << run.result.out;
  EXPECT_TRUE(run.HasLine("Game started.")) << run.result.out;
  EXPECT_TRUE(IsMedals(Read(program, "medals.bmp")));
  const fs::path record = program.home() / "CONFIG" / "ABE_SW.DAT";
  ASSERT_TRUE(fs::exists(record)) << run.result.out;
  EXPECT_EQ(fs::file_size(record), 124u);
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
}

// A career of 45000 points (level 4) opens missions 1 to 6: mission 3's map is offered,
// mission 7's is not, and mission down from 1 comes to 3 past the missions without
// maps. The hidden click sequence on the corners of the picture's frame opens every
// mission for this visit: mission 7's map follows.
TEST(MapTableRun, ACareerOfLevelFourOpensMissionsUpToSix) {
  ScriptedProgram program("gfx_soft");
  fs::create_directories(program.home() / "CONFIG");
  unsigned char record[124] = {};
  record[0] = 45000 & 0xFF;
  record[1] = (45000 >> 8) & 0xFF;
  std::ofstream(program.home() / "CONFIG" / "ABE_SW.DAT", std::ios::binary)
      .write(reinterpret_cast<const char*>(record), sizeof record);
  std::string script = std::string(kToTheMapTable) + "f340 shot start.bmp\n";
  int frame = 342;
  auto click = [&](int x, int y) {
    script += testsupport::frame_steps::Click(frame, x, y);
    frame += 2;
  };
  auto shot = [&](const char* name) {
    frame += 38;
    script += testsupport::frame_steps::At(frame, std::string("shot ") + name);
    frame += 2;
  };
  for (const char* name : {"up1.bmp", "up2.bmp", "up3.bmp"}) {
    click(60, 400);
    shot(name);
  }
  click(145, 400);
  shot("down.bmp");
  for (const auto& corner : {std::pair{45, 43}, std::pair{396, 43}, std::pair{396, 362}, std::pair{45, 362}})
    click(corner.first, corner.second);
  click(60, 400);
  shot("seven.bmp");
  script += testsupport::frame_steps::At(frame + 2, "quit");
  const ScriptRun run = program.Run(script, Long());
  testsupport::KeepMenuShots(program, "level4_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const Shot start = Read(program, "start.bmp"), up1 = Read(program, "up1.bmp"), up2 = Read(program, "up2.bmp"),
             up3 = Read(program, "up3.bmp"), down = Read(program, "down.bmp"), seven = Read(program, "seven.bmp");
  EXPECT_TRUE(IsMapTable(start));
  EXPECT_NE(up1.Mission(), start.Mission());
  EXPECT_NE(up2.Mission(), up1.Mission());
  EXPECT_NE(up2.Mission(), start.Mission());
  EXPECT_NE(up2.Title(), up1.Title());
  EXPECT_EQ(up3.Mission(), start.Mission());  // 4 to 6 have no map, 7 is not open
  EXPECT_EQ(down.Mission(), up2.Mission());
  EXPECT_EQ(down.Title(), up2.Title());
  for (const Shot* other : {&start, &up1, &up2}) {
    EXPECT_NE(seven.Mission(), other->Mission());
    EXPECT_NE(seven.Title(), other->Title());
    EXPECT_NE(seven.Picture(), other->Picture());
  }
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
}
