/*
 * Draws the 2D parts of the screen: queued pictures and fills, cleared rectangles and text. Each
 * batch links itself into a global list and gathers items until DrawOverlays paints them layer by
 * layer and empties the queues. SetClipRect and SetGlyphMetrics fill g_soft2d, which both glyph
 * routines read, so they must run before text is drawn. DrawTextRun splits text at control bytes
 * and sends the plain runs either straight to the locked surface or to the frame overlay as items.
 */
#include "screen/soft/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "screen/core/draw/draw_state.h"
#include "screen/soft/device_layer.h"
#include "screen/soft/fillers.h"
#include "screen/soft/pictures.h"
#include "screen/soft/rasteriser.h"
#include "screen/soft/soft_module.h"
#include "screen/soft/texture_store.h"

OverlayBatch* g_overlayBatches = nullptr;
OverlayBatch* g_frameOverlay = nullptr;
Soft2dState g_soft2d;

// Capacity is at least 1 because Clear writes the first item. A new batch becomes the head of the
// list, so on a shared layer it is painted before older batches and lies under them.
OverlayBatch::OverlayBatch(int capacity) : capacity_(std::max(1, capacity)) {
  items_.resize(std::size_t(capacity_));
  next = g_overlayBatches;
  if (next) next->previous = this;
  g_overlayBatches = this;
}

OverlayBatch::~OverlayBatch() {
  if (previous) previous->next = next;
  else if (g_overlayBatches == this) g_overlayBatches = next;
  if (next) next->previous = previous;
  // Text calls test this pointer before queuing, so it must not outlive the batch.
  if (g_frameOverlay == this) g_frameOverlay = nullptr;
}

// A picture already held is dropped together with its queued items before the new one is read, so
// a failed load leaves the batch empty.
bool OverlayBatch::LoadPicture(const std::string& path) {
  if (hasPicture_) Forget();
  picture_ = LoadKeyedPicture(path);
  if (!picture_) return false;
  path_ = path;
  hasPicture_ = true;
  return true;
}

void OverlayBatch::Forget() {
  picture_.reset();
  path_.clear();
  hasPicture_ = false;
  count_ = 0;
}

// The item being filled in. Once the batch is full this is the spare, so the setters stay within
// the array and what they write is not drawn.
OverlayItem& OverlayBatch::Current() { return count_ < capacity_ ? items_[std::size_t(count_)] : spare_; }

void OverlayBatch::SetPosition(int x, int y) {
  OverlayItem& it = Current();
  it.x = std::int16_t(x);
  it.y = std::int16_t(y);
}

void OverlayBatch::SetSource(int sourceX, int sourceY, int width, int height) {
  OverlayItem& it = Current();
  it.sourceX = std::int16_t(sourceX);
  it.sourceY = std::int16_t(sourceY);
  it.width = std::int16_t(width);
  it.height = std::int16_t(height);
}

// A fill has no source picture, so sourceX carries its palette index; DrawLayer reads it that way
// when the kind is not 0.
void OverlayBatch::SetFill(int colourIndex, int width, int height) {
  OverlayItem& it = Current();
  it.sourceX = std::int16_t(colourIndex);
  it.width = std::int16_t(width);
  it.height = std::int16_t(height);
}

void OverlayBatch::Submit(int layer, int kind) {
  OverlayItem& it = Current();
  it.layer = std::uint8_t(layer);
  it.kind = std::uint8_t(kind);
  // Every slot holds a drawn item; what comes after a full batch is left out.
  if (count_ < capacity_) ++count_;
}

