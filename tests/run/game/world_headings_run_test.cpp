// The world at every heading, alike in every screen module: the real program on the
// sample map Sun, a tank turning on the spot with the line-of-sight sweep on and the
// fog at its farthest (the settings under which half the headings once showed only the
// sea plane), photographed at 16 headings through a turn or more in each of the three
// camera pitches (the sky, chase and inside cameras), in two places: on the pad of its
// land bunker, and on the beach of the north coast where it drove to, the sea before
// it. Every shot must show ground where the map's heights have land under the view
// (its lower half, and wherever else its rays meet the ground short of the fog) and
// sea where they have water: the test casts the view's rays onto the map (the tank's
// heading at each shot, and on the beach its stopping place, fitted to all the shots
// at once); the three modules' shots of one frame must agree on how
// much of each half is sky, sea and ground; the chase and sky cameras must hold the
// tank in the middle of the picture below its centre, and the inside camera must see
// the sky over the tank. A 4 x 4 montage of the 16 headings of each module, place and
// camera is left in the test's output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/writers/bmp_writer.h"
#include "common/terrain.h"
#include "game/core/data/file_service.h"
#include "game/world/map/map_load.h"
#include "interface/map_data.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/program/sun_run.h"
#include "tests/world/map_test_support.h"

using testsupport::Pixels;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

constexpr int kHeadings = 16;
constexpr const char* kCameras[3] = {"sky", "chase", "inside"};
constexpr const char* kModules[3] = {"gfx_glide", "gfx_opengl", "gfx_soft"};
// The two places: where the tank turns, and when; one frame per shot (few frames: the
// board and software modules are slow under the sanitizers).
struct Place {
  const char* name;
  int frameMs;      // the fixed frame clock, also the step between two shots
  int turnMs;       // "+left" from here on
  int firstShotMs;  // the tank turns evenly from here on
  bool coast;
};
// On the pad the tank turns as soon as it is off the lift (about 10.3 s), about one
// turn in the 16 steps of 680 ms. For the coast it drives north (its heading at the
// start) from 10.54 s to 44 s, at about 28.5 units a second from the bunker at z = 656
// onto the beach, and stops there, some 15 to 20 units short of the water line (z 1643,
// where the beach's slope meets the sea); the long drive goes in frames of a second,
// and the 16 steps of a second each turn it about one and a half times.
constexpr Place kPlaces[2] = {{"pad", 680, 9000, 10500, false}, {"coast", 1000, 45000, 47000, true}};
constexpr int kDriveMs = 10540, kStopMs = 44000;

std::string ShotName(int heading) { return "heading_" + std::to_string(heading) + ".bmp"; }

std::string Script(const Place& place, int camera) {
  std::string s =
      "f2 con vehicle 1 tank\n"
      "f3 con detail a 0\n"    // no automatic detail: the settings below hold
      "f4 con detail l 0\n"    // the line-of-sight sweep on
      "f5 con detail f 100\n"  // the farthest fog: a tile region wider than 32 cells
      "t9000 con camera 1 " + std::string(kCameras[camera]) + "\n";  // the tank rides the lift
  if (place.coast)
    s += "t" + std::to_string(kDriveMs) + " joy 1 axis z -32767\n" + "t" + std::to_string(kStopMs) +
         " joy 1 axis z 0\n";
  s += "t" + std::to_string(place.turnMs) + " con +left 1\n";
  for (int h = 0; h < kHeadings; ++h)
    s += "t" + std::to_string(place.firstShotMs + h * place.frameMs) + " shot " + ShotName(h) + "\n";
  s += "t" + std::to_string(place.firstShotMs + kHeadings * place.frameMs) + " quit\n";
  return s;
}

