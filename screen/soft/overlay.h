// Overlay batches and 2D text. The 2D pictures of the software module (the tally,
// the stage and map-screen panels, message pictures, overlay text) are queued
// during a frame as items of an OverlayBatch, one picture per batch, and blitted
// onto the back buffer layer by layer when the frame is presented. Text is either
// copied glyph by glyph into the drawing surface or queued as items of the frame's
// own batch, which holds the overlay font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/surface.h"

struct OverlayItem {
  std::int16_t y = 0, x = 0, height = 0, width = 0;
  std::int16_t sourceY = 0;
  std::int16_t sourceX = 0;  // or the fill colour index
  std::uint8_t layer = 0;    // 0..10: 10 is drawn first, 0 last (on top)
  std::uint8_t kind = 0;     // 0 picture rectangle, otherwise a colour fill
};

inline constexpr int kOverlayLayers = 11;
inline constexpr int kOverlayDefaultCapacity = 100;
inline constexpr int kFrameOverlayCapacity = 1000;

class OverlayBatch {
 public:
  explicit OverlayBatch(int capacity = kOverlayDefaultCapacity);
  virtual ~OverlayBatch();
  OverlayBatch(const OverlayBatch&) = delete;
  OverlayBatch& operator=(const OverlayBatch&) = delete;

  // Loads a cyan-keyed picture (the previous one is forgotten first): false when it
  // cannot be loaded, and the batch then has none.
  bool LoadPicture(const std::string& path);
  bool HasPicture() const { return hasPicture_; }
  // Drops the picture, the path and the queued items.
  void Forget();
  const std::string& path() const { return path_; }
  plat::Surface* picture() const { return picture_.get(); }

  // Fields of the item being queued.
  void SetPosition(int x, int y);
  void SetSource(int sourceX, int sourceY, int width, int height);
  void SetFill(int colourIndex, int width, int height);
  // Queues the item. A full batch takes no more items until it is drawn.
  void Submit(int layer, int kind);

  void DrawLayer(int layer) const;
  void Clear();

  int queued() const { return count_; }
  int capacity() const { return capacity_; }
  const OverlayItem& item(int i) const { return items_[std::size_t(i)]; }

  float scale = 1.0f;

  // The list of every batch, newest first.
  OverlayBatch* previous = nullptr;
  OverlayBatch* next = nullptr;

 private:
  OverlayItem& Current();

  std::unique_ptr<plat::Surface> picture_;
  bool hasPicture_ = false;
  std::vector<OverlayItem> items_;
  int count_ = 0;
  int capacity_;
  OverlayItem spare_;  // what a full batch's setters write to
  std::string path_;
};

// The newest batch; every batch links itself in on creation and out on destruction.
extern OverlayBatch* g_overlayBatches;
// The frame's own batch (the overlay font and queued glyphs), made with the display.
extern OverlayBatch* g_frameOverlay;

// Draws every queued item, layer 10 first, then empties every batch (from PresentFrame).
void DrawOverlays();
// Forgets every batch's picture (when the display goes).
void ForgetAllOverlays();
// Connects the batches to the display: the frame batch is made and deleted with it,
// the overlays drawn at every present and forgotten when it closes.
void InstallOverlayHooks();

// The 2D clip rectangle of the software drawing and the glyph metrics.
struct Soft2dState {
  int x0 = 0, y0 = 0, x1 = 640, y1 = 480;
  int cellWidth = 16, cellHeight = 16;
  int drawnWidth = 16, drawnHeight = 16;
  int stepX = 1, stepY = 1;
  int glyphsPerRow = 16, glyphRows = 16;
};
extern Soft2dState g_soft2d;

// Sets the clip rectangle; also loads the overlay font into the frame batch when it
// has none yet.
void SetClipRect(int x, int y, int width, int height);
void ClearClipRect();
// Sets width x height pixels at (x, y) of the drawing surface to palette index 0.
void ClearRect(int x, int y, int width, int height);
void SetGlyphMetrics(int cellWidth, int cellHeight, int drawnWidth, int drawnHeight);
// Draw `length` characters (negative: up to the terminating zero) at (x, y) relative
// to the clip rectangle's corner; the characters handled.
int DrawGlyphsDirect(int x, int y, const char* text, int length);
int DrawGlyphsOverlay(int x, int y, const char* text, int length, int layer);
// The module's formatted text drawing: runs between control characters, line feed,
// carriage return, tab stops every four cells, colour codes 2, 3, 4 and the style
// code 5. *x and *y advance.
void DrawTextRun(float* x, float* y, const char* text, int length, float advanceX, float advanceY, int toOverlay,
                 int layer);

// The overlay font's name.
inline constexpr const char* kOverlayFont = "TeTextD1";
