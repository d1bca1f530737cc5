// The core console commands: "alias" (a named command whose body is a compiled
// command text), "exec" (runs a script file of command lines), "help" (the help file
// or a keyword's help text from the settings database) and "help!" (every command).
#pragma once

#include <cstdint>

#include "common/result.h"
#include "interface/console_command.h"

// Registers "alias", "exec", "help" and "help!" under the registry's own tag; 0 at
// once when they are registered already; the first failure otherwise.
Result RegisterCoreCommands();

Result AliasCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result RunAlias(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result ExecCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result HelpCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result HelpListCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);

// The owner tag of every alias.
const void* AliasTag();

// Scripts may run scripts; deeper than this "exec" refuses (a script that runs itself).
inline constexpr int kExecDepthMax = 16;

// Longest file name "exec" also looks for below "CONFIG\".
inline constexpr int kExecNameMax = 240;

// The help file, relative to the working folder.
inline constexpr char kHelpFile[] = "data\\help.txt";