// Colour classes. The sky is each module's own (testsupport::SkyColour); the sea is
// the blue water texture; everything else (grass, sand, road, the pad, the tank,
// buildings) is ground. The modules' skies differ in colour, so they agree on the
// shares of the classes, not on colours.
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
bool InRadar(int x, int y) { return y >= 320 && x >= 470; }
Look LookOf(const std::string& module, const Pixels& px) {
  Look l;
  int nu = 0, nl = 0;
  for (int y = kY0; y < kY1; ++y)
    for (int x = kX0; x < kX1; ++x) {
      if (InRadar(x, y)) continue;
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

// ---------------------------------------------------------------------------------
// What the map has under the view.

// Sun's heights, read from the program folder's map by the game's own loader (the
// screen module's calls answered by the map tests' stand-in).
class SunHeights {
 public:
  SunHeights() {
    map_ = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
    maptest::InstallScreen();
    testsupport::CaptureConsole();
    saved_ = g_fileService;
    g_fileService = CreateFileService();
    const std::string data = std::string(TARVEX_TEST_GAME_DIR) + "/Data";
    loaded_ = g_fileService->FileServiceAddFolder(data.c_str(), nullptr, 0, nullptr) == kResultOk &&
              MapLoad(map_, "Sun", 'p') == kResultOk;
  }
  ~SunHeights() {
    MapUnload(map_);
    std::free(map_);
    TerrainSetMap(nullptr);
    g_fileService->Release();
    g_fileService = saved_;
    testsupport::StopCapturingConsole();
    maptest::RestoreScreen();
  }
  SunHeights(const SunHeights&) = delete;
  SunHeights& operator=(const SunHeights&) = delete;

  bool loaded() const { return loaded_; }
  // The ground's height (outside the map: below the sea). The sea's surface is at 0.
  float Height(float x, float z) const { return TerrainHeight(map_, x, z); }
  float cellSize() const { return map_->cellSize; }

 private:
  MapData* map_ = nullptr;
  FileService* saved_ = nullptr;
  bool loaded_ = false;
};

// Where each camera puts the eye: above the ground under the tank, behind it along its
// heading, and its pitch below the horizontal. The inside eye is the tank's eye (0.75
// above its body origin, which rides 1.151 above the ground). The chase and sky
// cameras' places are where their orbits settle behind the turning tank, measured from
// their shots on the beach (the best agreement with the map at the headings the
// inside view's shots fit).
struct Eye {
  float height, back, pitchDegrees;
};
constexpr Eye kEyes[3] = {{26.3f, 24.3f, 49.0f}, {3.5f, 14.8f, 1.0f}, {1.9f, 0.0f, 0.0f}};

// The sample points of the view's 3D part (every 20th column, every 12th row) and what
// the map has under each: land, sea, or nothing to tell (above the horizon, or in the
// fog past 600 units).
enum Expect : std::uint8_t { kLand, kWater, kFar };
struct Sample {
  int x, y;
};
std::vector<Sample> ViewSamples() {
  std::vector<Sample> s;
  for (int y = kY0 + 4; y < kY1; y += 12)
    for (int x = kX0 + 4; x < kX1; x += 20)
      if (!InRadar(x, y)) s.push_back({x, y});
  return s;
}

// The view's ray through each sample, from an eye at (x, z) with heading `degrees`
// (forward (sin, cos), right (cos, -sin)), onto the plane of the ground under the tank;
// the map's height where it lands says land or sea. The view's angle is 90 degrees
// across: 320 pixels from the middle to the side are a tangent of 1.
void ExpectUnder(const SunHeights& sun, const Eye& eye, float x, float z, float degrees,
                 const std::vector<Sample>& samples, std::vector<Expect>& out) {
  const float a = degrees * 0.017453292f, p = eye.pitchDegrees * 0.017453292f;
  const float fx = std::sin(a), fz = std::cos(a), rx = std::cos(a), rz = -std::sin(a);
  const float ex = x - eye.back * fx, ez = z - eye.back * fz, ey = eye.height;  // above the ground
  out.resize(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float u = float(samples[i].x - 320) / 320.0f, v = -float(samples[i].y - 240) / 320.0f;
    const float down = -(v * std::cos(p) - std::sin(p)), ahead = v * std::sin(p) + std::cos(p);
    if (down <= 0.0f) {
      out[i] = kFar;
      continue;
    }
    const float t = ey / down;
    const float hx = ex + t * (ahead * fx + u * rx), hz = ez + t * (ahead * fz + u * rz);
    if (t * std::sqrt(down * down + ahead * ahead + u * u) > 600.0f) {
      out[i] = kFar;
      continue;
    }
    out[i] = sun.Height(hx, hz) > 0.0f ? kLand : kWater;
  }
}

// The shot's class at each sample.
std::vector<Class> ClassesAt(const std::string& module, const Pixels& px, const std::vector<Sample>& samples) {
  std::vector<Class> out;
  for (const Sample& s : samples) out.push_back(ClassOf(module, px[std::size_t(s.y) * 640 + std::size_t(s.x)]));
  return out;
}

// The share of the samples the map can tell (land or sea) that the shot shows so.
double Agreement(const std::vector<Class>& shown, const std::vector<Expect>& expect, double* seaShare = nullptr) {
  int told = 0, agree = 0, sea = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (expect[i] == kFar) continue;
    ++told;
    sea += expect[i] == kWater;
    agree += expect[i] == kLand ? shown[i] == kGround : shown[i] == kSea;
  }
  if (seaShare) *seaShare = told ? double(sea) / told : 0.0;
  return told ? double(agree) / told : 1.0;
}

// The tank's heading at each shot (degrees at the first shot and per step) and, on the
// beach, its z: the best agreement of all three modules' shots with the map.
struct Fit {
  float z = 0.0f, first = 0.0f, step = 0.0f;
};
Fit FitHeadings(const SunHeights& sun, const Eye& eye, float x, const std::vector<float>& zs,
                const std::vector<std::vector<std::vector<Class>>>& shown) {
  const std::vector<Sample> samples = ViewSamples();
  Fit best;
  double bestScore = -1.0;
  std::vector<Expect> expect;
  // By heading, then by the heading in steps of 2 degrees.
  std::vector<double> agree(std::size_t(kHeadings) * 180);
  for (float z : zs) {
    for (int d = 0; d < 180; ++d) {
      ExpectUnder(sun, eye, x, z, float(2 * d), samples, expect);
      for (int h = 0; h < kHeadings; ++h) {
        double sum = 0.0;
        for (int m = 0; m < 3; ++m) sum += Agreement(shown[std::size_t(m)][std::size_t(h)], expect);
        agree[std::size_t(h * 180 + d)] = sum;
      }
    }
    for (int sign : {-1, 1})
      for (float step = 12.0f; step <= 40.0f; step += 0.5f)
        for (int first = 0; first < 360; first += 2) {
          double score = 0.0;
          for (int h = 0; h < kHeadings; ++h) {
            const int d = ((first + int(std::lround(float(sign) * step * float(h)))) % 360 + 360) % 360;
            score += agree[std::size_t(h * 180 + d / 2)];
          }
          if (score > bestScore) {
            bestScore = score;
            best = {z, float(first), float(sign) * step};
          }
        }
  }
  return best;
}

// The tank in the chase and sky cameras' pictures: the pixels of the lower half that
// keep their colour through all 16 headings (the tank turns with the camera, the world
// turns past them), their number and middle. Sand and sea have too little texture to
// change as they turn past: their colours are left out.
struct Steady {
  int count = 0;
  double x = 0.0, y = 0.0;
};
Steady SteadyPixels(const std::vector<Pixels>& shots) {
  Steady s;
  for (int y = kYMid; y < kY1; ++y)
    for (int x = kX0; x < kX1; ++x) {
      if (InRadar(x, y)) continue;
      const std::size_t i = std::size_t(y) * 640 + std::size_t(x);
      bool steady = true;
      for (std::size_t k = 1; k < shots.size() && steady; ++k)
        for (int sh : {0, 8, 16})
          steady = steady && std::abs(int((shots[k][i] >> sh) & 0xFF) - int((shots[0][i] >> sh) & 0xFF)) <= 24;
      const int r = int(shots[0][i] >> 16) & 0xFF, g = int(shots[0][i] >> 8) & 0xFF, b = int(shots[0][i]) & 0xFF;
      const bool sand = r >= g && r > b + 25, sea = b > r + 30 && b > g + 20;
      if (!steady || sand || sea) continue;
      ++s.count;
      s.x += x;
      s.y += y;
    }
  if (s.count) s.x /= s.count, s.y /= s.count;
  return s;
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

// One test per place and camera pitch, each running the three modules side by side.
class WorldHeadingsRun : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(WorldHeadingsRun, EveryHeadingShowsTheMapsGroundAndSeaAndTheModulesAgree) {
  REQUIRE_SUN();
  const Place& place = kPlaces[std::get<0>(GetParam())];
  const int c = std::get<1>(GetParam());
  // The program folders are made one after the other (each chooses its module in the
  // settings through the environment); the three runs then go side by side.
  std::unique_ptr<ScriptedProgram> programs[3];
  for (int i = 0; i < 3; ++i) programs[i] = std::make_unique<ScriptedProgram>(kModules[i]);
  testsupport::ScriptRunOptions options = testsupport::SunGame(place.frameMs);
  options.env["TARVEX_SEED"] = "1";
  std::future<ScriptRun> runs[3];
  const std::string script = Script(place, c);
  for (int i = 0; i < 3; ++i)
    runs[i] = std::async(std::launch::async, [&, i] { return programs[i]->Run(script, options); });
  ScriptRun results[3];
  std::vector<std::vector<Pixels>> shots(3);
  const std::string tag = std::string(place.name) + "_" + kCameras[c];
  for (int i = 0; i < 3; ++i) {
    results[i] = runs[i].get();
    for (int h = 0; h < kHeadings; ++h)
      shots[std::size_t(i)].push_back(
          testsupport::Shot(*programs[i], ShotName(h), std::string(kModules[i]) + "_" + tag + "_" + std::to_string(h)));
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kModules[i]);
    ASSERT_TRUE(testsupport::RanCleanly(results[i]));
    WriteMontage(shots[std::size_t(i)], std::filesystem::path(TARVEX_TEST_OUTPUT_DIR) /
                                            ("world_headings_" + tag + "_" + kModules[i] + ".bmp"));
  }
  // One script, one world: the same frames in every module.
  EXPECT_TRUE(testsupport::SameWorlds(results[0], results[1], 40));
  EXPECT_TRUE(testsupport::SameWorlds(results[0], results[2], 40));

  // The map under the view at the fitted headings (and place).
  const SunHeights sun;
  ASSERT_TRUE(sun.loaded()) << testsupport::ConsoleText();
  const float cell = sun.cellSize(), x = 8.5f * cell;  // the bunker of colour 0 at cell (8, 20)
  std::vector<float> zs;
  if (place.coast)
    for (float z = 1600.0f; z <= 1640.0f; z += 4.0f) zs.push_back(z);
  else
    zs.push_back(20.5f * cell);
  const std::vector<Sample> samples = ViewSamples();
  std::vector<std::vector<std::vector<Class>>> shown(3);
  for (int i = 0; i < 3; ++i)
    for (int h = 0; h < kHeadings; ++h)
      shown[std::size_t(i)].push_back(ClassesAt(kModules[i], shots[std::size_t(i)][std::size_t(h)], samples));
  const Fit fit = FitHeadings(sun, kEyes[c], x, zs, shown);
  std::cout << tag << ": z " << fit.z << ", first heading " << fit.first << ", step " << fit.step << "\n";
  std::vector<Expect> expect;
  int seaward = 0, inland = 0;
  for (int h = 0; h < kHeadings; ++h) {
    SCOPED_TRACE(std::string(kCameras[c]) + " camera, heading " + std::to_string(h));
    ExpectUnder(sun, kEyes[c], x, fit.z, fit.first + fit.step * float(h), samples, expect);
    Look looks[3];
    for (int i = 0; i < 3; ++i) {
      double seaShare = 0.0;
      const double agree = Agreement(shown[std::size_t(i)][std::size_t(h)], expect, &seaShare);
      if (i == 0) seaward += seaShare > 0.1, inland += seaShare < 0.02;
      EXPECT_GT(agree, 0.85) << kModules[i] << ": the map's land and sea under the view (sea in the map "
                             << seaShare << ")";
      looks[i] = LookOf(kModules[i], shots[std::size_t(i)][std::size_t(h)]);
      // From inside the tank the view looks out over it: sky above the horizon.
      if (c == 2) EXPECT_GT(looks[i].upper[kSky], 0.5) << kModules[i] << ": sky over the inside view";
    }
    // The modules agree on each class in each half. The software module's grass
    // shimmers, which moves pixels between nothing but the ground's own colours; the
    // classes hold.
    for (int i = 1; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(looks[i].upper[k], looks[0].upper[k], 0.15)
            << kModules[i] << " against " << kModules[0] << ", upper half, class " << k;
        EXPECT_NEAR(looks[i].lower[k], looks[0].lower[k], 0.15)
            << kModules[i] << " against " << kModules[0] << ", lower half, class " << k;
      }
  }
  // On the beach the turn looks out to sea and inland: the check above saw both.
  if (place.coast) {
    EXPECT_GE(seaward, 3) << "headings with the sea under the view";
    EXPECT_GE(inland, 3) << "headings with only land under the view";
  }
  // The chase and sky cameras hold the tank in the middle of the picture, below its
  // centre: what stays the same through the turn.
  if (c != 2)
    for (int i = 0; i < 3; ++i) {
      const Steady s = SteadyPixels(shots[std::size_t(i)]);
      std::cout << tag << " " << kModules[i] << ": steady " << s.count << " at " << s.x << ", " << s.y << "\n";
      EXPECT_GT(s.count, 1000) << kModules[i] << ": the tank";
      EXPECT_NEAR(s.x, 320.0, 30.0) << kModules[i] << ": the tank across the picture";
      EXPECT_GT(s.y, 270.0) << kModules[i] << ": the tank below the picture's centre";
    }
}

INSTANTIATE_TEST_SUITE_P(PlacesAndCameras, WorldHeadingsRun,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(0, 1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return std::string(kPlaces[std::get<0>(info.param)].name) + "_" +
                                  kCameras[std::get<1>(info.param)];
                         });

}  // namespace
