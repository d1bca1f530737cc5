/*
 * Sets up the surfaces the menus draw on and carries each flip to a window, and loads, stretches,
 * fills and blits their pictures. MenuDisplaySetMode builds the display, its primary surface and
 * the presenter, choosing the front-end window or a window of its own. MenuDisplayRelease takes
 * all this down again and also runs first in every mode change. The file-level live pointer tells
 * MenuShownWindow which display is in use. Picture files pass through ReadUiBitmap, which reports
 * a missing or damaged one on the console.
 */
#include "game/frontend/menu/menu_display.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/console/console_print.h"
#include "game/core/data/data_files.h"
#include "platform/system/files.h"
#include "platform/display/window.h"

namespace {

// The display whose frames are shown now (one menu display at a time).
MenuDisplay* s_live = nullptr;

// The menus' own window hands every message to the front-end window's procedure, so
// that the shell sees one window; its own creation and destruction stay its own.
plat::LResult OwnWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  if (message == plat::kMsgCreate || message == plat::kMsgDestroy) return 0;
  // The user data is null until MenuDisplaySetMode sets it after creation and again once release
  // clears it. Messages in those spans take the default procedure.
  auto* display = static_cast<MenuDisplay*>(plat::WindowUserData(window));
  if (display && plat::WindowExists(display->window))
    return plat::SendWindowMessage(display->window, message, wParam, lParam);
  return plat::DefaultWindowProc(window, message, wParam, lParam);
}

void Present(plat::Window* window, const std::uint8_t* pixels, int width, int height, int pitch, int bits,
             const plat::PaletteEntry* palette) {
  // The presenter keeps a plain window pointer, so each frame checks that the window still exists.
  if (!window || !plat::WindowExists(window)) return;
  if (bits == 16) {
    plat::WindowPresent(window, pixels, width, height, pitch, plat::PixelFormat::kRgb565);
  } else if (bits == 32) {
    plat::WindowPresent(window, pixels, width, height, pitch, plat::PixelFormat::kXrgb8888);
  } else if (bits == 8 && palette) {
    // Palette entries are packed as 0x00RRGGBB: red 255, green 128, blue 0 becomes 0xFF8000. An
    // 8-bit frame without a palette is dropped, as is any depth other than 8, 16 or 32.
    std::uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
      colours[i] = (std::uint32_t(palette[i].red) << 16) | (std::uint32_t(palette[i].green) << 8) | palette[i].blue;
    plat::WindowPresent(window, pixels, width, height, pitch, plat::PixelFormat::kIndex8, colours);
  }
}

void ReportBadBitmap(const char* name, const std::string& why) {
  ConsolePrintf("ERROR: The menu picture \"%s\" %s.", name ? name : "", why.c_str());
}

// The bitmap of a file, with the file's problem reported.
bool ReadUiBitmap(const char* name, int width, int height, plat::Bitmap& out) {
  // A null or empty name fails without a console line, unlike a file that is missing or damaged.
  if (!name || !*name) return false;
  const char* path = ResolveDataPath(name);
  if (!plat::FileExists(path)) {
    ReportMissingDataFile("the menu picture", name, "it is left out");
    return false;
  }
  std::string why;
  auto bitmap = plat::LoadBitmapFile(path, width, height, &why);
  if (!bitmap) {
    ReportBadBitmap(name, why);
    return false;
  }
  out = std::move(*bitmap);
  return true;
}

}  // namespace

std::unique_ptr<MenuDisplay> MenuDisplayCreate(plat::Window* window) {
  auto display = std::make_unique<MenuDisplay>();
  display->window = window;
  return display;
}

Result MenuDisplaySetMode(MenuDisplay* display, int width, int height, int bitsPerPixel) {
  if (!display) return kResultFail;
  // Releasing first also puts the window's earlier client size back. Otherwise a second mode
  // change would save the menus' size as the one to restore.
  MenuDisplayRelease(display);
  display->directDraw = std::make_unique<plat::Display>();
  if (const Result r = display->directDraw->SetDisplayMode(width, height, bitsPerPixel); r != kResultOk) {
    display->directDraw.reset();
    return r;
  }
  display->primary = display->directDraw->CreatePrimary();
  if (!display->primary) {
    display->directDraw.reset();
    return kResultFail;
  }
  display->backBuffer = display->primary->backBuffer();
  display->description = std::make_unique<plat::SurfaceDesc>(display->primary->Describe());
  display->width = width;
  display->height = height;

  // Where the frames are shown, at the mode's size, so that mouse positions are menu
  // pixels.
  plat::Window* shown = display->window;
  if (shown && plat::WindowExists(shown)) {
    // The size has to be read before the resize below, since release restores from these two
    // fields.
    plat::WindowClientSize(shown, display->savedClientWidth, display->savedClientHeight);
    if (!plat::WindowCanPresent(shown)) {
      plat::WindowDesc desc;
      desc.width = width;
      desc.height = height;
      desc.proc = OwnWindowProc;
      display->ownWindow = plat::WindowCreate(desc);
      shown = display->ownWindow;
      if (!shown) {
        // Without a window to show them the menus cannot be seen.
        MenuDisplayRelease(display);
        return kResultFail;
      }
      // Set before the window is shown and activated, so that the messages those calls cause
      // already reach the front-end window.
      plat::WindowSetUserData(shown, display);
      plat::WindowShow(shown, true);
      plat::WindowActivate(shown);
    }
    // The front-end window is resized even when the menus' own window shows the frames.
    plat::WindowSetClientSize(display->window, width, height);
  }
  display->shownWindow = shown;
  // The window pointer is captured by value, so presenting a frame does not touch the MenuDisplay.
  display->directDraw->SetPresenter([shown](const std::uint8_t* pixels, int w, int h, int pitch, int bits,
                                            const plat::PaletteEntry* palette) {
    Present(shown, pixels, w, h, pitch, bits, palette);
  });
  s_live = display;
  return kResultOk;
}

