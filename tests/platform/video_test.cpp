// The video layer: every sample video decoded through FFmpeg matches what its
// description says, pixel for pixel; damaged files fail at once with their reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/media/sound.h"
#include "platform/media/video.h"
#include "tools/mkdata/smk/smk_writer.h"
#include "tools/mkdata/smk/video_scene.h"

namespace {

using mkdata::VideoScene;
using plat::Video;
using plat::VideoOpenError;

constexpr int kScreenWidth = 640, kScreenHeight = 480;
// A fill value for the back buffer before any drawing, so that a pixel still holding it shows that
// nothing was written there.
constexpr std::uint16_t kUntouched = 0xDEAD;

struct SampleVideo {
  std::string file;  // below the Data folder
  VideoScene scene;
};

// GoogleTest finds this by argument-dependent lookup and shows the file name for a failing
// parameter instead of a dump of its bytes.
void PrintTo(const SampleVideo& v, std::ostream* out) { *out << v.file; }

// The "smk" lines of the sample data's description of the videos.
std::vector<SampleVideo> SampleVideos() {
  // If the description can't be opened, the first getline fails and the list comes back empty. The
  // comparison with the menus' list then fails.
  std::ifstream in(std::string(TARVEX_TEST_SOURCE_DIR) + "/data/generate/videos.txt");
  std::vector<SampleVideo> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, file, word;
    // Blank lines, lines of another kind and an "smk" with no file after it are all skipped
    // without a failure.
    if (!(words >> kind) || kind != "smk" || !(words >> file)) continue;
    // Each further word is split at its first '=': "a=1" gives values["a"] = "1". A word without
    // one becomes both key and value, since npos + 1 wraps to 0. A repeated key keeps its last
    // value.
    std::map<std::string, std::string> values;
    while (words >> word) values[word.substr(0, word.find('='))] = word.substr(word.find('=') + 1);
    SampleVideo v{file, {}};
    std::string error;
    // An EXPECT, because GoogleTest's ASSERT macros need a function returning void. A scene that
    // can't be read is therefore reported but still added to the list.
    EXPECT_TRUE(mkdata::SceneFromValues(
        [&](const std::string& key, const std::string& fallback) {
          const auto it = values.find(key);
          return it == values.end() ? fallback : it->second;
        },
        &v.scene, &error))
        << file << ": " << error;
    out.push_back(v);
  }
  return out;
}

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8040 gives 31, 32 and 8, packed as
// 0xFC08. Low bits are cut off, not rounded, and the decoder's output has to agree exactly.
std::uint16_t Rgb565(std::uint32_t rgb) {
  return std::uint16_t((((rgb >> 16) & 0xFF) >> 3) << 11 | (((rgb >> 8) & 0xFF) >> 2) << 5 | ((rgb & 0xFF) >> 3));
}

