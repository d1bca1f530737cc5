// Control presets (".vfg" files) and the controls script "CONTROLS.CFG".
//
// A preset lists which physical control (a key, a mouse axis or button, a joystick
// axis direction or button) drives which function of which vehicle for which of the
// four local players. The console reads no presets: applying or saving one writes
// the console script "CONTROLS.CFG" of vehicle binding lines, which the engine runs
// ("exec controls.cfg") before the next game while g_controlsPending is set.
#pragma once

#include <cstdint>
#include <string>

#include "game/frontend/control_vocabulary.h"
#include "game/frontend/node_tree.h"

struct PresetBinding : TreeNode {
  PresetBinding(std::int32_t player, std::int32_t slot, std::int32_t device, std::int32_t code,
                std::int32_t pairFlags);
  ~PresetBinding() override = default;

  TreeNode link;  // its place in the set's list 1 (data: the binding)
  std::int32_t player;
  std::int32_t slot;
  std::int32_t vehicle;  // from the slot
  std::int32_t device;
  std::int32_t code;
  std::int32_t pairFlags;
};

// The bindings of one preset, owner of each. List 0 (the set itself) holds the
// bindings in ascending (device, code, vehicle) order, never two equal in these;
// list 1 their link nodes in ascending (player, slot, device, code, vehicle) order.
// The selector names the list the cursor operations work on.
//
// So that list 1 is not walked from afar for every binding added, the set keeps the
// last link node of every (player, slot) group of list 1 and the groups' counts (the
// cursor's index of a jump to a group follows from them). Change the lists only
// through the functions below.
struct PresetBindingSet : NodeList {
  PresetBindingSet() = default;
  ~PresetBindingSet() override;

  static constexpr int kGroups = kPresetPlayers * (kPresetLastSlot - kPresetFirstSlot + 1);

  NodeList list1;
  std::int32_t selector = 0;
  NodeList* selected = this;
  TreeNode* groupLast[kGroups] = {};
  std::int32_t groupCounts[kGroups + 1] = {};  // a Fenwick tree of the groups' counts
  std::int32_t strays = 0;  // bindings outside the groups: while there are any, no jumps
};

void PresetBindingSetSelect(PresetBindingSet* set, int selector);
// The signed comparison of list `selector`'s order.
int PresetBindingCompare(const PresetBinding& a, const PresetBinding& b, int selector);
// Seeks the place of `binding` in the selected list from its cursor: 0 with the cursor
// on an equal binding, negative to insert before the cursor, positive after it.
int PresetBindingSetSeek(PresetBindingSet* set, const PresetBinding* binding);
// Takes ownership and inserts into both lists; a binding equal in list 0's order takes
// the old one's place (the old one is deleted).
void PresetBindingSetAdd(PresetBindingSet* set, PresetBinding* binding);
// Deletes the binding equal to the probe in list 0's order, when there is one.
void PresetBindingSetRemoveEqual(PresetBindingSet* set, const PresetBinding* probe);

// Reads a ".vfg" file into the set. 1 on success (a header with nothing behind it
// too), 0 when the file cannot be opened or read or its header has another version
// (with an "ERROR: " line). Rows outside the vocabulary are skipped with one
// "Warning: " line naming the file. `headerOnly` (may be null) says that the file
// held a header and no line behind it.
int PresetRead(const std::string& path, PresetBindingSet* set, bool* headerOnly);
// The ".vfg" text of a set: "VFG= 001", its rows in list-0 order, the end row.
std::string PresetText(const PresetBindingSet& set);
// The controls script of a set.
std::string ControlsScriptText(const PresetBindingSet& set);
// Writes the script into the configuration folder's "CONTROLS.CFG". 1, or 0 with an
// "ERROR: " line when it cannot be written.
int WriteControlsScript(const PresetBindingSet& set);
// Reads the preset `name` (the configuration folder's "<name>.vfg") and writes the
// controls script from it, setting g_controlsPending. 1; 0 when the preset cannot be
// read or the script cannot be written (the flag then stays). A preset with a header
// and nothing behind it answers 1 and writes nothing.
int ControlsApplyPreset(const char* name);
