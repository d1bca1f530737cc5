// The running game as the engine core sees it. Only what the engine reads so far is
// declared here; the players' subsystem builds the game session itself.
#pragma once

#include <cstdint>

class GameSession {
 public:
  virtual ~GameSession() = default;
  // Low three bits: the game kind; 4 and above are the jet-only duels, in which no
  // flags exist and the music plays only the jet segment.
  std::uint8_t mode = 0;
};

// The running game, null between games.
extern GameSession* g_currentGame;

// True when a game runs and it is a jet-only duel.
inline bool GameIsJetOnly(const GameSession* game) { return game && (game->mode & 7) >= 4; }
