// The running game and the players, as the shell drives them: one frame of the current
// game, its deletion, the per-frame update of the players and their deletion.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "game/players/session.h"

class GameSession {
 public:
  virtual ~GameSession() = default;
  // One frame of the game (clock advance and the ticks that fall due); the game may
  // change g_appState from 24 to end itself.
  virtual void Frame() = 0;
};

// Nonzero while the running game is paused.
extern std::int32_t g_gamePaused;

// Destroys the current game when one exists (and clears g_currentGame), fades in;
// in every case clears the chat's per-game state.
void GameSessionDelete();
// The per-frame update of every player object.
void UpdateAllPlayers();
// Deletes every player object (shutdown).
void DeleteAllPlayers();
// Registers the console command "joycam". 0.
Result JoyCamRegister();
