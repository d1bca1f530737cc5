// Preloading what "preload.dat" lists under the loading panel, and the bunker scenes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/panels.h"
#include "game/core/data/preload.h"
#include "game/players/scene.h"
#include "tests/core/screen/shell_fake_screen.h"
#include "tests/support/temp_folder.h"

using shelltest::FakeScreen;

namespace {

// These tests run the preloader and the bunker scene loader against files written into a temporary
// folder, with a fake screen recording what would be drawn and loaded. Console output is collected
// in this string, so a test can check both that a failure is reported and that a silent path
// prints nothing. The string outlives each test, so the fixture clears it during set-up.
std::string s_printed;
void Capture(const char* text, void*) { s_printed += text; }

class PreloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeScreen::Bind();
    g_fileService = CreateFileService();
    ASSERT_NE(g_fileService, nullptr);
    ASSERT_EQ(g_fileService->FileServiceAddFolder(data_.str().c_str(), nullptr, 0, nullptr), kResultOk);
    s_printed.clear();
    SetConsoleOutputHook(Capture, nullptr);
  }
  // Scenes are freed while the file service still exists, and the fake screen is unbound last.
  void TearDown() override {
    SetConsoleOutputHook(nullptr, nullptr);
    FreeBunkerScenes();
    g_fileService->Release();
    g_fileService = nullptr;
    FakeScreen::Unbind();
  }
  // Built before SetUp and destroyed after TearDown, so the folder outlasts the file service that
  // reads from it.
  testsupport::TempFolder data_;
};

TEST(PreloadLines, OnlyModelSoundAndTextureLinesCount) {
  EXPECT_EQ(PreloadCountLines("x foo\nm a\ns b\r\nt c\n\n m d\nmm\n"), 4);
  EXPECT_EQ(PreloadCountLines(""), 0);
  EXPECT_EQ(PreloadCountLines("t last"), 1);
}

TEST_F(PreloadTest, MissingFileSkipsPreloadingSilently) {
  EXPECT_NE(PreloadResources(), kResultOk);
  EXPECT_TRUE(FakeScreen::views.empty());
  EXPECT_TRUE(s_printed.empty());
}

// A model that fails to load is printed, yet its step still counts and the result stays kResultOk.
TEST_F(PreloadTest, EveryListedLineAdvancesTheBarAndFailuresPrint) {
  // No line break at the end: the last name keeps its last letter.
  data_.Write("preload.dat", "x foo\nm missing\r\nt bak\nm tank\nt last");
  EXPECT_EQ(PreloadResources(), kResultOk);
  EXPECT_EQ(FakeScreen::models, (std::vector<std::string>{"missing", "tank"}));
  EXPECT_EQ(FakeScreen::textures, (std::vector<std::string>{"bak", "last"}));
  EXPECT_NE(s_printed.find("Can't Load Model:\n    \"missing\""), std::string::npos) << s_printed;
  // The loading picture, then one bar per step of 4: 45, 91, 136, 182.
  ASSERT_FALSE(FakeScreen::views.empty());
  EXPECT_EQ(FakeScreen::views[0]->texture, "VX2_LG");
  EXPECT_EQ(FakeScreen::views[0]->z, 1500);
  // The fake's list keeps views after they are hidden, so widths can be read once the panel is
  // gone. Step i of 4 gives 182 * i / 4 rounded down: 45.5 becomes 45 and 136.5 becomes 136.
  std::vector<int> bars;
  for (auto* v : FakeScreen::views)
    if (v->texture == "bar") bars.push_back(v->w);
  EXPECT_EQ(bars, (std::vector<int>{45, 91, 136, 182}));
  EXPECT_TRUE(FakeScreen::Live().empty());  // hidden at the end
  EXPECT_EQ(g_panel.kind, kPanelNone);
}

TEST_F(PreloadTest, BunkerScenesMustBothLoad) {
  // The sample data set's scene.
  std::ifstream in(std::string(TARVEX_TEST_GAME_DIR) + "/Data/Scenes/AccBunk.lws", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string scene = text.str();
  ASSERT_FALSE(scene.empty());
  data_.Write("Scenes/Bunker.lws", scene);
  // Only Bunker.lws exists so far, so the load fails and the output names the absent scene.
  EXPECT_EQ(LoadBunkerScenes(), kResultFail);
  EXPECT_NE(s_printed.find("AccBunk"), std::string::npos) << s_printed;
  data_.Write("Scenes/AccBunk.lws", scene);
  EXPECT_EQ(LoadBunkerScenes(), kResultOk);
  EXPECT_NE(BunkerScene(0), nullptr);
  EXPECT_NE(BunkerScene(1), nullptr);
  // TearDown frees the scenes again, so a second call with nothing loaded must be harmless.
  FreeBunkerScenes();
  EXPECT_EQ(BunkerScene(0), nullptr);
}

}  // namespace
