// A Glide screen module in the test's own process: the core and the Glide device
// linked in, started with a host block whose game side is a FakeGame, the program
// folder's data set behind the test's own Data folder, and screenshots read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/math/view_camera.h"
#include "game/core/data/file_service.h"
#include "interface/screen_exports.h"
#include "interface/screen_host.h"
#include "interface/world_settings.h"
#include "platform/glide/glide.h"
#include "screen/core/module/device.h"
#include "screen/core/hud/hud.h"
#include "screen/core/hud/hud_draw.h"
#include "screen/core/module/module_state.h"
#include "screen/core/hud/radar_icons.h"
#include "screen/core/module/views.h"
#include "tests/support/fakes/screen_fakes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/program/screenshot_pixels.h"

namespace hudtest {

inline std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
inline Result Print(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Lines().emplace_back(text);
  return kResultOk;
}
inline int CountLines(const std::string& part) {
  int n = 0;
  for (const auto& l : Lines()) n += l.find(part) != std::string::npos;
  return n;
}

// A content that runs a test's drawing inside the view loop.
class ProbeContent : public ViewContent {
 public:
  explicit ProbeContent(std::function<void(View*)> draw) : draw_(std::move(draw)) {}
  int Draw(View* view) override {
    Device().BufferClear(0x00202020, 0, 0xFFFF);
    draw_(view);
    return 0;
  }

 private:
  std::function<void(View*)> draw_;
};

inline constexpr std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }
// The board keeps 5-6-5 colours: a colour as the screenshot shows it.
inline std::uint32_t As565(std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return Rgb(r & 0xF8, g & 0xFC, b & 0xF8);
}

class ModuleTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    plat::Glide::SetTestControls(plat::Glide::TestControls{});
    std::filesystem::create_directories(home_.path() / "Data");
    files_ = CreateFileService();
    ASSERT_NE(files_, nullptr);
    const std::string gameData = std::string(TARVEX_TEST_GAME_DIR) + "/Data";
    ASSERT_EQ(files_->FileServiceAddFolder(gameData.c_str(), nullptr, kFolderMustExist, nullptr), kResultOk);
    ASSERT_EQ(files_->FileServiceAddFolder((home_.path() / "Data").string().c_str(), nullptr, kFolderMustExist,
                                           nullptr),
              kResultOk);
    Lines().clear();
    host_ = ScreenHost{};
    host_.size = sizeof(ScreenHost);
    host_.fileService = files_;
    host_.graphicsFolder = "Graphics";
    host_.mapsFolder = "Maps";
    host_.modelsFolder = "Models";
    host_.quitFlag = &quit_;
    host_.worldSettings = &world_;
    host_.print = Print;
    host_.registerCommandTable = [](const ConsoleCommandTable*, const void*) -> Result { return kResultOk; };
    host_.unregisterCommands = [](const void*) { return 0; };
    host_.frontEndFlag = 1;
    game_.Install(host_);
    ForgetRadarIcons();
    ASSERT_EQ(ScreenInit(&host_), kResultOk);
    ASSERT_EQ(ScreenUpdate(), kResultOk);
  }
  void TearDown() override {
    ReleaseHudTextures();
    ForgetRadarMap();
    ScreenDestroy();
    ForgetRadarIcons();
    if (files_) files_->Release();
    TempHomeTest::TearDown();
  }

  // A view of the whole screen drawing `draw`, its camera at `eye` looking at `target`.
  View* MakeView(std::function<void(View*)> draw, int z = 10, Vec3 eye = {0, 50, 0}, Vec3 target = {0, 50, 100}) {
    View* view = ViewCreate(0, 0, 640, 480, z);
    ViewCamera* cam = ViewGetMVView(view);
    cam->frame.matrix = kMat34Identity;
    cam->frame.matrix.SetTranslation(eye);
    MatrixLookAt(&cam->frame.matrix, target, {0, 1, 0});
    MatrixInvertRigid(&cam->frame.inverse, cam->frame.matrix);
    ViewAttachContent(view, new ProbeContent(std::move(draw)));
    ViewOn(view, 1);
    return view;
  }

  // Draws a frame and reads the screenshot back: 0xRRGGBB, row 0 at the top.
  std::vector<std::uint32_t> Frame(const std::string& name) {
    host_.redrawRequested = 1;
    EXPECT_EQ(ScreenUpdate(), kResultOk);
    const std::string path = "ScreenShots\\" + name + ".bmp";
    EXPECT_EQ(ScreenShot(path.c_str()), kResultOk);
    return testsupport::ReadScreenshot(home_.path() / "Data" / "ScreenShots" / (name + ".bmp"), name);
  }


 public:
  static std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y) {
    return px[std::size_t(y) * 640 + std::size_t(x)];
  }
  // Pixels of a colour inside a rectangle (inclusive).
  static int Count(const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1, std::uint32_t colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += At(px, x, y) == colour;
    return n;
  }

 protected:
  FileService* files_ = nullptr;
  ScreenHost host_{};
  WorldSettings world_{};
  std::int32_t quit_ = 0;
  screenfakes::FakeGame game_;
};

}  // namespace hudtest