void MenuDisplayRelease(MenuDisplay* display) {
  if (!display) return;
  // Releasing a display that is not the live one leaves the live pointer as it is.
  if (s_live == display) s_live = nullptr;
  display->palette.reset();
  // The back buffer belongs to the primary surface, so the borrowed pointer is cleared before its
  // owner goes, and the surfaces go before the display that made them.
  display->backBuffer = nullptr;
  display->primary.reset();
  display->directDraw.reset();
  display->description.reset();
  if (display->ownWindow) {
    plat::Window* own = display->ownWindow;
    display->ownWindow = nullptr;
    // The user data is cleared before the window is destroyed, so messages sent during destruction
    // are not forwarded through this display.
    plat::WindowSetUserData(own, nullptr);
    plat::WindowDestroy(own);
  }
  // A shown window means that the mode change got as far as resizing. The saved width is zero if
  // no size was read, and then nothing is restored.
  if (display->shownWindow && display->savedClientWidth > 0 && plat::WindowExists(display->window))
    plat::WindowSetClientSize(display->window, display->savedClientWidth, display->savedClientHeight);
  display->shownWindow = nullptr;
  display->savedClientWidth = display->savedClientHeight = 0;
}

plat::Window* MenuShownWindow() {
  return s_live && s_live->shownWindow && plat::WindowExists(s_live->shownWindow) ? s_live->shownWindow : nullptr;
}

std::unique_ptr<plat::Surface> LoadUiBitmap(plat::Display* directDraw, const char* name, int width, int height) {
  if (!directDraw) return nullptr;
  plat::Bitmap bitmap;
  if (!ReadUiBitmap(name, width, height, bitmap)) return nullptr;
  // The surface takes the size of the bitmap as loaded, not the width and height passed in.
  auto surface = directDraw->CreateSurface(bitmap.width, bitmap.height);
  if (!surface) {
    ReportBadBitmap(name, "cannot be given a surface");
    return nullptr;
  }
  CopyBitmapToSurface(surface.get(), &bitmap, 0, 0, 0, 0);
  return surface;
}

Result LoadUiBitmapFile(MenuDisplay*, const char* name, plat::Bitmap* out) {
  if (!out) return kResultFail;
  return ReadUiBitmap(name, 0, 0, *out) ? kResultOk : kResultFail;
}

Result BlitBitmap(plat::Surface* surface, const plat::Bitmap* bitmap, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, int targetX, int targetY, int targetWidth, int targetHeight) {
  if (!surface || !bitmap || bitmap->width < 1 || bitmap->height < 1) return kResultFail;
  // Only a zero source size stands for the whole bitmap. A negative one, or an empty target,
  // copies nothing and still answers kResultOk.
  if (sourceWidth == 0) sourceWidth = bitmap->width;
  if (sourceHeight == 0) sourceHeight = bitmap->height;
  if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return kResultOk;
  plat::SurfaceDesc desc;
  // The lock is given back at once: it waits out a surface that is still drawing and stops the
  // copy before the first pixel if the surface cannot be locked.
  if (plat::RetryWhileDrawing([&] { return surface->Lock(&desc); }) != kResultOk) return kResultFail;
  surface->Unlock();
  // Each target pixel takes the bitmap pixel under it (nearest), as StretchBlt in
  // its plain copy mode; what falls outside the surface or the bitmap is left out.
  const int x0 = std::max(targetX, 0), x1 = std::min(targetX + targetWidth, surface->width());
  const int y0 = std::max(targetY, 0), y1 = std::min(targetY + targetHeight, surface->height());
  for (int y = y0; y < y1; ++y) {
    // Stretching 240 rows to 480 with both origins at 0, target row 101 takes source row 101 * 240
    // / 480 = 50. The 64-bit product keeps large sizes from overflowing. The offset counts from
    // targetY, not from the clipped y0, so cutting the top does not shift the picture.
    const int sy = sourceY + int(std::int64_t(y - targetY) * sourceHeight / targetHeight);
    if (sy < 0 || sy >= bitmap->height) continue;
    for (int x = x0; x < x1; ++x) {
      const int sx = sourceX + int(std::int64_t(x - targetX) * sourceWidth / targetWidth);
      if (sx < 0 || sx >= bitmap->width) continue;
      surface->SetPixelRgb(x, y, bitmap->pixels[std::size_t(sy) * std::size_t(bitmap->width) + std::size_t(sx)]);
    }
  }
  return kResultOk;
}

