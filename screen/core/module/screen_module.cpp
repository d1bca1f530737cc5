// The module's lifecycle: ScreenInit, the screen opened lazily at the first update
// in the game's display mode, the per-frame update with fade and swap, on/off, the
// front-buffer switch, the fade level, the board's error callback and ScreenDestroy.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "interface/screen_exports.h"
#include "interface/world_settings.h"
#include "platform/system/system.h"
#include "platform/display/window.h"
#include "screen/core/module/back_end.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/draw/contents.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/module/main_window.h"
#include "screen/core/world/render_models.h"
#include "screen/core/module/module_commands.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/render_map.h"
#include "screen/core/draw/text.h"
#include "screen/core/module/views.h"

namespace {

// The sky fog table of the cloud layer: 60 entries 0, then four 255.
std::uint8_t s_skyFogTable[64];
Texture* s_waterTexture = nullptr;
Texture* s_cloudTexture = nullptr;

std::int16_t Bias(std::uint16_t stored) { return std::int16_t(stored); }

void TearDown();

std::uint32_t ReadDetailWord(int index) {
  const auto* base = reinterpret_cast<const std::uint8_t*>(g_screen.host ? g_screen.host->detailSettings : nullptr);
  if (!base) return 100;
  std::uint32_t v;
  std::memcpy(&v, base + kUiDetailOffset + 4 * std::size_t(index), 4);
  return v;
}

}  // namespace

void ModulePrint(const char* format, ...) {
  if (!g_screen.host || !g_screen.host->print) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_screen.host->print("%s", text);
}

void UpdateDetailSettings() {
  DetailSettings& d = g_screen.detail;
  d.terrainFactor = float(ReadDetailWord(0)) * 0.01f;
  d.objectFactor = float(ReadDetailWord(1)) * 0.01f;
  const std::uint32_t shadow = ReadDetailWord(2);
  d.shadowLevel = shadow < 33 ? 0 : shadow < 66 ? 1 : 2;
  d.lowLineOfSight = ReadDetailWord(4) < 50 ? 1 : 0;
  d.fogFactor = float(ReadDetailWord(5)) * 0.01f * 0.5f + 0.5f;
}

void CalibrateDepthTable() {
  const ScreenDevice& dev = Device();
  dev.DepthBufferMode(kDevDepthWBuffer);
  dev.DepthBufferFunction(kDevCmpAlways);
  dev.DepthBiasLevel(0);
  dev.DepthMask(true);
  for (std::uint32_t i = 0; i < 4096; ++i) {
    const std::uint32_t bits = (i | 0x7F000u) << 11;
    float w;
    std::memcpy(&w, &bits, 4);
    DeviceVertex v{};
    v.oow = 1.0f / w;
    dev.DrawPoint(&v);
    std::uint16_t depth = 0;
    if (!dev.LfbReadRegion(kDevBufferAux, 0, 0, 1, 1, 2, &depth)) depth = std::uint16_t(i);
    g_screen.depthTable[i] = depth;
  }
  g_screen.depthTableReady = 1;
}

void CloseScreen() {
  const ScreenDevice& dev = Device();
  if (g_screen.screenOpen) {
    dev.BufferSwap(1);
    while (dev.BufferNumPending() > 0) {
    }
    dev.SstWinClose();
    TextureCacheClear();
    g_screen.screenOpen = 0;
  }
  if (!g_screen.cursorVisible) {
    plat::ShowMouseCursor(true);
    g_screen.cursorVisible = 1;
  }
}

Result OpenScreen() {
  if (g_screen.screenOpen) return kResultOk;
  ScreenHost* host = g_screen.host;
  const ScreenDevice& dev = Device();
  int mode = g_screen.currentDisplayMode;
  if (mode < 0 || mode >= kDisplayModeCount) mode = 4;
  // The window takes the mode's size before the screen opens on it.
  plat::SetDesktopSize(kDisplayModeTable[mode].width, kDisplayModeTable[mode].height);
  RepositionMainWindow();
  if (!dev.SstWinOpen(host->window, kDisplayModeTable[mode].resolution, 0, 0, 0, 2, 1)) {
    if (!g_screen.cursorVisible) {
      plat::ShowMouseCursor(true);
      g_screen.cursorVisible = 1;
    }
    return kResultScreenOpenFailed;
  }
  g_screen.currentDisplayMode = mode;
  g_screen.bufferCount = 2;
  host->displayMode = mode;
  if (!g_screen.depthTableReady) CalibrateDepthTable();
  UpdateDetailSettings();
  dev.DepthBufferMode(kDevDepthWBuffer);
  dev.DepthBufferFunction(kDevCmpLessEqual);
  dev.DepthMask(true);
  dev.CullMode(kDevCullNegative);
  dev.GlideGetState(&g_screen.savedState);
  host->screenWidth = int(dev.SstScreenWidth());
  host->screenHeight = int(dev.SstScreenHeight());
  ModulePrint("Screen size set to %d*%d\n", host->screenWidth, host->screenHeight);
  host->redrawRequested = 1;
  TextureCacheClear();
  for (int i = 0; i < 2; ++i) {
    dev.BufferClear(0, 0, 0xFFFF);
    dev.BufferSwap(1);
  }
  host->redrawRequested = 1;
  g_screen.screenOpen = 1;
  if (host->window) plat::WindowActivate(host->window);
  plat::ShowMouseCursor(false);
  g_screen.cursorVisible = 0;
  dev.Hints(kDevHintAllowMipMapDither, 1);
  return kResultOk;
}

