// The running game as the engine core sees it, and the players as the shell drives
// them: one frame of the current game, its deletion, the per-frame update of the
// players and their deletion. Only what the engine reads so far is declared here; the
// players' subsystem builds the game session itself.
#pragma once

#include <cstdint>

#include "common/result.h"

class GameSession {
 public:
  virtual ~GameSession() = default;
  // One frame of the game (clock advance and the ticks that fall due); the game may
  // change g_appState from 24 to end itself.
  virtual void Frame() {}

  // Low three bits: the game kind; 4 and above are the jet-only duels, in which no
  // flags exist and the music plays only the jet segment.
  std::uint8_t mode = 0;
};

// The running game, null between games.
extern GameSession* g_currentGame;

// True when a game runs and it is a jet-only duel.
inline bool GameIsJetOnly(const GameSession* game) { return game && (game->mode & 7) >= 4; }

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
