// The menus' display: a 640 x 480 x 16 display of the platform layer with a primary
// surface and one back buffer, whose flips are shown in a window as RGB 5:6:5 frames,
// independent of the screen module that draws the game. Also the menus' bitmap
// loading, colour matching and keys, the fills and blits that survive lost surfaces,
// blit clipping and the palette loader.
//
// The frames go to the front-end window when it can show them. The OpenGL module's
// game window is a hidden one that carries messages only: there the menus open a plain
// window of their own, which hands every message to the front-end window's procedure
// and has the keyboard while the menus run, and close it when they end.
#pragma once

#include <cstdint>
#include <memory>

#include "common/result.h"
#include "platform/display/surface.h"

namespace plat {
struct Window;
}

// The colour the menus' pictures key on: cyan, as a GDI colour 0x00BBGGRR.
inline constexpr std::uint32_t kMenuKeyColor = 0xFFFF00;

struct MenuDisplay {
  std::unique_ptr<plat::Display> directDraw;
  std::unique_ptr<plat::Surface> primary;
  plat::Surface* backBuffer = nullptr;  // the primary's
  std::unique_ptr<plat::SurfaceDesc> description;
  std::shared_ptr<plat::Palette> palette;  // set by the screens that load one
  plat::Window* window = nullptr;           // the front-end window
  int height = 480, width = 640;

  // Where the flips are shown: the front-end window or the menus' own.
  plat::Window* shownWindow = nullptr;
  plat::Window* ownWindow = nullptr;
  int savedClientWidth = 0, savedClientHeight = 0;  // the front-end window's, put back at release
};

// Keeps the window; no display objects yet.
std::unique_ptr<MenuDisplay> MenuDisplayCreate(plat::Window* window);
// The display mode (640, 480, 16 from the shell), the primary surface with its back
// buffer and the presenter; the window's client size becomes the mode's, so that mouse
// positions are menu pixels. The first failing result, or 0.
Result MenuDisplaySetMode(MenuDisplay* display, int width, int height, int bitsPerPixel);
// Releases the surfaces and the display, closes the menus' own window and gives the
// front-end window its client size back. The caller deletes the object afterwards.
void MenuDisplayRelease(MenuDisplay* display);

// The window the menus show their frames in while a display is set up (the menus'
// screenshots), else null.
plat::Window* MenuShownWindow();

// Bitmaps and surfaces. Paths are game names, resolved with ResolveDataPath.
//
// An off-screen surface of the bitmap's size holding the bitmap, from the file (there
// are no pictures inside the program). Null, with an "ERROR: " line naming the file,
// when the file is missing or damaged or the surface cannot be made.
std::unique_ptr<plat::Surface> LoadUiBitmap(plat::Display* directDraw, const char* name, int width, int height);
// Copies the bitmap part at x, y of the given size onto the whole surface (the
// platform layer's).
using plat::CopyBitmapToSurface;
// The bitmap of a file; 0, or kResultFail (with the "ERROR: " line).
Result LoadUiBitmapFile(MenuDisplay* display, const char* name, plat::Bitmap* out);
// Copies a part of a bitmap onto a part of the surface, stretched; a zero source size
// takes the bitmap's. 0, or kResultFail without surface or bitmap.
Result BlitBitmap(plat::Surface* surface, const plat::Bitmap* bitmap, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, int targetX, int targetY, int targetWidth, int targetHeight);
// A 3-3-2 colour cube overlaid with the colour table of a BMP file; the cube alone
// when the file cannot be read.
std::shared_ptr<plat::Palette> LoadUiPalette(plat::Display* directDraw, const char* name);
// The 3-3-2 cube LoadUiPalette starts from.
plat::PaletteEntries ColorCube332();
// The surface's pixel value of a GDI colour (an invalid colour is answered as it is).
std::uint32_t SurfaceColorMatch(plat::Surface* surface, std::uint32_t gdiColor);
// The source colour key, both ends, at the matched value.
Result SetColorKeyRGB(plat::Surface* surface, std::uint32_t gdiColor);
std::unique_ptr<plat::Surface> SurfaceCreateOffscreen(int width, int height, MenuDisplay* display);
// A colour fill with the matched value of a GDI colour, repeated while the surface is
// still drawing. A lost surface is restored and the fill is not repeated: 0 after a
// good restore, else the restore's error.
Result SurfaceFill(plat::Surface* surface, std::uint32_t gdiColor, const plat::SurfaceRect* rect, unsigned flags);
// A keyed fast blit, repeated while still drawing; on a lost surface the target and
// then the source are restored and the blit is not repeated (0 after good restores,
// else the failing restore's error); otherwise the blit's result.
Result SurfaceBltFast(plat::Surface* target, int x, int y, plat::Surface* source, const plat::SurfaceRect* rect);
// `target` holds x, y (left, top) and the clip's right and bottom. 0 when nothing of
// the source placed at x, y lies on [0, right) x [0, bottom); otherwise cuts `source`
// where it crosses 0 or the clip edges, moves a negative x or y to 0, and answers 1.
int ClipBlitRect(plat::SurfaceRect& source, plat::SurfaceRect& target);
