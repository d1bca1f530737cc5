// The software module as the game loads it: gfx_soft from the program folder's
// Data/DLL bound through the game's binding, drawing headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/screen_binding.h"
#include "interface/module_info.h"
#include "platform/system/files.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<std::string> g_lines;
void Collect(const char* text, void*) { g_lines.emplace_back(text); }

bool Printed(const std::string& piece) {
  return std::any_of(g_lines.begin(), g_lines.end(), [&](const std::string& l) { return l.find(piece) != l.npos; });
}

class SoftModuleBindingTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    previous_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
    g_fileService = CreateFileService();
    ASSERT_NE(g_fileService, nullptr);
    // Screenshots go below the first search folder: the test's own.
    ASSERT_EQ(g_fileService->FileServiceAddFolder(home_.str().c_str(), nullptr, 0, nullptr), kResultOk);
    // The module's start loads the error model from the first search folder.
    std::filesystem::create_directories(home_.path() / "Models");
    std::filesystem::copy_file(std::string(TARVEX_TEST_GAME_DIR) + "/Data/Models/err.mmg", home_.path() / "Models" / "err.mmg");
    g_lines.clear();
    SetConsoleOutputHook(Collect, nullptr);
  }
  void TearDown() override {
    StopScreenModule();
    SetConsoleOutputHook(nullptr, nullptr);
    if (g_fileService) g_fileService->Release();
    g_fileService = nullptr;
    plat::SetCurrentFolder(previous_);
    TempHomeTest::TearDown();
  }
  std::string previous_;
};

TEST_F(SoftModuleBindingTest, DescribesItselfAsSoft3D) {
  ASSERT_EQ(BindScreenModule("Data\\DLL\\gfx_soft.dll"), kResultOk);
  std::uint32_t size = 0;
  EXPECT_EQ(g_screenApi.GetScreenDLLInfo(nullptr, &size), kResultRecordTooSmall);
  std::vector<std::uint64_t> block((size + 7) / 8);
  auto* info = reinterpret_cast<ModuleInfo*>(block.data());
  ASSERT_EQ(g_screenApi.GetScreenDLLInfo(info, &size), kResultOk);
  EXPECT_STREQ(info->name, "Soft 3D");
  EXPECT_STREQ(info->description, "Software only");
  EXPECT_EQ(info->availability, 100);
  UnloadScreenModule();
}

TEST_F(SoftModuleBindingTest, OpensDrawsBackdropAndConsoleAndWritesAScreenshot) {
  ASSERT_EQ(StartScreenModule("Data\\DLL\\gfx_soft.dll"), kResultOk);
  // Its own commands and the shared ones are registered.
  for (const char* name : {"perspective", "texinfo", "drawfront", "line_window", "crosshairs", "stats", "shadow",
                           "resolution", "vid", "tally", "+tally", "-tally", "grsave", "2mon"})
    EXPECT_NE(FindCommand(name), nullptr) << name;

  ScreenHost& host = g_screenHost;
  ASSERT_EQ(g_screenApi.ViewSetBackdrop(host.baseView, "bak", 64, 64, 1), kResultOk);
  View* console = g_screenApi.ViewCreate(0, 0, 640, 160, 100);
  ASSERT_NE(console, nullptr);
  ASSERT_EQ(g_screenApi.ViewSetText(console, 8192, 16, 8, 8, nullptr, 1, 0x00FFFFFF), kResultOk);
  g_screenApi.ViewSendText(console, "Tarvex II QM10.1.2\nSoft 3D: the software screen module\n");
  g_screenApi.ViewOn(console, 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_TRUE(Printed("Screen size set to 640*480"));

  ExecuteCommandLine("vid");
  EXPECT_TRUE(Printed("Current Mode: 4:640 x 480"));
  ExecuteCommandLine("perspective");
  EXPECT_TRUE(Printed("Perspective Correction Off"));
  ExecuteCommandLine("perspective");

  ASSERT_EQ(g_screenApi.ScreenShot("soft.bmp"), kResultOk);
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(plat::ReadWholeFile((home_.path() / "soft.bmp").string(), bmp));
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(LoadU32(bmp.data() + 18), 640u);
  EXPECT_EQ(LoadU32(bmp.data() + 22), 480u);
  // Rows are bottom-up. The console's two lines are at the bottom of its view (rows
  // 144..159) over its dark panel and show more than one colour; the panel above the
  // lines shows one, and so does the backdrop below, which only clears the view.
  auto colours = [&](int top, int bottom) {
    std::vector<std::uint32_t> seen;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 640; ++x) {
        const std::uint8_t* p = bmp.data() + 54 + (std::size_t(479 - y) * 640 + x) * 3;
        const std::uint32_t c = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      }
    return seen.size();
  };
  EXPECT_GT(colours(144, 160), 1u);
  EXPECT_EQ(colours(0, 100), 1u);
  EXPECT_EQ(colours(200, 480), 1u);
  // A copy to look at, when asked for.
  if (const char* keep = std::getenv("TARVEX_KEEP_SCREENSHOTS"))
    std::filesystem::copy_file(home_.path() / "soft.bmp", std::filesystem::path(keep) / "gfx_soft.bmp",
                               std::filesystem::copy_options::overwrite_existing);

  // "vid 2": the next frame opens 512 x 384.
  ExecuteCommandLine("vid 2");
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_TRUE(Printed("Screen size set to 512*384"));
  EXPECT_EQ(host.displayMode, 2);

  StopScreenModule();
  EXPECT_EQ(FindCommand("perspective"), nullptr);
  EXPECT_EQ(FindCommand("crosshairs"), nullptr);
}

