// Console commands as the game and the screen modules register them.
//
// A handler is called with the command's lower-case name, its argument text (the rest
// of the command after the name, never null), the value given at registration and
// the command's own record, and answers a result code (0 for success).
#pragma once

#include <cstdint>

#include "common/result.h"

struct ConsoleCommand;

using ConsoleHandler = Result (*)(const char* name, const char* args, std::uintptr_t user,
                                  ConsoleCommand* command);

// One row of a command table; a table is an array of rows ended by a row whose name
// is null, registered and removed as a whole under one owner tag.
struct ConsoleCommandTable {
  const char* name;
  ConsoleHandler handler;
  std::uintptr_t user;
};
