// The video screen on a real menu display in a shown window, under the fixed clock,
// driven through the real message pump by injected input: the navigation codes it
// posts arrive at the front-end window as the shell would see them, and what the
// player sees is read back from the window's last frame and compared with the same
// frame decoded apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu/video_screen.h"
#include "platform/system/clock.h"
#include "platform/display/cursor.h"
#include "platform/input/inject.h"
#include "platform/input/keys.h"
#include "platform/media/sound.h"
#include "platform/media/video.h"
#include "platform/display/window.h"
#include "tests/frontend/menu_fixtures.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using menutest::KeepShot;

constexpr int kNext = 205;  // any code of the menus
constexpr std::uint8_t kF12 = plat::kKeyF1 + 11;

std::string Sample(const std::string& file) { return std::string(TARVEX_TEST_GAME_DIR) + "/Data/UIArt/" + file; }

std::vector<std::uint8_t> ReadSample(const std::string& file) {
  std::ifstream in(Sample(file), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A navigation code as the front-end window received it, with the frame the video
// stood at then.
struct Posted {
  int code;
  int frame;
};

VideoScreen* g_screen = nullptr;
std::vector<Posted>* g_posted = nullptr;

plat::LResult FrontEndProc(plat::Window* w, std::uint32_t msg, plat::WParam wp, plat::LParam lp) {
  if (msg == kMsgChangeScreen && g_posted) {
    const plat::Video* video = g_screen ? g_screen->video() : nullptr;
    g_posted->push_back({int(lp), video ? int(video->currentFrame()) : -1});
    return 0;
  }
  if (g_screen) {
    switch (msg) {
      case plat::kMsgKeyDown: return g_screen->OnKeyDown(wp, lp);
      case plat::kMsgSysKeyDown: return g_screen->OnSysKeyDown(wp, lp);
      case plat::kMsgLButtonDown: return g_screen->OnLButtonDown(wp, lp);
      case plat::kMsgLButtonUp: return g_screen->OnLButtonUp(wp, lp);
      default: break;
    }
  }
  return plat::DefaultWindowProc(w, msg, wp, lp);
}

class VideoScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetFixedClock(10, 1000);
    plat::WindowDesc desc;
    desc.proc = FrontEndProc;
    frontEnd_ = plat::WindowCreate(desc);
    ASSERT_NE(frontEnd_, nullptr);
    plat::WindowActivate(frontEnd_);
    display_ = MenuDisplayCreate(frontEnd_);
    ASSERT_EQ(MenuDisplaySetMode(display_.get(), 640, 480, 16), kResultOk);
    g_posted = &posted_;
    testsupport::CaptureConsole();
    for (int i = 0; i < 3; ++i) plat::PumpWindowMessages();  // the window comes up
    ASSERT_EQ(plat::ActiveWindow(), frontEnd_);
  }
  void TearDown() override {
    testsupport::StopCapturingConsole();
    g_screen = nullptr;
    screen_.reset();
    g_posted = nullptr;
    MenuDisplayRelease(display_.get());
    plat::WindowDestroy(frontEnd_);
    plat::PumpWindowMessages();
    plat::SetFixedClock(0);
  }
  // A screen started as the shell starts one: path, next code, 30 frames a second,
  // the display cleared first.
  void Play(const std::string& path, bool letterbox, bool chainSkip = false) {
    screen_ = std::make_unique<VideoScreen>(frontEnd_, display_.get(), nullptr, nullptr, letterbox);
    g_screen = screen_.get();
    screen_->SetVideoChainSkip(chainSkip);
    EXPECT_EQ(screen_->Start(path.c_str(), kNext, 30, 1), 0u);
  }
  // One pass of the menus' loop: the pump, then the screen's frame.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      plat::PumpWindowMessages();
      if (g_screen) g_screen->OnTimer(0, 0);
      plat::StepFixedClock();
    }
  }
  // Passes until a code arrives, at most `limit`; the passes run.
  int FramesUntilPosted(int limit) {
    int n = 0;
    while (posted_.empty() && n < limit) Frames(1), ++n;
    return n;
  }
  int CurrentFrame() const { return int(screen_->video()->currentFrame()); }

  // The shown window's last frame against frame `index` of a sample video decoded
  // apart and drawn from row `top` of a black screen.
  void ExpectShows(const std::string& file, int index, int top) {
    auto video = plat::Video::Open(Sample(file));
    ASSERT_NE(video, nullptr);
    for (int f = 0; f < index; ++f) ASSERT_EQ(video->NextFrame(), kResultOk);
    std::vector<std::uint16_t> pixels(640 * 480, 0);
    ASSERT_EQ(video->ToBuffer(0, top, 640 * 2, 640, 480, pixels.data(), plat::kVideoSurfaceRgb565), kResultOk);
    ASSERT_EQ(video->DoFrame(), kResultOk);
    plat::Frame frame;
    ASSERT_TRUE(plat::WindowLastFrame(MenuShownWindow(), frame));
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    int wrong = 0;
    for (int y = 0; y < 480 && wrong < 3; ++y)
      for (int x = 0; x < 640 && wrong < 3; ++x) {
        const std::uint32_t expected = display_->backBuffer->RgbOf(pixels[std::size_t(y) * 640 + x]);
        if (frame.pixels[std::size_t(y) * 640 + x] != expected && ++wrong)
          ADD_FAILURE() << file << " frame " << index << ": pixel " << x << ", " << y << " is " << std::hex
                        << frame.pixels[std::size_t(y) * 640 + x] << ", expected " << expected;
      }
  }

  testsupport::TempFolder folder_;
  plat::Window* frontEnd_ = nullptr;
  std::unique_ptr<MenuDisplay> display_;
  std::unique_ptr<VideoScreen> screen_;
  std::vector<Posted> posted_;
};

