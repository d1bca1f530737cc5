// The fixture of the world-pass tests: the Glide board stand-in open at 640 x 480
// through the module's device, the board's texture store, a host whose file service
// reads the program folder's data set, and the world settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/math/view_camera.h"
#include "game/core/data/file_service.h"
#include "interface/screen_exports.h"
#include "interface/world_settings.h"
#include "platform/glide/glide.h"
#include "screen/core/module/device.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/render_models.h"
#include "screen/core/module/views.h"
#include "screen/glide/textures/glide_textures.h"
#include "tests/support/temp_folder.h"

namespace passtest {

namespace G = plat::Glide;
inline const std::string kGameData = std::string(TARVEX_TEST_GAME_DIR) + "/Data";

class PassTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    G::SetTestControls(G::TestControls{});
    const ScreenDevice& dev = Device();
    dev.GlideInit();
    ASSERT_TRUE(dev.SstWinOpen(nullptr, kDevRes640x480, 0, 0, 0, 2, 1));
    dev.DepthBufferMode(kDevDepthWBuffer);
    host_ = ScreenHost{};
    host_.size = sizeof host_;
    files_ = CreateFileService();
    ASSERT_NE(files_, nullptr);
    ASSERT_EQ(files_->FileServiceAddFolder(kGameData.c_str(), nullptr, kFolderMustExist, nullptr), kResultOk);
    host_.fileService = files_;
    host_.graphicsFolder = "Graphics";
    host_.modelsFolder = "Models";
    host_.worldSettings = &world_;
    g_screen.host = &host_;
    g_screen.world = &world_;
    g_screen.detail = DetailSettings{};
    ASSERT_EQ(InitTextureStore(), kResultOk);
    ASSERT_EQ(CreateErrorModel(), kResultOk);
  }
  void TearDown() override {
    FreeAllModels();
    ReleaseTextureStore();
    g_currentView = CurrentView{};
    g_screen.host = nullptr;
    g_screen.world = nullptr;
    const ScreenDevice& dev = Device();
    dev.SstWinClose();
    dev.GlideShutdown();
    G::SetTestControls(G::TestControls{});
    if (files_) files_->Release();
    files_ = nullptr;
    TempHomeTest::TearDown();
  }

  int Model(const char* name) {
    int index = 0;
    EXPECT_EQ(RModelAdd(name, &index), kResultOk) << name;
    return index;
  }

  // A view of the whole screen, or of a rectangle, whose camera stands at eye looking
  // at target with a 90-degree angle of view.
  static void Aim(View* view, Vec3 eye, Vec3 target, int x = 0, int y = 0, int w = 640, int h = 480) {
    ViewCameraInit(&view->camera, 1.0f, 1.0f, 5000.0f, x, y, w, h);
    ViewCameraSetAngleOfView(&view->camera, 1.5707964f);
    view->camera.frame.matrix = kMat34Identity;
    view->camera.frame.matrix.SetTranslation(eye);
    MatrixLookAt(&view->camera.frame.matrix, target, {0, 1, 0});
    MatrixInvertRigid(&view->camera.frame.inverse, view->camera.frame.matrix);
    view->x = x, view->y = y, view->w = w, view->h = h, view->on = 1;
  }

  // Makes the view current as the view loop does: camera, clip window, clipper.
  static void MakeCurrent(View* view) {
    g_currentView = CurrentView{};
    g_currentView.view = view;
    g_currentView.camera = &view->camera;
    g_currentView.x0 = view->camera.left;
    g_currentView.y0 = view->camera.top;
    g_currentView.x1 = view->camera.right;
    g_currentView.y1 = view->camera.bottom;
    Device().ClipWindow(std::uint32_t(view->camera.left), std::uint32_t(view->camera.top),
                        std::uint32_t(view->camera.right + 1), std::uint32_t(view->camera.bottom + 1));
  }

  // The render (back) buffer as 0xRRGGBB pixels; with TARVEX_KEEP_SCREENSHOT_DIR set it
  // is also written there as name.bmp.
  static std::vector<std::uint32_t> Shot(const std::string& name) {
    const std::uint16_t* rgb = G::BackBuffer();
    std::vector<std::uint32_t> px(640 * 480, 0);
    if (!rgb) return px;
    for (int i = 0; i < 640 * 480; ++i) {
      const std::uint16_t c = rgb[i];
      const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
      px[std::size_t(i)] = (r * 255 / 31) << 16 | (g * 255 / 63) << 8 | (b * 255 / 31);
    }
    if (const char* keep = std::getenv("TARVEX_KEEP_SCREENSHOT_DIR")) {
      std::ofstream out(std::filesystem::path(keep) / (name + ".bmp"), std::ios::binary);
      auto u32 = [&](std::uint32_t v) { for (int k = 0; k < 4; ++k) out.put(char(v >> (8 * k))); };
      auto u16 = [&](std::uint16_t v) { out.put(char(v)), out.put(char(v >> 8)); };
      out.put('B'), out.put('M');
      u32(54 + 640 * 480 * 3), u32(0), u32(54), u32(40), u32(640), u32(480), u16(1), u16(24);
      for (int k = 0; k < 6; ++k) u32(0);
      for (int y = 479; y >= 0; --y)
        for (int x = 0; x < 640; ++x) {
          const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
          out.put(char(p & 0xFF)), out.put(char((p >> 8) & 0xFF)), out.put(char(p >> 16));
        }
    }
    return px;
  }

  // A flat-coloured screen rectangle written into the depth buffer at w (a stand-in
  // for terrain covering part of the view).
  static void DepthRect(float x0, float y0, float x1, float y1, float w, std::uint32_t rgb) {
    const ScreenDevice& dev = Device();
    dev.DepthBufferMode(kDevDepthWBuffer);
    dev.DepthBufferFunction(kDevCmpLessEqual);
    dev.DepthMask(true);
    dev.ChromakeyMode(kDevChromaOff);
    dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
    dev.ColorCombineFunction(kDevColorFormIterated);
    DeviceVertex v[4]{};
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
      v[i].x = xs[i], v[i].y = ys[i];
      v[i].r = float((rgb >> 16) & 0xFF), v[i].g = float((rgb >> 8) & 0xFF), v[i].b = float(rgb & 0xFF);
      v[i].a = 255.0f;
      v[i].oow = 1.0f / w;
    }
    dev.DrawTriangle(&v[0], &v[1], &v[2]);
    dev.DrawTriangle(&v[0], &v[2], &v[3]);
  }

  ScreenHost host_{};
  WorldSettings world_{};
  FileService* files_ = nullptr;
};

inline int R(std::uint32_t c) { return int(c >> 16) & 0xFF; }
inline int Gr(std::uint32_t c) { return int(c >> 8) & 0xFF; }
inline int B(std::uint32_t c) { return int(c) & 0xFF; }

}  // namespace passtest
