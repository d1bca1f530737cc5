/*
 * Gives the host a table of console commands and carries them out. Handlers flip the flags kept
 * here, which other parts of the module read (the window procedure tests twoMonitorMode), or pass
 * the request on to the tally. They answer kResultOk even when a command has no effect.
 */
#include "screen/core/module/module_commands.h"

#include <cstring>
#include <strings.h>

#include "interface/screen_exports.h"
#include "screen/core/draw/contents.h"
#include "screen/core/module/device.h"
#include "screen/core/module/module_state.h"

int crosshairsHidden = 0;
int statsShown = 0;
int twoMonitorMode = 0;

// The three tally names share one handler, which tells them apart by the first character; the null
// row ends the table.
const ConsoleCommandTable ModuleCommandTable[] = {
    {"crosshairs", CrosshairsCommand, 0},
    {"stats", StatsCommand, 0},
    {"tally", TallyCommand, 0},
    {"+tally", TallyCommand, 0},
    {"-tally", TallyCommand, 0},
    {"2mon", TwoMonCommand, 0},
    {nullptr, nullptr, 0},
};

Switch ReadSwitchArgument(const char* args) {
  if (!args) return Switch::kToggle;
  // The rest of the text must match in full: " off" gives kOff, but "on " with a trailing space
  // toggles.
  const char* at = std::strpbrk(args, "ONFonf");
  if (!at) return Switch::kToggle;
  if (strcasecmp(at, "on") == 0) return Switch::kOn;
  if (strcasecmp(at, "off") == 0) return Switch::kOff;
  return Switch::kToggle;
}

Result CoreRegisterCommands() {
  if (!g_screen.host || !g_screen.host->registerCommandTable) return kResultFail;
  return g_screen.host->registerCommandTable(ModuleCommandTable, ModuleCommandTable);
}

Result CoreUnregisterCommands() {
  if (!g_screen.host || !g_screen.host->unregisterCommands) return kResultFail;
  // Must be the address given as owner tag at registration.
  g_screen.host->unregisterCommands(ModuleCommandTable);
  return kResultOk;
}

Result CrosshairsCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  switch (ReadSwitchArgument(args)) {
    case Switch::kOn: crosshairsHidden = 0; break;
    case Switch::kOff: crosshairsHidden = 1; break;
    case Switch::kToggle: crosshairsHidden = !crosshairsHidden; break;
  }
  return kResultOk;
}

Result StatsCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  // The view is obtained before the flag flips, so a failure leaves statsShown as it was.
  View* stats = CreateStatsView();
  if (!stats) {
    ModulePrint("ERROR: Can't create stats window.");
    return kResultOk;
  }
  statsShown = !statsShown;
  ViewOn(stats, statsShown);
  ModulePrint("Stats window %s.", statsShown ? "On" : "Off");
  return kResultOk;
}

Result TallyCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  // The signed forms set the state outright and ignore any argument.
  if (name && name[0] == '+') {
    TallySetShown(1);
  } else if (name && name[0] == '-') {
    TallySetShown(0);
  } else {
    switch (ReadSwitchArgument(args)) {
      case Switch::kOn: TallySetShown(1); break;
      case Switch::kOff: TallySetShown(0); break;
      case Switch::kToggle: TallyToggle(); break;
    }
  }
  return kResultOk;
}

Result TwoMonCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  // The count is tested first because an empty hardware record has type 0, which equals
  // kDevBoardVoodoo.
  if (g_screen.hardware.boardCount < 1 || g_screen.hardware.boards[0].type != kDevBoardVoodoo) return kResultOk;
  twoMonitorMode = !twoMonitorMode;
  ModulePrint("Two Monitor Mode %s", twoMonitorMode ? "ON" : "OFF");
  // Switching on activates the board at once; switching off sends nothing, and the next
  // deactivation of the window takes effect again.
  if (twoMonitorMode && g_screen.screenEnabled) Device().SstControl(kDevControlActivate);
  return kResultOk;
}
