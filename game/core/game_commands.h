// The game's console commands ("map", "player", "gamespeed", "detail", ...).
#pragma once

#include "common/result.h"

// Registers the game's command table at start-up. 0 or the registration's failure.
Result RegisterGameCommands();
