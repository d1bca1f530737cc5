// A console script run the way the game runs one, "exec" and all: any bytes as the
// file "fuzz.cfg" below the search folder, with the core commands (aliases, nested
// "exec", "help"), the real "bind" and a few quiet commands the script may call.
// Nothing may read past the script or the command buffers, and every alias, nested
// script and binding must end.
#include <cstdint>

#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/console/console_script.h"
#include "game/core/data/database.h"
#include "game/core/data/file_service.h"
#include "game/core/input/key_bindings.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

const char kTag = 0;
void QuietOutput(const char*, void*) {}
Result Quiet(const char*, const char*, std::uintptr_t, ConsoleCommand*) { return kResultOk; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = [] {
    const auto& f = fuzzsupport::ScratchFolder("console_script");
    g_fileService = CreateFileService();
    g_fileService->FileServiceAddFolder(f.string().c_str(), nullptr, 0, nullptr);
    SetConsoleOutputHook(QuietOutput, nullptr);
    DbInit();
    return f;
  }();
  fuzzsupport::WriteInput(folder / "fuzz.cfg", data, size);

  FreeCommandRegistry();
  RegisterCoreCommands();
  RegisterCommand("bind", BindCommand, 0, &kTag);
  for (const char* name : {"a", "b", "+fire", "-fire", "echo", "quit"}) RegisterCommand(name, Quiet, 0, &kTag);
  ExecuteCommandLine("exec fuzz.cfg");
  // Whatever the script bound runs once pressed and released. The binding is read anew
  // for the release, as the key pump does: the press may have rebound or unbound the key.
  for (auto& binding : g_keyBindings) {
    ButtonCommandDown(binding);
    ButtonCommandUp(binding);
  }
  UnbindAllKeys();
  FreeCommandRegistry();
  return 0;
}
