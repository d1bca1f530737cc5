/*
 * Plays one video on the menu display and posts a navigation code to the window when it ends,
 * fails or is skipped. Start hides the cursor, opens the video and sets up the palette; from then
 * on OnTimer drives it, and each due frame is decoded into the back buffer, copied to the primary
 * surface and followed by a request for the next. Clearing started_ stops playback without closing
 * the video. A cursor hidden by a successful Start comes back in the destructor.
 */
#include "game/frontend/menu/video_screen.h"

#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_display.h"
#include "platform/display/cursor.h"
#include "platform/input/keys.h"
#include "platform/display/window.h"

namespace {

// Where the cursor waits while a video plays: just outside the 640 x 480 screen.
constexpr int kHiddenCursorX = 650, kHiddenCursorY = 490;
// The function keys' codes run in sequence, so F12 lies 11 above F1.
constexpr std::uint8_t kKeyF12 = plat::kKeyF1 + 11;
// The palette entry flag that keeps an entry out of the system's colour matching.
constexpr std::uint8_t kPaletteNoCollapse = 0x04;
// The system's own colours at both ends of an 8-bit palette, which videos leave alone.
constexpr int kFirstVideoColour = 10, kLastVideoColour = 245;
// Lost surfaces are restored and the call repeated this often before the frame gives up.
constexpr int kRestoreTries = 4;

}  // namespace

VideoScreen::VideoScreen(plat::Window* window, MenuDisplay* display, SoundManager* sound, UiData*, bool letterbox)
    : window_(window), display_(display), sound_(sound), letterbox_(letterbox ? kVideoLetterboxRow : 0) {
  plat::Video::UseSoundDevice(sound_ ? sound_->device() : nullptr);
  ready = 1;
}

VideoScreen::~VideoScreen() {
  video_.reset();
  if (cursorHidden_) ShowCursorAgain();
}

void VideoScreen::ShowCursorAgain() {
  plat::SetCursorPos(savedCursorX_, savedCursorY_);
  plat::ShowCursor(true);
  cursorHidden_ = false;
}

void VideoScreen::Post(int code) {
  plat::PostWindowMessage(window_, kMsgChangeScreen, 0, plat::LParam(code));
}

void VideoScreen::Damaged(const std::string& reason) {
  // Printed before the reset, because `reason` may be a string held by the video that the reset
  // destroys.
  ConsolePrintf("ERROR: video \"%s\" is damaged (%s); skipped.", path_.c_str(), reason.c_str());
  video_.reset();
  started_ = false;
  Post(nextCode_);
}

std::uint32_t VideoScreen::Start(const char* path, int nextCode, int frameRate, int clear) {
  started_ = true;
  // Kept before anything can fail, so that a video that does not play is skipped with it.
  nextCode_ = nextCode;
  path_ = path ? path : "";
  const bool hasDisplay = display_ && display_->primary && display_->backBuffer;
  if (clear && hasDisplay) {
    SurfaceFill(display_->backBuffer, 0, nullptr, 0);
    Draw(0, 0);
  }
  plat::GetCursorPos(savedCursorX_, savedCursorY_);
  plat::SetCursorPos(kHiddenCursorX, kHiddenCursorY);
  plat::ShowCursor(false);
  cursorHidden_ = true;
  if (hasDisplay) FlipDisplay();

  plat::Video::SetFrameRate(std::uint32_t(frameRate > 0 ? frameRate : 0));
  plat::VideoOpenError why = plat::VideoOpenError::kNone;
  std::string reason;
  if (hasDisplay && path) video_ = plat::Video::Open(ResolveDataPath(path), &why, &reason);
  if (!video_) {
    ShowCursorAgain();
    started_ = false;
    if (!hasDisplay)
      ConsolePrintf("ERROR: video \"%s\" has no display to play on; skipped.", path_.c_str());
    else if (why == plat::VideoOpenError::kDamaged)
      ConsolePrintf("ERROR: video \"%s\" is damaged (%s); skipped.", path_.c_str(), reason.c_str());
    else
      ConsolePrintf("Warning: video \"%s\" is missing; skipped.", path_.c_str());
    // The caller gets 0 here too; the posted code is what moves the menus on.
    Post(nextCode_);
    return 0;
  }

  surfaceType_ = plat::Video::SurfaceType(*display_->primary);
  softwareCursor_ = plat::Video::IsSoftwareCursor(*display_->primary, cursor_);
  if (surfaceType_ == plat::kVideoSurfacePalettised) {
    // The system's colours stay at both ends; the video's own go in between.
    palette_ = display_->primary->GdiPalette();
    for (int i = 0; i < 256; ++i)
      palette_[std::size_t(i)].flags = i >= kFirstVideoColour && i <= kLastVideoColour ? kPaletteNoCollapse : 0;
    // Kept in the display so that PaletteRestore can set it again and VideoFrameStep can change
    // its entries.
    display_->palette = display_->directDraw->CreatePalette(palette_);
    if (display_->palette) display_->primary->SetPalette(display_->palette);
  }
  return 0;
}

std::uint32_t VideoScreen::OnTimer(WParam, LParam) {
  if (!started_) return kNotStarted;
  if (video_ && video_->Wait() == 0) VideoFrameStep();
  return 0;
}

bool VideoScreen::HasKeyboard() const {
  plat::Window* active = plat::ActiveWindow();
  // Without this test a null shownWindow would match a null active window and count as having the
  // keyboard.
  if (!active) return false;
  return active == window_ || (display_ && active == display_->shownWindow);
}

void VideoScreen::VideoFrameStep() {
  // The video waits while the game's window has no keyboard.
  if (!HasKeyboard()) return;
  plat::Video& video = *video_;
  // The colours are changed before the frame that uses them is copied to the screen.
  if (video.paletteChanged() && surfaceType_ == plat::kVideoSurfacePalettised && display_->palette) {
    const std::uint8_t* colours = video.palette();
    for (int i = kFirstVideoColour; i <= kLastVideoColour; ++i) {
      auto& entry = palette_[std::size_t(i)];
      // Three bytes per entry: entry 10 takes bytes 30, 31 and 32.
      entry.red = colours[3 * i];
      entry.green = colours[3 * i + 1];
      entry.blue = colours[3 * i + 2];
    }
    display_->palette->SetEntries(0, 256, palette_.data());
  }
  // On false, Damaged has already destroyed the video and `video` refers to nothing, so the step
  // must end here.
  if (!DecodeIntoBackBuffer()) return;
  BlitToPrimary();
  // Frames count from 0: of 100, the one numbered 99 ends the video, and no further frame is asked
  // for.
  if (video.currentFrame() + 1 >= video.frameCount()) {
    started_ = false;
    Post(nextCode_);
    return;
  }
  // A frame that does not decode ends the video.
  if (video.NextFrame() != kResultOk) Damaged(video.error());
}

bool VideoScreen::DecodeIntoBackBuffer() {
  plat::Surface* back = display_->backBuffer;
  plat::SurfaceDesc desc;
  auto lock = [&] { return plat::RetryWhileDrawing([&] { return back->Lock(&desc); }); };
  Result r = lock();
  // At most five locks: the first, and one after each of up to four restores. A failed restore
  // ends the tries.
  for (int i = 0; r == plat::kSurfaceLost && i < kRestoreTries && back->Restore() == kResultOk; ++i) r = lock();
  // A back buffer that cannot be had keeps its old picture this frame.
  if (r != kResultOk) return true;
  Result drawn = video_->ToBuffer(0, letterbox_, desc.pitch, desc.width, desc.height, desc.pixels, surfaceType_);
  if (drawn == kResultOk) drawn = video_->DoFrame();
  // Unlocked on failure as well, before Damaged closes the video.
  back->Unlock();
  if (drawn != kResultOk) {
    Damaged(video_->error());
    return false;
  }
  return true;
}

void VideoScreen::BlitToPrimary() {
  plat::Surface* primary = display_->primary.get();
  const plat::SurfaceRect whole{0, 0, display_->width, display_->height};
  for (int i = 0; i <= kRestoreTries; ++i) {
    const Result r = plat::RetryWhileDrawing(
        [&] { return primary->Blt(&whole, display_->backBuffer, &whole, plat::kBltWait); });
    if (r == kResultOk) {
      primary->Present();
      return;
    }
    // Only a lost surface that could be restored is tried again; any other failure drops this
    // frame without a message.
    if (r != plat::kSurfaceLost || primary->Restore() != kResultOk) return;
  }
}

void VideoScreen::FlipDisplay() {
  const Result r = plat::RetryWhileDrawing([&] { return display_->primary->Flip(); });
  // The flip is not repeated after a restore.
  if (r == plat::kSurfaceLost) display_->primary->Restore();
}

std::uint32_t VideoScreen::Draw(WParam, LParam) {
  if (active_ && display_ && display_->primary) FlipDisplay();
  return 0;
}

std::uint32_t VideoScreen::OnKeyDown(WParam key, LParam) {
  switch (key) {
    case plat::kKeyEscape:
      // Keeps the timer from reaching the last frame and posting the code a second time. Escape
      // takes no notice of the chain-skip switch.
      started_ = false;
      Post(nextCode_);
      break;
    case plat::kKeySpace:
      started_ = false;
      Post(chainSkip_ ? kVideoSkipChainCode : nextCode_);
      break;
    case kKeyF12: Post(kVideoStartGameCode); break;
    default: break;
  }
  return 0;
}

std::uint32_t VideoScreen::OnLButtonUp(WParam, LParam) {
  started_ = false;
  Post(chainSkip_ ? kVideoSkipChainCode : nextCode_);
  return 0;
}

std::uint32_t VideoScreen::OnSysKeyDown(WParam key, LParam) {
  if (key == plat::kKeyF4) Post(kVideoQuitCode);
  return 0;
}

std::uint32_t VideoScreen::OnActivateApp(WParam active, LParam) {
  // Draw and OnSetCursor go by this flag; playback goes by HasKeyboard.
  active_ = active != 0;
  return 0;
}

std::uint32_t VideoScreen::PaletteRestore(WParam, LParam) {
  if (display_ && display_->primary && display_->primary->bits() == 8) {
    // An 8-bit display answers 0 even when it has no palette to set.
    if (display_->palette) display_->primary->SetPalette(display_->palette);
    return 0;
  }
  return 1;
}
