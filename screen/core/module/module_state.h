// The state of the screen module: one instance per loaded module, alive from load
// to unload. The lifecycle (ScreenInit .. ScreenDestroy), the window procedure and
// every drawer read it.
#pragma once

#include <cstdint>

#include "interface/screen_host.h"
#include "platform/display/window.h"
#include "screen/core/module/device.h"

struct WorldSettings;

// Per-frame detail values taken from the game's detail percentages.
struct DetailSettings {
  float terrainFactor = 1.0f;  // terrain detail x 0.01
  float objectFactor = 1.0f;   // object detail x 0.01
  int shadowLevel = 2;         // 0 below 33, 1 from 33 to 65, 2 from 66
  int lowLineOfSight = 0;      // 1 when the line-of-sight detail is below 50
  float fogFactor = 1.0f;      // fog detail x 0.005 + 0.5
};

// The five depth-bias levels, in this order in the module and in the settings.
enum DepthBiasIndex { kBiasSea, kBiasMap, kBiasModel, kBiasDeferred, kBiasShadow, kBiasCount };

struct ScreenModuleState {
  ScreenHost* host = nullptr;
  int screenEnabled = 0;
  int screenOpen = 0;
  int currentDisplayMode = 4;
  int glideReady = 0;
  int cursorVisible = 1;
  int bufferCount = 2;
  int redrawFrames = 0;
  // A see-through panel (the console's) was drawn in this frame, and in the last one.
  // A static backdrop is drawn again under such a panel at every frame: kept from an
  // earlier frame, it would hold the panel already and darken further each time.
  bool panelDrawn = false;
  bool panelDrawnLastFrame = false;
  // Counts the frames ScreenUpdate draws (contents note the frame they drew in).
  std::uint32_t frameNumber = 0;
  float fadeLevel = 0.0f;
  int frontBuffer = 0;
  std::uint16_t depthTable[4096] = {};
  int depthTableReady = 0;
  DeviceState savedState{};
  DeviceHardware hardware{};
  WorldSettings* world = nullptr;
  std::int16_t depthBias[kBiasCount] = {-1, -16, -24, -48, -24};
  DetailSettings detail;
  int triangleCounter = 0;
  int frameTriangleCount = 0;
  int lastTriangleCounter = 0;
  // A back end that draws through OpenGL has the module's window carry its context
  // from the start, so that one window (and one context) serves the module's life.
  bool mainWindowGl = false;
  plat::GlAttributes mainWindowGlAttributes;
  int mainWindowGlFallbackDepth = 0;  // depth bits tried when the first ask fails (0: none)
};

extern ScreenModuleState g_screen;

// The display modes by index: the board's resolution code and the size.
struct DisplayMode {
  int resolution;
  int width;
  int height;
};
inline constexpr int kDisplayModeCount = 7;
inline constexpr DisplayMode kDisplayModeTable[kDisplayModeCount] = {
    {kDevRes320x200, 320, 200}, {kDevRes320x240, 320, 240}, {kDevRes512x384, 512, 384},
    {kDevRes640x400, 640, 400}, {kDevRes640x480, 640, 480}, {kDevRes800x600, 800, 600},
    {kDevRes960x720, 960, 720},
};

// Byte offset in the game's UiData record of its six detail percentages (terrain,
// object, shadow, pyrotechnic, line of sight, fog), 32-bit words.
inline constexpr std::size_t kUiDetailOffset = 896;

// Lifecycle operations used inside the module.
Result OpenScreen();
void CloseScreen();
void CalibrateDepthTable();
void UpdateDetailSettings();
void GlideErrorCallback(const char* message, int fatal);
// Prints through the host (nothing before ScreenInit).
void ModulePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