// The player's ways out of a video, each on a video just started: Space on the title
// video of the start-up chain goes to the name screen, Escape to the video's next
// code, a click on a transition to its next code; Alt+F4 quits. Each stops the frames.
TEST_F(VideoScreenTest, SkipsPostTheirCodesAndStopTheFrames) {
  struct Case {
    const char* name;
    const char* file;
    bool letterbox, chainSkip;
    void (*input)();
    int code;
  };
  const Case cases[] = {
      {"Space on a chain-skip video", "Tarvex2.smk", true, true,
       [] { plat::InjectKeyCode(plat::kKeySpace, true), plat::InjectKeyCode(plat::kKeySpace, false); },
       kVideoSkipChainCode},
      {"Escape on a chain-skip video", "Tarvex2.smk", true, true,
       [] { plat::InjectKeyCode(plat::kKeyEscape, true), plat::InjectKeyCode(plat::kKeyEscape, false); }, kNext},
      {"Space on a transition", "UI_LBox_W.smk", false, false,
       [] { plat::InjectKeyCode(plat::kKeySpace, true), plat::InjectKeyCode(plat::kKeySpace, false); }, kNext},
      {"a click on a transition", "UI_LBox_W.smk", false, false,
       [] { plat::InjectMouseButton(1, true, 320, 240), plat::InjectMouseButton(1, false, 320, 240); }, kNext},
      {"a click on a chain-skip video", "Kelvory.smk", false, true,
       [] { plat::InjectMouseButton(1, true, 320, 240), plat::InjectMouseButton(1, false, 320, 240); },
       kVideoSkipChainCode},
      {"Alt+F4", "UI_LBox_W.smk", false, false,
       [] { plat::InjectKeyCode(plat::kKeyF4, true, plat::kInjectLeftAlt); }, kVideoQuitCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    posted_.clear();
    Play(Sample(c.file), c.letterbox, c.chainSkip);
    Frames(5);
    ASSERT_TRUE(posted_.empty());
    ASSERT_TRUE(screen_->started());
    const int before = CurrentFrame();
    EXPECT_GT(before, 0);
    c.input();
    Frames(1);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].code, c.code);
    if (c.code != kVideoQuitCode) {
      // No frame after the skip: the video stays where it was until the screen goes.
      EXPECT_FALSE(screen_->started());
      const int skippedAt = CurrentFrame();
      Frames(10);
      EXPECT_EQ(CurrentFrame(), skippedAt);
      EXPECT_EQ(screen_->OnTimer(0, 0), VideoScreen::kNotStarted);
    }
    EXPECT_EQ(posted_.size(), 1u);
    g_screen = nullptr;
    screen_.reset();
    Frames(1);
  }
}

