/*
 * Builds trees of rectangular panels, draws their bevelled faces and labels and turns mouse
 * messages into notifications to the window. PanelSetup gives a panel its own off-screen surface
 * or lets it share one. A mouse message walks the tree, updates the panels' state bits and
 * notifies the window synchronously, so handlers run in the middle of the walk. Drawing goes to
 * the panels' surfaces, and the root's surface is copied to the target in a separate step.
 * PanelRelease undoes a set-up, after which the panel can be set up again.
 */
#include "game/frontend/widgets/panel.h"

#include <algorithm>

#include "game/frontend/menu/menu_display.h"
#include "game/frontend/widgets/text_field.h"
#include "platform/display/painter.h"

namespace {

bool Inside(const plat::SurfaceRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void Notify(Panel& panel, std::uint32_t event) {
  plat::SendWindowMessage(panel.window, kMsgPanelNotify, PanelNotifyWParam(event),
                          reinterpret_cast<plat::LParam>(&panel));
}

void Paint(Panel& panel) { PanelDraw(panel, panel.rect, true); }

// The int16 cast keeps the sign, so 0xFFFF reads as -1 and points left of or above the origin stay
// negative.
int PointX(plat::LParam l) { return int(std::int16_t(l & 0xFFFF)); }
int PointY(plat::LParam l) { return int(std::int16_t((l >> 16) & 0xFFFF)); }

// Packs the shifted point back into message form: x 200 on a panel at 208 becomes -8, stored as
// 0xFFF8, which PointX reads as -8 again.
plat::LParam Relative(const Panel& panel, plat::LParam l) {
  const int x = PointX(l) - panel.x, y = PointY(l) - panel.y;
  return plat::LParam(std::uint16_t(x)) | (plat::LParam(std::uint16_t(y)) << 16);
}

enum class Mouse { kDown, kUp, kMove };

void MouseOne(Panel& panel, Mouse what, plat::LParam relative) {
  const bool inside = Inside(panel.rect, PointX(relative), PointY(relative));
  panel.previousState = panel.state;
  switch (what) {
    case Mouse::kDown:
      if (!inside) return;
      panel.state |= kPanelHot | kPanelPressed;
      Notify(panel, kPanelStateChanged);
      Paint(panel);
      Notify(panel, kPanelPressedEvent);
      return;
    case Mouse::kUp:
      if (inside) {
        panel.state = (panel.state | kPanelHot) & ~kPanelPressed;
        Paint(panel);
        Notify(panel, kPanelStateChanged);
        Paint(panel);
        // A click needs the pressed bit from before this release. A release outside clears that
        // bit, while merely moving out keeps it, so pressing, leaving and coming back before the
        // release still counts as a click.
        if (panel.previousState & kPanelPressed) Notify(panel, kPanelClicked);
        Notify(panel, kPanelReleasedInside);
      } else {
        panel.state &= ~(kPanelHot | kPanelPressed);
        Paint(panel);
        Notify(panel, kPanelStateChanged);
        Paint(panel);
      }
      return;
    case Mouse::kMove:
      // Acts only when the pointer crosses the edge, so moves within the panel send nothing.
      if (inside && !(panel.state & kPanelHot)) {
        panel.state |= kPanelHot;
        Notify(panel, kPanelStateChanged);
        Paint(panel);
      } else if (!inside && (panel.state & kPanelHot)) {
        panel.state &= ~kPanelHot;
        Notify(panel, kPanelStateChanged);
        Paint(panel);
      }
      return;
  }
}

// The panel, its children (in its frame) and its following siblings (in the frame the
// panel itself was given). Handlers of the notifications must leave the tree as it is
// (a modal box is closed only once its loop has ended).
void MouseWalk(Panel* panel, Mouse what, plat::LParam lParam) {
  // Visits panels whether hit or not: one that the pointer has left must see the move or release
  // outside it to drop its hot and pressed bits.
  for (; panel; panel = PanelNextSibling(*panel)) {
    const plat::LParam relative = Relative(*panel, lParam);
    MouseOne(*panel, what, relative);
    if (Panel* child = PanelFirstChild(*panel)) MouseWalk(child, what, relative);
  }
}

void ReleaseSurfaces(Panel& panel) {
  // Children go first because they may point at this panel's own surface, which is freed once none
  // of them refers to it.
  for (Panel* child = PanelFirstChild(panel); child; child = PanelNextSibling(*child)) ReleaseSurfaces(*child);
  panel.ownSurface.reset();
  panel.surface = nullptr;
}

Panel* RootOf(Panel& panel) { return static_cast<Panel*>(NodeRoot(&panel)); }

}  // namespace

Panel::Panel(plat::Window* w, MenuDisplay* d, SoundManager* s) : sounds(s), window(w), display(d) {}

Panel::~Panel() {
  labelField.reset();
  NodeDeleteChildren(this);
}

Panel* PanelFirstChild(Panel& panel) {
  NodeList* list = panel.children;
  return list ? static_cast<Panel*>(list->first) : nullptr;
}

Panel* PanelNextSibling(const Panel& panel) { return static_cast<Panel*>(panel.next); }

void PanelRelease(Panel& panel) {
  ReleaseSurfaces(panel);
  panel.state &= ~kPanelBuilt;
  NodeDeleteChildren(&panel);
}

Result PanelSetup(Panel& panel, int x, int y, int width, int height, std::uint32_t style, std::int32_t id,
                  const char* label, plat::Surface* surface) {
  if (panel.state & kPanelBuilt) PanelRelease(panel);
  panel.id = id;
  panel.rect = {0, 0, width - 1, height - 1};
  panel.x = x, panel.y = y;
  panel.style = style;
  if (label) PanelSetLabel(panel, label);
  if (surface) {
    panel.ownSurface.reset();
    panel.surface = surface;
    // Depends on the parent link, so a child must be in the tree before its set-up. A child at 32,
    // 136 of size 66 by 24 gets the rectangle 32, 136 to 97, 159; the zero position then keeps
    // Relative from taking the offset off a second time.
    if (NodeParent(&panel)) {
      panel.rect = {x, y, x + width - 1, y + height - 1};
      panel.x = panel.y = 0;
    }
  } else {
    panel.ownSurface = SurfaceCreateOffscreen(std::max(width, 1), std::max(height, 1), panel.display);
    panel.surface = panel.ownSurface.get();
    if (!panel.surface) return kResultFail;
    if (panel.display && panel.display->palette) panel.surface->SetPalette(panel.display->palette);
    SetColorKeyRGB(panel.surface, panel.keyColor);
  }
  if (style & kPanelDarkOuter) panel.state |= kPanelStateDarkOuter;
  panel.state |= kPanelBuilt | kPanelNeedsPresent;
  return kResultOk;
}

Panel* PanelAddChild(Panel& panel, int x, int y, int width, int height, std::uint32_t style, std::int32_t id,
                     const char* label, plat::Surface* surface) {
  NodeList* list = panel.children ? panel.children : NodeCreateChildren(&panel);
  if (!list) return nullptr;
  auto* child = new Panel(panel.window, panel.display, panel.sounds);
  // Must precede PanelSetup, which looks for the parent. From here the list holds the child, and
  // NodeDeleteChildren destroys it when the parent is released.
  ListPushBack(list, child);
  PanelSetup(*child, x, y, width, height, style, id, label, surface);
  return child;
}

void PanelMouseDown(Panel& panel, plat::WParam, plat::LParam lParam) { MouseWalk(&panel, Mouse::kDown, lParam); }
void PanelMouseUp(Panel& panel, plat::WParam, plat::LParam lParam) { MouseWalk(&panel, Mouse::kUp, lParam); }
void PanelMouseMove(Panel& panel, plat::WParam, plat::LParam lParam) { MouseWalk(&panel, Mouse::kMove, lParam); }

void PanelDraw(Panel& panel, const plat::SurfaceRect& r, bool fill) {
  if ((panel.style & kPanelNoFace) || !panel.surface) return;
  const std::uint32_t light = plat::RgbOfGdiColor(panel.lightColor), dark = plat::RgbOfGdiColor(panel.darkColor),
                      face = plat::RgbOfGdiColor(panel.faceColor);
  // a and b colour the outer frame's top-left and bottom-right edges, c and d the inner frame's.
  // Light over dark looks raised; sunken swaps each pair.
  std::uint32_t a = light, b = dark, c = light, d = dark;
  if (panel.style & kPanelSunken) a = c = dark, b = d = light;
  if (panel.style & kPanelButton) {
    // Both bits are needed, so a held button gets its bevel back while the pointer is off it.
    if ((panel.state & (kPanelPressed | kPanelHot)) == (kPanelPressed | kPanelHot)) c = d = face;
    if (panel.style & kPanelDarkOuter) a = b = dark;
  }
  plat::Painter painter(panel.surface);
  // A frame: top and left edges in one colour, bottom and right in the other (the
  // rectangle's right and bottom are pixels of it).
  auto frame = [&](int left, int top, int right, int bottom, std::uint32_t topLeft, std::uint32_t bottomRight) {
    if (right < left || bottom < top) return;
    painter.FillRect({left, top, right + 1, top + 1}, topLeft);
    painter.FillRect({left, top, left + 1, bottom + 1}, topLeft);
    painter.FillRect({left, bottom, right + 1, bottom + 1}, bottomRight);
    painter.FillRect({right, top, right + 1, bottom + 1}, bottomRight);
  };
  // The fill leaves two frame pixels on each side: for a rectangle from 0 to 65 it covers 2 to 63.
  // Below five pixels either way nothing would remain to fill.
  if (fill && r.right - r.left > 3 && r.bottom - r.top > 3)
    painter.FillRect({r.left + 2, r.top + 2, r.right - 1, r.bottom - 1}, face);
  frame(r.left, r.top, r.right, r.bottom, a, b);
  frame(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, c, d);
}

void PanelDrawLabel(Panel& panel, const plat::SurfaceRect& r) {
  if ((panel.style & kPanelNoFace) || !panel.hasLabel || !panel.surface) return;
  // One field serves the whole tree, so text and position are set again for each label.
  TextField* field = RootOf(panel)->labelField.get();
  if (!field) return;
  const std::string text = panel.label + " ";
  TextFieldSetText(*field, text.c_str());
  TextFieldSetPos(*field, r.left + (field->glyphWidth + 1) / 2, r.top + (field->glyphHeight + 1) / 2);
  TextFieldDraw(*field, panel.surface);
}

void PanelRedrawAll(Panel& panel) {
  // A parent is drawn before its children, so they end up on top of it where they share a surface.
  for (Panel* p = &panel; p; p = PanelNextSibling(*p)) {
    PanelDraw(*p, p->rect, true);
    PanelDrawLabel(*p, p->rect);
    if (Panel* child = PanelFirstChild(*p)) PanelRedrawAll(*child);
  }
}

Result PanelPresentAt(Panel& panel, plat::Surface* target) {
  // A child, or a root without a surface, counts as success with nothing copied.
  if (NodeParent(&panel) || !panel.surface) return kResultOk;
  plat::Surface* to = target ? target : (panel.display ? panel.display->backBuffer : nullptr);
  if (!to) return kResultFail;
  if (to == panel.surface) return kResultOk;
  return SurfaceBltFast(to, panel.x, panel.y, panel.surface, nullptr);
}

Result PanelPresent(Panel& panel, plat::Surface* target) {
  PanelRedrawAll(panel);
  return PanelPresentAt(panel, target);
}

void PanelSetLabel(Panel& panel, const char* label) {
  panel.hasLabel = label != nullptr;
  panel.label = label ? label : "";
}

void PanelSetLabelField(Panel& panel, std::unique_ptr<TextField> field) { panel.labelField = std::move(field); }
