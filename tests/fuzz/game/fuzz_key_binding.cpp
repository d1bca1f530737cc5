// "bind" lines as a script or "controls.cfg" holds them, each handed to the real
// "bind" handler (key name, then the command text), then every bound key pressed,
// released and listed as "key" lists it. Key names and command texts of any length
// and bytes must be refused or bound, never read or written past their buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/input/key_bindings.h"

namespace {

const char kTag = 0;
void QuietOutput(const char*, void*) {}
Result Quiet(const char*, const char*, std::uintptr_t, ConsoleCommand*) { return kResultOk; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    SetConsoleOutputHook(QuietOutput, nullptr);
    return true;
  }();
  (void)ready;
  FreeCommandRegistry();
  RegisterCommand("bind", BindCommand, 0, &kTag);
  for (const char* name : {"a", "+fire", "-fire", "view"}) RegisterCommand(name, Quiet, 0, &kTag);

  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    BindCommand("bind", line.c_str(), 0, FindCommand("bind"));
    start = end + 1;
  }
  for (CommandList* list : g_keyBindings) {
    if (!list) continue;
    ButtonCommandDown(list);
    ButtonCommandUp(list);
    char listed[kCommandBufferSize];
    // Left as prepared when no command of the list is known; always ended when written.
    std::memset(listed, 0x55, sizeof listed);
    listed[0] = '\0';
    CommandListText(list, listed, sizeof listed);
    if (!std::memchr(listed, '\0', sizeof listed)) std::abort();
  }
  UnbindAllKeys();
  FreeCommandRegistry();
  return 0;
}