// The right and bottom edges are outside: a rectangle at x 10 with width 5 holds columns 10 to 14.
bool Inside(const mkdata::SceneRect& r, int x, int y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The screen's back buffer with a video drawn into it.
struct Screen {
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(std::size_t(kScreenWidth) * kScreenHeight, kUntouched);
  // Rows follow each other without padding, so y * 640 + x finds the pixel. Nothing checks the
  // range: x must be in 0..639 and y in 0..479.
  std::uint16_t at(int x, int y) const { return pixels[std::size_t(y) * kScreenWidth + std::size_t(x)]; }
};

// The files the menus start, each described once.
TEST(VideoTest, EveryVideoOfTheMenusIsDescribed) {
  // Sorted vectors are compared rather than sets, so a video described twice fails just as a
  // missing or an extra one does.
  std::vector<std::string> described;
  for (const SampleVideo& v : SampleVideos()) described.push_back(v.file);
  std::sort(described.begin(), described.end());
  // Kept in byte order to match the sorted list. A new entry has to go in at its sorted place or
  // the comparison fails.
  const std::vector<std::string> menus = {
      "UIArt/All2.smk",      "UIArt/Draw.smk",      "UIArt/Dunmarsh.smk",  "UIArt/Kelvory.smk",
      "UIArt/Lose.smk",      "UIArt/Morvaine.smk",  "UIArt/Orv.smk",       "UIArt/Quendral.smk",
      "UIArt/Tarvex2.smk",   "UIArt/UI_LBox_W.smk", "UIArt/UI_MapT_W.smk", "UIArt/UI_Mon1_W.smk",
      "UIArt/UI_Mon2_W.smk", "UIArt/UI_Mon3_W.smk", "UIArt/UI_SelM_W.smk", "UIArt/Win.smk"};
  EXPECT_EQ(described, menus);
  // The ones the menus draw letterboxed, from row 90, are 300 rows high.
  std::vector<std::string> letterboxed;
  for (const SampleVideo& v : SampleVideos())
    if (v.scene.height == 300) letterboxed.push_back(v.file);
  std::sort(letterboxed.begin(), letterboxed.end());
  EXPECT_EQ(letterboxed, (std::vector<std::string>{"UIArt/All2.smk", "UIArt/Morvaine.smk", "UIArt/Quendral.smk",
                                                   "UIArt/Tarvex2.smk"}));
}

// Needs no set-up of its own; it only ties the test below to its parameter, so each described
// video runs and fails as a test of its own.
class SampleVideoTest : public ::testing::TestWithParam<SampleVideo> {};

TEST_P(SampleVideoTest, DecodesAsItsDescriptionSays) {
  {
    const SampleVideo& v = GetParam();
    const VideoScene& s = v.scene;
    // Starts at a failure value, so finding kNone afterwards proves that a successful Open sets
    // it.
    VideoOpenError why = VideoOpenError::kDamaged;
    std::string reason;
    auto video = Video::Open(std::string(TARVEX_TEST_GAME_DIR) + "/Data/" + v.file, &why, &reason);
    ASSERT_NE(video, nullptr) << reason;
    EXPECT_EQ(why, VideoOpenError::kNone);
    ASSERT_EQ(video->width(), kScreenWidth);
    ASSERT_EQ(video->height(), s.height);
    ASSERT_EQ(video->frameCount(), std::uint32_t(s.frames));
    EXPECT_GE(s.frames, 30);  // 1 to 3 s at 30 frames a second
    EXPECT_LE(s.frames, 90);
    // The letterboxed videos are drawn from row 90, the others from the top.
    const int top = s.height == 300 ? 90 : 0;
    EXPECT_TRUE(s.height == 300 || s.height == 480);
    Screen screen;
    // The third argument is the pitch in bytes: 640 pixels of 2 bytes make 1280. The buffer is
    // handed over once, before the loop, and each DoFrame draws into it, so screen.pixels must not
    // be resized while the video is in use.
    ASSERT_EQ(video->ToBuffer(0, top, kScreenWidth * 2, kScreenWidth, kScreenHeight, screen.pixels.data(),
                              plat::kVideoSurfaceRgb565),
              kResultOk);
    mkdata::SmkPalette shown{};
    // Starts out as untouched as the real screen, and only the video's own rows are filled in
    // below. Comparing the two buffers whole therefore also catches writes above or below a
    // letterboxed picture.
    Screen expected;
    for (int f = 0; f < s.frames; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      ASSERT_EQ(video->currentFrame(), std::uint32_t(f));
      // The palette of the description's fade, and the flag set exactly when it moved.
      const mkdata::SmkPalette palette = mkdata::ScenePalette(s, f);
      // The first frame has to report a change whatever its palette holds, even one equal to the
      // zeroes that shown starts with.
      EXPECT_EQ(video->paletteChanged(), f == 0 || palette != shown);
      shown = palette;
      // The 256 entries are flattened to 768 bytes, three levels to an entry, each widened from
      // the range the file stores. The same bytes then build the 16-bit colours, red first.
      std::vector<std::uint8_t> levels;
      for (const auto& entry : palette)
        for (std::uint8_t level : entry) levels.push_back(mkdata::SmkWidenLevel(level));
      ASSERT_EQ(std::vector<std::uint8_t>(video->palette(), video->palette() + 768), levels);
      std::uint16_t colours[256];
      for (int i = 0; i < 256; ++i)
        colours[i] = Rgb565(std::uint32_t(levels[3 * i]) << 16 | std::uint32_t(levels[3 * i + 1]) << 8 |
                            levels[3 * i + 2]);
      ASSERT_EQ(video->DoFrame(), kResultOk);
      // Every pixel as the scene has it; the rows outside the letterbox untouched.
      const std::vector<std::uint8_t> indexes = mkdata::ScenePixels(s, f);
      // The video is as wide as the screen, so its pixels can be copied in one run from the first
      // row drawn: with top at 90, from index 57,600.
      std::uint16_t* out = expected.pixels.data() + std::size_t(top) * kScreenWidth;
      const std::uint8_t* in = indexes.data();
      for (std::size_t i = 0, n = indexes.size(); i < n; ++i) out[i] = colours[in[i]];
      if (screen.pixels != expected.pixels) {
        // Names at most three wrong pixels, since a bad frame could have thousands. The ++wrong
        // inside the condition does the counting and is never zero there, so it doesn't alter the
        // outcome. FAIL then leaves the test, as later frames build on this one.
        for (std::size_t i = 0, wrong = 0; i < expected.pixels.size() && wrong < 3; ++i)
          if (screen.pixels[i] != expected.pixels[i] && ++wrong)
            ADD_FAILURE() << "pixel " << i % kScreenWidth << ", " << i / kScreenWidth << " is " << screen.pixels[i]
                          << ", expected " << expected.pixels[i];
        FAIL();
      }
      // Not called after the last frame, so that the check at the end of the test is the first
      // attempt to go past it.
      if (f + 1 < s.frames) ASSERT_EQ(video->NextFrame(), kResultOk) << video->error();
    }
    // Chosen blocks of the middle frame, at full brightness, in the description's own
    // colours: a letter's stroke, the squares' centres, the background at a free corner.
    auto middle = Video::Open(std::string(TARVEX_TEST_GAME_DIR) + "/Data/" + v.file);
    ASSERT_NE(middle, nullptr);
    const int m = s.frames / 2;
    // Only NextFrame is called on the way, without DoFrame: the picture drawn at the middle must
    // be right though no frame before it was drawn.
    for (int f = 0; f < m; ++f) ASSERT_EQ(middle->NextFrame(), kResultOk);
    Screen at;
    ASSERT_EQ(middle->ToBuffer(0, top, kScreenWidth * 2, kScreenWidth, kScreenHeight, at.pixels.data(),
                               plat::kVideoSurfaceRgb565),
              kResultOk);
    ASSERT_EQ(middle->DoFrame(), kResultOk);
    const mkdata::SceneRect box = mkdata::SceneTextBox(s);
    // Looks along row 1 of the text for its first set pixel. The search has no upper limit, so the
    // text must have one in that row.
    int column = 0;
    while (!mkdata::SceneTextPixel(s, 0, column, 1)) ++column;
    EXPECT_EQ(at.at(box.x + column * s.textScale + s.textScale / 2, top + box.y + s.textScale * 3 / 2),
              Rgb565(s.textColour));
    std::vector<mkdata::SceneRect> shapes;
    for (int i = 0; i < int(s.shapeColours.size()); ++i) shapes.push_back(mkdata::SceneShape(s, i, m));
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      const int cx = shapes[i].x + shapes[i].width / 2, cy = shapes[i].y + shapes[i].height / 2;
      // A square's centre counts only if neither the text box nor a later square lies over it.
      // Only later ones are asked, because the test takes squares to be painted in order, each
      // over those before it.
      bool covered = Inside(box, cx, cy);
      for (std::size_t j = i + 1; j < shapes.size(); ++j) covered = covered || Inside(shapes[j], cx, cy);
      if (!covered) EXPECT_EQ(at.at(cx, top + cy), Rgb565(s.shapeColours[i])) << "square " << i;
    }
    // Stays false if squares cover all four corners. Without it the test would then pass with the
    // background never looked at.
    bool background = false;
    for (auto [x, y] : {std::pair{1, 1}, {kScreenWidth - 2, 1}, {1, s.height - 2}, {kScreenWidth - 2, s.height - 2}}) {
      bool covered = false;
      for (const auto& r : shapes) covered = covered || Inside(r, x, y);
      if (covered) continue;
      EXPECT_EQ(at.at(x, top + y), Rgb565(s.background));
      background = true;
      break;
    }
    EXPECT_TRUE(background);
    // The sound runs as long as the pictures: 735 samples a frame at 22,050 Hz.
    EXPECT_EQ(video->soundRate(), mkdata::kSceneSoundRate);
    // Both lengths are in whole milliseconds: 60 frames queue 44,100 samples, which is 2000 ms,
    // and 60 * 1000 / 30 is 2000 too. This has to come after the loop, when every frame has been
    // decoded.
    EXPECT_EQ(video->soundSamplesQueued() * 1000 / mkdata::kSceneSoundRate, std::uint64_t(s.frames) * 1000 / 30);
    EXPECT_EQ(video->NextFrame(), kResultFail);  // nothing after the last frame
  }
}

