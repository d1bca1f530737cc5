/*
 * Turns a click on a control button into a change of the binding set. ControlsOnAssign checks that
 * the control lies on the current device's page and hands it, with panel 4's selected function, to
 * AssignControl, which either unbinds it or checks the limits, clears other players' conflicting
 * bindings and adds the new one. The player bits in a control's state choose between the two, so
 * they have to agree with the set; RefreshControlMarks rebuilds them from it. Changed records are
 * only marked dirty here, not drawn.
 */
#include "game/frontend/controls/control_assignment.h"

#include <vector>

#include "game/frontend/control_presets.h"
#include "game/frontend/string_table.h"
#include "game/frontend/widgets/modal_box.h"

namespace {

// Null stands both for an id outside the table and for an id without a record.
LayoutRecord* RecordOf(ControlsScreenState* screen, int id) {
  return id >= 0 && id < kLayoutIds ? screen->ids[std::size_t(id)] : nullptr;
}

bool IsSlot(int slot) { return slot >= kPresetFirstSlot && slot <= kPresetLastSlot; }
// Slots run vehicle by vehicle, kPresetFunctions to each: kPresetFirstSlot + kPresetFunctions + 3
// is function 3 of vehicle 1. Both divisions hold only for a number that passes IsSlot.
int FunctionOf(int slot) { return (slot - kPresetFirstSlot) % kPresetFunctions; }
int VehicleOf(int slot) { return (slot - kPresetFirstSlot) / kPresetFunctions; }

// The layout's record decides when there is one; the flags kept in the binding count only for a
// code without a record.
bool IsPaired(ControlsScreenState* screen, int code, int fallbackFlags) {
  const LayoutRecord* r = RecordOf(screen, code);
  return (r ? r->pairFlags : fallbackFlags) != 0;
}

// Replaces the old owner instead of adding one: state 0x12 (player 1, dirty) becomes 0x42 for
// player 3.
void SetPlayer(LayoutRecord* control, int player) {
  control->state = (control->state & ~kStatePlayers) | PlayerBit(player);
}

// Copies the pointers out first, so that RemoveConflictingBindings can take bindings out of the
// set without the list walk losing its place. The vector owns none of them.
std::vector<PresetBinding*> Bindings(ControlsScreenState* screen) {
  std::vector<PresetBinding*> out;
  if (screen->bindings)
    for (TreeNode* n = ListFirst(screen->bindings); n; n = NodeNextOf(n))
      out.push_back(static_cast<PresetBinding*>(NodeData(n)));
  return out;
}

// The function button of the binding of player, device, code on the vehicle, when
// there is one, marked dirty.
void MarkBoundFunction(ControlsScreenState* screen, int player, int device, int code, int vehicle) {
  for (PresetBinding* b : Bindings(screen))
    if (b->player == player && b->device == device && b->code == code && b->vehicle == vehicle)
      LayoutMarkDirty(RecordOf(screen, b->slot));
}

}  // namespace

void AddPresetBinding(ControlsScreenState* screen, int player, int device, int code, int slot, int pairFlags) {
  if (!screen->bindings) return;
  PresetBindingSetAdd(screen->bindings, new PresetBinding(player, slot, device, code, pairFlags));
  screen->presetChanged = 1;
}

void RemovePresetBinding(ControlsScreenState* screen, int player, int device, int code, int slot) {
  if (!screen->bindings) return;
  const PresetBinding probe(player, slot, device, code, 0);
  PresetBindingSetRemoveEqual(screen->bindings, &probe);
  screen->presetChanged = 1;
}

int CheckControlAssignment(ControlsScreenState* screen, int slot, int device, int player, int code) {
  int count = 0;
  const bool paired = IsPaired(screen, code, 0);
  for (const PresetBinding* b : Bindings(screen)) {
    // The control's own binding is passed over, so it does not count against itself.
    if (b->device != device || b->slot != slot || b->player != player || b->code == code) continue;
    // A pair met before the second other control answers 1. A slot holding two unpaired controls
    // answers 2, whatever the new one is.
    if (paired && IsPaired(screen, b->code, b->pairFlags)) return 1;
    if (++count >= 2) return 2;
  }
  return 0;
}

void RemoveConflictingBindings(ControlsScreenState* screen, int device, int player, int code) {
  if (device > 1) return;  // each joystick belongs to one player
  for (PresetBinding* b : Bindings(screen)) {
    if (b->device != device || b->player == player) continue;
    // A key conflicts only with the same key, but on the mouse every binding of another player
    // goes, whatever its button. Vehicles are not compared, so the loss covers all of them.
    if (device == 0 && b->code != code) continue;
    LayoutMarkDirty(RecordOf(screen, b->slot));
    if (LayoutRecord* control = RecordOf(screen, b->code)) {
      control->state &= ~kStatePlayers;
      LayoutMarkDirty(control);
    }
    const PresetBinding probe(b->player, b->slot, b->device, b->code, b->pairFlags);
    PresetBindingSetRemoveEqual(screen->bindings, &probe);
    screen->presetChanged = 1;
  }
}

