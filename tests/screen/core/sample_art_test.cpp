// A guard on the sample data set's pictures as the software module reads them: each
// kind of ground has a colour of its own, clearly apart from every other kind's, and
// detail within it (not one flat colour); the effects' pictures are see-through where
// the other modules' are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/files.h"
#include "screen/glide/textures/texture_source_image.h"
#include "screen/soft/bmp_reader.h"

namespace {

struct Look {
  double mean[3] = {0, 0, 0};
  double spread = 0;  // standard deviation of the texels' brightness
};

// The colour table (0x00RRGGBB) of an 8-bit picture's file, which says what its
// indexes look like: it follows the 14-byte file header and the 40-byte info header.
std::vector<std::uint32_t> ColourTableOf(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint32_t> table;
  if (file.size() < 54 + 256 * 4) return table;
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* e = file.data() + 54 + 4 * i;
    table.push_back(std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0]);
  }
  return table;
}

Look LookOf(const BmpReader& picture, const std::vector<std::uint32_t>& colourTable) {
  Look l;
  const int n = picture.level.width * picture.level.height;
  double sum = 0, sumSq = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t c = colourTable[picture.level.pixels[i]];
    const double rgb[3] = {double(c >> 16 & 255), double(c >> 8 & 255), double(c & 255)};
    for (int k = 0; k < 3; ++k) l.mean[k] += rgb[k] / n;
    const double v = (rgb[0] + rgb[1] + rgb[2]) / 3;
    sum += v, sumSq += v * v;
  }
  l.spread = std::sqrt(std::max(0.0, sumSq / n - (sum / n) * (sum / n)));
  return l;
}

TEST(SampleArt, EachKindOfGroundHasItsOwnColourAndDetail) {
  const std::filesystem::path folder = std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data" / "Graphics";
  if (!std::filesystem::exists(folder / "DgrassD1.bmp")) GTEST_SKIP() << "no sample data set";
  const char* const kinds[] = {"DgrassD1", "DwaterD1", "DsandD1", "DroadD1", "DrockD1", "DdirtD1"};
  std::vector<Look> looks;
  for (const char* kind : kinds) {
    const std::string path = (folder / (std::string(kind) + ".bmp")).string();
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(plat::ReadWholeFile(path, file)) << kind;
    BmpReader picture;
    BmpReaderInit(&picture);
    ASSERT_EQ(BmpReaderLoadBytes(&picture, file.data(), file.size()), kBmpLoaded) << kind;
    const std::vector<std::uint32_t> table = ColourTableOf(file);
    ASSERT_EQ(table.size(), 256u) << kind;
    looks.push_back(LookOf(picture, table));
    EXPECT_GT(looks.back().spread, 4.0) << kind << " is one flat colour";
  }
  for (std::size_t a = 0; a < looks.size(); ++a)
    for (std::size_t b = a + 1; b < looks.size(); ++b) {
      double d = 0;
      for (int k = 0; k < 3; ++k) d += (looks[a].mean[k] - looks[b].mean[k]) * (looks[a].mean[k] - looks[b].mean[k]);
      EXPECT_GT(std::sqrt(d), 30.0) << kinds[a] << " and " << kinds[b] << " look alike";
    }
}

// The alpha of each texel of a 32-bit TGA as the Glide module's texture reader decodes
// it, rows from the top; empty when it is not one.
std::vector<std::uint8_t> TgaAlpha(const std::vector<std::uint8_t>& file, int& width, int& height) {
  std::vector<std::uint8_t> alpha;
  SourceImage* image = CreateTgaImage(file.data(), file.size());
  if (!image) return alpha;
  const void* pixels = nullptr;
  if (image->IsValid() && image->Format() == 16 && image->LockPixels(&pixels) == kResultOk) {
    width = image->Width();
    height = image->Height();
    const auto* argb = static_cast<const std::uint32_t*>(pixels);
    for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) alpha.push_back(std::uint8_t(argb[i] >> 24));
    image->UnlockPixels();
  }
  image->Release();
  return alpha;
}

// The puffs, flames and rings of the effects fade by alpha in the other modules; the
// software module has no alpha but a see-through texel (253). Its pictures were once
// opaque squares, so every puff was a grey box: here each texel of alpha 0 is
// see-through, none of alpha 255 is, and the see-through share follows the alpha.
TEST(SampleArt, TheEffectsPicturesAreSeeThroughWhereTheOtherModulesAre) {
  const std::filesystem::path folder = std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data" / "Graphics";
  if (!std::filesystem::exists(folder / "PyPuffD1.bmp")) GTEST_SKIP() << "no sample data set";
  for (const char* name : {"PyPuffD1", "PyFire0D1", "PyFire3D1", "PyDust1D1", "PyFlak2D1", "PyRing0D1", "PySparkD1",
                           "SkySunD1"}) {
    std::vector<std::uint8_t> bmp, tga;
    ASSERT_TRUE(plat::ReadWholeFile((folder / (std::string(name) + ".bmp")).string(), bmp)) << name;
    ASSERT_TRUE(plat::ReadWholeFile((folder / (std::string(name) + ".tga")).string(), tga)) << name;
    BmpReader picture;
    BmpReaderInit(&picture);
    ASSERT_EQ(BmpReaderLoadBytes(&picture, bmp.data(), bmp.size()), kBmpLoaded) << name;
    int width = 0, height = 0;
    const std::vector<std::uint8_t> alpha = TgaAlpha(tga, width, height);
    ASSERT_EQ(width, picture.level.width) << name;
    ASSERT_EQ(height, picture.level.height) << name;
    ASSERT_EQ(alpha.size(), std::size_t(width) * std::size_t(height)) << name;
    int wrongClear = 0, wrongSolid = 0, clear = 0;
    double expectedClear = 0;
    for (std::size_t i = 0; i < alpha.size(); ++i) {
      const bool seeThrough = picture.level.pixels[i] == 253;
      clear += seeThrough;
      expectedClear += 1.0 - alpha[i] / 255.0;
      wrongClear += alpha[i] == 255 && seeThrough;
      wrongSolid += alpha[i] == 0 && !seeThrough;
    }
    EXPECT_EQ(wrongClear, 0) << name << ": texels of alpha 255 see-through";
    EXPECT_EQ(wrongSolid, 0) << name << ": texels of alpha 0 drawn";
    EXPECT_NEAR(clear / double(alpha.size()), expectedClear / double(alpha.size()), 0.05) << name;
  }
}

}  // namespace
