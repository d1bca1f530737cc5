#include "screen/core/module/views.h"

#include <algorithm>
#include <new>

#include "interface/screen_exports.h"
#include "screen/core/draw/contents.h"
#include "screen/core/module/back_end.h"
#include "screen/core/module/device.h"
#include "screen/core/module/module_state.h"

CurrentView g_currentView;
float g_worldLightDirection[3] = {0.0f, -1.0f, 0.0f};
ListHead g_viewList;

namespace {

int ScreenW() { return g_screen.host ? g_screen.host->screenWidth : 640; }
int ScreenH() { return g_screen.host ? g_screen.host->screenHeight : 480; }

void RequestRedraw() {
  if (g_screen.host) g_screen.host->redrawRequested = 1;
}

// Initialises the camera and links the view into the list by z: before the first
// view of equal or higher z, so the newest of equal z is drawn first.
void ViewConstruct(View* view, int x, int y, int w, int h, int z) {
  view->link = ListNode{};
  view->link.owner = view;
  view->x = x;
  view->y = y;
  view->w = w;
  view->h = h;
  view->on = 0;
  ViewCameraInit(&view->camera, 0.001f, 0.001f, 1000.0f, VirtualToPixelX(x), VirtualToPixelY(y),
                 VirtualToPixelX(w), VirtualToPixelY(h));
  view->z = z;
  g_viewList.InsertOrdered(&view->link,
                           [](ListNode* existing, ListNode* node) { return existing->Owner<View>()->z >= node->Owner<View>()->z; });
}

void ViewDestroy(View* view) {
  delete view->content;
  view->content = nullptr;
  ListNodeUnlink(&view->link);
}

}  // namespace

int VirtualToPixelX(int v) { return int(std::int64_t(v) * ScreenW() / 640); }
int VirtualToPixelY(int v) { return int(std::int64_t(v) * ScreenH() / 480); }

void ViewAttachContent(View* view, ViewContent* content) {
  delete view->content;
  view->content = content;
}

View* ViewCreate(int x, int y, int w, int h, int z) {
  View* view = new (std::nothrow) View;
  if (!view) return nullptr;
  // A view always holds a content: without one it is not made.
  view->content = new (std::nothrow) NullContent;
  if (!view->content) {
    delete view;
    return nullptr;
  }
  ViewConstruct(view, x, y, w, h, z);
  return view;
}

void ViewRelease(View* view) {
  if (view) {
    if (g_screen.host && g_screen.host->baseView == view) g_screen.host->baseView = nullptr;
    if (g_currentView.view == view) g_currentView = CurrentView{};
    ViewDestroy(view);
    delete view;
  }
  RequestRedraw();
}

View* ViewOn(View* view, int on) {
  if (view) {
    view->on = on;
    RequestRedraw();
  }
  return view;
}

void ViewUpdate() {}

ViewCamera* ViewGetMVView(View* view) { return view ? &view->camera : nullptr; }

void ViewSetRect(View* view, const int rect[4]) {
  if (!view || !rect) return;
  view->x = rect[0];
  view->y = rect[1];
  view->w = rect[2] - rect[0] + 1;
  view->h = rect[3] - rect[1] + 1;
  const std::int32_t pixels[4] = {VirtualToPixelX(rect[0]), VirtualToPixelY(rect[1]), VirtualToPixelX(rect[2]),
                                  VirtualToPixelY(rect[3])};
  ViewCameraSetRect(&view->camera, pixels);
  RequestRedraw();
  view->content->Changed(view);
}

void ViewSetAngleOfView(View* view, float degrees) {
  if (!view) return;
  ViewCameraSetAngleOfView(&view->camera, float(degrees * 0.017453292519943295));
  view->content->Changed(view);
}

void ViewSetFar(View* view, float far) {
  if (!view) return;
  ViewCameraSetFar(&view->camera, far);
  view->content->Changed(view);
}

void DestroyAllViews() {
  while (View* view = g_viewList.FirstOwner<View>()) {
    ViewDestroy(view);
    delete view;
  }
  if (g_screen.host) g_screen.host->baseView = nullptr;
  g_currentView = CurrentView{};
}

Result CreateBaseView() {
  View* view = ViewCreate(0, 0, 640, 480, -1024);
  if (g_screen.host) g_screen.host->baseView = view;
  if (view) {
    view->on = 1;
    RequestRedraw();
  }
  return kResultOk;
}