// F12 starts the game; the video plays on until the shell replaces the screen.
TEST_F(VideoScreenTest, F12PostsStartGameAndTheFramesGoOn) {
  Play(Sample("Win.smk"), false);
  Frames(4);
  ASSERT_TRUE(plat::InjectKeyCode(kF12, true));
  plat::InjectKeyCode(kF12, false);
  Frames(1);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].code, kVideoStartGameCode);
  const int at = CurrentFrame();
  Frames(20);
  EXPECT_TRUE(screen_->started());
  EXPECT_GE(CurrentFrame(), at + 5);
  EXPECT_EQ(posted_.size(), 1u);
}

// A video of N frames shows every one and posts its next code right after frame N - 1,
// once; then the screen answers as stopped. The cursor is hidden while it plays and
// shown again when the screen goes.
TEST_F(VideoScreenTest, TheNextCodeFollowsTheLastFrame) {
  const int shownBefore = plat::CursorDisplayCount();
  Play(Sample("UI_LBox_W.smk"), false);
  EXPECT_LT(plat::CursorDisplayCount(), shownBefore);
  const int frames = int(screen_->video()->frameCount());
  ASSERT_EQ(frames, 30);
  int lastSeen = 0;
  std::vector<int> seen;
  for (int pass = 0; pass < 400 && posted_.empty(); ++pass) {
    Frames(1);
    if (CurrentFrame() != lastSeen) seen.push_back(lastSeen = CurrentFrame());
  }
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].code, kNext);
  EXPECT_EQ(posted_[0].frame, frames - 1);  // not advanced past the last frame
  ASSERT_EQ(int(seen.size()), frames - 1);  // 1 .. N - 1, one at a time
  for (int i = 0; i < frames - 1; ++i) EXPECT_EQ(seen[std::size_t(i)], i + 1);
  EXPECT_FALSE(screen_->started());
  ExpectShows("UI_LBox_W.smk", frames - 1, 0);
  Frames(20);
  EXPECT_EQ(posted_.size(), 1u);
  EXPECT_EQ(screen_->OnTimer(0, 0), VideoScreen::kNotStarted);
  screen_.reset();
  g_screen = nullptr;
  EXPECT_EQ(plat::CursorDisplayCount(), shownBefore);
}

// The frames at 30 a second on the fixed clock of 10 ms passes, and none while the
// window has lost the keyboard.
TEST_F(VideoScreenTest, FramesComeAtTheRateAndWaitWithoutTheKeyboard) {
  Play(Sample("Win.smk"), false);
  Frames(31);  // 310 ms: frames 0 .. 9 shown
  EXPECT_EQ(CurrentFrame(), 10);
  ASSERT_TRUE(plat::InjectWindowEvent(plat::InjectWindowEventKind::kFocusLost));
  Frames(1);
  const int held = CurrentFrame();
  Frames(50);
  EXPECT_EQ(CurrentFrame(), held);
  ASSERT_TRUE(plat::InjectWindowEvent(plat::InjectWindowEventKind::kFocusGained));
  Frames(10);
  EXPECT_GT(CurrentFrame(), held);
  EXPECT_TRUE(posted_.empty());
}

