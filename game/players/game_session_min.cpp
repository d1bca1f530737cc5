// Until the game session and the players exist no game is ever created: deleting the
// game only deletes one that a caller made, and there are no players to update.
#include "game/players/game_session.h"

#include "game/core/panels.h"

GameSession* g_currentGame = nullptr;
std::int32_t g_gamePaused = 0;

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
