// The view contents: the backdrop, the debugging line window, the logo the stage and
// world views draw, the text console (with the stats line and the requester built on
// it), the stage and the world. Each content is made by its export, owned by its view
// and destroyed by the next content export on that view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interface/screen_api.h"
#include "screen/core/draw/text_ring.h"
#include "screen/core/module/views.h"

struct Texture;
struct TextInputLine;

// A tiled picture at the far depth.
class BackdropContent : public ViewContent {
 public:
  ~BackdropContent() override;
  int Kind() const override { return kContentBackdrop; }
  int Draw(View* view) override;

  Texture* texture = nullptr;
  int texWidth = 0, texHeight = 0;
  int staticBackdrop = 0;

  // True when the buffers already hold this backdrop as it is to be shown: a static
  // one with no redraw due and no see-through panel drawn over it in the last frame.
  bool Kept() const;
  // A static backdrop drawn in the frame before with the same texture and rectangle
  // draws the same again.
  bool FrameDamage(const View* view, PixelRect* changed) override;

  // What it was drawn with last, and in which frame.
  struct Drawn {
    std::uint32_t frame = 0;
    const Texture* texture = nullptr;
    int texWidth = 0, texHeight = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Drawn&) const = default;
  };
  Drawn drawn;
  bool drawnOnce = false;
  Drawn Now(const View* view) const;
};

// Text lines drawn bottom-up over an optional dark panel, with the game's edit line
// under them; the text is kept in a TextRing.
class TextContent : public ViewContent, public TextRing {
 public:
  enum : std::uint8_t { kPanel = 0x1, kFrozen = 0x4, kShadow = 0x8 };
  ~TextContent() override;
  int Kind() const override { return kContentText; }
  int Draw(View* view) override;
  Result SetData(View* view, const char* command, void* value) override;
  // Drawn in the frame before from the same text, edit line, glyphs, colours and
  // rectangle: only the edit cursor's cell (its glyph steps with the clock); else the
  // whole view, which its drawing never leaves.
  bool FrameDamage(const View* view, PixelRect* changed) override;
  // Its text, edit line, glyphs, colours or rectangle are not those it last drew with.
  bool DrawingChanged(const View* view) const override;

  // Font reference, line index and ring (when not there yet), glyph size, input and
  // colour; columns from the view's width. 0x8007000E when memory runs out, else the
  // font's result.
  Result Init(View* view, int bufferBytes, int lines, int charWidth, int charHeight, TextInputLine* input,
              int panel, std::uint32_t colour);
  // Appended text is ignored while the content is frozen.
  void Append(const char* text);

  int charWidth = 8, charHeight = 8;
  TextInputLine* input = nullptr;
  std::uint8_t flags = 0;
  std::uint32_t colour = 0;
  Texture* font = nullptr;

 private:
  // A digest of everything the drawing depends on but the clock.
  std::uint64_t DrawingKey(const View* view) const;
  // The key of the coming frame: the one DrawingChanged took before the frame count
  // moved on to this frame (nothing changes the views in between), else taken now. The
  // digest walks the whole text, so a frame takes it once for both questions.
  std::uint64_t FrameKey(const View* view) const;
  std::uint64_t drawnKey_ = 0;
  mutable std::uint64_t takenKey_ = 0;
  mutable std::uint32_t takenFrame_ = 0;  // the frame count when it was taken
  mutable bool taken_ = false;
  std::uint32_t drawnFrame_ = 0;
  bool drawnOnce_ = false;
  PixelRect drawnCursor_;  // the edit cursor's cell as last drawn (empty: none)
};

// The frame rate, triangle counts and rates, refreshed once a second.
class StatsContent : public TextContent {
 public:
  int Draw(View* view) override;
  // Its line is refreshed while it draws: the whole view.
  bool FrameDamage(const View* view, PixelRect* changed) override;
  bool DrawingChanged(const View*) const override { return true; }

  int frames = 0;
  std::uint32_t sampleTime = 0;
  int sampleTriangles = 0;
  bool sampled = false;
};

// A centred message box over its own copy of the caller's text; it takes no more text.
class RequesterContent : public TextContent {};

// The bunker scenes' object list (mode 0) or a team's map screen (mode 1).
class StageContent : public ViewContent {
 public:
  ~StageContent() override;
  int Kind() const override { return kContentStage; }
  int Draw(View* view) override;
  Result SetData(View* view, const char* command, void* value) override;

  float logoX = 0.0f, logoY = 0.0f;
  std::uint32_t clearColour = 0;
  StageCallback callback = nullptr;
  void* user = nullptr;
  float ambient = 0.0f, diffuse = 0.0f;  // the module's light scale: 256 = full
  float direction[3] = {0.0f, 0.0f, 0.0f};
  int mode = 1;
};

// ---- Module-made views

// Makes the stats view the first time (off); null when it cannot.
View* CreateStatsView();
void ForgetStatsView();
// Forgets the module-made views (stats, line window, tally) after every view was released.
void ForgetModuleViews();

// ---- The debugging line window (created off at ScreenInit)
Result CreateLineWindow();
View* LineWindowView();
void AddLine(std::uint32_t colour, int x0, int y0, int x1, int y1);
void AddLineTo(int x, int y);
// World x/z of two points drawn over the map's outline; nothing while no map is bound
// or the window is off.
void AddWorldLine(std::uint32_t colour, const float from[3], const float to[3]);
void AddCellLine(std::uint32_t colour, int cx0, int cz0, int cx1, int cz1);
// The map the line window draws over (the terrain drawing binds it); null: none.
struct MapData;
void SetLineWindowMap(const MapData* map);
// The lines collected since the last draw.
int LineWindowLineCount();

// ---- The logo of the stage and world views
extern int logoEnabled;
// Stores the position and takes a reference to "logo" when the logo is enabled.
void SetLogo(float* logoX, float* logoY, float x, float y);
void DrawLogo(float x, float y);
void ReleaseLogo();
// The logo texture while one is held; null otherwise.
Texture* LogoTexture();

// ---- The tally overlay: shown or hidden, toggled.
void TallySetShown(int shown);
void TallyToggle();
int TallyShown();
void ForgetTallyView();
