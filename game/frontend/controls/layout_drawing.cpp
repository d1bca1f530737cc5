// Drawing one record of the controls screen's layout on its panel's surface: sprites
// chosen by the record's state, frames in the screen's colours where a panel draws
// frames or a sprite is missing, the joystick buttons' numbers, and the bindings next
// to a function button.
#include <algorithm>

#include "game/frontend/control_presets.h"
#include "game/frontend/controls/button_layout.h"
#include "game/frontend/controls/control_assignment.h"
#include "game/frontend/menu/menu_display.h"
#include "platform/display/painter.h"

namespace {

// The keys of the keyboard page drawn grey at rest: F5..F8, the keys above and beside
// the letters' block, the modifiers and the arrows.
bool IsGreyKey(int code) {
  static constexpr int kGrey[] = {128, 129, 130, 131, 136, 137, 138, 152, 154, 155, 156, 157, 158, 159, 174, 175,
                                  176, 180, 181, 193, 213, 197, 208, 209, 214, 215, 217, 218, 219, 220, 221};
  return std::find(std::begin(kGrey), std::end(kGrey), code) != std::end(kGrey);
}

// Answers a zero-based index, ready to be added to a colour number: 0x60 (players 2 and 3) gives
// 1, and no player gives -1.
int LowestPlayer(std::uint32_t state) {
  for (int i = 0; i < 4; ++i)
    if (state & (0x10u << i)) return i;
  return -1;
}

// Disabled outranks pressed, and pressed outranks the owner's mark. For player 3 (index 2) a
// pressed control on an assigning panel gets colour 9 and one at rest colour 5; a selected one
// that is not pressed gets colour 1 even when it has an owner.
int StateColor(const LayoutRecord* r, const LayoutPanel* panel) {
  if (!r->enabled()) return 0;
  const int player = LowestPlayer(r->state);
  if (r->state & kStatePressed) return (panel->flags & kLayoutAssignMask) && player >= 0 ? 7 + player : 12;
  if (!(r->state & kStateSelected) && player >= 0) return 3 + player;
  return 1;
}

// Grey and plain key colours apply only to a panel that posts assign events and has neither press
// tracking nor single selection; others get colour 11.
int BaseColor(const LayoutRecord* r, const LayoutPanel* panel) {
  if ((panel->flags & kLayoutAssignMask) && !(panel->flags & (kLayoutPressTracking | kLayoutSingleSelection)))
    return IsGreyKey(r->id) ? 2 : 1;
  return 11;
}

// Index 0 means no sprite. Null also covers a surface number outside 2 to 5 or one the screen has
// not set, so callers can index surfaces without another check.
const LayoutSprite* SpriteAt(const ControlsScreenState* screen, int index) {
  if (index <= 0 || index >= kLayoutIds) return nullptr;
  const LayoutSprite& s = screen->sprites[std::size_t(index)];
  if (s.surface < 2 || s.surface > 5 || !screen->surfaces[s.surface]) return nullptr;
  return &s;
}

// A sprite's whole source rectangle at x, y.
void DrawWholeSprite(ControlsScreenState* screen, plat::Surface* target, int index, int x, int y) {
  if (const LayoutSprite* s = SpriteAt(screen, index))
    LayoutCopyKeyed(target, x, y, screen->surfaces[s->surface], {s->left, s->top, s->right, s->bottom});
}

void DrawFrame(ControlsScreenState* screen, LayoutRecord* r, LayoutPanel* panel, int color, int x, int y) {
  plat::Surface* surface = panel->surface.get();
  if (!surface) return;
  // A key is a filled rectangle with the page picture copied over it by colour key, so the colour
  // shows through the picture's transparent pixels. The fill has to come first or it would cover
  // the picture.
  if (panel->id == kPanelKeys) {
    if (screen->currentDevice != 0) return;
    const plat::SurfaceRect key{x, y, x + r->width(), y + r->height()};
    plat::SurfaceRect clipped = key;
    // Only the fill needs the clipped rectangle; LayoutCopyKeyed clips for itself and gets the
    // whole key. The picture has the panel's coordinates, so the same rectangle serves as source
    // and as position.
    clipped.left = std::max(clipped.left, 0), clipped.top = std::max(clipped.top, 0);
    clipped.right = std::min(clipped.right, surface->width()), clipped.bottom = std::min(clipped.bottom, surface->height());
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return;
    plat::RetryWhileDrawing([&] {
      return surface->Blt(&clipped, nullptr, nullptr, plat::kBltColorFill | plat::kBltWait, screen->colors[color]);
    });
    if (plat::Surface* page = screen->surfaces[4]) LayoutCopyKeyed(surface, x, y, page, key);
    return;
  }
  plat::Painter painter(surface);
  // The painter takes the colour as RGB, while the fill above needs the surface's own pixel value
  // from screen->colors.
  painter.SetPen(plat::PenStyle::kSolid, 1, kMenuColorRgb[color]);
  painter.SetHollowBrush();
  painter.Rectangle({x, y, x + r->width(), y + r->height()});
}

}  // namespace