// Lost surfaces: a lost back buffer or primary surface is restored and the lock or
// blit done again, so the frame shows; a back buffer that cannot be restored leaves
// that frame out and the video goes on with the next.
TEST_F(VideoScreenTest, LostSurfacesAreRestoredAndTheVideoGoesOn) {
  Play(Sample("Win.smk"), false);
  Frames(31);
  ASSERT_EQ(CurrentFrame(), 10);
  auto until = [&](int frame) {
    for (int i = 0; i < 20 && CurrentFrame() < frame; ++i) Frames(1);
    ASSERT_EQ(CurrentFrame(), frame);
  };
  display_->backBuffer->InjectFaults(2, true);
  display_->primary->InjectFaults(1, true);
  until(11);
  EXPECT_FALSE(display_->backBuffer->IsLost());
  EXPECT_FALSE(display_->primary->IsLost());
  ExpectShows("Win.smk", 10, 0);

  display_->backBuffer->InjectFaults(0, true, kResultFail);
  until(12);
  ExpectShows("Win.smk", 10, 0);  // frame 11 left out
  until(13);
  ExpectShows("Win.smk", 12, 0);
  EXPECT_TRUE(posted_.empty());
  EXPECT_TRUE(screen_->started());
}

// The video's sound plays through the sound manager's device: the tone of its start.
TEST_F(VideoScreenTest, TheSoundPlaysThroughTheSoundManagersDevice) {
  SoundManager sound;
  ASSERT_EQ(sound.SoundManagerInitDevice(frontEnd_, plat::SoundDevice::OpenOffline(44100)), kResultOk);
  ASSERT_NE(sound.device(), nullptr);
  screen_ = std::make_unique<VideoScreen>(frontEnd_, display_.get(), &sound, nullptr, false);
  g_screen = screen_.get();
  ASSERT_EQ(screen_->Start(Sample("Win.smk").c_str(), kNext, 30, 1), 0u);
  Frames(20);  // 200 ms of the 600 ms tone
  EXPECT_GT(screen_->video()->soundSamplesQueued(), 0u);
  std::vector<std::int16_t> mix(2 * 4410);
  sound.device()->Render(mix.data(), 4410);
  int loud = 0;
  for (std::int16_t v : mix) loud += v > 1000 || v < -1000;
  EXPECT_GT(loud, 100);
  g_screen = nullptr;
  screen_.reset();
  plat::Video::UseSoundDevice(nullptr);  // the device goes with the manager
  sound.SoundManagerFree();
}

// What the player sees: the letterboxed title from row 90 on black, and a win frame
// over the whole screen.
TEST_F(VideoScreenTest, FramesShowWhereTheyBelong) {
  Play(Sample("Tarvex2.smk"), true);
  EXPECT_EQ(screen_->letterboxOffset(), kVideoLetterboxRow);
  Frames(90);  // 0.9 s: past the fade in
  ASSERT_TRUE(posted_.empty());
  ExpectShows("Tarvex2.smk", CurrentFrame() - 1, kVideoLetterboxRow);
  plat::Frame frame;
  ASSERT_TRUE(plat::WindowLastFrame(MenuShownWindow(), frame));
  KeepShot(frame, "video_title.bmp");

  Play(Sample("Win.smk"), false);
  EXPECT_EQ(screen_->letterboxOffset(), 0);
  Frames(60);
  ASSERT_TRUE(posted_.empty());
  ExpectShows("Win.smk", CurrentFrame() - 1, 0);
  ASSERT_TRUE(plat::WindowLastFrame(MenuShownWindow(), frame));
  KeepShot(frame, "video_win.bmp");
  // A 16-bit display has no palette to restore.
  EXPECT_EQ(screen_->PaletteRestore(0, 0), 1u);
  EXPECT_EQ(screen_->OnEraseBackground(0, 0), 1u);
}

