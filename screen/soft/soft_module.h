// Module-wide state of the software screen module that its own pieces share: the
// host block, the settings its console commands change, the display modes it
// offers, and the few services of the shared screen-module core that those pieces
// call. The core's services are reached through hooks, filled by the module when it
// starts, so that the software pieces build and test without the core; an unset
// hook does nothing (or answers the neutral value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "interface/screen_host.h"

struct Texture;

// The game's host block (null before ScreenInit and in tests that give none).
extern ScreenHost* g_softHost;

// The display modes by mode number: the device's resolution number and the size.
struct SoftDisplayMode {
  int resolution;
  int width;
  int height;
};
inline constexpr int kSoftDisplayModeCount = 7;
inline constexpr SoftDisplayMode SoftDisplayModes[kSoftDisplayModeCount] = {
    {0, 320, 200}, {1, 320, 240}, {3, 512, 384}, {6, 640, 400}, {7, 640, 480}, {8, 800, 600}, {9, 960, 720},
};

struct SoftSettings {
  int displayMode = 4;      // the mode the module wants; the next update opens it when it differs
  bool frontBuffer = false;  // draw into the front buffer ("drawfront")
};
extern SoftSettings g_softSettings;

// Byte offset of the UI setting FullResolution (a 32-bit word of the game's UiData
// record, 0 or 1): at 0 the module draws at half the display size.
inline constexpr std::size_t kUiFullResolutionOffset = 1008;
// Sets the low-resolution flag from FullResolution (full resolution without a host).
void ReadResolutionSetting();

// The pixel rectangle {left, top, right, bottom} of the view being drawn; the core
// sets it whenever it makes a view current.
extern int CurrentViewRect[4];

// Services of the shared core.
struct SoftCoreHooks {
  int (*redrawCountdown)() = nullptr;                  // frames still to be redrawn after a request
  void (*selectTextColor)(int kind, int index) = nullptr;  // 0 palette, 1 team, 2 player colour
  void (*setTextStyle)(int on) = nullptr;              // the drop-shadow style of text
  Texture* (*currentGlyphTexture)() = nullptr;         // the texture of the current glyph set
  int (*toggleShadows)() = nullptr;                    // the new state, 1 on
  // Flips the on flag of the module's line-window view and shows or hides it: the
  // new flag, or -1 when there is no line window.
  int (*toggleLineWindow)() = nullptr;
  void (*drawFront)(int front) = nullptr;              // ScreenDrawFront
  // Asks for the display mode the next update opens.
  void (*setDisplayMode)(int mode) = nullptr;
  // The render models in table order: first index, next index (-1 at the end), the
  // name of a slot (null when free).
  int (*firstModel)() = nullptr;
  int (*nextModel)(int index) = nullptr;
  const char* (*modelName)(int index) = nullptr;
  // The palette index of a player colour entry (map-screen boxes).
  std::uint8_t (*playerColorIndex)(int player) = nullptr;
  // The core's console handlers shared by every screen module.
  ConsoleHandler crosshairs = nullptr;
  ConsoleHandler stats = nullptr;
  ConsoleHandler tally = nullptr;
  ConsoleHandler twoMon = nullptr;
};
extern SoftCoreHooks g_softCore;

// Prints a console line through the host (nothing without one).
void SoftPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The host's graphics folder ("Graphics" without a host).
const char* SoftGraphicsFolder();
// "DATA\<graphics folder>\<name>.bmp": the path of a picture of the module.
std::string SoftPicturePath(const char* name);
