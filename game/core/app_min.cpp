// Until the full start-up exists, the program prints its banner and stops.
#include "common/version.h"
#include "game/core/app.h"
#include "game/core/console_print.h"
#include "platform/files.h"
#include "platform/system.h"

plat::Window* g_mainWindow = nullptr;

int WinMain(const char* commandLine) {
  // Data is found relative to the program folder, wherever the program was started.
  plat::SetCurrentFolder(plat::ProgramFolder());
  ConsolePrintf("Tarvex II %s\n", kVersionLabel);
  (void)commandLine;
  return 0;
}
