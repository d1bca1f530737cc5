// The game's console commands ("map", "player", "gamespeed", "detail", ...): the one
// road by which the menus, the lobby script, key and joystick bindings and the player
// at the console drive the game.
#pragma once

#include <cstdint>

#include "common/result.h"

// Registers the game's command table at start-up (the table is its own owner tag).
// 0 or the registration's failure.
Result RegisterGameCommands();
// The owner tag of the game's commands.
const void* GameCommandsTag();

// The number of the next "screenshot" file; 1 at start.
extern std::int32_t g_screenshotCounter;
// The self-destruct time of each local player slot (frame clock, ms); 0 at start.
extern std::uint32_t g_selfDestructTimes[4];
// Set by "fubar!": the next jeep chosen is the FUBAR jeep (the jeep resets it).
extern std::uint8_t g_fubarJeep;
// Toggled by "easter!"; read by the pyro effects.
extern std::uint8_t g_easterBits;

// What the "map" command calls to launch the game it describes: GameSessionLaunch
// (tests put a recorder here to see the command's arguments).
using MapLaunchFn = Result (*)(const char* mapName, int teamCount, char scheme, int gameKind, int flagsToWin,
                               int maxPlayers, std::uint32_t modeFlags);
extern MapLaunchFn g_mapCommandLaunch;