// Binary mode keeps bytes from being translated as line ends on Windows. A file that can't be
// opened gives an empty vector, not a failure, so callers have to notice that themselves.
std::vector<std::uint8_t> ReadSample(const std::string& file) {
  std::ifstream in(std::string(TARVEX_TEST_GAME_DIR) + "/Data/UIArt/" + file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the description afresh on each call. An unknown name is reported as a failure and an empty
// scene is returned, so the calling test keeps running.
VideoScene SampleScene(const std::string& file) {
  for (const SampleVideo& v : SampleVideos())
    if (v.file == "UIArt/" + file) return v.scene;
  ADD_FAILURE() << "no sample video " << file;
  return {};
}

// Overwrites four bytes in place, lowest first: 100000 is 0x000186A0 and becomes A0 86 01 00. The
// vector must already reach at + 4, as it isn't grown.
void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Damaged files: each fails at once, at Open or at the first ToBuffer, with its reason;
// after a failure nothing more is written or decoded.
TEST(VideoTest, DamagedFilesFailAtOnceWithTheirReason) {
  const std::vector<std::uint8_t> win = ReadSample("Win.smk");
  // Guards the fixed offsets used below, up to the start of the trees at 404.
  ASSERT_GT(win.size(), 1000u);
  // Takes the low two bytes of the header's tree size, enough while the trees stay under 65,536
  // bytes. They follow the 104-byte header and, for each frame, a 4-byte size and a 1-byte type,
  // so treesAt holds only while Win.smk has 60 frames.
  const std::uint32_t trees = std::uint32_t(win[52]) | std::uint32_t(win[53]) << 8;
  const std::size_t treesAt = 104 + 60 * 5;

  // A well-formed video, written on the spot, whose only trouble is its size: within the 2048 a
  // side that Open accepts, yet larger than the screen. Two frames keep it small.
  VideoScene big = SampleScene("Win.smk");
  big.width = 1024;
  big.height = 768;
  big.frames = 2;
  std::vector<std::uint8_t> bigBytes;
  std::string error;
  ASSERT_TRUE(mkdata::WriteSmk(mkdata::SceneMovie(big), &bigBytes, &error)) << error;

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int top;             // the row ToBuffer is given
    bool opens;          // fails at ToBuffer rather than at Open
    // Searched for as a part of the message, so the wording around it may change without breaking
    // the test.
    const char* reason;  // what error() or Open's reason says
  };
  std::vector<Case> cases;
  cases.push_back({"truncated", {win.begin(), win.begin() + std::ptrdiff_t(win.size() / 2)}, 0, false,
                   "it is truncated: its frames need"});
  cases.push_back({"100000 frames", win, 0, false, "the header claims 100000 frames, more than the file's"});
  // Patches the copy of win just added, so win itself stays whole for the next cases. The patch
  // must come before another push_back, which would make back() a different case.
  PutU32(cases.back().bytes, 12, 100000);
  cases.push_back({"no frames", win, 0, false, "it has no frames"});
  PutU32(cases.back().bytes, 12, 0);
  cases.push_back({"too wide", win, 0, false, "its frames are 5000 x 480, outside 1..2048 a side"});
  PutU32(cases.back().bytes, 4, 5000);
  // Longer than a header, so that the wrong signature is what gets refused and not the length. The
  // next case is the reverse: a right signature with too few bytes.
  cases.push_back({"not a video", std::vector<std::uint8_t>(200, 'R'), 0, false, "not a video file"});
  cases.push_back({"header cut", {win.begin(), win.begin() + 50}, 0, false, "shorter than a video header"});
  cases.push_back({"no code trees", win, 0, false, "its picture decoder does not start"});
  // The header and the frame table stay as they were, so the file passes those checks and fails
  // only when the decoder builds its trees.
  std::fill_n(cases.back().bytes.begin() + std::ptrdiff_t(treesAt), trees, std::uint8_t(0));
  cases.push_back({"1024 x 768 frame", bigBytes, 0, true, "a 1024 x 768 frame does not fit 640 x 480 from row 0"});
  // 200 + 300 is 500, past the 480 rows of the screen; from its usual row 90 the same video ends
  // at 390 and fits.
  cases.push_back({"below the letterbox", ReadSample("All2.smk"), 200, true,
                   "a 640 x 300 frame does not fit 640 x 480 from row 200"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoOpenError why = VideoOpenError::kNone;
    std::string reason;
    auto video = Video::OpenMemory(c.bytes, &why, &reason);
    if (!c.opens) {
      EXPECT_EQ(video, nullptr);
      EXPECT_EQ(why, VideoOpenError::kDamaged);
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
      continue;
    }
    ASSERT_NE(video, nullptr) << reason;
    Screen screen;
    EXPECT_EQ(video->ToBuffer(0, c.top, kScreenWidth * 2, kScreenWidth, kScreenHeight, screen.pixels.data(),
                              plat::kVideoSurfaceRgb565),
              kResultFail);
    EXPECT_NE(video->error().find(c.reason), std::string::npos) << video->error();
    // After the refused ToBuffer both calls must fail too, and the comparison with a fresh Screen
    // shows that no pixel was written by any of the three.
    EXPECT_EQ(video->DoFrame(), kResultFail);
    EXPECT_EQ(video->NextFrame(), kResultFail);
    EXPECT_EQ(screen.pixels, Screen().pixels);
  }

  VideoOpenError why = VideoOpenError::kNone;
  EXPECT_EQ(Video::Open(std::string(TARVEX_TEST_GAME_DIR) + "/Data/UIArt/Missing.smk", &why), nullptr);
  EXPECT_EQ(why, VideoOpenError::kMissing);
  // Reset, or the kMissing left by the call before would satisfy the next check by itself.
  why = VideoOpenError::kNone;
  EXPECT_EQ(Video::Open(std::string(TARVEX_TEST_GAME_DIR) + "/Data/UIArt", &why), nullptr);  // a folder
  EXPECT_EQ(why, VideoOpenError::kMissing);
}

// An 8-bit buffer gets the frame's palette indexes.
TEST(VideoTest, PalettisedBufferGetsTheIndexes) {
  auto video = Video::OpenMemory(ReadSample("Win.smk"));
  ASSERT_NE(video, nullptr);
  // The 16 spare bytes after the last row reveal a write past the end of the surface; expected is
  // padded with the same value, so they are compared as well.
  std::vector<std::uint8_t> screen(std::size_t(kScreenWidth) * kScreenHeight + 16, 0xEE);
  ASSERT_EQ(video->ToBuffer(0, 0, kScreenWidth, kScreenWidth, kScreenHeight, screen.data(),
                            plat::kVideoSurfacePalettised),
            kResultOk);
  ASSERT_EQ(video->DoFrame(), kResultOk);
  std::vector<std::uint8_t> expected = mkdata::ScenePixels(SampleScene("Win.smk"), 0);
  expected.resize(screen.size(), 0xEE);
  EXPECT_EQ(screen, expected);
}

// Frames are due at the rate set, on the program's clock; a video held up (its window
// lost the keyboard) goes on from then instead of racing through what it missed.
TEST(VideoTest, FramesAreDueAtTheRateSet) {
  plat::SetFixedClock(10, 5000);
  const std::vector<std::uint8_t> bytes = ReadSample("Win.smk");
  for (std::uint32_t rate : {30u, 15u, 0u}) {  // 0: the file's own, 30 a second
    SCOPED_TRACE(rate);
    // Whole milliseconds, rounded down: 1000 / 15 is 66 and 1000 / 30 is 33.
    const std::uint32_t period = rate == 15 ? 66 : 33;
    Video::SetFrameRate(rate);
    auto video = Video::OpenMemory(bytes);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Wait(), 0u);
    ASSERT_EQ(video->NextFrame(), kResultOk);
    EXPECT_EQ(video->Wait(), period);
    // Each step moves the clock on by 10 ms, so three take 30 off the wait.
    for (int i = 0; i < 3; ++i) plat::StepFixedClock();
    EXPECT_EQ(video->Wait(), period - 30);
    // Just enough further steps to pass the due time: 1 for a period of 33, making 40 ms in all,
    // and 4 for 66, making 70 ms.
    for (std::uint32_t i = 0; i < period / 10 - 2; ++i) plat::StepFixedClock();
    EXPECT_EQ(video->Wait(), 0u);
    for (int i = 0; i < 100; ++i) plat::StepFixedClock();  // held up for a second
    // One frame is due at once after the hold-up and the one after it waits a full period again.
    // Had the old timetable been kept, Wait would stay at 0 for some 30 frames at 33 ms each.
    ASSERT_EQ(video->NextFrame(), kResultOk);
    EXPECT_EQ(video->Wait(), 0u);
    ASSERT_EQ(video->NextFrame(), kResultOk);
    EXPECT_EQ(video->Wait(), period);
  }
  // The frame rate and the clock belong to the whole program, so they are put back for the tests
  // that follow.
  Video::SetFrameRate(0);
  plat::SetFixedClock(0);
}

// The sound track plays through the device set, frame by frame, as one stream: the
// tone at the start, silence after it.
TEST(VideoTest, SoundPlaysThroughTheDeviceSet) {
  auto device = plat::SoundDevice::OpenOffline(44100);
  // Set before the video is opened and cleared only after the inner block has destroyed the video,
  // while the device still exists.
  Video::UseSoundDevice(device.get());
  const VideoScene scene = SampleScene("Win.smk");
  std::vector<std::int16_t> mix;
  {
    auto video = Video::OpenMemory(ReadSample("Win.smk"));
    ASSERT_NE(video, nullptr);
    for (int f = 0; f < scene.frames; ++f) {
      ASSERT_EQ(video->DoFrame(), kResultOk);
      // 44,100 / 30 gives 1470 stereo frames for each picture, two values to a frame. Rendering
      // exactly that much per picture keeps sound and pictures in step.
      std::vector<std::int16_t> out(1470 * 2);
      device->Render(out.data(), 1470);
      mix.insert(mix.end(), out.begin(), out.end());
      if (f + 1 < scene.frames) ASSERT_EQ(video->NextFrame(), kResultOk);
    }
  }
  Video::UseSoundDevice(nullptr);
  // The loudest value between two times in seconds. The time is cut to a whole stereo frame before
  // doubling, so the range starts on a left sample: 0.05 s is frame 2205, index 4410.
  auto peak = [&](double from, double to) {
    int p = 0;
    for (std::size_t i = std::size_t(from * 44100) * 2; i < std::size_t(to * 44100) * 2; ++i)
      p = std::max(p, std::abs(int(mix[i])));
    return p;
  };
  // Must come before the calls to peak, which index mix unchecked up to the video's full length.
  ASSERT_EQ(mix.size(), std::size_t(scene.frames) * 1470 * 2);
  // 50 ms are left out on both sides of the tone's end, and at its start, so that the edges don't
  // blur the loud and the quiet stretch.
  EXPECT_GT(peak(0.05, scene.toneMs / 1000.0 - 0.05), 8000);
  EXPECT_LT(peak(scene.toneMs / 1000.0 + 0.05, scene.frames / 30.0), 300);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleVideoTest, ::testing::ValuesIn(SampleVideos()),
                         [](const ::testing::TestParamInfo<SampleVideo>& info) {
                           // GoogleTest wants letters and digits in these names, so folder,
                           // extension and underscores go: "UIArt/UI_LBox_W.smk" becomes
                           // "UILBoxW". Names must stay different from each other after that.
                           std::string name;
                           for (char c : info.param.file.substr(info.param.file.rfind('/') + 1)) {
                             if (c == '.') break;
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace
