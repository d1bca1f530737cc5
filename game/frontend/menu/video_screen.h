// The menus' video screen: plays one ".smk" video full screen on the menu display
// (the logo and title videos at start, the short transitions between screens, the
// win, lose and draw videos after a game), with the mouse cursor hidden, and posts
// the navigation code that follows when the video ends or the player skips it.
//
// The shell's per-frame OnTimer calls are the only clock: a frame is shown when the
// video says it is due, and only while the front-end window (or the menus' own window
// standing in for it) has the keyboard. The letterboxed videos (640 x 300) are drawn
// from row 90 of the display.
//
// Escape posts the next code; Space and a click post it too, or 100 (the name screen)
// when the chain-skip switch is set; F12 posts 500 (start the game) and the video goes
// on until the shell replaces the screen; Alt+F4 posts 502.
//
// A video that cannot be opened, or one found damaged while it plays, is skipped with
// a console line and its next code posted at once, so the menus always go on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/frontend/menu/menu_screen.h"
#include "platform/display/surface.h"
#include "platform/media/video.h"

struct MenuDisplay;
class SoundManager;
struct UiData;
namespace plat {
struct Window;
}

// The navigation codes the video screen posts of its own.
inline constexpr int kVideoSkipChainCode = 100;  // the name screen
inline constexpr int kVideoStartGameCode = 500;
inline constexpr int kVideoQuitCode = 502;
// The row of the display at which a letterboxed video's frames start.
inline constexpr int kVideoLetterboxRow = 90;

class VideoScreen : public MenuScreen {
 public:
  // The window, display and sound manager are borrowed; `uiData` is not kept. Later
  // videos play their sound through the sound manager's device.
  VideoScreen(plat::Window* window, MenuDisplay* display, SoundManager* sound, UiData* uiData, bool letterbox);
  ~VideoScreen() override;

  // When set, a click or Space posts 100 instead of the next code.
  void SetVideoChainSkip(bool chainSkip) { chainSkip_ = chainSkip; }

  std::uint32_t OnLButtonDown(WParam, LParam) override { return 0; }
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam key, LParam) override;
  std::uint32_t OnActivateApp(WParam active, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  // 0x80004005 before Start and after the video ended or was skipped; otherwise shows
  // the next frame when it is due and answers 0.
  std::uint32_t OnTimer(WParam, LParam) override;
  // 0 after setting the palette of a palettised display; 1 for other displays.
  std::uint32_t PaletteRestore(WParam, LParam) override;
  std::uint32_t ReservedA(WParam, LParam) override { return 0; }
  std::uint32_t OnEraseBackground(WParam, LParam) override { return 1; }
  std::uint32_t ReservedB(WParam, LParam) override { return 0; }
  // Path (a game name), next code, frame rate, clear switch. The next code is kept
  // first, so a video that cannot be opened is skipped with it at once. Answers 0.
  std::uint32_t Start(const char* path, int nextCode, int frameRate, int clear) override;
  std::uint32_t OnSetCursor(WParam, LParam) override { return active_ ? 1 : 0; }
  std::uint32_t OnSysKeyDown(WParam key, LParam) override;

  // For tests: the state the screen runs on.
  bool started() const { return started_; }
  bool videoOpen() const { return video_ != nullptr; }
  int nextCode() const { return nextCode_; }
  int letterboxOffset() const { return letterbox_; }
  const plat::Video* video() const { return video_.get(); }

  static constexpr std::uint32_t kNotStarted = 0x80004005;

 private:
  void VideoFrameStep();
  // The frame into the back buffer; false when the video turned out damaged.
  bool DecodeIntoBackBuffer();
  void BlitToPrimary();
  void FlipDisplay();
  void Post(int code);
  // Stops the video with its console line and posts the next code.
  void Damaged(const std::string& reason);
  bool HasKeyboard() const;
  void ShowCursorAgain();

  plat::Window* window_;
  MenuDisplay* display_;
  SoundManager* sound_;
  bool active_ = true;
  std::unique_ptr<plat::Video> video_;
  plat::PaletteEntries palette_{};
  int surfaceType_ = plat::kVideoSurfaceRgb565;
  // The cursor handle the software-cursor question is asked with: none (the system
  // draws the cursor).
  const void* cursor_ = nullptr;
  bool softwareCursor_ = false;
  int nextCode_ = 0;
  bool started_ = false;
  bool cursorHidden_ = false;
  int savedCursorX_ = 0, savedCursorY_ = 0;
  int letterbox_ = 0;
  bool chainSkip_ = false;
  std::string path_;  // as given, for messages
};
