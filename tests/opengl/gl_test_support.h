// A headless OpenGL screen for the back end's tests: a fake host block with a
// console that records its lines, a file service over a temporary Data folder, the
// module's game window and drawing window opened at 640 x 480, and picture writers.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "game/core/data/file_service.h"
#include "interface/screen_host.h"
#include "interface/world_settings.h"
#include "platform/display/window.h"
#include "screen/opengl/gl_display.h"
#include "screen/opengl/gl_draw2d.h"
#include "screen/opengl/gl_textures.h"
#include "tests/support/temp_folder.h"

namespace gltest {

inline std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}

inline Result RecordPrint(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Lines().push_back(text);
  return kResultOk;
}

inline bool Printed(const std::string& text) {
  for (const std::string& l : Lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

struct BoxRecord {
  std::string title, text;
};
inline std::vector<BoxRecord>& Boxes() {
  static std::vector<BoxRecord> boxes;
  return boxes;
}
inline int& BoxAnswer() {
  static int answer = 6;
  return answer;
}
inline int RecordBox(const char* title, const char* text, unsigned) {
  Boxes().push_back({title, text});
  return BoxAnswer();
}

// A picture as 0xAARRGGBB words, rows top down.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
  std::uint32_t& at(int x, int y) { return argb[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

inline Picture Solid(int w, int h, std::uint32_t argb) {
  Picture p;
  p.width = w;
  p.height = h;
  p.argb.assign(std::size_t(w) * std::size_t(h), argb);
  return p;
}

// An uncompressed TGA of 16, 24 or 32 bits a pixel, stored bottom row first.
inline std::string Tga(const Picture& p, int bits) {
  ByteWriter w;
  w.U8(0);
  w.U8(0);
  w.U8(2);
  w.Zeros(5);
  w.U16(0);
  w.U16(0);
  w.U16(std::uint16_t(p.width));
  w.U16(std::uint16_t(p.height));
  w.U8(std::uint8_t(bits));
  w.U8(bits == 32 ? 8 : 0);
  for (int y = p.height - 1; y >= 0; --y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.argb[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
      if (bits == 16) {
        const unsigned r = (c >> 19) & 31, g = (c >> 11) & 31, b = (c >> 3) & 31;
        w.U16(std::uint16_t(((c >> 24) >= 128 ? 0x8000 : 0) | (r << 10) | (g << 5) | b));
      } else {
        w.U8(std::uint8_t(c));
        w.U8(std::uint8_t(c >> 8));
        w.U8(std::uint8_t(c >> 16));
        if (bits == 32) w.U8(std::uint8_t(c >> 24));
      }
    }
  return std::string(w.bytes().begin(), w.bytes().end());
}

// An 8-bit PCX (one plane, run-length coded, 769-byte palette trailer) of palette
// indexes, rows top down.
inline std::string Pcx8(int w, int h, const std::vector<std::uint8_t>& indexes, const std::uint32_t palette[256]) {
  ByteWriter out;
  out.U8(10);
  out.U8(5);
  out.U8(1);
  out.U8(8);
  out.U16(0);
  out.U16(0);
  out.U16(std::uint16_t(w - 1));
  out.U16(std::uint16_t(h - 1));
  out.Zeros(128 - out.size());
  std::vector<std::uint8_t>& b = out.bytes();
  b[65] = 1;
  b[66] = std::uint8_t(w);
  b[67] = std::uint8_t(w >> 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t v = indexes[std::size_t(y * w + x)];
      out.U8(0xC1);  // a run of one: every value may be written the same way
      out.U8(v);
    }
  out.U8(12);
  for (int i = 0; i < 256; ++i) {
    out.U8(std::uint8_t(palette[i] >> 16));
    out.U8(std::uint8_t(palette[i] >> 8));
    out.U8(std::uint8_t(palette[i]));
  }
  return std::string(b.begin(), b.end());
}

// The colour at (x, y) from the top left of the drawing window, as 0x00RRGGBB.
inline std::uint32_t PixelAt(int x, int y) {
  std::uint8_t rgb[3] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, g_gl.clientHeight - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  return (std::uint32_t(rgb[0]) << 16) | (std::uint32_t(rgb[1]) << 8) | rgb[2];
}

inline void ClearTo(float r, float g, float b) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

class GlScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.path() / "Data" / "Graphics");
    files_ = CreateFileService();
    ASSERT_NE(files_, nullptr);
    ASSERT_EQ(files_->FileServiceAddFolder((root_.str() + "/Data").c_str(), nullptr, 0, nullptr), kResultOk);
    host_ = ScreenHost{};
    host_.size = sizeof(ScreenHost);
    host_.fileService = files_;
    host_.graphicsFolder = "Graphics";
    host_.quitFlag = &quit_;
    host_.worldSettings = &world_;
    host_.print = RecordPrint;
    Lines().clear();
    Boxes().clear();
    BoxAnswer() = 6;
    g_gl = GlModuleState{};
    g_gl.host = &host_;
    g_gl.messageBox = RecordBox;
    g_gl.screenOn = 1;
    ResetTextColors();
    g_glView = GlViewArea{};
    g_glHud = GlHudState{};
    if (openScreen_) {
      ASSERT_EQ(CreateGlMainWindow(1), kResultOk);
      ASSERT_EQ(OpenGlScreen(), kResultOk);
      ASSERT_EQ(TextureStoreStart(), kResultOk);
    }
  }
  void TearDown() override {
    TextureStoreShutdown();
    CloseGlScreen();
    if (host_.window) plat::WindowDestroy(host_.window);
    host_.window = nullptr;
    g_gl = GlModuleState{};
    files_->Release();
  }
  // A picture file in Data\Graphics.
  void WriteGraphic(const std::string& file, const std::string& bytes) { root_.Write("Data/Graphics/" + file, bytes); }

  bool openScreen_ = true;
  testsupport::TempFolder root_;
  FileService* files_ = nullptr;
  ScreenHost host_{};
  WorldSettings world_{};
  std::int32_t quit_ = 0;
};

}  // namespace gltest
