#include "screen/soft/pictures.h"

#include <vector>

#include "common/bytes.h"
#include "platform/files.h"
#include "screen/soft/rasteriser.h"

namespace {

std::uint32_t RgbOfGdi(GdiColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Memory surfaces never answer "still drawing"; the loop keeps the calls correct
// for a surface that would.
template <typename Call>
Result Retry(Call call) {
  Result r;
  do r = call();
  while (r == plat::kSurfaceStillDrawing);
  return r;
}

}  // namespace

std::unique_ptr<plat::Surface> LoadPictureGdi(plat::Display* directDraw, std::string_view name, int width,
                                              int height) {
  if (!directDraw) return nullptr;
  // There are no pictures inside the program here: the name is always a file.
  auto bitmap = plat::LoadBitmapFile(name, width, height);
  if (!bitmap) return nullptr;
  auto surface = directDraw->CreateSurface(bitmap->width, bitmap->height);
  if (!surface) return nullptr;
  CopyBitmapToSurface(surface.get(), &*bitmap, 0, 0, 0, 0);
  return surface;
}

Result CopyBitmapToSurface(plat::Surface* surface, const plat::Bitmap* bitmap, int x, int y, int width, int height) {
  if (!surface || !bitmap) return kResultFail;
  surface->Restore();
  if (width == 0) width = bitmap->width;
  if (height == 0) height = bitmap->height;
  surface->StretchFromBitmap(*bitmap, x, y, width, height);
  return kResultOk;
}

bool ReadBitmapPalette(const std::uint8_t* data, std::size_t size, plat::PaletteEntries& entries) {
  for (int i = 0; i < 256; ++i) entries[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  ByteReader in(data, size);
  in.Skip(14);
  const std::uint32_t headerSize = in.U32();
  in.Skip(10);
  const int bits = in.U16();
  in.Skip(16);
  const std::uint32_t colorsUsed = in.U32();
  in.Skip(4);
  if (!in.ok()) return false;
  if (headerSize != 40) return true;  // another header layout: the greys stay
  std::uint32_t count = colorsUsed;
  if (count == 0 && bits <= 8) count = 1u << bits;
  // The colours-used field comes from the file: never more than the table holds
  // nor more than the file has.
  if (count > 256) count = 256;
  const std::size_t present = in.remaining() / 4;
  if (count > present) count = std::uint32_t(present);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t blue = in.U8(), green = in.U8(), red = in.U8();
    in.U8();
    entries[i] = {red, green, blue, 0};
  }
  return true;
}

std::shared_ptr<plat::Palette> LoadBitmapPalette(plat::Display* directDraw, std::string_view name) {
  if (!directDraw) return nullptr;
  std::vector<std::uint8_t> bytes;
  if (!plat::ReadWholeFile(name, bytes)) return nullptr;
  plat::PaletteEntries entries;
  if (!ReadBitmapPalette(bytes.data(), bytes.size(), entries)) return nullptr;
  return directDraw->CreatePalette(entries);
}

std::uint32_t MatchSurfaceColor(plat::Surface* surface, GdiColor color) {
  if (color == kNoColor) return color;
  if (!surface) return kNoColor;
  plat::SurfaceDesc desc;
  // Let the surface's GDI colour match decide, through its first pixel, which is
  // put back as it was afterwards.
  surface->Lock(&desc);
  const std::uint8_t* first = desc.pixels;
  std::uint32_t saved = desc.bits == 8 ? first[0] : desc.bits == 16 ? LoadU16(first) : LoadU32(first);
  surface->Unlock();
  surface->SetPixelRgb(0, 0, RgbOfGdi(color));
  surface->Lock(&desc);
  std::uint32_t value;
  std::uint8_t* p = desc.pixels;
  switch (desc.bits) {
    case 8: value = p[0]; p[0] = std::uint8_t(saved); break;
    case 16: value = LoadU16(p); StoreU16(p, std::uint16_t(saved)); break;
    default: value = LoadU32(p) & 0xFFFFFF; StoreU32(p, saved); break;
  }
  surface->Unlock();
  return value;
}

Result SetSurfaceColorKey(plat::Surface* surface, GdiColor color) {
  if (!surface) return kBlitNotOpen;
  const std::uint32_t value = MatchSurfaceColor(surface, color);
  surface->SetColorKey({value, value});
  return kResultOk;
}

std::unique_ptr<plat::Surface> LoadKeyedPicture(std::string_view path) {
  if (!g_display.open || !g_display.directDraw) return nullptr;
  auto surface = LoadPictureGdi(g_display.directDraw.get(), path, 0, 0);
  if (surface) SetSurfaceColorKey(surface.get(), kGdiCyan);
  return surface;
}

void LockSurface() {
  if (g_surfaceLock.locked) UnlockSurface();
  g_surfaceLock.desc = plat::SurfaceDesc{};
  if (!g_display.drawing) return;
  if (Retry([] { return g_display.drawing->Lock(&g_surfaceLock.desc); }) == kResultOk) g_surfaceLock.locked = true;
}

void UnlockSurface() {
  if (!g_surfaceLock.locked) return;
  if (g_display.drawing) g_display.drawing->Unlock();
  g_surfaceLock.locked = false;
}

// The back-buffer rectangles exclude their right and bottom edges, so a piece of
// width x height covers exactly that many pixels.
Result FillBackRect(int x, int y, int width, int height, std::uint8_t colorIndex) {
  if (!g_display.open || !g_display.backBuffer) return kBlitNotOpen;
  const plat::SurfaceRect rect{x, y, x + width, y + height};
  return Retry([&] { return g_display.backBuffer->Blt(&rect, nullptr, nullptr, plat::kBltColorFill | plat::kBltWait, colorIndex); });
}

Result StretchToBack(plat::Surface* picture, int x, int y, int drawnWidth, int drawnHeight, int sourceX, int sourceY,
                     int width, int height) {
  if (!g_display.open || !g_display.backBuffer || !picture) return kBlitNotOpen;
  const plat::SurfaceRect source{sourceX, sourceY, sourceX + width, sourceY + height};
  const plat::SurfaceRect dest{x, y, x + drawnWidth, y + drawnHeight};
  return Retry([&] { return g_display.backBuffer->Blt(&dest, picture, &source, plat::kBltKeySrc | plat::kBltWait); });
}

Result BlitToBack(plat::Surface* picture, int x, int y, int sourceX, int sourceY, int width, int height) {
  if (!g_display.open || !g_display.backBuffer || !picture) return kBlitNotOpen;
  // Cut the piece to the back buffer (whatever the mode's size): what lies left of
  // or above the screen is cut from the source's start, the rest at the right and
  // bottom edges.
  int left = sourceX, top = sourceY, right = sourceX + width, bottom = sourceY + height;
  if (x < 0) { left -= x; x = 0; }
  if (y < 0) { top -= y; y = 0; }
  if (right - left <= 0 || bottom - top <= 0) return kResultOk;
  const int screenW = g_display.backBuffer->width(), screenH = g_display.backBuffer->height();
  if (x >= screenW || y >= screenH) return kResultOk;
  if (x + (right - left) > screenW) right = left + (screenW - x);
  if (y + (bottom - top) > screenH) bottom = top + (screenH - y);
  const plat::SurfaceRect source{left, top, right, bottom};
  return Retry([&] { return g_display.backBuffer->BltFast(x, y, picture, &source, plat::kBltKeySrc | plat::kBltWait); });
}
