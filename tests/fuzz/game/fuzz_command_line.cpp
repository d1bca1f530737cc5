// Command lines from anywhere (typed, scripts, bindings, the network): executed
// through the real registry with the core and console commands, compiled and run as
// a key binding, and typed key by key into the console's line editor.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_script.h"

namespace {

const char kTag = 0;

Result Quiet(const char*, const char*, std::uintptr_t, ConsoleCommand*) { return kResultOk; }
Result Fails(const char*, const char*, std::uintptr_t, ConsoleCommand*) { return kResultFail; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FreeCommandRegistry();
  RegisterCoreCommands();
  ConsoleInit();
  RegisterCommand("+fire", Quiet, 0, &kTag);
  RegisterCommand("-fire", Quiet, 0, &kTag);
  RegisterCommand("fail", Fails, 0, &kTag);

  const std::string text(reinterpret_cast<const char*>(data), size);
  ExecuteCommandLine(text.c_str());

  CommandList* list = nullptr;
  if (CompileCommandList(text.c_str(), &list) == kResultOk) {
    ButtonCommandDown(list);
    ButtonCommandUp(list);
    char shown[256] = "";
    CommandListText(list, shown, sizeof shown);
    FreeCommandList(list);
  }

  // Two bytes a key: typed characters, pressed and released keys.
  for (std::size_t i = 0; i + 1 < size && i < 4096; i += 2)
    ConsoleEditKey(std::uint16_t(data[i] | (data[i + 1] << 8)));

  ConsoleShutdown();
  FreeCommandRegistry();
  return 0;
}
