// The module's console commands ("crosshairs", "stats", "tally", "+tally", "-tally",
// "2mon") and the flags they switch.
#pragma once

#include "common/result.h"
#include "interface/console_command.h"

extern int crosshairsHidden;  // the world view draws no crosshairs
extern int statsShown;        // the stats view is on
extern int twoMonitorMode;    // the board stays active when the window is deactivated

extern const ConsoleCommandTable ModuleCommandTable[];

// On/off arguments: the first of "ONFonf" in the text, then "on" or "off" ignoring
// case; anything else toggles.
enum class Switch { kOn, kOff, kToggle };
Switch ReadSwitchArgument(const char* args);

// The table is registered through the host, with its address as owner tag, by the
// back end's RegisterModuleCommands (CoreRegisterCommands in back_end.h).

Result CrosshairsCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result StatsCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result TallyCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result TwoMonCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