void GlideErrorCallback(const char*, int fatal) {
  if (!fatal) return;
  CloseScreen();
  if (g_screen.host && g_screen.host->window) plat::MessageBox("Glide Error", "Fatal Error With Glide", plat::kMbOk);
}

namespace {

void TearDown() {
  BackEnd().UnregisterModuleCommands();
  FreeAllModels();
  DestroyAllViews();
  ForgetModuleViews();
  if (s_waterTexture) TextureRelease(s_waterTexture, 0);
  if (s_cloudTexture) TextureRelease(s_cloudTexture, 0);
  s_waterTexture = s_cloudTexture = nullptr;
  ReleaseFontTexture();
  BackEnd().ReleaseTextureStore();
  CloseScreen();
  // The window's own destruction must not read as the player closing the game.
  g_screen.screenEnabled = 0;
  DestroyMainWindow();
  if (g_screen.glideReady) {
    CloseScreen();
    Device().GlideShutdown();
    g_screen.glideReady = 0;
  }
  g_screen.host = nullptr;
}

}  // namespace

Result ScreenInit(ScreenHost* host) {
  if (!host) return kResultBadArgument;
  // A module whose back end left out an operation the core calls cannot run.
  if (const char* missing = BackEndMissingEntry(BackEnd())) {
    if (host->print) host->print("ERROR: The screen module's back end does not supply \"%s\".\n", missing);
    return kResultFail;
  }
  // 1-2. The host, the settings and the depth-bias levels.
  g_screen.host = host;
  g_screen.screenEnabled = 1;
  host->displayMode = 4;
  g_screen.world = host->worldSettings;
  WorldSettings* world = host->worldSettings;
  // 3. Only the settings layout of interface version 1 is understood.
  if (!world || world->interfaceVersion != kWorldSettingsVersion) {
    g_screen.host = nullptr;
    g_screen.screenEnabled = 0;
    return kResultAccessDenied;
  }
  g_screen.depthBias[kBiasSea] = Bias(world->world.sea_bias);
  g_screen.depthBias[kBiasMap] = Bias(world->world.map_bias);
  g_screen.depthBias[kBiasModel] = Bias(world->world.model_bias);
  g_screen.depthBias[kBiasDeferred] = Bias(world->world.deferred_bias);
  g_screen.depthBias[kBiasShadow] = Bias(world->world.shadow_bias);
  g_screen.currentDisplayMode = 4;
  ResetTextState();

  const ScreenDevice& dev = Device();
  // 4. The window.
  Result r = CreateMainWindow();
  // 5. The board, once per process.
  if (r == kResultOk && !g_screen.glideReady) {
    dev.GlideInit();
    if (!dev.SstQueryHardware(&g_screen.hardware)) {
      dev.GlideShutdown();
      r = kResultFail;
    } else {
      dev.SstSelect(0);
      g_screen.glideReady = 1;
      dev.ErrorSetCallback(GlideErrorCallback);
    }
  }
  if (r == kResultOk) {
    // 6.
    host->screenWidth = 640;
    host->screenHeight = 480;
    host->redrawRequested = 1;
    // 7-11.
    r = BackEnd().InitTextureStore();
    if (r == kResultOk) r = CreateBaseView();
    if (r == kResultOk) r = CreateErrorModel();
    if (r == kResultOk) r = BackEnd().RegisterModuleCommands();
    if (r == kResultOk) r = LoadFontTexture();
  }
  if (r != kResultOk) {
    TearDown();
    g_screen.screenEnabled = 0;
    return r;
  }
  // 12-14. The terrain's water and cloud textures (their results are ignored), the
  // colour tables, the line window and the sky fog table.
  if (TextureAdd("DwaterD1", &s_waterTexture, 0) != kResultOk) s_waterTexture = nullptr;
  if (TextureAdd("NaclouD1", &s_cloudTexture, 0) != kResultOk) s_cloudTexture = nullptr;
  SetupColorTables();
  TerrainLightSetup();
  CreateLineWindow();
  for (int i = 0; i < 64; ++i) s_skyFogTable[i] = i < 60 ? 0 : 255;
  return kResultOk;
}

