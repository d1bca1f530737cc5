// Fixtures of the software rasteriser tests: 8-bit BMP files made with the data
// set's writer, texture pictures, and a small drawing surface with the sample
// palette's tables.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/writers/bmp_writer.h"
#include "platform/display/surface.h"
#include "screen/core/draw/draw_state.h"
#include "screen/soft/bmp_reader.h"
#include "screen/soft/fillers.h"
#include "screen/soft/palette_tables.h"
#include "screen/soft/pictures.h"
#include "screen/soft/rasteriser.h"
#include "screen/soft/sample_palette.h"

namespace softtest {

// An 8-bit picture whose pixel (x, y) is value(x, y).
template <typename F>
BmpPicture Picture8(int width, int height, F value) {
  BmpPicture p;
  p.Resize(width, height, 8);
  p.palette = SoftSamplePalette();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.SetIndex(x, y, std::uint8_t(value(x, y)));
  return p;
}

inline plat::PaletteEntries SamplePaletteEntries() {
  plat::PaletteEntries e{};
  const auto& p = SoftSamplePalette();
  for (int i = 0; i < 256; ++i)
    e[i] = {std::uint8_t(p[i] >> 16), std::uint8_t(p[i] >> 8), std::uint8_t(p[i]), 0};
  return e;
}

// A texture picture loaded through the BMP reader.
inline std::unique_ptr<BmpReader> Texture(const BmpPicture& picture) {
  auto reader = std::make_unique<BmpReader>();
  BmpReaderInit(reader.get());
  const auto bytes = EncodeBmp(picture);
  EXPECT_EQ(BmpReaderLoadBytes(reader.get(), bytes.data(), bytes.size()), kBmpLoaded);
  return reader;
}

// Sample palette colours used in expected pictures (cube entries r*36 + g*6 + b).
inline constexpr std::uint8_t kBlack = 0, kRed = 180, kGreen = 30, kBlue = 5, kWhite = 215, kYellow = 210;

// A width x height drawing surface cleared to `background`, the tables of the sample
// palette built, the state reset, fog black, detail scale 1.
class SoftRasterTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(16, 12); }
  void TearDown() override { DestroyDirectDraw(); }

  void Open(int width, int height, std::uint8_t background = kBlack) {
    RasterUseSurface(plat::Surface::Create(width, height, 8));
    static bool built = false;  // the tables take a moment; they depend only on the palette
    if (!built) {
      BuildShadeTables(SamplePaletteEntries());
      built = true;
    }
    const float black[4] = {0, 0, 0, 0};
    g_raster.fogColor[0] = -1;  // force a fog rebuild for black
    RasterFog(kGlFogColor, black);
    SetDetailDistanceScale(1.0f);
    CurrentColorIndex = 0;
    g_perspectiveOn = true;
    g_lowResolution = false;
    Clear(background);
  }
  void Clear(std::uint8_t value) {
    plat::SurfaceRect all{0, 0, g_display.width, g_display.height};
    g_display.drawing->Blt(&all, nullptr, nullptr, plat::kBltColorFill, value);
  }
  std::uint8_t Pixel(int x, int y) const { return g_display.drawing->Describe().pixels[y * g_display.drawing->pitch() + x]; }
  float Depth(int x, int y) const { return g_depthBuffer.depth[std::size_t(y) * g_depthBuffer.width + x]; }

  // The picture as text rows: '.' for `background`, else the character the map gives.
  std::vector<std::string> Rows(std::uint8_t background, const std::string& symbols,
                                const std::vector<std::uint8_t>& values) const {
    std::vector<std::string> rows;
    for (int y = 0; y < g_display.height; ++y) {
      std::string row;
      for (int x = 0; x < g_display.width; ++x) {
        const std::uint8_t v = Pixel(x, y);
        char c = '?';
        if (v == background) c = '.';
        for (std::size_t i = 0; i < values.size(); ++i)
          if (values[i] == v && v != background) c = symbols[i];
        row += c;
      }
      rows.push_back(row);
    }
    return rows;
  }
};

}  // namespace softtest
