#include "screen/core/module/main_window.h"

#include "common/registry.h"
#include "platform/input/keys.h"

#include "screen/core/module/device.h"
#include "screen/core/module/module_commands.h"
#include "screen/core/module/module_state.h"

namespace {

// The registry value that keeps the player's choice of full screen (1) or window (0).
constexpr const char* kFullScreenSetting = "FullScreen";

// The window this module made (null when the game supplied its own).
plat::Window* s_ownWindow = nullptr;

plat::LResult ToHook(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  ScreenHost* host = g_screen.host;
  if (host && host->windowHook && host->windowHook(window, message, wParam, lParam) == 0) return 0;
  return plat::DefaultWindowProc(window, message, wParam, lParam);
}

}  // namespace

Result CreateMainWindow() {
  ScreenHost* host = g_screen.host;
  if (host->window) return kResultOk;
  int width = 640, height = 480;
  plat::DesktopSize(width, height);
  plat::WindowDesc desc;
  desc.title = "Tarvex II";
  desc.width = width;
  desc.height = height;
  // Windowed unless the player chose full screen (Alt+Enter) before.
  desc.flags = RegGetDword(kFullScreenSetting, 0) ? unsigned(plat::kWindowFullscreen) : 0u;
  desc.proc = ScreenWindowProc;
  if (g_screen.mainWindowGl) {
    desc.flags |= plat::kWindowOpenGl;
    desc.gl = g_screen.mainWindowGlAttributes;
  }
  plat::Window* window = plat::WindowCreate(desc);
  if (!window && g_screen.mainWindowGl && g_screen.mainWindowGlFallbackDepth > 0) {
    desc.gl.depthBits = g_screen.mainWindowGlFallbackDepth;
    window = plat::WindowCreate(desc);
  }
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
  // The close button ends the program whether the screen is on or not (during the
  // start, the menus or a game alike): the window stays until the shut-down closes the
  // module, instead of going while the program runs on without one.
  if (message == plat::kMsgClose && g_screen.host && g_screen.host->quitFlag) {
    *g_screen.host->quitFlag = 1;
    return 0;
  }
  if (!g_screen.screenEnabled) return ToHook(window, message, wParam, lParam);
  const ScreenDevice& dev = Device();
  switch (message) {
    case plat::kMsgCreate:
      dev.SstControl(kDevControlMove);
      return 0;
    case plat::kMsgDestroy:
    case plat::kMsgClose:
      if (g_screen.host && g_screen.host->quitFlag) *g_screen.host->quitFlag = 1;
      return 0;
    case plat::kMsgSize:
      dev.SstControl(kDevControlResize);
      // The window's buffers may be new: every view is drawn again, the static ones too.
      if (g_screen.host) g_screen.host->redrawRequested = 1;
      return plat::DefaultWindowProc(window, message, wParam, lParam);
    case plat::kMsgActivate: {
      const bool active = (wParam & 0xFFFF) != 0, minimised = ((wParam >> 16) & 0xFFFF) != 0;
      if (active && !minimised)
        dev.SstControl(kDevControlActivate);
      else if (!twoMonitorMode)
        dev.SstControl(kDevControlDeactivate);
      return plat::DefaultWindowProc(window, message, wParam, lParam);
    }
    case plat::kMsgCommand:
      return plat::DefaultWindowProc(window, message, wParam, lParam);
    case plat::kMsgSysKeyDown:
      // Alt+Enter switches between a window and full screen, and the choice is kept.
      if (wParam == plat::kKeyReturn && (std::uint32_t(lParam) & plat::kKeyBitAlt)) {
        if (!(std::uint32_t(lParam) & plat::kKeyBitWasDown)) {
          const bool full = !plat::WindowIsFullscreen(window);
          if (plat::WindowSetFullscreen(window, full)) RegSetDword(kFullScreenSetting, full ? 1 : 0);
          if (g_screen.host) g_screen.host->redrawRequested = 1;
        }
        return 0;
      }
      return ToHook(window, message, wParam, lParam);
    default:
      return ToHook(window, message, wParam, lParam);
  }
}