void ScreenDestroy() {
  if (!g_screen.host) {
    // Nothing was made, or a failed ScreenInit undid it already.
    g_screen.screenEnabled = 0;
    return;
  }
  RenderMapClose();
  TearDown();
  g_screen.screenEnabled = 0;
}

Result ScreenUpdate() {
  ScreenHost* host = g_screen.host;
  if (!host || !g_screen.screenEnabled) return kResultOk;
  const ScreenDevice& dev = Device();
  // 2. Open at the first frame in the mode the game asks for, and again at every
  // change of that mode (an open screen is closed first). When the asked mode cannot
  // be opened the previous one is tried once more; the host then reads back the mode
  // in use, so a failing mode is not tried every frame.
  if (g_screen.currentDisplayMode != host->displayMode || !g_screen.screenOpen) {
    const int previous = g_screen.currentDisplayMode;
    const int wanted = host->displayMode >= 0 && host->displayMode < kDisplayModeCount ? host->displayMode : previous;
    if (g_screen.screenOpen && wanted != previous) CloseScreen();
    g_screen.currentDisplayMode = wanted;
    if (OpenScreen() != kResultOk) {
      g_screen.currentDisplayMode = previous;
      Result r = OpenScreen();
      if (r != kResultOk) return r;
    }
  }
  // 3. A view over a kept backdrop that will draw something new (a changed text) needs
  // the backdrop under it drawn again, or it would draw over what it drew before.
  if (!host->redrawRequested && g_screen.redrawFrames <= 0 && ViewsDrawingChanged()) host->redrawRequested = 1;
  if (host->redrawRequested) {
    host->redrawRequested = 0;
    g_screen.redrawFrames = g_screen.bufferCount;
  }
  ++g_screen.frameNumber;
  g_screen.panelDrawnLastFrame = g_screen.panelDrawn;
  g_screen.panelDrawn = false;
  // 5. Views and the fade, or a black screen.
  if (g_screen.fadeLevel < 1.0f) {
    BackEnd().SetMipMapMode(1);
    dev.TexLodBiasValue(0, 0.0f);
    DrawViews();
    if (g_screen.fadeLevel > 0.01f) {
      dev.ClipWindow(0, 0, std::uint32_t(host->screenWidth), std::uint32_t(host->screenHeight));
      const int rect[4] = {0, 0, host->screenWidth, host->screenHeight};
      DrawFadeOverlay(rect, g_screen.fadeLevel, 1.0f, 1, 0);
    }
  } else {
    dev.ClipWindow(0, 0, std::uint32_t(host->screenWidth), std::uint32_t(host->screenHeight));
    dev.BufferClear(0, 0, 0xFFFF);
  }
  // 6. Swap when a view drew something new.
  if (host->swapPending) {
    while (dev.BufferNumPending() > 1) {
    }
    dev.BufferSwap(1);
    host->swapPending = 0;
  }
  // 7-8.
  if (g_screen.redrawFrames > 0) --g_screen.redrawFrames;
  UpdateDetailSettings();
  g_screen.frameTriangleCount = g_screen.triangleCounter - g_screen.lastTriangleCounter;
  g_screen.lastTriangleCounter = g_screen.triangleCounter;
  return kResultOk;
}

Result ScreenOnOff(int on) {
  g_screen.screenEnabled = on;
  if (on) {
    if (g_screen.host && g_screen.host->window) plat::WindowActivate(g_screen.host->window);
    return kResultOk;
  }
  CloseScreen();
  RepositionMainWindow();
  return kResultOk;
}

Result ScreenDrawFront(int front) {
  g_screen.frontBuffer = front;
  Device().RenderBuffer(front ? kDevBufferFront : kDevBufferBack);
  return kResultOk;
}

float GetFadeLevel() { return g_screen.fadeLevel; }

void SetFadeLevel(float level) {
  // Static views draw only when a redraw is asked for. When the fade's overlay goes
  // away they must draw again, or the screen would keep the picture of the darkest
  // step they were drawn at (as behind the start's first fade).
  if (level <= 0.01f && g_screen.fadeLevel > 0.01f && g_screen.host) g_screen.host->redrawRequested = 1;
  g_screen.fadeLevel = level;
}
