// The running game as the engine core sees it, and the players as the shell drives
// them: one frame of the current game, its deletion, the per-frame update of the
// players and their deletion. Only what the engine reads and the console commands
// drive is declared here; the players' subsystem builds the game session itself.
#pragma once

#include <cstdint>

#include "common/result.h"

struct Participant;
class Player;

// The launch settings of a game as the engine reads them.
struct GameInfo {
  char mapName[16] = {};
  std::uint8_t playerCount = 0;
};

// Game kind bits of GameSession::mode.
inline constexpr std::uint8_t kGameKindMask = 0x07;
inline constexpr std::uint8_t kGameJoinClosed = 0x08;

class GameSession {
 public:
  virtual ~GameSession() = default;
  // One frame of the game (clock advance and the ticks that fall due); the game may
  // change g_appState from 24 to end itself.
  virtual void Frame() {}
  // A participant asks for a vehicle of a kind 13..18; kind 12 destroys its current
  // vehicle (self-destruct). 1 when accepted.
  virtual int GameSessionRequestVehicle(Participant* participant, int kind) {
    (void)participant;
    (void)kind;
    return 0;
  }
  // Moves the join deadline (game time in ms); 0 when the game refuses.
  virtual int GameSessionSetJoinDeadline(std::uint32_t deadline) {
    joinDeadline = deadline;
    return 1;
  }
  // Takes a player into the game with a colour (0..19, 255 none) and a team (0..3,
  // 16 none); answers the player's state afterwards (9 and above: it failed).
  virtual int GameSessionJoinPlayer(Player* player, int colour, int team) {
    (void)player;
    (void)colour;
    (void)team;
    return 0;
  }

  // Low three bits: the game kind; 4 and above are the jet-only duels, in which no
  // flags exist and the music plays only the jet segment. Bit 0x08: closed to joining.
  std::uint8_t mode = 0;
  GameInfo info;
  std::uint32_t joinDeadline = 0;  // game time in ms
  std::uint8_t pauseRequest = 0;   // set by "pause"; the game's tick pauses or resumes

  // The game switches, read by the world objects and the vehicles, and the altered
  // mark that goes with every player's roster record once a test switch was used.
  std::uint8_t unlimitedAmmo = 0;
  std::uint8_t unlimitedFuel = 0;
  std::uint8_t imperviousCarrier = 0;
  std::uint8_t unlimitedVehicles = 0;
  std::uint8_t turretsOn = 1;
  std::uint8_t samSitesOn = 1;
  std::uint8_t machineGunsOn = 1;
  std::uint8_t altered = 0;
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

// GameSessionLaunch option bits.
inline constexpr std::uint32_t kLaunchAutoTeams = 0x40;
inline constexpr std::uint32_t kLaunchLobbyGame = 0x80;

// Starts (or joins) a game on a map: deletes a current game first. 0 when the game
// started or joined.
Result GameSessionLaunch(const char* mapName, int teamCount, char season, int gameKind, int flagsToWin,
                         int optionByte, std::uint32_t optionBits);

// Until the game session is built GameSessionLaunch hands its request to this hook;
// without one no game can start (tests set it).
using GameSessionLaunchHook = Result (*)(const char* mapName, int teamCount, char season, int gameKind,
                                         int flagsToWin, int optionByte, std::uint32_t optionBits);
extern GameSessionLaunchHook g_gameSessionLaunchHook;
