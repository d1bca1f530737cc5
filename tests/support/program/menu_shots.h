// The menus' screenshots in the run tests: kept for looking at, read back as 640 x 480
// pixels, and their colours compared as the menus' 16-bit display shows them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"

namespace testsupport {

// With TARVEX_TEST_SHOTS set to a folder, the run's screenshots are kept there.
inline void KeepMenuShots(const ScriptedProgram& program, const std::string& prefix) {
  const char* folder = std::getenv("TARVEX_TEST_SHOTS");
  if (!folder) return;
  for (const auto& entry : std::filesystem::directory_iterator(program.work()))
    if (entry.path().extension() == ".bmp")
      std::filesystem::copy_file(entry.path(), std::filesystem::path(folder) / (prefix + entry.path().filename().string()),
                                 std::filesystem::copy_options::overwrite_existing);
}

// A colour of a picture as the menus' 16-bit display shows it.
inline bool NearMenuColor(std::uint32_t pixel, std::uint32_t rgb) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 8) return false;
  return true;
}

struct MenuShot {
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * 640 + std::size_t(x)]; }
};

// A screenshot of the run's work folder; black (with a test failure) when it is not
// a 640 x 480 picture.
inline MenuShot ReadMenuShot(const ScriptedProgram& program, const std::string& file, const std::string& prefix) {
  MenuShot s{ReadScreenshot(program.work() / file, prefix + file)};
  EXPECT_EQ(s.pixels.size(), 640u * 480u) << file;
  if (s.pixels.size() != 640u * 480u) s.pixels.assign(640 * 480, 0);
  return s;
}

// The screens as their pictures show them at one known place.
// The name screen: its quit corner (the picture's face colour below the label).
inline bool IsNameScreen(const MenuShot& s) { return NearMenuColor(s.at(570, 462), 0x3C1E1E); }
// The main menu: the first tab's number plate at the right edge (or slid out).
inline bool IsMainMenu(const MenuShot& s) {
  return NearMenuColor(s.at(593, 56), 0x466096) || NearMenuColor(s.at(103, 56), 0x466096);
}
// The medals screen: the right panel's face beside the ribbon counts.
inline bool IsMedals(const MenuShot& s) { return NearMenuColor(s.at(460, 200), 0x182442); }
// The menus' videos between screens (to the main menu, to the map table): their field.
inline bool IsTransitionVideo(const MenuShot& s) { return NearMenuColor(s.at(4, 4), 0x0C1418); }
// The map table: the BACK button's face below its label.
inline bool IsMapTable(const MenuShot& s) { return NearMenuColor(s.at(445, 425), 0x3C2C28); }
// The statistics: the panel's face at its right edge.
inline bool IsStatistics(const MenuShot& s) { return NearMenuColor(s.at(630, 200), 0x141E38); }

// From the title to the main menu as a new pilot gets there: Space past the title
// videos, "ABE" typed over the name, the left button (the main menu's video follows).
#define TARVEX_TITLE_TO_THE_MAIN_MENU                                                             \
  "f30 key SPACE tap\n"                                                                           \
  "f52 key BACKSPACE tap\nf54 key BACKSPACE tap\nf56 key BACKSPACE tap\nf58 key BACKSPACE tap\n" \
  "f60 type ABE\n"                                                                                \
  "f82 mouse 228 338 left down\nf83 mouse 228 338 left up\n"
inline constexpr const char* kTitleToTheMainMenu = TARVEX_TITLE_TO_THE_MAIN_MENU;
// On from there to the map table: the main menu's first tab (single play) slid out
// under the cursor and clicked: the map table opens by frame 300, on the first map of
// mission 1.
inline constexpr const char* kTitleToTheMapTable =
    TARVEX_TITLE_TO_THE_MAIN_MENU
    "f170 mouse 600 30\n"
    "f200 mouse 600 30 left down\nf201 mouse 600 30 left up\n";
#undef TARVEX_TITLE_TO_THE_MAIN_MENU

// A script's "f<frame>" steps put in the order of their frames (steps of one frame keep
// their order), so that a shared route and a test's own steps can be written apart: the
// program runs steps in file order.
inline std::string InFrameOrder(const std::string& script) {
  std::vector<std::pair<long, std::string>> steps;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) steps.emplace_back(line[0] == 'f' ? std::atol(line.c_str() + 1) : 0, line);
  std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& step : steps) out += step.second + "\n";
  return out;
}

}  // namespace testsupport