// Items of one layer are painted in the order they were submitted. A batch without a picture
// paints nothing, not even its fills.
void OverlayBatch::DrawLayer(int layer) const {
  if (!hasPicture_) return;
  for (int i = 0; i < count_; ++i) {
    const OverlayItem& it = items_[std::size_t(i)];
    if (it.layer != layer) continue;
    if (it.kind != 0) {
      FillBackRect(it.x, it.y, it.width, it.height, std::uint8_t(it.sourceX));
    } else if (scale == 1.0f) {
      BlitToBack(picture_.get(), it.x, it.y, it.sourceX, it.sourceY, it.width, it.height);
    } else {
      // The scaled size is cut to whole pixels: a width of 15 at scale 0.5 gives 7. Position is
      // not scaled, and neither are fills.
      StretchToBack(picture_.get(), it.x, it.y, int(float(it.width) * scale), int(float(it.height) * scale),
                    it.sourceX, it.sourceY, it.width, it.height);
    }
  }
}

// Only the first item is reset. Later ones keep their old values until set again, so position and
// source or fill must be set before each Submit.
void OverlayBatch::Clear() {
  count_ = 0;
  items_[0] = OverlayItem{};
}

// Layers run from the highest number down, which puts layer 0 on top. The queues are emptied in a
// second pass because every layer walks the same items again.
void DrawOverlays() {
  for (int layer = kOverlayLayers - 1; layer >= 0; --layer)
    for (OverlayBatch* b = g_overlayBatches; b; b = b->next) b->DrawLayer(layer);
  for (OverlayBatch* b = g_overlayBatches; b; b = b->next) b->Clear();
}

// The batches stay in the list and can be used again after another LoadPicture.
void ForgetAllOverlays() {
  for (OverlayBatch* b = g_overlayBatches; b; b = b->next) b->Forget();
}

void InstallOverlayHooks() {
  g_overlayHooks.createFrameOverlay = [] {
    if (!g_frameOverlay) g_frameOverlay = new OverlayBatch(kFrameOverlayCapacity);
  };
  g_overlayHooks.drawOverlays = DrawOverlays;
  g_overlayHooks.forgetAllOverlays = ForgetAllOverlays;
  g_overlayHooks.deleteFrameOverlay = [] {
    delete g_frameOverlay;
    g_frameOverlay = nullptr;
  };
}

// x1 and y1 are exclusive: x 10 with width 100 gives x1 110. The overlay font is also loaded here
// when missing, so it comes back at the next call after ForgetAllOverlays.
void SetClipRect(int x, int y, int width, int height) {
  g_soft2d.x0 = x;
  g_soft2d.y0 = y;
  g_soft2d.x1 = x + width;
  g_soft2d.y1 = y + height;
  if (g_frameOverlay && !g_frameOverlay->HasPicture()) g_frameOverlay->LoadPicture(SoftPicturePath(kOverlayFont));
}

void ClearClipRect() { ClearRect(g_soft2d.x0, g_soft2d.y0, g_soft2d.x1 - g_soft2d.x0, g_soft2d.y1 - g_soft2d.y0); }

void ClearRect(int x, int y, int width, int height) {
  LockSurface();
  if (g_surfaceLock.locked) {
    // Callers pass full-resolution coordinates; in low resolution position and size are halved to
    // match the surface.
    if (g_lowResolution) {
      x >>= 1;
      y >>= 1;
      width >>= 1;
      height >>= 1;
    }
    const plat::SurfaceDesc& d = g_surfaceLock.desc;
    // Only what lies on the surface is cleared.
    const int left = std::max(x, 0), top = std::max(y, 0);
    // The sum is made in 64 bits so that a large width cannot overflow. With x -10 and width 50,
    // columns 0 to 39 are cleared.
    const int right = std::min<long long>((long long)x + width, d.width);
    const int bottom = std::min<long long>((long long)y + height, d.height);
    for (int row = top; row < bottom; ++row)
      if (right > left) std::memset(d.pixels + std::size_t(row) * d.pitch + left, 0, std::size_t(right - left));
  }
  UnlockSurface();
}

