/*
 * Hosts or joins a game over the serial cable on top of the shared link set-up screen. Release
 * picks Host or Join; each sets busy_, which stops Draw, shows the system cursor, makes its
 * network call, undoes both and passes the result to Failed. Failed comes last so that frames can
 * be drawn again by then.
 */
#include "game/frontend/screens/modem_serial/serial_setup_screen.h"

#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "platform/display/cursor.h"

namespace {

const LinkSetupScreen::Setup kSerialSetup{
    kNetKindSerial,
    "SerialGame",
    "UI_SER_SETUP",
    kSerialUnavailableText,
    {{{"Uis2_a4b1.bmp", 361, 179, -361, 0, 0, 0},
      {"Uis2_a4b2.bmp", 340, 179, 980, 0, 300, 0},
      {"Uis2_a4b3.bmp", 640, 142, 0, 480, 0, 338}}},
};

}  // namespace

bool SerialEnumCallback(const plat::NetSessionDesc* session, std::uint32_t* timeOut, std::uint32_t flags,
                        void* context) {
  return LinkEnumCallback(session, timeOut, flags, context);
}

SerialSetupScreen::SerialSetupScreen(const ScreenContext& context, std::unique_ptr<LinkCalls> calls)
    : LinkSetupScreen(context, kSerialSetup, std::move(calls)) {
  ready = 1;
}

void SerialSetupScreen::Release(int x, int y) {
  if (kHostArea.Holds(x, y))
    Host();
  else if (kJoinArea.Holds(x, y))
    Join();
  else if (kBackArea.Holds(x, y))
    Leave(kCodeBack);
}

void SerialSetupScreen::Host() {
  busy_ = true;
  // Needs its matching ShowCursor(false) below on every path: a count of -1 goes to 0, which shows
  // the cursor, and back to -1.
  plat::ShowCursor(true);
  const std::uint32_t r = HostSession();
  if (r == plat::kNetOk) PostCode(context_.window, 108);
  plat::ShowCursor(false);
  busy_ = false;
  Failed(r);
}

void SerialSetupScreen::Join() {
  // Has to come before busy_ is set, or no frame would be drawn.
  Draw(0, 0);
  busy_ = true;
  plat::ShowCursor(true);
  const std::uint32_t r = ListSessions();
  plat::ShowCursor(false);
  busy_ = false;
  Failed(r);
}

std::uint32_t SerialSetupScreen::Draw(WParam, LParam) {
  // While a call runs the line's own dialogs have the screen: no frame is drawn.
  if (!active_ || busy_) return 0;
  bool allIn = false;
  if (!DrawBackAndPanels(allIn)) return 0;
  DrawTipsOrPrompt();
  MenuCursorDraw(cursor_.get());
  Flip();
  return 0;
}
