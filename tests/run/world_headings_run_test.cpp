// The world at every heading, alike in every screen module: the real program on the
// sample map Sun, a tank turning on the pad of its land bunker with the line-of-sight
// sweep on and the fog at its farthest (the settings under which half the headings
// once showed only the sea plane), photographed at 16 headings over one turn in each
// of the three camera pitches (the sky, chase and inside cameras). Every shot must show
// ground under the view's lower half (the bunker's surroundings are land for far more
// than the view's lower half reaches), and the three modules' shots of one frame must
// agree on how much of each half is sky, sea and ground. A 4 x 4 montage of the 16
// headings of each module and camera is left in the test's output folder.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/bmp_writer.h"
#include "tests/support/sun_run.h"

using testsupport::Pixels;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

constexpr int kHeadings = 16;
constexpr const char* kCameras[3] = {"sky", "chase", "inside"};
constexpr const char* kModules[3] = {"gfx_glide", "gfx_opengl", "gfx_soft"};
constexpr int kCameraMs = 9000;      // the tank rides the lift: the camera asked for
constexpr int kFirstShotMs = 10500;  // the tank is off the lift and turning
constexpr int kShotStepMs = 680;     // 16 steps: about one turn on the spot

std::string ShotName(int heading) { return "heading_" + std::to_string(heading) + ".bmp"; }

std::string Script(int camera) {
  std::string s =
      "f2 con vehicle 1 tank\n"
      "f3 con detail a 0\n"    // no automatic detail: the settings below hold
      "f4 con detail l 0\n"    // the line-of-sight sweep on
      "f5 con detail f 100\n"  // the farthest fog: a tile region wider than 32 cells
      "t" + std::to_string(kCameraMs) + " con +left 1\n" +
      "t" + std::to_string(kCameraMs) + " con camera 1 " + kCameras[camera] + "\n";
  for (int h = 0; h < kHeadings; ++h)
    s += "t" + std::to_string(kFirstShotMs + h * kShotStepMs) + " shot " + ShotName(h) + "\n";
  s += "t" + std::to_string(kFirstShotMs + kHeadings * kShotStepMs) + " quit\n";
  return s;
}

// Colour classes. The sky is each module's own (testsupport::SkyColour); the sea is
// the blue water texture; everything else (grass, road, the pad, the tank, buildings)
// is ground. The modules' skies differ in colour, so they agree on the shares of the
// classes, not on colours.
enum Class { kSky, kSea, kGround };
Class ClassOf(const std::string& module, std::uint32_t p) {
  const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
  if (testsupport::SkyColour(module, r, g, b)) return kSky;
  if (b > r + 30 && b > g + 20) return kSea;
  return kGround;
}

// The 3D part of the picture, left of the radar and above the gauges and the status
// line: shares of each class in its upper and its lower half.
struct Look {
  std::array<double, 3> upper{}, lower{};
};
constexpr int kX0 = 90, kX1 = 550, kY0 = 0, kYMid = 240, kY1 = 400;
Look LookOf(const std::string& module, const Pixels& px) {
  Look l;
  int nu = 0, nl = 0;
  for (int y = kY0; y < kY1; ++y)
    for (int x = kX0; x < kX1; ++x) {
      // The radar's box at the bottom right.
      if (y >= 320 && x >= 470) continue;
      const Class c = ClassOf(module, px[std::size_t(y) * 640 + std::size_t(x)]);
      if (y < kYMid) {
        l.upper[c] += 1.0;
        ++nu;
      } else {
        l.lower[c] += 1.0;
        ++nl;
      }
    }
  for (double& v : l.upper) v /= double(nu);
  for (double& v : l.lower) v /= double(nl);
  return l;
}

// The 16 headings of one camera as a 4 x 4 montage at a quarter of the size.
void WriteMontage(const std::vector<Pixels>& shots, const std::filesystem::path& file) {
  BmpPicture pic;
  pic.Resize(4 * 160, 4 * 120, 24);
  for (int k = 0; k < int(shots.size()) && k < 16; ++k)
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        pic.SetRgb((k % 4) * 160 + x, (k / 4) * 120 + y, shots[std::size_t(k)][std::size_t(4 * y) * 640 + 4 * x]);
  std::filesystem::create_directories(file.parent_path());
  const std::vector<std::uint8_t> bytes = EncodeBmp(pic);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct ModuleShots {
  ScriptRun run;
  std::vector<Pixels> shots;  // by heading
};

// One test per camera pitch, each running the three modules side by side.
class WorldHeadingsRun : public ::testing::TestWithParam<int> {};

TEST_P(WorldHeadingsRun, EveryHeadingShowsTheGroundAndTheModulesAgree) {
  REQUIRE_SUN();
  const int c = GetParam();
  // The program folders are made one after the other (each chooses its module in the
  // settings through the environment); the three runs then go side by side.
  std::unique_ptr<ScriptedProgram> programs[3];
  for (int i = 0; i < 3; ++i) programs[i] = std::make_unique<ScriptedProgram>(kModules[i]);
  testsupport::ScriptRunOptions options = testsupport::SunGame(500);  // few frames: the board module is slow under the sanitizers
  options.env["TARVEX_SEED"] = "1";
  std::future<ScriptRun> runs[3];
  const std::string script = Script(c);
  for (int i = 0; i < 3; ++i)
    runs[i] = std::async(std::launch::async, [&, i] { return programs[i]->Run(script, options); });
  ModuleShots shots[3];
  for (int i = 0; i < 3; ++i) {
    shots[i].run = runs[i].get();
    for (int h = 0; h < kHeadings; ++h)
      shots[i].shots.push_back(testsupport::Shot(*programs[i], ShotName(h),
                                                 std::string(kModules[i]) + "_" + kCameras[c] + "_" + std::to_string(h)));
  }

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kModules[i]);
    ASSERT_TRUE(testsupport::RanCleanly(shots[i].run));
    WriteMontage(shots[i].shots, std::filesystem::path(TARVEX_TEST_OUTPUT_DIR) /
                                     ("world_headings_" + std::string(kModules[i]) + "_" + kCameras[c] + ".bmp"));
  }
  // One script, one world: the same frames in every module.
  EXPECT_TRUE(testsupport::SameWorlds(shots[0].run, shots[1].run, 40));
  EXPECT_TRUE(testsupport::SameWorlds(shots[0].run, shots[2].run, 40));

  for (int h = 0; h < kHeadings; ++h) {
    SCOPED_TRACE(std::string(kCameras[c]) + " camera, heading " + std::to_string(h));
    Look looks[3];
    for (int i = 0; i < 3; ++i) {
      looks[i] = LookOf(kModules[i], shots[i].shots[std::size_t(h)]);
      EXPECT_GT(looks[i].lower[kGround], 0.9) << kModules[i] << ": ground under the lower half (sea "
                                               << looks[i].lower[kSea] << ")";
    }
    // The modules agree on each class in each half. The software module's models
    // are not yet textured and its grass shimmers, which moves pixels between
    // nothing but the ground's own colours; the classes hold. The inside camera
    // sits just under the tank's deck, and the OpenGL module's own near plane
    // (0.7) cuts the nearest faces of the tank's model that the other two draw.
    for (int i = 1; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(looks[i].upper[k], looks[0].upper[k], 0.15)
            << kModules[i] << " against " << kModules[0] << ", upper half, class " << k;
        EXPECT_NEAR(looks[i].lower[k], looks[0].lower[k], 0.15)
            << kModules[i] << " against " << kModules[0] << ", lower half, class " << k;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Cameras, WorldHeadingsRun, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kCameras[info.param]); });

}  // namespace