// The steps are the texels skipped per drawn pixel: a 16-texel cell drawn 8 wide reads every
// second texel. The font texture must be selected first, because the glyph grid comes from its
// size; without one the previous grid stays.
void SetGlyphMetrics(int cellWidth, int cellHeight, int drawnWidth, int drawnHeight) {
  g_soft2d.cellWidth = cellWidth;
  g_soft2d.cellHeight = cellHeight;
  g_soft2d.drawnWidth = drawnWidth;
  g_soft2d.drawnHeight = drawnHeight;
  g_soft2d.stepX = drawnWidth != 0 ? cellWidth / drawnWidth : cellWidth;
  g_soft2d.stepY = drawnHeight != 0 ? cellHeight / drawnHeight : cellHeight;
  const TextureObject* object = g_raster.texture;
  if (object && object->level && object->level->pixels && cellWidth > 0 && cellHeight > 0) {
    g_soft2d.glyphsPerRow = object->level->width / cellWidth;
    g_soft2d.glyphRows = object->level->height / cellHeight;
  }
}

namespace {

int TextLength(const char* text, int length) { return length < 0 ? int(std::strlen(text)) : length; }

}  // namespace

// Returns how many characters the pen passed, counting spaces and glyphs left out, so the caller
// can advance by it. A negative length means up to the terminator.
int DrawGlyphsDirect(int x, int y, const char* text, int length) {
  if (!text) return 0;
  const int n = TextLength(text, length);
  LockSurface();
  const Soft2dState& s = g_soft2d;
  const TextureObject* object = g_raster.texture;
  const TextureLevel* level = object ? object->level : nullptr;
  const plat::SurfaceDesc& d = g_surfaceLock.desc;
  x += s.x0;
  y += s.y0;
  int handled = 0;
  for (; handled < n; ++handled) {
    // A glyph must fit whole before the right edge: with x1 100 and width 8 the last start is 92.
    if (x > s.x1 - s.drawnWidth) break;
    const unsigned char c = static_cast<unsigned char>(text[handled]);
    if (x >= 0 && c != ' ' && g_surfaceLock.locked && level && level->pixels && s.glyphsPerRow > 0) {
      // The glyph's cell; cells and pixels outside the font picture or the surface
      // are left out.
      const int cellX = int(c % unsigned(s.glyphsPerRow)) * s.cellWidth;
      // Character 65 with 16 glyphs per row and 8 x 8 cells lies in column 1, row 4, at texel (8,
      // 32).
      const int cellY = int(c / unsigned(s.glyphsPerRow)) * s.cellHeight;
      for (int row = 0; row < s.drawnHeight; ++row) {
        const int sy = cellY + row * s.stepY, dy = y + row;
        if (sy < 0 || sy >= level->height || dy < 0 || dy >= d.height) continue;
        const std::uint8_t* src = level->pixels + std::size_t(sy) * level->width;
        std::uint8_t* out = d.pixels + std::size_t(dy) * d.pitch;
        for (int col = 0; col < s.drawnWidth; ++col) {
          const int sx = cellX + col * s.stepX, dx = x + col;
          // dx needs no lower test, as glyphs starting left of 0 were skipped above.
          if (sx < 0 || sx >= level->width || dx >= d.width) continue;
          const std::uint8_t texel = src[sx];
          if (texel == kTexelOwnerColour) out[dx] = CurrentColorIndex;
          else if (texel != kTexelTransparent) out[dx] = texel;
        }
      }
    }
    x += s.drawnWidth;
  }
  UnlockSurface();
  return handled;
}

// Queues one item per visible glyph and advances just as DrawGlyphsDirect does. The items show the
// frame overlay's own picture, while the grid comes from the last SetGlyphMetrics, so both fonts
// need the same cell layout.
int DrawGlyphsOverlay(int x, int y, const char* text, int length, int layer) {
  if (!text) return 0;
  const int n = TextLength(text, length);
  const Soft2dState& s = g_soft2d;
  // Avoids a division by zero while no grid has been set.
  const int perRow = s.glyphsPerRow > 0 ? s.glyphsPerRow : 1;
  x += s.x0;
  int handled = 0;
  for (; handled < n; ++handled) {
    if (x > s.x1 - s.drawnWidth) break;
    const unsigned char c = static_cast<unsigned char>(text[handled]);
    if (x >= 0 && c != ' ' && g_frameOverlay) {
      g_frameOverlay->SetPosition(x, y + s.y0);
      g_frameOverlay->SetSource(int(c % unsigned(perRow)) * s.cellWidth, int(c / unsigned(perRow)) * s.cellHeight,
                                s.cellWidth, s.cellHeight);
      g_frameOverlay->Submit(layer, 0);
    }
    x += s.drawnWidth;
  }
  return handled;
}