plat::PaletteEntries ColorCube332() {
  plat::PaletteEntries entries{};
  // The index holds red in its top 3 bits, green in the next 3 and blue in the low 2, each scaled
  // to 0..255. Index 182 (10110110) has the parts 5, 5 and 2, giving 182, 182, 170.
  for (int i = 0; i < 256; ++i)
    entries[i] = {std::uint8_t((i >> 5) * 255 / 7), std::uint8_t(((i >> 2) & 7) * 255 / 7),
                  std::uint8_t((i & 3) * 255 / 3), 0};
  return entries;
}

std::shared_ptr<plat::Palette> LoadUiPalette(plat::Display* directDraw, const char* name) {
  if (!directDraw) return nullptr;
  plat::PaletteEntries entries = ColorCube332();
  std::vector<std::uint8_t> bytes;
  // A null name or an unreadable file leaves the cube unchanged, and a palette is still created
  // from it.
  if (name && plat::ReadWholeFile(ResolveDataPath(name), bytes))
    plat::ReadBitmapColorTable(bytes.data(), bytes.size(), entries);  // the file's table over the cube
  return directDraw->CreatePalette(entries);
}

std::uint32_t SurfaceColorMatch(plat::Surface* surface, std::uint32_t gdiColor) {
  return plat::MatchSurfaceColor(surface, gdiColor);
}

Result SetColorKeyRGB(plat::Surface* surface, std::uint32_t gdiColor) {
  return plat::SetSurfaceColorKey(surface, gdiColor);
}

std::unique_ptr<plat::Surface> SurfaceCreateOffscreen(int width, int height, MenuDisplay* display) {
  if (!display || !display->directDraw) return nullptr;
  return display->directDraw->CreateSurface(width, height);
}

Result SurfaceFill(plat::Surface* surface, std::uint32_t gdiColor, const plat::SurfaceRect* rect, unsigned flags) {
  if (!surface) return kResultFail;
  const std::uint32_t value = SurfaceColorMatch(surface, gdiColor);
  const Result r = plat::RetryWhileDrawing(
      [&] { return surface->Blt(rect, nullptr, nullptr, flags | plat::kBltColorFill | plat::kBltWait, value); });
  // After a good restore the answer is 0 although the colour was not filled in, so the area has to
  // be drawn again by a later frame.
  if (r == plat::kSurfaceLost) return surface->Restore();
  return r;
}

Result SurfaceBltFast(plat::Surface* target, int x, int y, plat::Surface* source, const plat::SurfaceRect* rect) {
  if (!target || !source) return kResultFail;
  // The source's colour key decides which pixels are left out, so pictures get theirs from
  // SetColorKeyRGB before they are drawn this way.
  const Result r =
      plat::RetryWhileDrawing([&] { return target->BltFast(x, y, source, rect, plat::kBltKeySrc | plat::kBltWait); });
  if (r != plat::kSurfaceLost) return r;
  if (const Result restored = target->Restore(); restored != kResultOk) return restored;
  return source->Restore();
}

int ClipBlitRect(plat::SurfaceRect& source, plat::SurfaceRect& target) {
  // Position and size are taken before any cut, because the right and bottom tests below need the
  // unclipped values.
  const int x = target.left, y = target.top, clipRight = target.right, clipBottom = target.bottom;
  const int width = source.width(), height = source.height();
  if (x >= clipRight || y >= clipBottom || x + width <= 0 || y + height <= 0) return 0;
  if (x < 0) {
    // Subtracting a negative x moves the source's left edge inwards: at x -5 the first 5 columns
    // are skipped and drawing starts at 0.
    source.left -= x;
    target.left = 0;
  }
  if (y < 0) {
    source.top -= y;
    target.top = 0;
  }
  // A cell 32 wide at x 630 with the clip at 640 reaches 662, so 22 columns come off its right
  // side. The target's right and bottom stay the clip edges and are not the size of the blit.
  if (x + width > clipRight) source.right -= x + width - clipRight;
  if (y + height > clipBottom) source.bottom -= y + height - clipBottom;
  return 1;
}
