/*
 * Loads BMP files into display surfaces and palettes, and puts pieces of them on the back buffer.
 * LoadKeyedPicture builds on LoadPictureGdi and adds the transparent colour that the picture blits
 * then skip. The surface lock is a single shared state in g_surfaceLock, used for direct pixel
 * access to the drawing surface. The loaders report failure with null and the blits with a result
 * code.
 */
#include "screen/soft/pictures.h"

#include <vector>

#include "common/bytes.h"
#include "platform/system/files.h"
#include "screen/soft/rasteriser.h"

std::unique_ptr<plat::Surface> LoadPictureGdi(plat::Display* directDraw, std::string_view name, int width,
                                              int height) {
  if (!directDraw) return nullptr;
  // There are no pictures inside the program here: the name is always a file.
  auto bitmap = plat::LoadBitmapFile(name, width, height);
  if (!bitmap) return nullptr;
  // Sized from the bitmap that was loaded, not from the requested width and height, which
  // LoadKeyedPicture passes as 0.
  auto surface = directDraw->CreateSurface(bitmap->width, bitmap->height);
  if (!surface) return nullptr;
  CopyBitmapToSurface(surface.get(), &*bitmap, 0, 0, 0, 0);
  return surface;
}

std::shared_ptr<plat::Palette> LoadBitmapPalette(plat::Display* directDraw, std::string_view name) {
  if (!directDraw) return nullptr;
  std::vector<std::uint8_t> bytes;
  if (!plat::ReadWholeFile(name, bytes)) return nullptr;
  plat::PaletteEntries entries;
  if (!plat::ReadBitmapPalette(bytes.data(), bytes.size(), entries)) return nullptr;
  return directDraw->CreatePalette(entries);
}

std::unique_ptr<plat::Surface> LoadKeyedPicture(std::string_view path) {
  if (!g_display.open || !g_display.directDraw) return nullptr;
  auto surface = LoadPictureGdi(g_display.directDraw.get(), path, 0, 0);
  if (surface) plat::SetSurfaceColorKey(surface.get(), kGdiCyan);
  return surface;
}

// Locks do not nest: a second call releases the first, and one UnlockSurface ends it. Callers must
// check g_surfaceLock.locked before using the description, which is cleared first so that a
// failure leaves no old pixel pointer behind.
void LockSurface() {
  if (g_surfaceLock.locked) UnlockSurface();
  g_surfaceLock.desc = plat::SurfaceDesc{};
  if (!g_display.drawing) return;
  if (plat::RetryWhileDrawing([] { return g_display.drawing->Lock(&g_surfaceLock.desc); }) == kResultOk)
    g_surfaceLock.locked = true;
}

void UnlockSurface() {
  // Makes an extra call harmless.
  if (!g_surfaceLock.locked) return;
  if (g_display.drawing) g_display.drawing->Unlock();
  g_surfaceLock.locked = false;
}

// The back-buffer rectangles exclude their right and bottom edges, so a piece of
// width x height covers exactly that many pixels.
Result FillBackRect(int x, int y, int width, int height, std::uint8_t colorIndex) {
  if (!g_display.open || !g_display.backBuffer) return kBlitNotOpen;
  const plat::SurfaceRect rect{x, y, x + width, y + height};
  return plat::RetryWhileDrawing([&] {
    return g_display.backBuffer->Blt(&rect, nullptr, nullptr, plat::kBltColorFill | plat::kBltWait, colorIndex);
  });
}

Result StretchToBack(plat::Surface* picture, int x, int y, int drawnWidth, int drawnHeight, int sourceX, int sourceY,
                     int width, int height) {
  if (!g_display.open || !g_display.backBuffer || !picture) return kBlitNotOpen;
  const plat::SurfaceRect source{sourceX, sourceY, sourceX + width, sourceY + height};
  // The two rectangles may differ in size, which scales the piece. Unlike BlitToBack, nothing is
  // cut to the screen here.
  const plat::SurfaceRect dest{x, y, x + drawnWidth, y + drawnHeight};
  return plat::RetryWhileDrawing(
      [&] { return g_display.backBuffer->Blt(&dest, picture, &source, plat::kBltKeySrc | plat::kBltWait); });
}

Result BlitToBack(plat::Surface* picture, int x, int y, int sourceX, int sourceY, int width, int height) {
  if (!g_display.open || !g_display.backBuffer || !picture) return kBlitNotOpen;
  // Cut the piece to the back buffer (whatever the mode's size): what lies left of
  // or above the screen is cut from the source's start, the rest at the right and
  // bottom edges.
  int left = sourceX, top = sourceY, right = sourceX + width, bottom = sourceY + height;
  // A 64-pixel piece at x = -10 starts 10 pixels further into the source and is drawn 54 wide at
  // 0.
  if (x < 0) { left -= x; x = 0; }
  if (y < 0) { top -= y; y = 0; }
  // A piece wholly off the screen counts as success, not as an error.
  if (right - left <= 0 || bottom - top <= 0) return kResultOk;
  const int screenW = g_display.backBuffer->width(), screenH = g_display.backBuffer->height();
  if (x >= screenW || y >= screenH) return kResultOk;
  // At x = 600 on a 640-pixel screen, a 64-pixel piece keeps its first 40 columns.
  if (x + (right - left) > screenW) right = left + (screenW - x);
  if (y + (bottom - top) > screenH) bottom = top + (screenH - y);
  const plat::SurfaceRect source{left, top, right, bottom};
  return plat::RetryWhileDrawing(
      [&] { return g_display.backBuffer->BltFast(x, y, picture, &source, plat::kBltKeySrc | plat::kBltWait); });
}