namespace {

bool IsControl(unsigned char c) { return c == 0 || c == 13 || c == 10 || c == 9 || c == 2 || c == 3 || c == 4 || c == 5; }

// Converting an out-of-range float to int is undefined, so such values are clamped; NaN fails each
// comparison and gives -2000000000.
int TruncToInt(float v) { return (v > -2.0e9f && v < 2.0e9f) ? int(v) : (v > 0 ? 2000000000 : -2000000000); }

}  // namespace

// x and y are the pen, updated for the caller. Here a length of 0 means up to the terminator,
// unlike the negative length of the glyph routines.
void DrawTextRun(float* x, float* y, const char* text, int length, float advanceX, float advanceY, int toOverlay,
                 int layer) {
  if (!x || !y || !text) return;
  if (g_softCore.currentGlyphTexture) TextureSelect(g_softCore.currentGlyphTexture());
  const int n = length == 0 ? int(std::strlen(text)) : length;
  const float startX = *x;
  const float screenW = float(RasterWidth()), screenH = float(RasterHeight());
  int i = 0;
  while (i < n) {
    int end = i;
    while (end < n && !IsControl(static_cast<unsigned char>(text[end]))) ++end;
    // Runs off the screen are skipped, but control codes are still obeyed, so colours and line
    // feeds carry on into visible lines.
    if (end > i && *y >= -advanceY && *y < screenH && *x < screenW) {
      DeviceTexCombine(4);
      const int handled = toOverlay ? DrawGlyphsOverlay(TruncToInt(*x), TruncToInt(*y), text + i, end - i, layer)
                                    : DrawGlyphsDirect(TruncToInt(*x), TruncToInt(*y), text + i, end - i);
      *x += float(handled) * advanceX;
    }
    i = end;
    if (i >= n) break;
    const unsigned char c = static_cast<unsigned char>(text[i++]);
    switch (c) {
      // A zero byte inside a text of given length acts as a line feed.
      case 0:
      case 10:
        *x = startX;
        *y += advanceY;
        break;
      case 13: *x = startX; break;
      case 9: {
        if (advanceX > 0) {
          // Tab stops lie every 4 cells from the start of the line: with advance 8, a pen at 40 is
          // in cell 5 and moves to 64. The small subtraction keeps rounding error from counting as
          // another cell.
          const float cell = std::ceil((*x - startX) / advanceX - 1e-4f);
          const float stop = std::ceil(cell / 4.0f) * 4.0f;
          *x = startX + stop * advanceX;
        }
        break;
      }
      case 2:
      case 3:
      case 4: {
        if (i >= n) break;  // the code's letter is missing
        // The letter is consumed even without a hook, so it is not drawn as text. 'a' selects
        // index 0, 'c' index 2, and '!' picks entry 24 of kind 0 after any of the three codes.
        const char k = text[i++];
        const int kind = c == 2 ? 0 : 1;
        if (g_softCore.selectTextColor) {
          if (k == '!') g_softCore.selectTextColor(0, 24);
          else g_softCore.selectTextColor(kind, k - 'a');
        }
        break;
      }
      case 5: {
        if (i >= n) break;
        const char k = text[i++];
        // 's' switches the style on; any other letter switches it off.
        if (g_softCore.setTextStyle) g_softCore.setTextStyle(k == 's' ? 1 : 0);
        break;
      }
      default: break;
    }
  }
}
