/*
 * Turns a BMP screenshot into top-down 0xRRGGBB pixels and counts how far two such pictures
 * differ. ChangedShare rests on ChangedPixels, which takes rows to be 640 pixels wide.
 */
#include "tests/support/program/screenshot_pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testsupport {

std::vector<std::uint32_t> ReadScreenshot(const std::filesystem::path& file, const std::string& name) {
  // The copy is made before the size check, so a malformed screenshot is kept too; a failed copy
  // does not fail the test.
  if (const char* keep = std::getenv("TARVEX_KEEP_SCREENSHOT_DIR")) {
    std::error_code ignored;
    std::filesystem::copy_file(file, std::filesystem::path(keep) / (name + ".bmp"),
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  constexpr int kWidth = 640, kHeight = 480;
  constexpr std::size_t kHeader = 54;
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::uint32_t> px(std::size_t(kWidth) * kHeight, 0);
  // The size must be exactly 54 + 640 * 480 * 3 = 921654 bytes. Rows of 1920 bytes are a multiple
  // of four, so BMP adds no padding. A missing file has 0 bytes and fails here.
  if (bmp.size() != kHeader + std::size_t(kWidth) * kHeight * 3) {
    ADD_FAILURE() << "screenshot " << name << ": " << bmp.size() << " bytes";
    return px;
  }
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Rows are stored bottom-up, each pixel as blue, green, red.
      const std::size_t at = kHeader + std::size_t(kHeight - 1 - y) * kWidth * 3 + std::size_t(x) * 3;
      px[std::size_t(y) * kWidth + std::size_t(x)] =
          std::uint32_t(bmp[at + 2]) << 16 | std::uint32_t(bmp[at + 1]) << 8 | bmp[at];
    }
  return px;
}

int ChangedPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x0, int x1,
                  int threshold) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int x = int(i % 640);
    if (x < x0 || x >= x1) continue;
    for (int shift : {0, 8, 16})
      if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > threshold) {
        ++n;
        // One channel over the threshold is enough; stopping here counts the pixel once.
        break;
      }
  }
  return n;
}

double ChangedShare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int threshold) {
  // Also keeps the division below from dividing by zero.
  if (a.size() != b.size() || a.empty()) return 1.0;
  return double(ChangedPixels(a, b, 0, 640, threshold)) / double(a.size());
}

}  // namespace testsupport