void PixelRect::Add(const PixelRect& r) {
  if (r.Empty()) return;
  if (Empty()) {
    *this = r;
    return;
  }
  x0 = std::min(x0, r.x0);
  y0 = std::min(y0, r.y0);
  x1 = std::max(x1, r.x1);
  y1 = std::max(y1, r.y1);
}

namespace {

// The part of the screen a frame must draw when it can differ from the frame before in
// that part alone (see DrawViews); false when the whole frame is drawn.
bool PartialFrame(PixelRect* part) {
  const ScreenHost* host = g_screen.host;
  if (!BackEnd().partialFrames || !host || host->redrawRequested || g_screen.redrawFrames > 0 ||
      g_screen.fadeLevel > 0.01f || g_screen.frontBuffer)
    return false;
  PixelRect changed;
  bool first = true;
  for (ListNode* n = g_viewList.first(); n->next; n = n->next) {
    View* view = n->Owner<View>();
    if (!view->on) continue;
    if (first) {
      // Drawn from scratch at every pixel: an opaque backdrop over the whole screen, not
      // kept from the frame before.
      if (view->content->Kind() != kContentBackdrop) return false;
      const auto* backdrop = static_cast<const BackdropContent*>(view->content);
      const ViewCamera& cam = view->camera;
      if (!backdrop->texture || backdrop->Kept() || cam.left > 0 || cam.top > 0 ||
          cam.right < host->screenWidth - 1 || cam.bottom < host->screenHeight - 1)
        return false;
      first = false;
    }
    PixelRect r;
    if (!view->content->FrameDamage(view, &r)) return false;
    changed.Add(r);
  }
  if (first) return false;
  *part = changed;
  return true;
}

}  // namespace

bool ViewsDrawingChanged() {
  bool first = true;
  for (ListNode* n = g_viewList.first(); n->next; n = n->next) {
    const View* view = n->Owner<View>();
    if (!view->on) continue;
    if (first) {
      // Only a static backdrop is kept from frame to frame (drawn only when a redraw
      // is due): under any other first view every frame is drawn whole anyway.
      if (view->content->Kind() != kContentBackdrop ||
          !static_cast<const BackdropContent*>(view->content)->staticBackdrop)
        return false;
      first = false;
      continue;
    }
    if (view->content->DrawingChanged(view)) return true;
  }
  return false;
}

void DrawViews() {
  const ScreenDevice& dev = Device();
  PixelRect part;
  const bool partial = PartialFrame(&part);
  if (BackEnd().BeginFrameViews) BackEnd().BeginFrameViews(partial);
  for (ListNode* n = g_viewList.first(); n->next;) {
    View* view = n->Owner<View>();
    // The content may release later views while it draws; read the next one after.
    if (view->on) {
      CurrentView& cv = g_currentView;
      cv.view = view;
      cv.camera = &view->camera;
      cv.x0 = view->camera.left;
      cv.y0 = view->camera.top;
      cv.x1 = view->camera.right;
      cv.y1 = view->camera.bottom;
      // The world light turned into camera space by the world-to-camera rotation.
      const float* m = view->camera.frame.inverse.m;
      const float* L = g_worldLightDirection;
      for (int j = 0; j < 3; ++j) cv.lightDirection[j] = L[0] * m[0 + j] + L[1] * m[3 + j] + L[2] * m[6 + j];
      cv.clipWidth = float(cv.x1 - cv.x0 + 1);
      cv.clipHeight = float(cv.y1 - cv.y0 + 1);
      int clip[4] = {std::max(cv.x0, 0), std::max(cv.y0, 0), std::max(cv.x1 + 1, 0), std::max(cv.y1 + 1, 0)};
      if (partial) {
        // The view's clip window inside the part drawn (empty when outside it: the
        // content still draws, so that what it notes of its drawing stays the same).
        clip[0] = std::max(clip[0], part.x0);
        clip[1] = std::max(clip[1], part.y0);
        clip[2] = std::max(clip[0], std::min(clip[2], part.x1 + 1));
        clip[3] = std::max(clip[1], std::min(clip[3], part.y1 + 1));
      }
      dev.ClipWindow(std::uint32_t(clip[0]), std::uint32_t(clip[1]), std::uint32_t(clip[2]), std::uint32_t(clip[3]));
      const int flags = view->content->Draw(view);
      if (!(flags & kDrawNothingNew) && g_screen.host) g_screen.host->swapPending = 1;
      if (flags & kDrawStopViews) break;
    }
    n = n->next;
  }
}
