// The OpenGL screen module's display: its one module state, the display-mode table
// and check, the game window and the drawing window with its OpenGL context, the
// initial GL state, the GL error lines, the per-view scissor, the screen's opening
// and closing, switching the screen off and on, and screenshots.
//
// The platform's OpenGL window carries its context, so the drawing window is made
// when the context is made and destroyed when the context goes; the game window
// (ScreenHost.window) is a message window that owns it and lives until the module
// is destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

struct ScreenHost;
namespace plat {
struct Window;
}

// One display mode as the system reports it.
struct DisplayModeEntry {
  std::int32_t width;
  std::int32_t height;
  std::int32_t bitsPerPixel;
  std::int32_t displayFlags;
  std::int32_t displayFrequency;
};

struct DisplayModeSize {
  std::uint16_t width;
  std::uint16_t height;
};
// Indexed by ScreenHost.displayMode.
inline constexpr DisplayModeSize DisplayModeTable[3] = {{640, 480}, {800, 600}, {1024, 768}};
inline constexpr int kGlDisplayModeCount = 3;

// Depth bits asked of the pixel format, and what is taken when the driver has fewer.
inline constexpr int kGlDepthBits = 32;
inline constexpr int kGlDepthBitsFallback = 24;

using GlMessageBoxFn = int (*)(const char* title, const char* text, unsigned flags);

// What the module's lifecycle calls of the screen-module core each frame.
struct GlFrameHooks {
  void (*drawViews)() = nullptr;             // every visible view, ascending z
  float (*fadeLevel)() = nullptr;            // 0 when null
  void (*readDetailSettings)() = nullptr;    // the per-frame detail values
  std::uint32_t (*frameClock)() = nullptr;   // the core's frame clock
};

struct GlModuleState {
  ScreenHost* host = nullptr;
  int screenOn = 0;
  int screenOpen = 0;
  int fullScreen = 0;
  int requestedWidth = 0;
  int requestedHeight = 0;
  int requestedDepth = 16;
  int canChangeDepth = 0;
  int desktopWidth = 0;
  int desktopHeight = 0;
  int desktopDepth = 0;
  int savedDesktopWidth = 0;  // the game's screen size before the module switched it
  int savedDesktopHeight = 0;
  std::vector<DisplayModeEntry> modes;
  plat::Window* frameWindow = nullptr;
  plat::Window* drawWindow = nullptr;
  bool drawWindowIsFrame = false;  // the game window carries the context itself
  // The picture last presented, kept in a texture of powers of two: the present scales
  // it into the window and puts it back into the back buffer after the swap, and
  // screenshots read it.
  unsigned shownTexture = 0;
  int shownTextureWidth = 0;
  int shownTextureHeight = 0;
  int shownWidth = 0;  // the picture's size in it (0: nothing presented yet)
  int shownHeight = 0;
  // The part of the screen drawn since the last present (x0, y0 inclusive, x1, y1
  // exclusive, y from the top; x0 >= x1: none): the union of the scissor boxes set,
  // the whole screen after drawing without one. The present keeps only this part:
  // the rest of the kept picture is still what the back buffer holds.
  int touchedX0 = 0, touchedY0 = 0, touchedX1 = 1 << 14, touchedY1 = 1 << 14;
  // The window's picture is scaled into the back buffer: the corner the game draws in
  // (the picture's size at the lower left) holds it instead of the kept picture after
  // such a present (stale) until the kept picture is drawn back (restored, which then
  // shows in the window's picture until the next present).
  bool cornerStale = false;
  bool cornerRestored = false;
  // The back buffer holds the window's picture of the last present, of this size
  // (a swap that keeps the back buffer).
  bool windowShowsPicture = false;
  int windowWidth = 0, windowHeight = 0;
  // The frame in progress draws every pixel it changes from scratch (see GlBeginFrame).
  bool frameInPart = false;
  std::vector<std::uint16_t> shownPixels;  // read from the texture for screenshots, 5:6:5 rows bottom up
  bool shownPixelsValid = false;
  int depthBits = 0;  // what the context was made with
  int clientWidth = 0;
  int clientHeight = 0;
  double clientRatio = 0.0;
  int openedMode = 0;
  int texturesLost = 0;
  int cursorShown = 1;
  int clearCount = 3;
  int redrawCounter = 0;
  int drawFront = 0;
  int ditherAllowed = 1;
  std::uint32_t frameInterval = 0;
  std::uint32_t lastFrameClock = 0;
  GlFrameHooks hooks;
  // Where the device finds the host block when the core opens the screen.
  ScreenHost* (*hostOf)() = nullptr;
  // Test seams: every message box goes through messageBox (null: the platform's),
  // and a non-empty rendererOverride stands for the GL_RENDERER text.
  GlMessageBoxFn messageBox = nullptr;
  std::string rendererOverride;
};

extern GlModuleState g_gl;

// The module's console printing (through the host; nothing without one).
void GlPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// glFlush and glGetError; an error prints "ERROR: GL!" and the GLU text. Never stops.
void CheckGlError();
void SetDither(int on);
void InitGlState(int width, int height);
// The scissor box of a view's pixel rectangle (right and bottom exclusive, y from the
// top), with the scissor test on.
void SetViewScissor(int left, int top, int right, int bottom);
// The screen is drawn without a scissor box: the next present keeps all of it.
void TouchWholeScreen();

void FindDisplayMode();
void ReadDesktopMode();
int SetVideoMode();
void SwitchDisplayMode();   // 640 x 480 x 16, full screen
void RestoreDisplayMode();  // the desktop as it was

// (argument: show error boxes) The game window; 0, or kResultWindowFailed.
Result CreateGlMainWindow(int showErrors);
std::intptr_t GlScreenWindowProc(plat::Window* window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam);
// The drawing window's procedure: hands every message but its own creation and
// destruction to the game window's procedure.
std::intptr_t DrawingWindowProc(plat::Window* window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam);
int InitOpenGL();
// "GL Renderer:", "GL Vendor:", "GL Version:" and "GL Extensions:" lines.
void PrintGlStrings();
Result OpenGlScreen();
void CloseGlScreen();
void ShutdownOpenGL();

// Presents the back buffer's picture (the client size at the lower left): keeps it,
// scales it into the window with its aspect kept (black bars), swaps, and puts the
// picture back into the back buffer, so views that draw only what changed draw over
// what is shown.
void GlPresentFrame();
// The kept picture drawn back into the corner the game draws in, where the window's
// scaled picture took its place (nothing otherwise): before drawing that builds on the
// picture shown, and before reading it back.
void GlRestoreDrawnPicture();
// Told by the core at the start of each frame's views: `inPart`, the frame draws every
// pixel it changes from scratch (the corner need not hold the picture shown).
void GlBeginFrame(bool inPart);
// The row `y` (from the top) of the picture last presented, `width` pixels from `x`,
// as 5:6:5; false when nothing was presented yet or the row is outside it.
bool GlReadShownRow(int x, int y, int width, void* out);

// The module's forms of the lifecycle exports that need no core.
Result GlScreenUpdate();
Result GlScreenDrawFront(int front);
Result GlScreenShot(const char* path);
Result GlScreenOnOff(int on);

// The screenshot's bytes: a 24-bit BMP of `width` x `height` from rows of blue,
// green, red bytes given bottom row first (rows padded to 4 bytes where needed).
std::vector<std::uint8_t> BuildScreenshotHeader(int width, int height);
