// The content exports every content shares (null, data commands and queries), the
// backdrop, the debugging line window and the logo of the stage and world views.
#include <new>

#include "interface/map_data.h"
#include "interface/screen_exports.h"
#include "screen/core/module/back_end.h"
#include "screen/core/draw/contents.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/module/module_state.h"

// ---- Shared content exports

Result ViewSetNULL(View* view) {
  if (!view) return kResultBadArgument;
  NullContent* content = new (std::nothrow) NullContent;
  // A failed allocation returns before the view is touched, so its current content stays attached.
  if (!content) return kResultOutOfMemory;
  ViewAttachContent(view, content);
  return kResultOk;
}

Result ViewSetData(View* view, const char* command, void* value) {
  // A null command becomes an empty string, so a content may read command[0] without a null check.
  if (!view || !view->content) return kResultBadArgument;
  return view->content->SetData(view, command ? command : "", value);
}

Result ViewGetData(View* view, void* a, void* b) {
  if (!view || !view->content) return kResultFail;
  return view->content->GetData(view, a, b);
}

// ---- Backdrop

BackdropContent::~BackdropContent() {
  // The texture is null when none was asked for or loading failed, so only a texture that was
  // really added is released.
  if (texture) TextureRelease(texture, 0);
}

int BackdropContent::Draw(View* view) {
  // The state is noted before the back end runs, even if it then draws nothing; FrameDamage
  // compares against this note on a later frame.
  drawn = Now(view);
  drawnOnce = true;
  return BackEnd().DrawBackdrop(this, view);
}

// Gathers everything the backdrop's picture depends on, stamped with the frame number, so two
// frames can be compared with one ==.
BackdropContent::Drawn BackdropContent::Now(const View* view) const {
  const ViewCamera& cam = view->camera;
  return Drawn{g_screen.frameNumber, texture, texWidth, texHeight, cam.left, cam.top, cam.right, cam.bottom};
}

bool BackdropContent::FrameDamage(const View* view, PixelRect* changed) {
  Drawn last = drawn;
  // Moving the noted frame on by one makes the comparison succeed only if the last draw was in the
  // directly preceding frame with the same texture, size and view rectangle. Drawn in frame 41, it
  // matches in frame 42 but not in 43.
  ++last.frame;
  if (!staticBackdrop || !drawnOnce || !(last == Now(view))) return false;
  *changed = PixelRect{};
  return true;
}

// True when the pixels of an earlier draw can stay: a static backdrop, no forced redraw frames
// left, and no panel drawn over the screen last frame.
bool BackdropContent::Kept() const {
  return staticBackdrop && g_screen.redrawFrames <= 0 && !g_screen.panelDrawnLastFrame;
}

int CoreDrawBackdrop(BackdropContent* content, View* view) {
  const int texWidth = content->texWidth, texHeight = content->texHeight;
  Texture* texture = content->texture;
  if (content->Kept()) return kDrawNothingNew;
  if (!texture) return kDrawNothingNew;
  const ViewCamera& cam = view->camera;
  // The camera's right and bottom are inclusive, hence the + 1: left 0 and right 639 give 640
  // pixels.
  const float pw = float(cam.right - cam.left + 1), ph = float(cam.bottom - cam.top + 1);
  // The texture repeats every texWidth x texHeight pixels (texels run 0..256).
  const float sExtent = texWidth > 0 ? 256.0f / float(texWidth) * pw : 256.0f;
  // With texHeight 128 and a view 480 pixels high this gives 256 / 128 * 480 = 960 texels, which
  // is 3.75 repeats. A size of zero or less stretches one copy over the view.
  const float tExtent = texHeight > 0 ? 256.0f / float(texHeight) * ph : 256.0f;
  const ScreenDevice& dev = Device();
  TextureSelect(texture);
  dev.ColorCombineFunction(kDevColorFormTexture);
  dev.TexCombineFunction(0, kDevTexCombineDecal);
  dev.DepthBufferFunction(kDevCmpAlways);
  // A tiny 1/w puts the backdrop at a far depth. The texture coordinates in corner are multiplied
  // by the same value, as the device expects s/w and t/w.
  const float oow = 1.0f / 65536.0f;
  auto corner = [&](float x, float y, float s, float t) {
    DeviceVertex v{};
    v.x = x;
    v.y = y;
    v.r = v.g = v.b = v.a = 255.0f;
    v.oow = oow;
    v.tmu[0] = {s * oow, t * oow, oow};
    return v;
  };
  const float x0 = float(cam.left), y0 = float(cam.top), x1 = float(cam.right + 1), y1 = float(cam.bottom + 1);
  const DeviceVertex tl = corner(x0, y0, 0, 0), tr = corner(x1, y0, sExtent, 0);
  const DeviceVertex br = corner(x1, y1, sExtent, tExtent), bl = corner(x0, y1, 0, tExtent);
  dev.DrawTriangle(&tl, &tr, &br);
  dev.DrawTriangle(&tl, &br, &bl);
  g_screen.triangleCounter += 2;
  // Puts back the depth test that was switched to "always" above, so what is drawn next is depth
  // tested again.
  dev.DepthBufferFunction(kDevCmpLessEqual);
  return 0;
}

