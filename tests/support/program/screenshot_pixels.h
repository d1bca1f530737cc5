// Reading back the screenshots the screen modules write (640 x 480, 24-bit BMP) for
// the tests that look at pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The pixels of the screenshot at `file` as 0xRRGGBB, row 0 at the top. A file of
// another size adds a test failure and gives black pixels. With
// TARVEX_KEEP_SCREENSHOT_DIR set, a copy named `name`.bmp is kept in that folder.
std::vector<std::uint32_t> ReadScreenshot(const std::filesystem::path& file, const std::string& name);

// How many pixels of columns x0..x1-1 (640-pixel rows) differ clearly (by more than
// `threshold` in a channel) between two screenshots of one view, say with and without
// effects.
int ChangedPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x0 = 0,
                  int x1 = 640, int threshold = 40);
// The share of pixels that differ by more than `threshold` in a channel; pictures of
// different sizes, or none, differ wholly (1.0).
double ChangedShare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int threshold);

}  // namespace testsupport
