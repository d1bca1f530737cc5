// Views: rectangles of the virtual 640 x 480 screen, each with a camera, an on flag, a
// z order and a content that draws into it. The module keeps them in one list in
// ascending z and draws them every frame.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/result.h"
#include "common/math/view_camera.h"

struct View;

// Kinds of content.
enum ContentKind : int {
  kContentNull = 0,
  kContentBackdrop = 1,
  kContentWorld = 2,
  kContentText = 3,
  kContentStage = 4,
  kContentTally = 5,
};

// Bits of the flags a content's Draw answers.
inline constexpr int kDrawNothingNew = 0x1;   // no buffer swap needed for this view
inline constexpr int kDrawStopViews = 0x2;    // draw no further views this frame

// A rectangle of screen pixels, bounds inclusive; empty when x1 < x0 or y1 < y0.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool Empty() const { return x1 < x0 || y1 < y0; }
  void Add(const PixelRect& r);
};

// What a view shows; owned by its view. The base answers as the null content does.
class ViewContent {
 public:
  virtual ~ViewContent() = default;
  virtual int Kind() const { return kContentNull; }
  virtual int Draw(View* view) { return kDrawNothingNew; }
  // Where the content's drawing in this frame may differ from its drawing in the frame
  // before: true with `changed` covering every such pixel (empty when none), false when
  // the content cannot tell. A frame in which every visible content can tell is drawn
  // only inside the union (see DrawViews).
  virtual bool FrameDamage(const View* view, PixelRect* changed) { return false; }
  // Whether its next drawing may differ from its last one in more than what moves with
  // the clock (a text view's text, edit line or colours changed): a kept backdrop under
  // it must then be drawn again.
  virtual bool DrawingChanged(const View* view) const { return false; }
  // The view's rectangle, angle of view or far distance changed.
  virtual void Changed(View* view) {}
  virtual Result SetData(View* view, const char* command, void* value) { return kResultFail; }
  virtual Result GetData(View* view, void* a, void* b) { return kResultFail; }
};

class NullContent : public ViewContent {};

struct View {
  int z = 0;
  ListNode link;
  ViewCamera camera{};
  int on = 0;
  int x = 0, y = 0, w = 0, h = 0;  // virtual 640 x 480 units
  ViewContent* content = nullptr;  // never null once constructed
};

// The view being drawn, set by DrawViews before its content draws.
struct CurrentView {
  View* view = nullptr;
  ViewCamera* camera = nullptr;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixel rectangle, inclusive
  float lightDirection[3] = {0.0f, 0.0f, 0.0f};  // world light in the camera's frame
  float clipWidth = 640.0f;   // text clip size: the rectangle's pixel width and height
  float clipHeight = 480.0f;
};
extern CurrentView g_currentView;

// The world light direction the view loop turns into camera space (the terrain
// drawing's light set-up writes it).
extern float g_worldLightDirection[3];

// The view list, in ascending z.
extern ListHead g_viewList;

// Replaces the view's content (the old one is destroyed); `content` must not be null.
void ViewAttachContent(View* view, ViewContent* content);

// ViewDestroy and free every view.
void DestroyAllViews();
// The full-screen base view (0, 0, 640, 480, z -1024), on, in ScreenHost.baseView; 0.
Result CreateBaseView();
// Draws every visible view in ascending z. Where the back end asks for it, a frame
// that can differ from the frame before only in a part of the screen is drawn inside
// that part alone (each view's clip window cut down to it): one whose first visible
// view is an opaque full-screen backdrop drawn at every frame (under a see-through
// panel), no redraw or fade due, and every visible content telling what changed. Every
// pixel of such a frame is drawn from scratch, so the part left alone is the picture
// of the frame before.
void DrawViews();
// Whether a visible view's content will draw something other than it last drew (see
// ViewContent::DrawingChanged).
bool ViewsDrawingChanged();
// The pixel rectangle of a virtual one: products first, truncated.
int VirtualToPixelX(int v);
int VirtualToPixelY(int v);
