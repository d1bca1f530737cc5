/*
 * Makes, fits and destroys the module's main window and answers its messages. A window already in
 * the host record is used as it is; otherwise one of the desktop's size is created and stored both
 * there and in s_ownWindow, which later decides whether there is anything to destroy. While the
 * screen is enabled, the window procedure turns creation, size and activation messages into device
 * control calls and close requests into the host's quit flag. Other messages, and all of them
 * while the screen is disabled, are offered to the host's hook first.
 */
#include "screen/core/main_window.h"

#include "screen/core/device.h"
#include "screen/core/module_commands.h"
#include "screen/core/module_state.h"

namespace {

// The window this module made (null when the game supplied its own).
plat::Window* s_ownWindow = nullptr;

// A hook result of 0 means the message is dealt with; any other result, or no hook, passes it on
// to the default handling.
plat::LResult ToHook(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  ScreenHost* host = g_screen.host;
  if (host && host->windowHook && host->windowHook(window, message, wParam, lParam) == 0) return 0;
  return plat::DefaultWindowProc(window, message, wParam, lParam);
}

}  // namespace

Result CreateMainWindow() {
  // g_screen.host has to be set before this call, unlike in the two functions below, which accept
  // a null host.
  ScreenHost* host = g_screen.host;
  if (host->window) return kResultOk;
  int width = 640, height = 480;
  plat::DesktopSize(width, height);
  plat::WindowDesc desc;
  desc.title = "Tarvex II";
  desc.width = width;
  desc.height = height;
  desc.flags = plat::kWindowFullscreen;
  desc.proc = ScreenWindowProc;
  plat::Window* window = plat::WindowCreate(desc);
  if (!window) return kResultWindowFailed;
  s_ownWindow = window;
  host->window = window;
  return kResultOk;
}

// Only the window this module made is destroyed: a window the game supplied stays
// the game's.
void DestroyMainWindow() {
  ScreenHost* host = g_screen.host;
  if (s_ownWindow) plat::WindowDestroy(s_ownWindow);
  // Has to run before s_ownWindow is reset, since the comparison tells whether the host still
  // holds this window.
  if (host && host->window == s_ownWindow) host->window = nullptr;
  s_ownWindow = nullptr;
}

void RepositionMainWindow() {
  ScreenHost* host = g_screen.host;
  if (!host || !host->window) return;
  int width = 640, height = 480;
  plat::DesktopSize(width, height);
  plat::WindowSetClientSize(host->window, width, height);
  plat::WindowShow(host->window, true);
}

plat::LResult ScreenWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam,
                               plat::LParam lParam) {
  if (!g_screen.screenEnabled) return ToHook(window, message, wParam, lParam);
  const ScreenDevice& dev = Device();
  switch (message) {
    case plat::kMsgCreate:
      dev.SstControl(kDevControlMove);
      return 0;
    case plat::kMsgDestroy:
    case plat::kMsgClose:
      // Only raises the flag and skips the default handling; the game ends by itself when it reads
      // the flag.
      if (g_screen.host && g_screen.host->quitFlag) *g_screen.host->quitFlag = 1;
      return 0;
    case plat::kMsgSize:
      dev.SstControl(kDevControlResize);
      return plat::DefaultWindowProc(window, message, wParam, lParam);
    case plat::kMsgActivate: {
      // The low word tells whether the window is active, the high word whether it is minimised.
      // 0x00010001 is active but minimised, so it takes the deactivate branch.
      const bool active = (wParam & 0xFFFF) != 0, minimised = ((wParam >> 16) & 0xFFFF) != 0;
      if (active && !minimised)
        dev.SstControl(kDevControlActivate);
      else if (!twoMonitorMode)
        dev.SstControl(kDevControlDeactivate);
      return plat::DefaultWindowProc(window, message, wParam, lParam);
    }
    // Commands skip the host's hook, unlike the messages of the default case.
    case plat::kMsgCommand:
      return plat::DefaultWindowProc(window, message, wParam, lParam);
    default:
      return ToHook(window, message, wParam, lParam);
  }
}
