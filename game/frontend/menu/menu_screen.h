// The base of every screen of the menus. The shell holds one screen at a time and turns
// each message of the front-end window into one of these calls; a screen overrides the
// events it cares about, and every call it leaves to the base does nothing and answers
// 0. Screens move on only by posting navigation codes to the shell; they never delete
// themselves.
#pragma once

#include <cstdint>

#include "platform/display/window.h"

class MenuScreen {
 public:
  using WParam = plat::WParam;
  using LParam = plat::LParam;

  MenuScreen() = default;
  virtual ~MenuScreen() = default;
  MenuScreen(const MenuScreen&) = delete;
  MenuScreen& operator=(const MenuScreen&) = delete;

  // Mouse messages carry x in the low and y in the high 16 bits of lParam.
  virtual std::uint32_t OnLButtonDown(WParam, LParam) { return 0; }
  virtual std::uint32_t OnLButtonUp(WParam, LParam) { return 0; }
  virtual std::uint32_t OnKeyDown(WParam, LParam) { return 0; }  // wParam: the key code
  virtual std::uint32_t OnChar(WParam, LParam) { return 0; }     // wParam: the character
  virtual std::uint32_t OnActivateApp(WParam, LParam) { return 0; }
  virtual std::uint32_t OnMouseMove(WParam, LParam) { return 0; }
  // Draws one frame on the menu display; called by the screen itself.
  virtual std::uint32_t Draw(WParam, LParam) { return 0; }
  // Timer messages, and once a frame from the shell with (0, 0): screens draw their
  // frame on timer 0 and run their own timers on the others.
  virtual std::uint32_t OnTimer(WParam, LParam) { return 0; }
  virtual std::uint32_t PaletteRestore(WParam, LParam) { return 0; }
  virtual std::uint32_t ReservedA(WParam, LParam) { return 0; }
  // The answer becomes the window procedure's answer.
  virtual std::uint32_t OnEraseBackground(WParam, LParam) { return 0; }
  virtual std::uint32_t ReservedB(WParam, LParam) { return 0; }
  // The video screen's start: path, next code, frame rate, clear switch.
  virtual std::uint32_t Start(const char*, int, int, int) { return 0; }
  virtual std::uint32_t OnSetCursor(WParam, LParam) { return 0; }
  virtual std::uint32_t OnKeyUp(WParam, LParam) { return 0; }
  virtual std::uint32_t OnModalResult1(WParam, LParam) { return 0; }  // kMsgUser + 302
  virtual std::uint32_t OnModalResult2(WParam, LParam) { return 0; }  // kMsgUser + 303
  virtual std::uint32_t OnModalResult3(WParam, LParam) { return 0; }  // kMsgUser + 304
  virtual std::uint32_t OnSysKeyUp(WParam, LParam) { return 0; }
  virtual std::uint32_t OnSysKeyDown(WParam, LParam) { return 0; }
  // The mouse wheel: wParam's high word the signed delta, 120 a notch.
  virtual std::uint32_t OnMouseWheel(WParam, LParam) { return 0; }

  // 0 while the screen is being built; the derived constructor sets it to 1 last. The
  // shell drives a screen only while it is nonzero.
  std::uint32_t ready = 0;
};

// The navigation message every screen posts to the front-end window: lParam is the
// navigation code, wParam an argument of the few codes that take one.
inline constexpr std::uint32_t kMsgChangeScreen = plat::kMsgUser + 301;
// The message numbers of the modal results.
inline constexpr std::uint32_t kMsgModalResult1 = plat::kMsgUser + 302;
inline constexpr std::uint32_t kMsgModalResult2 = plat::kMsgUser + 303;
inline constexpr std::uint32_t kMsgModalResult3 = plat::kMsgUser + 304;
