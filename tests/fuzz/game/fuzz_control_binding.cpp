// Lines of "controls.cfg" (a file anyone may hand the game): each input line is
// offered to the binding reader as the console would (name up to the first blank,
// the rest as arguments), then every player's bindings are applied for every
// vehicle class through the real "bind" and a quiet "jbind". The axis set-up must
// stay inside its arrays and name only real sources.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/core/console/console_commands.h"
#include "game/core/input/control_bindings.h"
#include "game/core/input/key_bindings.h"

namespace {

const char kTag = 0;

Result Quiet(const char*, const char*, std::uintptr_t, ConsoleCommand*) { return kResultOk; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FreeCommandRegistry();
  RegisterCommand("bind", BindCommand, 0, &kTag);
  RegisterCommand("jbind", Quiet, 0, &kTag);

  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const std::size_t blank = line.find(' ');
    const std::string name = line.substr(0, blank);
    const std::string args = blank == std::string::npos ? "" : line.substr(blank + 1);
    ParseControlBinding(name.c_str(), args.c_str());
    start = end + 1;
  }

  for (int player = 0; player <= 5; ++player) {
    for (int vehicleClass = 0; vehicleClass <= 6; ++vehicleClass) {
      std::uint8_t map[6] = {0, 1, 2, 3, 4, 5};
      std::uint8_t sources[6] = {};
      float mouseScales[6] = {1, 1, 1, 1, 1, 1};
      float scales[6] = {1, 1, 1, 1, 1, 1};
      ApplyControlBindings(player, vehicleClass, map, sources, mouseScales, scales);
      for (int i = 0; i < 6; ++i) {
        if (map[i] > 5 && map[i] != kAxisNoSource) std::abort();
        if (sources[i] > kSourceMouseY) std::abort();
        if (!(scales[i] >= -1.0f && scales[i] <= 1.0f) || !(mouseScales[i] >= -1.0f && mouseScales[i] <= 1.0f))
          std::abort();
      }
    }
  }

  UnbindAllKeys();
  FreeControlBindings();
  FreeCommandRegistry();
  return 0;
}
