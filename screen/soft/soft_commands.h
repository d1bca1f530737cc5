// The software module's console commands: its own quality switches (perspective
// correction, low resolution, shadows), the front buffer, the line window, the
// display mode ("vid") and a dump of the loaded resource names ("grsave"), beside
// the commands every screen module shares with the core.
#pragma once

#include "interface/console_command.h"

// Fourteen rows and the closing empty row; every user value is 0.
inline constexpr int kSoftCommandCount = 14;
extern const ConsoleCommandTable SoftCommandTable[kSoftCommandCount + 1];

// Registers the table with the host (the table itself is the owner tag): the host's
// result, or 0x80004005 without a host.
Result RegisterSoftCommands();
// Removes every command registered under the table's tag: how many.
int UnregisterSoftCommands();

Result PerspectiveCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result TexInfoCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result DrawFrontCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result LineWindowCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result ShadowCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result ResolutionCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result VidCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result GrSaveCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
