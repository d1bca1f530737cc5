// A fixture for tests that start a screen module from the program folder: the
// user's home is a fresh folder, the game's file service searches its "Data" folder
// and the program folder's data set, the world settings are the defaults, the
// Glide stand-in records nothing and the console's lines are collected.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "tests/support/temp_folder.h"

struct View;

namespace testsupport {

class ScreenModuleTest : public TempHomeTest {
 protected:
  void SetUp() override;
  // Stops the module (forgetting the console's view first) and gives back what
  // SetUp took.
  void TearDown() override;

  // The home's "Data" folder.
  std::filesystem::path HomeData() const { return home_.path() / "Data"; }

  // A full-screen view whose camera stands at `eye` looking at `target`.
  static View* MakeCameraView(Vec3 eye, Vec3 target);
  // The screenshot `name` taken through the module into "Data\ScreenShots": its
  // pixels as 0xRRGGBB, row 0 at the top.
  std::vector<std::uint32_t> Shot(const std::string& name);
  // A frame drawn (ScreenUpdate), then its screenshot `name` as Shot gives it, with a
  // copy of the picture kept in `keepFolder` for a look afterwards.
  std::vector<std::uint32_t> DrawnShot(const std::string& name, const std::string& keepFolder);
};

}  // namespace testsupport