// The OpenGL module's game window is a hidden one: the menus' own window shows the
// video, has the keyboard in its place and hands the keys on to it.
TEST_F(VideoScreenTest, PlaysInTheMenusOwnWindowBesideAHiddenGameWindow) {
  MenuDisplayRelease(display_.get());
  plat::WindowDestroy(frontEnd_);
  plat::WindowDesc desc;
  desc.proc = FrontEndProc;
  desc.flags = plat::kWindowHidden;
  frontEnd_ = plat::WindowCreate(desc);
  ASSERT_NE(frontEnd_, nullptr);
  display_ = MenuDisplayCreate(frontEnd_);
  ASSERT_EQ(MenuDisplaySetMode(display_.get(), 640, 480, 16), kResultOk);
  Frames(3);
  ASSERT_NE(MenuShownWindow(), frontEnd_);
  ASSERT_EQ(plat::ActiveWindow(), MenuShownWindow());
  Play(Sample("Orv.smk"), false);
  Frames(40);
  EXPECT_GE(CurrentFrame(), 10);
  ExpectShows("Orv.smk", CurrentFrame() - 1, 0);
  ASSERT_TRUE(plat::InjectKeyCode(plat::kKeyEscape, true));
  Frames(1);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].code, kNext);
}

// A video that cannot be played is skipped with its next code at once and a line on
// the console: a missing one with a warning, a damaged one with its reason, whether
// it fails at the start or at its first frame. The cursor comes back; nothing hangs.
TEST_F(VideoScreenTest, MissingAndDamagedVideosAreSkippedWithTheirNextCode) {
  std::vector<std::uint8_t> win = ReadSample("Win.smk");
  ASSERT_GT(win.size(), 1000u);
  const std::string truncated = folder_.Write(
      "truncated.smk", std::string_view(reinterpret_cast<const char*>(win.data()), win.size() / 2));
  std::vector<std::uint8_t> claims = win;
  claims[12] = 0xA0, claims[13] = 0x86, claims[14] = 0x01, claims[15] = 0;  // 100000 frames
  const std::string tooMany =
      folder_.Write("claims.smk", std::string_view(reinterpret_cast<const char*>(claims.data()), claims.size()));
  struct Case {
    const char* name;
    std::string path;
    bool letterbox;
    std::string line;
  };
  const std::string missing = folder_.str() + "/Nowhere.smk";
  const Case cases[] = {
      {"missing", missing, false, "Warning: video \"" + missing + "\" is missing; skipped."},
      {"truncated", truncated, false, "ERROR: video \"" + truncated + "\" is damaged (it is truncated"},
      {"100000 frames", tooMany, false,
       "ERROR: video \"" + tooMany + "\" is damaged (the header claims 100000 frames, more than the file's"},
      // A full-height frame drawn from the letterbox row would run off the screen.
      {"below the letterbox", Sample("Win.smk"), true,
       "ERROR: video \"" + Sample("Win.smk") +
           "\" is damaged (a 640 x 480 frame does not fit 640 x 480 from row 90); skipped."},
  };
  const int shownBefore = plat::CursorDisplayCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    posted_.clear();
    testsupport::ClearConsoleLines();
    Play(c.path, c.letterbox);
    Frames(3);
    ASSERT_EQ(posted_.size(), 1u) << testsupport::ConsoleText();
    EXPECT_EQ(posted_[0].code, kNext);
    EXPECT_EQ(testsupport::CountConsoleLines(c.line), 1) << testsupport::ConsoleText();
    EXPECT_EQ(testsupport::CountConsoleLines("skipped."), 1) << testsupport::ConsoleText();
    EXPECT_FALSE(screen_->started());
    EXPECT_FALSE(screen_->videoOpen());
    EXPECT_EQ(screen_->OnTimer(0, 0), VideoScreen::kNotStarted);
    Frames(10);
    EXPECT_EQ(posted_.size(), 1u);
    g_screen = nullptr;
    screen_.reset();
    EXPECT_EQ(plat::CursorDisplayCount(), shownBefore);
  }
}

}  // namespace
