/*
 * Shows g_pMessageString in a modal box over the menus' background, then posts the code that
 * leaves the screen. The constructor posts an Escape press to its own window, OnKeyDown answers it
 * by opening the box, and the code follows when that call returns. Draw, reached through OnTimer,
 * paints the box meanwhile.
 */
#include "game/frontend/screens/message_screen.h"

#include "game/frontend/front_end.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/widgets/modal_box.h"
#include "platform/input/keys.h"

namespace {

// The state the menus' next run starts from once a message was shown.
constexpr int kStateAfterMessage = 3;

}  // namespace

MessageScreen::MessageScreen(const ScreenContext& context) : context_(context) {
  background_ = LoadScreenBackground(context_.display, "UIS4_A0.bmp");
  box_ = ModalBoxCreate(context_.window, context_.display, context_.sound);
  cursor_ = CreateScreenCursor(context_.display);
  ready = 1;
  // The first key handling opens the message at once.
  if (context_.window) plat::PostWindowMessage(context_.window, plat::kMsgKeyDown, plat::kKeyEscape, 0);
}

MessageScreen::~MessageScreen() {
  FrontEndSetAppState(kStateAfterMessage);
  box_.reset();
  MenuCursorFree(std::move(cursor_));
}

std::uint32_t MessageScreen::OnKeyDown(WParam key, LParam l) {
  // Keys pressed while the message is up go to the box, so a second press neither opens it again
  // nor posts another code.
  if (ToOpenBox(BoxInput::kKeyDown, key, l)) return 0;
  // Returns once the box is closed, so the code below waits for the player; without a box it is
  // posted at once.
  if (box_) ModalPromptBox(*box_, g_pMessageString, false);
  PostCode(context_.window, g_ScreenHistory.depth >= 2 ? kCodeBack : kCodeQuit);
  return 0;
}

std::uint32_t MessageScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  return 0;
}

std::uint32_t MessageScreen::Draw(WParam, LParam) {
  MenuDisplay* display = context_.display;
  if (!active_ || !display || !display->backBuffer || !display->primary) return 0;
  // While the previous flip is pending the frame is skipped, and the next timer call tries again.
  if (display->primary->GetFlipStatus() != kResultOk) return 0;
  if (background_) {
    const plat::SurfaceRect whole{0, 0, 640, 480};
    SurfaceBltFast(display->backBuffer, 0, 0, background_.get(), &whole);
  }
  if (BoxOpen()) PanelPresentAt(*box_, display->backBuffer);
  MenuCursorDraw(cursor_.get());
  FlipMenuDisplay(display);
  return 0;
}

std::uint32_t MessageScreen::OnTimer(WParam, LParam) { return Draw(0, 0); }

std::uint32_t MessageScreen::OnSysKeyDown(WParam key, LParam) {
  if (key == plat::kKeyF4) PostCode(context_.window, kCodeQuit);
  return 0;
}