void LayoutDrawRecord(ControlsScreenState* screen, LayoutRecord* r) {
  LayoutPanel* panel = LayoutPanelOf(r);
  if (!screen || !panel || !panel->surface) return;
  // On the keyboard any player's mark changes the look; on the other devices only the current
  // player's does. With player 2 on the mouse the mask is 0x20, so a button marked 0x10 for player
  // 1 is drawn as normal.
  const std::uint32_t mask = screen->currentDevice != 0 ? PlayerBit(screen->currentPlayer) : kStatePlayers;
  int ox = 0, oy = 0;
  LayoutParentOffset(r, &ox, &oy);
  const int x = ox + r->x, y = oy + r->y;
  // True for the keyboard page and for any panel outside 1 to 7; the others show sprites.
  const bool framePanel = panel->id != 1 && panel->id != 2 && panel->id != 3 && panel->id != 4 && panel->id != 6 &&
                          panel->id != 7;
  const bool normal = r->enabled() && !(r->state & (kStatePressed | kStateSelected | mask));
  if (framePanel) {
    DrawFrame(screen, r, panel, normal ? BaseColor(r, panel) : StateColor(r, panel), x, y);
  } else {
    // Only the normal picture falls back to the id. A disabled, highlight or assigned sprite of 0
    // finds nothing in SpriteAt, and a frame is drawn instead.
    int sprite = r->normalSprite ? r->normalSprite : r->id;
    if (!r->enabled())
      sprite = r->disabledSprite;
    else if (r->state & (kStatePressed | kStateSelected))
      sprite = r->highlightSprite;
    else if (r->state & mask)
      sprite = r->assignedSprite;
    // The copied size is the record's, not the sprite's; the sprite supplies only the top left
    // corner of the source.
    if (const LayoutSprite* s = SpriteAt(screen, sprite))
      LayoutCopyKeyed(panel->surface.get(), x, y, screen->surfaces[s->surface],
                {s->left, s->top, s->left + r->width(), s->top + r->height()});
    else
      DrawFrame(screen, r, panel, StateColor(r, panel), x, y);
  }
  // Buttons 232 to 247 are numbered 1 to 16. Id 241 takes sprite 325 + 9, the digit 0, and gets a
  // 1 in front to read 10; id 247 takes 325 + 5, the digit 6, and reads 16.
  if (r->parentId == kPanelJoystick && r->id >= 232 && r->id <= 247) {
    DrawWholeSprite(screen, panel->surface.get(), kDigitSprites + (r->id - 232) % 10, x + 11, y + 9);
    if (r->id >= 241) DrawWholeSprite(screen, panel->surface.get(), kDigitSprites, x + 6, y + 9);
  }
  // Comes last because the labels lie on top of the button's picture.
  if (panel->id == kPanelFunctions)
    DrawFunctionBindings(screen, screen->currentPlayer, r->id, screen->currentDevice, r, panel);
}

void DrawFunctionBindings(ControlsScreenState* screen, int player, int slot, int device, LayoutRecord* function,
                          LayoutPanel* panel) {
  if (!screen->bindings || !panel || !panel->surface || slot < kPresetFirstSlot || slot > kPresetLastSlot) return;
  plat::Surface* surface = panel->surface.get();
  const int f = (slot - kPresetFirstSlot) % kPresetFunctions;
  // The odd function of a direction pair starts its labels 20 pixels further right than the even
  // one; functions from 10 on use the small indent.
  const int indent = f < 10 && (f & 1) ? 26 : 6;
  int ox = 0, oy = 0;
  LayoutParentOffset(function, &ox, &oy);
  const int fx = ox + function->x, fy = oy + function->y;
  int advance = 0, drawn = 0;
  // Only labels really drawn count towards the three; a binding whose control has no record or no
  // label sprite takes no place and leaves no gap.
  for (TreeNode* n = ListFirst(screen->bindings); n && drawn < 3; n = NodeNextOf(n)) {
    const auto* b = static_cast<const PresetBinding*>(NodeData(n));
    if (b->player != player || b->slot != slot || b->device != device) continue;
    if (b->code < 0 || b->code >= kLayoutIds) continue;
    const LayoutRecord* control = screen->ids[std::size_t(b->code)];
    if (!control) continue;
    const LayoutSprite* label = SpriteAt(screen, control->labelSprite);
    if (!label) continue;
    const int lx = fx + indent + advance;
    LayoutCopyKeyed(surface, lx, fy + 6, screen->surfaces[label->surface],
              {label->left, label->top, label->right, label->bottom});
    // The same numbering as on the joystick page, in the small digits and placed relative to the
    // label.
    if (control->parentId == kPanelJoystick && b->code >= 232 && b->code < 248) {
      DrawWholeSprite(screen, surface, kSmallDigitSprites + (b->code - 232) % 10, lx + 7, fy + 10);
      if (b->code >= 241) DrawWholeSprite(screen, surface, kSmallDigitSprites, lx + 3, fy + 10);
    }
    // One pixel separates the labels: after a first label with advance 14 at fx + 6, the second
    // starts at fx + 21.
    advance += label->advance + 1;
    ++drawn;
  }
}
