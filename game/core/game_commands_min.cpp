// Until the game's commands exist only "p" is there, which the shell runs before every
// run of the menus ("p all off") and which has no local players to switch yet.
#include "game/core/game_commands.h"

#include "game/core/console_commands.h"

namespace {

const char s_gameCommandsTag = 0;

Result PlayerCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) { return kResultOk; }

const ConsoleCommandTable kGameCommands[] = {
    {"p", PlayerCommand, 0},
    {nullptr, nullptr, 0},
};

}  // namespace

Result RegisterGameCommands() { return RegisterCommandTable(kGameCommands, &s_gameCommandsTag); }