// The backdrop loads no texture and clears its view to palette index 0; the stats
// line is the module's own: eleven blanks before "fps:", in 8 x 8 glyphs.
TEST_F(SoftModuleBindingTest, BackdropClearsItsViewAndTheStatsLineHasItsOwnForm) {
  ASSERT_EQ(StartScreenModule("Data\\DLL\\gfx_soft.dll"), kResultOk);
  ASSERT_EQ(g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 0), kResultOk);
  EXPECT_EQ(g_screenApi.TextureFind("bak"), nullptr);
  ExecuteCommandLine("stats");
  ASSERT_TRUE(Printed("Stats window On."));
  // The first second shows "--"; a sample after it the figures.
  g_worldSettings.frameRealTimeMs = 10000;
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  for (int i = 1; i <= 3; ++i) {
    g_worldSettings.frameRealTimeMs = 10000 + 600 * std::uint32_t(i);
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  }
  ASSERT_EQ(g_screenApi.ScreenShot("soft_stats.bmp"), kResultOk);
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(plat::ReadWholeFile((home_.path() / "soft_stats.bmp").string(), bmp));
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
  auto at = [&](int x, int y) {
    const std::uint8_t* p = bmp.data() + 54 + (std::size_t(479 - y) * 640 + std::size_t(x)) * 3;
    return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
  };
  if (const char* keep = std::getenv("TARVEX_KEEP_SCREENSHOTS"))
    std::filesystem::copy_file(home_.path() / "soft_stats.bmp", std::filesystem::path(keep) / "gfx_soft_stats.bmp",
                               std::filesystem::copy_options::overwrite_existing);
  // Above the stats line: the cleared backdrop, one colour, palette index 0's black.
  const std::uint32_t cleared = at(0, 0);
  EXPECT_EQ(cleared, 0u);
  int other = 0;
  for (int y = 0; y < 468; ++y)
    for (int x = 0; x < 640; ++x) other += at(x, y) != cleared;
  EXPECT_EQ(other, 0);
  // The stats line (rows 468..480) over its panel: glyphs only right of the eleven
  // blanks (x 88 on), in at most eight rows.
  const std::uint32_t panel = at(2, 474);
  int leftmost = 640, lit = 0;
  std::vector<bool> rows(480, false);
  for (int y = 468; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (at(x, y) != panel) {
        ++lit;
        leftmost = std::min(leftmost, x);
        rows[std::size_t(y)] = true;
      }
  EXPECT_GT(lit, 100);
  EXPECT_GE(leftmost, 88);
  EXPECT_LE(std::count(rows.begin(), rows.end(), true), 8);
}

// Text takes the colour its colour codes choose, as the board's texture-times-colour
// combine gives it: a line behind palette colour "e" (red) draws red glyphs, never
// white ones.
TEST_F(SoftModuleBindingTest, TextDrawsInTheColourItsCodeChooses) {
  ASSERT_EQ(StartScreenModule("Data\\DLL\\gfx_soft.dll"), kResultOk);
  View* console = g_screenApi.ViewCreate(0, 0, 640, 160, 100);
  ASSERT_NE(console, nullptr);
  ASSERT_EQ(g_screenApi.ViewSetText(console, 8192, 16, 8, 8, nullptr, 1, 0x00FF0000), kResultOk);
  g_screenApi.ViewSendText(console, "\x02" "eHHHHHHHH HHHHHHHH\n");
  g_screenApi.ViewOn(console, 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenShot("soft_red.bmp"), kResultOk);
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(plat::ReadWholeFile((home_.path() / "soft_red.bmp").string(), bmp));
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
  if (const char* keep = std::getenv("TARVEX_KEEP_SCREENSHOTS"))
    std::filesystem::copy_file(home_.path() / "soft_red.bmp", std::filesystem::path(keep) / "gfx_soft_red.bmp",
                               std::filesystem::copy_options::overwrite_existing);
  int red = 0, white = 0;
  for (int y = 140; y < 160; ++y)
    for (int x = 0; x < 160; ++x) {
      const std::uint8_t* p = bmp.data() + 54 + (std::size_t(479 - y) * 640 + std::size_t(x)) * 3;
      const int r = p[2], g = p[1], b = p[0];
      red += r > 150 && g < 80 && b < 80;
      white += r > 200 && g > 200 && b > 200;
    }
  EXPECT_GT(red, 50);
  EXPECT_EQ(white, 0);
}

}  // namespace
