// Panels: rectangles of the menus arranged in a node tree (a panel's children are
// panels), each drawing a bevelled face and a label on a surface and telling the
// window about mouse events on it with a kMsgPanelNotify message, sent at once:
// wParam = event x 0x10000 + 1, lParam = the panel. The root panel owns the label
// field every panel of its tree draws with. Modal boxes (modal_box.h) are built from
// them.
//
// Rectangles are inclusive: a panel of width w and height h spans 0 .. w - 1 and
// 0 .. h - 1, and a point is inside when left <= x < right and top <= y < bottom.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"
#include "game/frontend/node_tree.h"
#include "platform/display/surface.h"
#include "platform/display/window.h"

struct MenuDisplay;
struct TextField;
class SoundManager;

// The notification message of panels (a screen's OnModalResult1).
inline constexpr std::uint32_t kMsgPanelNotify = plat::kMsgUser + 302;

// Events of the notification (the high word of wParam).
enum PanelEvent : std::uint32_t {
  kPanelClicked = 0,       // pressed and released inside
  kPanelStateChanged = 1,  // redraw
  kPanelPressedEvent = 2,
  kPanelReleasedInside = 3,
};
constexpr plat::WParam PanelNotifyWParam(std::uint32_t event) { return plat::WParam(event) * 0x10000 + 1; }

// Style bits.
inline constexpr std::uint32_t kPanelNoFace = 1u << 27;     // no face and no label
inline constexpr std::uint32_t kPanelDarkOuter = 1u << 28;  // with kPanelButton: outer frame dark on all sides
inline constexpr std::uint32_t kPanelPlain = 1u << 29;      // plain frame
inline constexpr std::uint32_t kPanelSunken = 1u << 30;     // light and dark swapped
inline constexpr std::uint32_t kPanelButton = 1u << 31;     // inner frame in the face colour while pressed and hot
// State bits.
inline constexpr std::uint32_t kPanelBuilt = 1u << 0;        // set up (open)
inline constexpr std::uint32_t kPanelNeedsPresent = 1u << 1;
inline constexpr std::uint32_t kPanelHot = 1u << 2;          // the cursor is inside
inline constexpr std::uint32_t kPanelPressed = 1u << 3;
inline constexpr std::uint32_t kPanelStateDarkOuter = 1u << 28;  // copied from the style at set-up

// Kinds.
inline constexpr std::int32_t kPanelKindPlain = 0, kPanelKindModalBox = 2;

// The colours, GDI colours 0x00BBGGRR.
inline constexpr std::uint32_t kPanelKeyColor = 0xFFFF00, kPanelFaceColor = 0x861600, kPanelDarkColor = 0x3F3B3B,
                               kPanelLightColor = 0xFFFFFF;

struct Panel : TreeNode {
  Panel(plat::Window* window, MenuDisplay* display, SoundManager* sounds);
  ~Panel() override;

  plat::SurfaceRect rect;                  // inclusive, in the panel's surface
  std::unique_ptr<TextField> labelField;   // only the root's is used
  SoundManager* sounds = nullptr;          // borrowed
  plat::Window* window = nullptr;          // borrowed; receives the notifications
  MenuDisplay* display = nullptr;          // borrowed
  plat::Surface* surface = nullptr;        // what the panel draws on
  std::unique_ptr<plat::Surface> ownSurface;  // set when the panel owns its surface
  int x = 0, y = 0;                        // where the surface is shown on the target
  std::int32_t kind = kPanelKindPlain;
  std::int32_t id = 0;
  std::string label;
  bool hasLabel = false;
  std::uint32_t keyColor = kPanelKeyColor, faceColor = kPanelFaceColor, darkColor = kPanelDarkColor,
                lightColor = kPanelLightColor;
  std::uint32_t style = 0;
  std::uint32_t state = 0;
  std::uint32_t previousState = 0;
};

// Stores the id, the rectangle, the position, the style and a copy of the label (null:
// none). A panel already built first gives up its children and its surfaces. With a
// surface the panel draws into it without owning it, and a child moves its rectangle
// to x, y in it (its position becomes 0, 0); without one it makes its own off-screen
// surface of its size with the display's palette and the cyan key. kResultFail when no
// surface can be had.
Result PanelSetup(Panel& panel, int x, int y, int width, int height, std::uint32_t style, std::int32_t id,
                  const char* label, plat::Surface* surface);
// A child with the same window, display and sound manager, appended and set up.
Panel* PanelAddChild(Panel& panel, int x, int y, int width, int height, std::uint32_t style, std::int32_t id,
                     const char* label, plat::Surface* surface);
// Mouse messages (lParam: x | y << 16), over the panel, its children and its following
// siblings, the point made relative to each panel's position.
void PanelMouseDown(Panel& panel, plat::WParam wParam, plat::LParam lParam);
void PanelMouseUp(Panel& panel, plat::WParam wParam, plat::LParam lParam);
void PanelMouseMove(Panel& panel, plat::WParam wParam, plat::LParam lParam);
// The face within the rectangle (nothing for kPanelNoFace): the outer frame on its
// edge, the inner one a pixel inside, and with `fill` the face colour inside those.
void PanelDraw(Panel& panel, const plat::SurfaceRect& rect, bool fill);
// The label and a blank, with the root's label field, half a glyph in from the corner.
void PanelDrawLabel(Panel& panel, const plat::SurfaceRect& rect);
// Face and label of the panel, its children and its following siblings.
void PanelRedrawAll(Panel& panel);
// Redraws the tree; a root then copies its surface to the target (null: the display's
// back buffer) at its position, unless the target is its own surface.
Result PanelPresent(Panel& panel, plat::Surface* target);
// Only the copy of the root's surface.
Result PanelPresentAt(Panel& panel, plat::Surface* target);
// Gives up the children's surfaces and its own, clears built, destroys the children.
void PanelRelease(Panel& panel);

inline bool PanelIsOpen(const Panel& p) { return (p.state & kPanelBuilt) != 0; }
inline std::uint32_t PanelState(const Panel& p, std::uint32_t mask) { return p.state & mask; }
inline std::uint32_t PanelPreviousState(const Panel& p, std::uint32_t mask) { return p.previousState & mask; }
inline std::uint32_t PanelStyle(const Panel& p, std::uint32_t mask) { return p.style & mask; }
inline void PanelSetState(Panel& p, std::uint32_t mask, bool on) { p.state = on ? p.state | mask : p.state & ~mask; }
inline void PanelSetStyle(Panel& p, std::uint32_t mask, bool on) { p.style = on ? p.style | mask : p.style & ~mask; }
inline void PanelSetStyleWord(Panel& p, std::uint32_t style) { p.style = style; }
inline std::int32_t PanelId(const Panel& p) { return p.id; }
inline std::int32_t PanelKind(const Panel& p) { return p.kind; }
void PanelSetLabel(Panel& panel, const char* label);
void PanelSetLabelField(Panel& panel, std::unique_ptr<TextField> field);

// The panel's first child and next sibling as panels (null for none).
Panel* PanelFirstChild(Panel& panel);
Panel* PanelNextSibling(const Panel& panel);
