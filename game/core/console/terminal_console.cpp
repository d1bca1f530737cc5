#include "game/core/console/terminal_console.h"

#include <string>

#include "game/core/console/console_commands.h"
#include "platform/system/terminal.h"
#include "platform/display/window.h"

namespace {

bool s_started = false;

void RunTerminalLines(void*) {
  std::string line;
  // One line per pump pass: a long paste runs over several frames, each command
  // seeing the frames the ones before it asked for.
  if (plat::ReadTerminalLine(line) && !line.empty()) ExecuteCommandLine(line.c_str());
}

}  // namespace

void StartTerminalConsole() {
  if (s_started || !plat::StandardInputIsTerminal()) return;
  plat::AddPumpHook(RunTerminalLines, nullptr);
  s_started = true;
}

void StopTerminalConsole() {
  if (!s_started) return;
  plat::RemovePumpHook(RunTerminalLines, nullptr);
  s_started = false;
}
