// A button layout ("BtnData.dat") as a damaged or hand-edited file may hold it: loading
// it must never misbehave, every record kept lies in the id table under its own id and
// hangs under a record that is in the table too, every sprite kept is a sound one, and
// finding, hit testing and assigning on what was loaded stays inside the tables.
#include <cstdint>
#include <cstdlib>

#include "game/frontend/control_presets.h"
#include "game/frontend/controls/button_layout.h"
#include "game/frontend/controls/control_assignment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ControlsScreenState screen;
  PresetBindingSet bindings;
  screen.bindings = &bindings;
  LoadButtonLayoutText(&screen, reinterpret_cast<const char*>(data), size, "fuzz.dat");
  for (int id = 0; id < kLayoutIds; ++id) {
    const LayoutRecord* r = screen.ids[std::size_t(id)];
    if (!r) continue;
    if (r->id != id || r->width() < 0 || r->height() < 0) std::abort();
    if (r->parentId != 0 && (r->parentId >= kLayoutIds || !screen.ids[std::size_t(r->parentId)])) std::abort();
  }
  for (const LayoutSprite& s : screen.sprites)
    if (s.surface != 0 && (s.surface < 2 || s.surface > 5 || s.right < s.left || s.bottom < s.top)) std::abort();
  LayoutPanel* first = LayoutFirstPanel(&screen);
  for (int id = 0; id < kLayoutIds; id += 7) {
    LayoutRecord* found = LayoutFindById(first, id, 0);
    if (found && found->id != id) std::abort();
    LayoutFindPanelOf(first, id);
  }
  for (TreeNode* n = first; n; n = n->next)
    for (int x = -10; x < 700; x += 37) LayoutHitTest(static_cast<LayoutPanel*>(n), static_cast<LayoutPanel*>(n), x, x / 2, 1);
  // Every control on the first function the file has, for players 1 and 2.
  LayoutRecord* function = nullptr;
  for (int slot = kPresetFirstSlot; slot <= kPresetLastSlot && !function; ++slot) function = screen.ids[std::size_t(slot)];
  for (int code = 123; code < 260; ++code)
    if (LayoutRecord* control = screen.ids[std::size_t(code)])
      AssignControl(&screen, function, code <= 223 ? 0 : code <= 230 ? 1 : 2, 1 + code % 2, control);
  RefreshControlMarks(&screen, 0, 0, 1);
  return 0;
}
