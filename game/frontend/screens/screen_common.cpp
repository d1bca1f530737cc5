/*
 * Holds the work the menu screens share: loading keyed pictures, presenting frames, clearing the
 * message queue between screens and giving input to an open prompt box. MenuDisplay is the state
 * shared between screens: loading a background replaces its palette, and the flip shows what a
 * screen drew into its back buffer. Navigation travels as posted kMsgChangeScreen messages with
 * the code in lParam, so clearing the queue has to spare them.
 */
#include "game/frontend/screens/screen_common.h"

#include <string>
#include <vector>

#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/screens/box_screen.h"
#include "game/frontend/widgets/modal_box.h"
#include "platform/input/keys.h"

std::unique_ptr<plat::Surface> LoadScreenPicture(MenuDisplay* display, const char* file) {
  if (!display || !display->directDraw) return nullptr;
  auto surface = LoadUiBitmap(display->directDraw.get(), (std::string(kUiArtFolder) + file).c_str(), 0, 0);
  if (surface) SetColorKeyRGB(surface.get(), kMenuKeyColor);
  return surface;
}

// The file is read twice, once for its pixels and once for its palette. A surface proves that
// display and directDraw exist, so they are not tested again. If the picture fails to load, the
// previous palette stays.
std::unique_ptr<plat::Surface> LoadScreenBackground(MenuDisplay* display, const char* file) {
  auto surface = LoadScreenPicture(display, file);
  if (surface && display->primary) {
    display->palette = LoadUiPalette(display->directDraw.get(), (std::string(kUiArtFolder) + file).c_str());
    if (display->palette) display->primary->SetPalette(display->palette);
  }
  return surface;
}

std::unique_ptr<MenuCursor> CreateScreenCursor(MenuDisplay* display) {
  return MenuCursorCreate(display, (std::string(kUiArtFolder) + "cursjet16.bmp").c_str(), {0, 0, 16, 16}, 8);
}

void FlipMenuDisplay(MenuDisplay* display) {
  if (!display || !display->primary) return;
  for (;;) {
    const Result r = display->primary->Flip();
    // Retries without a pause; any other result, failure included, ends the loop.
    if (r == plat::kSurfaceStillDrawing) continue;
    if (r == plat::kSurfaceLost) display->primary->Restore();
    return;
  }
}

void DropWaitingScreenMessages() {
  // Kept messages are posted again only after the queue is empty. Posting them inside the peek
  // loop would bring them straight back and it would never end.
  std::vector<plat::Message> kept;
  plat::Message message;
  while (plat::PeekWindowMessage(message))
    if (message.message == plat::kMsgQuit || message.message == kMsgChangeScreen) kept.push_back(message);
  for (const plat::Message& m : kept) {
    if (m.message == plat::kMsgQuit)
      plat::PostQuitMessage(int(m.wParam));
    else
      plat::PostWindowMessage(m.window, m.message, m.wParam, m.lParam);
  }
}

void PostCode(plat::Window* window, int code, plat::WParam wParam) {
  if (window) plat::PostWindowMessage(window, kMsgChangeScreen, wParam, plat::LParam(code));
}

bool ScreenBoxOpen(const ModalBox* box) { return box && PanelIsOpen(*box); }

bool ForwardToOpenBox(ModalBox* box, BoxInput input, plat::WParam w, plat::LParam l) {
  // The state is read once, before the input is handed on, so a click that closes the box still
  // answers true and the screen does not act on it too.
  if (!ScreenBoxOpen(box)) return false;
  switch (input) {
    case BoxInput::kMouseDown: PanelMouseDown(*box, w, l); break;
    case BoxInput::kMouseUp: PanelMouseUp(*box, w, l); break;
    case BoxInput::kMouseMove: PanelMouseMove(*box, w, l); break;
    case BoxInput::kKeyDown: ModalBoxKeyDown(*box, w, l); break;
    case BoxInput::kKeyUp: ModalBoxKeyUp(*box, w, l); break;
    case BoxInput::kModalResult: ModalBoxOnEvent(*box, w, l); break;
  }
  return true;
}

void ReleaseOfKeyPressedHere::Down(plat::WParam key) {
  if (key == plat::kKeyEscape || key == plat::kKeyF1 + 11) pressed_ = key;
}

bool ReleaseOfKeyPressedHere::Up(plat::WParam key) {
  // Zero means no key is remembered, so it must not match. Any release clears the mark: Esc down,
  // A up, Esc up answers false.
  const bool here = key != 0 && key == pressed_;
  pressed_ = 0;
  return here;
}

BoxScreen::~BoxScreen() = default;

// A screen that overrides one of these handlers must call ToOpenBox itself, or its open box misses
// that input.
std::uint32_t BoxScreen::OnLButtonDown(WParam w, LParam l) {
  ToOpenBox(BoxInput::kMouseDown, w, l);
  return 0;
}

std::uint32_t BoxScreen::OnLButtonUp(WParam w, LParam l) {
  ToOpenBox(BoxInput::kMouseUp, w, l);
  return 0;
}

std::uint32_t BoxScreen::OnKeyDown(WParam key, LParam l) {
  ToOpenBox(BoxInput::kKeyDown, key, l);
  return 0;
}

std::uint32_t BoxScreen::OnMouseMove(WParam w, LParam l) {
  ToOpenBox(BoxInput::kMouseMove, w, l);
  return 0;
}

std::uint32_t BoxScreen::OnKeyUp(WParam key, LParam l) {
  ToOpenBox(BoxInput::kKeyUp, key, l);
  return 0;
}

std::uint32_t BoxScreen::OnModalResult1(WParam w, LParam l) {
  ToOpenBox(BoxInput::kModalResult, w, l);
  return 0;
}
