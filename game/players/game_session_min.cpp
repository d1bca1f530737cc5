// Until the game session exists no game ever runs.
#include "game/players/game_session.h"

GameSession* g_currentGame = nullptr;
