// A guard on the sample data set's terrain pictures, as the software module reads
// them: each kind of ground has a colour of its own, clearly apart from every other
// kind's, and detail within it (not one flat colour).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "screen/soft/bmp_reader.h"

namespace {

struct Look {
  double mean[3] = {0, 0, 0};
  double spread = 0;  // standard deviation of the texels' brightness
};

Look LookOf(const BmpReader& picture) {
  Look l;
  const int n = picture.level.width * picture.level.height;
  double sum = 0, sumSq = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t c = picture.colourTable[picture.level.pixels[i]];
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
    BmpReader picture;
    BmpReaderInit(&picture);
    ASSERT_EQ(BmpReaderLoad(&picture, (folder / (std::string(kind) + ".bmp")).string()), kBmpLoaded) << kind;
    looks.push_back(LookOf(picture));
    EXPECT_GT(looks.back().spread, 4.0) << kind << " is one flat colour";
  }
  for (std::size_t a = 0; a < looks.size(); ++a)
    for (std::size_t b = a + 1; b < looks.size(); ++b) {
      double d = 0;
      for (int k = 0; k < 3; ++k) d += (looks[a].mean[k] - looks[b].mean[k]) * (looks[a].mean[k] - looks[b].mean[k]);
      EXPECT_GT(std::sqrt(d), 30.0) << kinds[a] << " and " << kinds[b] << " look alike";
    }
}

}  // namespace
