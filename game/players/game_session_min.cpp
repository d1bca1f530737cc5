// Until the game session and the players exist no game is created here: deleting the
// game only deletes one that a caller made, there are no players to update, and a
// launch goes to the hook when one is set, else only loads the map (the ".mas" file
// for the single-player kind 1, ".maj" for the jet duels of kind 4 and above).
#include "game/players/game_session.h"

#include "game/core/console_print.h"
#include "game/core/panels.h"
#include "game/world/map/map_load.h"

GameSession* g_currentGame = nullptr;
std::int32_t g_gamePaused = 0;
GameSessionLaunchHook g_gameSessionLaunchHook = nullptr;

void GameSessionDelete() {
  if (!g_currentGame) return;
  delete g_currentGame;
  g_currentGame = nullptr;
  g_gamePaused = 0;
  FadeTo(0.0f, 1000);
}

void UpdateAllPlayers() {}
void DeleteAllPlayers() {}
Result JoyCamRegister() { return kResultOk; }

Result GameSessionLaunch(const char* mapName, int teamCount, char season, int gameKind, int flagsToWin,
                         int optionByte, std::uint32_t optionBits) {
  GameSessionDelete();
  if (g_gameSessionLaunchHook)
    return g_gameSessionLaunchHook(mapName, teamCount, season, gameKind, flagsToWin, optionByte, optionBits);
  const char letter = gameKind == 1 ? 's' : (gameKind == 4 ? 'j' : 'p');
  const Result r = MapLoad(&g_map, mapName, letter);
  if (r != kResultOk) ConsolePrintf("ERROR: Can't start \"%s\".", mapName ? mapName : "");
  return r;
}
