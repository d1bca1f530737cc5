// Fixtures of the software module's own pieces: an open display in a temporary
// game folder (with the background picture and any pictures a test writes below
// DATA\Graphics), a host block whose console lines are collected, and device
// vertices.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "common/writers/bmp_writer.h"
#include "interface/screen_host.h"
#include "interface/world_settings.h"
#include "platform/system/files.h"
#include "screen/soft/device_layer.h"
#include "screen/soft/overlay.h"
#include "screen/soft/rasteriser.h"
#include "screen/soft/sample_palette.h"
#include "screen/soft/soft_module.h"
#include "screen/soft/texture_store.h"
#include "tests/screen/soft/soft_test_support.h"
#include "tests/support/temp_folder.h"

namespace softtest {

// Shared by the tests of one program; SetUp empties it, so a test sees only its own lines.
inline std::vector<std::string> g_printed;
inline Result CollectPrint(const char* format, ...) {
  // Longer lines are cut to 1023 characters plus the terminator.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_printed.push_back(line);
  return kResultOk;
}

inline DeviceVertex Vertex(float x, float y, float depth = 10, float s = 0, float t = 0, float oow = 1) {
  DeviceVertex v{};
  v.x = x;
  v.y = y;
  v.a = depth;
  v.oow = oow;
  // Texture coordinates are stored multiplied by oow, ready for the perspective divide: s 256 with
  // oow 0.5 is stored as 128, and 128 / 0.5 gives 256 back.
  v.tmu[0] = {s * oow, t * oow, oow};
  return v;
}

class SoftModuleTest : public ::testing::Test {
 protected:
  // Resets the module's globals, which outlive a single test, and points them at this fixture's
  // members. No display is opened here; a test calls OpenDisplay or opens a mode itself.
  void SetUp() override {
    previous_ = plat::CurrentFolder();
    folder_.Write("Data/Graphics/backgrnd.bmp", Bytes(SoftBackgroundPicture(64, 48)));
    plat::SetCurrentFolder(folder_.str());
    g_printed.clear();
    host_ = ScreenHost{};
    host_.size = sizeof host_;
    host_.graphicsFolder = "Graphics";
    host_.print = CollectPrint;
    host_.worldSettings = &world_;
    host_.displayMode = -1;
    g_softHost = &host_;
    g_softCore = SoftCoreHooks{};
    g_softSettings = SoftSettings{};
    g_lowResolution = false;
    g_perspectiveOn = true;
    CurrentColorIndex = 0;
    InstallOverlayHooks();
  }
  // Undoes SetUp while the members still exist: the display goes first because its callback holds
  // this fixture, then g_softHost is cleared because it points at host_. The old current folder is
  // restored before folder_ is destroyed.
  void TearDown() override {
    TextureStoreShutdown();
    DestroyDirectDraw();
    g_soft2d = Soft2dState{};
    g_softHost = nullptr;
    g_softCore = SoftCoreHooks{};
    g_lowResolution = false;
    plat::SetCurrentFolder(previous_);
  }

  static std::string Bytes(const BmpPicture& p) {
    const auto b = EncodeBmp(p);
    // Built from the byte range, so zero bytes in the picture do not end the string.
    return std::string(b.begin(), b.end());
  }
  void WritePicture(const std::string& name, const BmpPicture& p) {
    folder_.Write("Data/Graphics/" + name + ".bmp", Bytes(p));
  }
  // Opens a display of the given size; every presented frame is kept.
  void OpenDisplay(int width, int height) {
    // A failed assertion leaves only this helper; the test itself carries on.
    ASSERT_EQ(CreateDirectDraw(
                  [this](const std::uint8_t* pixels, int w, int h, int pitch, int, const plat::PaletteEntry*) {
                    // Rows are copied one by one because pitch may exceed the width; frame_ holds
                    // them without padding.
                    frame_.assign(std::size_t(w) * h, 0);
                    for (int y = 0; y < h; ++y)
                      for (int x = 0; x < w; ++x) frame_[std::size_t(y) * w + x] = pixels[std::size_t(y) * pitch + x];
                    frameWidth_ = w;
                    ++frames_;
                  },
                  width, height),
              kResultOk);
  }
  void ClearDrawing(std::uint8_t value) {
    plat::SurfaceRect all{0, 0, g_display.width, g_display.height};
    g_display.drawing->Blt(&all, nullptr, nullptr, plat::kBltColorFill, value);
  }
  // Reads the surface being drawn, before any present; Shown reads the copy of the last presented
  // frame.
  std::uint8_t Drawn(int x, int y) const {
    return g_display.drawing->Describe().pixels[y * g_display.drawing->pitch() + x];
  }
  // Valid only after at least one present, since frame_ is empty until then.
  std::uint8_t Shown(int x, int y) const { return frame_[std::size_t(y) * frameWidth_ + x]; }
  int CountDrawn(std::uint8_t value) const {
    int n = 0;
    for (int y = 0; y < g_display.height; ++y)
      for (int x = 0; x < g_display.width; ++x) n += Drawn(x, y) == value;
    return n;
  }

  testsupport::TempFolder folder_;
  std::string previous_;
  ScreenHost host_{};
  WorldSettings world_{};
  std::vector<std::uint8_t> frame_;
  int frameWidth_ = 0;
  int frames_ = 0;
};

}  // namespace softtest