Result ViewSetBackdrop(View* view, const char* name, int texWidth, int texHeight, int staticBackdrop) {
  if (!view) return kResultBadArgument;
  BackdropContent* content = new (std::nothrow) BackdropContent;
  if (!content) return kResultOutOfMemory;
  // A texture that cannot be loaded leaves the backdrop without one.
  if (!BackEnd().backdropLoadsTexture || !name || TextureAdd(name, &content->texture, 0) != kResultOk)
    content->texture = nullptr;
  content->texWidth = texWidth;
  content->texHeight = texHeight;
  content->staticBackdrop = staticBackdrop;
  // A static backdrop may be skipped by Kept, so a redraw is requested to get the new one onto the
  // screen at least once.
  if (staticBackdrop && g_screen.host) g_screen.host->redrawRequested = 1;
  ViewAttachContent(view, content);
  return kResultOk;
}

Result ViewSetMessage(View* view, const char* name, int texWidth, int texHeight, int redraw) {
  return BackEnd().ViewSetMessage(view, name, texWidth, texHeight, redraw);
}

Result CoreViewSetMessage(View* view, const char* name, int texWidth, int texHeight, int redraw) {
  // The last argument becomes the staticBackdrop flag, so a nonzero value makes a backdrop that
  // Kept can leave undrawn.
  return ViewSetBackdrop(view, name, texWidth, texHeight, redraw);
}

// ---- Line window

namespace {

// One line in pixels relative to the view's top-left corner. The ends are 16 bits wide, so callers
// pass them through Clamp16 first.
struct LineRecord {
  std::int16_t x0, y0, x1, y1;
  std::uint32_t colour;
};

// Collects lines between two draws. Draw empties the list, so a line that should stay visible has
// to be added again for each frame.
class LineWindowContent : public ViewContent {
 public:
  ~LineWindowContent() override { delete[] lines; }
  int Draw(View* view) override;
  void Append(const LineRecord& line);