int AssignControl(ControlsScreenState* screen, LayoutRecord* function, int device, int player,
                  LayoutRecord* control) {
  if (!function || !control || !IsSlot(function->id) || !PresetCodeIsValid(control->id) || player < 1 ||
      player > kPresetPlayers || device < 0 || device >= kPresetDevices)
    return kAssignUnexpected;
  const int s = function->id, f = FunctionOf(s), c = control->id, q = control->pairFlags;
  const bool paired = q != 0;
  // Functions 0 to 9 form the five direction pairs; a control pair fits no other function.
  if (paired && f >= 10) return kAssignPairsOnly;
  // A control pair works on both halves, and both must be in the layout.
  LayoutRecord* partnerFunction = nullptr;
  LayoutRecord* partnerControl = nullptr;
  int s2 = 0, c2 = 0;
  if (paired) {
    // Each side finds its partner on its own: an even function pairs with the next slot, an odd
    // one with the slot before. The second half c on function 4 therefore puts c - 1 on function
    // 5.
    s2 = f % 2 == 0 ? s + 1 : s - 1;
    c2 = (q & kPairFirstHalf) ? c + 1 : c - 1;
    partnerFunction = RecordOf(screen, s2);
    partnerControl = RecordOf(screen, c2);
    if (!partnerFunction || !partnerControl || !PresetCodeIsValid(c2)) return kAssignUnexpected;
  }
  const std::uint32_t bit = PlayerBit(player);
  if (control->state & bit) {
    control->state &= ~kStatePlayers;
    if (partnerControl) partnerControl->state &= ~kStatePlayers;
  } else {
    // Both halves are checked before anything is removed or marked, which is what lets a refusal
    // leave the state as it was.
    int refusal = CheckControlAssignment(screen, s, device, player, c);
    if (refusal == 0 && paired) refusal = CheckControlAssignment(screen, s2, device, player, c2);
    if (refusal) return refusal;
    // Has to run before SetPlayer: it wipes the player bits of a control taken from another
    // player, and a mark set earlier would be lost, sending the code below into the unbinding
    // branch.
    RemoveConflictingBindings(screen, device, player, c);
    if (paired) RemoveConflictingBindings(screen, device, player, c2);
    SetPlayer(control, player);
    if (partnerControl) SetPlayer(partnerControl, player);
  }
  LayoutMarkDirty(control);
  if (partnerControl) LayoutMarkDirty(partnerControl);
  // The bit now tells which way the press went: set means the control was just bound, clear means
  // it was just unbound.
  if (control->state & bit) {
    LayoutMarkDirty(function);
    if (partnerFunction) LayoutMarkDirty(partnerFunction);
    AddPresetBinding(screen, player, device, c, s, q);
    if (paired) AddPresetBinding(screen, player, device, c2, s2, partnerControl->pairFlags);
  } else {
    // The button is found through the binding, so it must be marked while the binding is still in
    // the set.
    MarkBoundFunction(screen, player, device, c, VehicleOf(s));
    RemovePresetBinding(screen, player, device, c, s);
    if (paired) {
      MarkBoundFunction(screen, player, device, c2, VehicleOf(s2));
      RemovePresetBinding(screen, player, device, c2, s2);
    }
  }
  return 0;
}

void RefreshControlMarks(ControlsScreenState* screen, int device, int vehicle, int player) {
  const int page = screen->currentDevice == 0 ? kPanelKeys : screen->currentDevice == 1 ? kPanelMouse : kPanelJoystick;
  for (LayoutRecord* r : screen->ids) {
    if (!r) continue;
    if (r->parentId == page) {
      r->state &= ~kStatePlayers;
      LayoutMarkDirty(r);
    } else if (r->parentId == kPanelFunctions) {
      LayoutMarkDirty(r);
    }
  }
  for (const PresetBinding* b : Bindings(screen)) {
    if (b->device != device || b->player < 1 || b->player > kPresetPlayers) continue;
    LayoutRecord* control = RecordOf(screen, b->code);
    if (!control) continue;
    // The player's own bindings count only on the shown vehicle, other players' on every vehicle.
    // With player 1 on vehicle 0, a key player 1 uses on vehicle 1 stays unmarked, while one
    // player 2 uses there is marked.
    if ((b->player == player && b->vehicle == vehicle) || b->player != player) {
      control->state |= PlayerBit(b->player);
      LayoutMarkDirty(control);
    }
  }
}

const char* AssignRefusalText(int answer, char* buffer, std::size_t size) {
  switch (answer) {
    case kAssignPairTaken:
      return GetString(46, buffer, size, "A control pair has\nalready been\nassigned.");
    case kAssignTooMany:
      return GetString(47, buffer, size, "Only two controls\nmay be assigned\nto a function.");
    case kAssignPairsOnly:
      return GetString(48, buffer, size, "These may be\nassigned only\nin pairs.");
    default:
      return GetString(49, buffer, size, "An unanticipated\nerror\nhas occurred.");
  }
}

int ControlsOnAssign(ControlsScreenState* screen, plat::WParam wParam, LayoutRecord* control) {
  if ((wParam >> 16) != 0 || !control) return -1;
  const int d = screen->currentDevice;
  const bool onPage = (control->parentId == kPanelKeys && d == 0) || (control->parentId == kPanelMouse && d == 1) ||
                      (control->parentId == kPanelJoystick && d >= 2 && d <= 5);
  if (!onPage) return -1;
  LayoutPanel* functions = LayoutFindPanel(LayoutFirstPanel(screen), kPanelFunctions);
  // Without a selected function a null goes in, which AssignControl answers with
  // kAssignUnexpected, so the user still gets a prompt.
  const int answer =
      AssignControl(screen, functions ? functions->selectedItem : nullptr, d, screen->currentPlayer, control);
  if (answer != 0 && screen->promptBox) {
    char text[256];
    const char* shown = AssignRefusalText(answer, text, sizeof text);
    ModalPromptBox(*screen->promptBox, shown ? shown : "", false);
  }
  return answer;
}
