// A control preset (".vfg") as a damaged or hand-edited file may hold it: reading it
// into the binding set must never misbehave, every binding kept lies inside the
// controls' vocabulary with list 0 strictly ordered, and the preset written from the
// set reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/frontend/control_presets.h"
#include "tests/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& folder = fuzzsupport::ScratchFolder("vfg");
  const std::string file = (folder / "fuzz.vfg").string();
  fuzzsupport::WriteInput(file, data, size);

  PresetBindingSet set;
  if (!PresetRead(file, &set, nullptr)) return 0;
  if (ListCount(&set) != ListCount(&set.list1)) std::abort();
  const PresetBinding* previous = nullptr;
  for (const TreeNode* n = ListFirst(&set); n; n = NodeNextOf(n)) {
    const auto* b = static_cast<const PresetBinding*>(NodeData(n));
    if (b->player < 1 || b->player > kPresetPlayers || b->slot < kPresetFirstSlot || b->slot > kPresetLastSlot ||
        b->device < 0 || b->device >= kPresetDevices || !PresetCodeIsValid(b->code))
      std::abort();
    if (previous && PresetBindingCompare(*previous, *b, 0) >= 0) std::abort();
    previous = b;
  }
  ControlsScriptText(set);
  const std::string text = PresetText(set);
  const std::string again = (folder / "again.vfg").string();
  fuzzsupport::WriteInput(again, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  PresetBindingSet back;
  if (!PresetRead(again, &back, nullptr) || PresetText(back) != text) std::abort();
  return 0;
}