  LineRecord* lines = nullptr;
  int capacity = 0, count = 0;
  int outlineAdded = 0;
};

View* s_lineWindow = nullptr;
LineWindowContent* s_lineContent = nullptr;
const MapData* s_lineMap = nullptr;

// Works from an empty list too: with capacity 0 the first call allocates 10 records. Starting from
// 50, the 51st line grows the array to 60.
void LineWindowContent::Append(const LineRecord& line) {
  if (count == capacity) {
    // Grows by 10 records; a failed growth drops what was collected.
    LineRecord* grown = new (std::nothrow) LineRecord[std::size_t(capacity) + 10];
    if (!grown) {
      delete[] lines;
      lines = nullptr;
      capacity = count = 0;
      return;
    }
    for (int i = 0; i < count; ++i) grown[i] = lines[i];
    delete[] lines;
    lines = grown;
    capacity += 10;
  }
  lines[count++] = line;
}

// Cohen-Sutherland against the view's pixel rectangle; false when nothing is left.
bool ClipToView(float& x0, float& y0, float& x1, float& y1, float w, float h) {
  // ClipLineToWindow reads the global HUD window, so that window is swapped for this view's size
  // and put back before returning, or later HUD drawing would be cut to the wrong area.
  const HudClipRect saved = g_hudClipWindow;
  g_hudClipWindow = {0.0f, 0.0f, w, h};
  const int kept = ClipLineToWindow(&x0, &y0, &x1, &y1);
  g_hudClipWindow = saved;
  return kept != 0;
}

int LineWindowContent::Draw(View* view) {
  const ScreenDevice& dev = Device();
  dev.CullMode(kDevCullOff);
  dev.DepthBufferFunction(kDevCmpAlways);
  dev.ColorCombineFunction(kDevColorFormConstant);
  const ViewCamera& cam = view->camera;
  const float w = float(cam.right - cam.left + 1), h = float(cam.bottom - cam.top + 1);
  for (int i = 0; i < count; ++i) {
    float x0 = lines[i].x0, y0 = lines[i].y0, x1 = lines[i].x1, y1 = lines[i].y1;
    if (!ClipToView(x0, y0, x1, y1, w, h)) continue;
    dev.ConstantColorValue(lines[i].colour);
    DeviceVertex a{}, b{};
    // Clipping is done relative to the view; only then is the view's corner added to get screen
    // pixels.
    a.x = x0 + float(cam.left), a.y = y0 + float(cam.top), a.oow = 1.0f;
    b.x = x1 + float(cam.left), b.y = y1 + float(cam.top), b.oow = 1.0f;
    dev.DrawLine(&a, &b);
  }
  count = 0;
  // The map outline was in the list just emptied, so AddWorldLine has to add it again next time.
  outlineAdded = 0;
  dev.DepthBufferFunction(kDevCmpLessEqual);
  dev.CullMode(kDevCullNegative);
  return 0;
}

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and send
// the line the other way.
std::int16_t Clamp16(int v) { return std::int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

Result CreateLineWindow() {
  View* view = ViewCreate(128, 48, 384, 384, 1000);
  // A missing window is not an error for the caller: the Add functions find no content and do
  // nothing.
  if (!view) return kResultOk;
  LineWindowContent* content = new (std::nothrow) LineWindowContent;
  if (content) {
    content->lines = new (std::nothrow) LineRecord[50];
    // If the first array cannot be allocated, capacity 0 makes Append try again with 10 records.
    content->capacity = content->lines ? 50 : 0;
    ViewAttachContent(view, content);
  }
  s_lineWindow = view;
  s_lineContent = content;
  return kResultOk;
}

View* LineWindowView() { return s_lineWindow; }

// Only the pointer is kept, so the map must stay alive until another is set or ForgetModuleViews
// runs.
void SetLineWindowMap(const MapData* map) { s_lineMap = map; }

int LineWindowLineCount() {
  return s_lineWindow && s_lineContent && s_lineWindow->content == s_lineContent ? s_lineContent->count : 0;
}

namespace {
LineWindowContent* LineContent() {
  // The lines are used only while the view still shows this content; another content attached to
  // it turns the Add functions off. The test reads the view itself, so s_lineWindow must be null
  // or point to a live view.
  return s_lineWindow && s_lineContent && s_lineWindow->content == s_lineContent ? s_lineContent : nullptr;
}
}  // namespace

void AddLine(std::uint32_t colour, int x0, int y0, int x1, int y1) {
  if (LineWindowContent* c = LineContent()) c->Append({Clamp16(x0), Clamp16(y0), Clamp16(x1), Clamp16(y1), colour});
}

void AddLineTo(int x, int y) {
  LineWindowContent* c = LineContent();
  // Without an earlier line there is neither a start point nor a colour to continue with.
  if (!c || c->count == 0) return;
  const LineRecord last = c->lines[c->count - 1];
  c->Append({last.x1, last.y1, Clamp16(x), Clamp16(y), last.colour});
}

// Draws the map centred in the window at one pixel per cell, seen from above: x runs right, z runs
// up and y is ignored. The cell size must be positive because positions are divided by it.
void AddWorldLine(std::uint32_t colour, const float from[3], const float to[3]) {
  LineWindowContent* c = LineContent();
  if (!c || !s_lineMap || !s_lineWindow->on || s_lineMap->cellSize <= 0.0f) return;
  const ViewCamera& cam = s_lineWindow->camera;
  const int pw = cam.right - cam.left + 1, ph = cam.bottom - cam.top + 1;
  const int mw = s_lineMap->width, mh = s_lineMap->height;
  // A 128 x 128 map in a 384 x 384 view gets left 128 and bottom 256. With cell size 10, the point
  // x 55, z 25 then lands on pixel (133, 254).
  const int left = (pw - mw) / 2, bottom = ph - (ph - mh) / 2;
  if (!c->outlineAdded) {
    AddLine(0xFF0000, left, bottom, left + mw - 1, bottom);
    AddLineTo(left + mw - 1, bottom - mh + 1);
    AddLineTo(left, bottom - mh + 1);
    AddLineTo(left, bottom);
    c->outlineAdded = 1;
  }
  const float cell = s_lineMap->cellSize;
  auto px = [&](float x) { return left + int(x / cell); };
  auto pz = [&](float z) { return bottom - int(z / cell); };
  AddLine(colour, px(from[0]), pz(from[2]), px(to[0]), pz(to[2]));
}

void AddCellLine(std::uint32_t colour, int cx0, int cz0, int cx1, int cz1) {
  // Checked here as well as in AddWorldLine, since the cell size is read before that call.
  if (!s_lineMap) return;
  const float cell = s_lineMap->cellSize;
  const float from[3] = {float(cx0) * cell, 0.0f, float(cz0) * cell};
  const float to[3] = {float(cx1) * cell, 0.0f, float(cz1) * cell};
  AddWorldLine(colour, from, to);
}

// Clears the pointers without freeing anything. It must run once the views are gone, because
// LineContent would otherwise read a dead view.
void ForgetModuleViews() {
  ForgetStatsView();
  s_lineWindow = nullptr;
  s_lineContent = nullptr;
  s_lineMap = nullptr;
  ForgetTallyView();
}

// ---- Logo

int logoEnabled = 0;

namespace {
Texture* s_logo = nullptr;
}  // namespace

void SetLogo(float* logoX, float* logoY, float x, float y) {
  // logoEnabled has to be set before this call, otherwise neither the position nor the texture is
  // taken.
  if (!logoEnabled) return;
  *logoX = x;
  *logoY = y;
  Texture* logo = nullptr;
  // If loading fails, the logo held so far stays in use.
  if (TextureAdd("logo", &logo, 0) == kResultOk && logo) s_logo = logo;
}

void DrawLogo(float x, float y) {
  if (!logoEnabled || !s_logo) return;
  const ScreenDevice& dev = Device();
  // The constant's top byte 0x80 is the opacity, so the logo is blended in at about half strength.
  BeginScreenPicture(s_logo, true, 0x80FFFFFF);
  DrawScreenRect(x, y, 64.0f, 64.0f, 1.0f, 0.0f, 0.0f, 256.0f, 256.0f);
  // From here on the state set by BeginScreenPicture is put back to opaque blending, no colour
  // key, depth testing and culling for the drawing that follows.
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ChromakeyValue(0);
  dev.ConstantColorValue(0x80FFFFFF);
  dev.DepthBufferFunction(kDevCmpLessEqual);
  dev.CullMode(kDevCullNegative);
}

Texture* LogoTexture() { return logoEnabled ? s_logo : nullptr; }

void ReleaseLogo() {
  if (!s_logo) return;
  TextureRelease(s_logo, 0);
  // Cleared so that a second call does not release the texture twice and DrawLogo stops using it.
  s_logo = nullptr;
}
