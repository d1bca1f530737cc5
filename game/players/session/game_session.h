// The running game: the 16 participant records, the free and joined lists and the
// teams, the game description that other machines receive, the clock with its fixed
// tick, joining and scoring and the end of the game. Exactly one exists at a time,
// reached through g_currentGame (null between games).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/result.h"
#include "interface/player.h"

class Vehicle;

// The description of a game as it is published to the network group "Game": 32 bytes,
// written and read field by field (GameInfoWrite, GameInfoRead).
struct GameInfo {
  std::uint8_t marker = 0xFF;
  std::uint8_t versionMajor = 1;
  std::uint8_t versionMinor = 2;
  std::uint8_t mode = 0;        // game mode byte: kind in bits 0..2, kGameJoinClosed, ...
  std::uint8_t flagsToWin = 1;  // enemy flags a team must capture
  char mapName[16] = {};        // at most 15 characters and a 0
  std::uint8_t reserved21[3] = {};  // zeros
  std::uint32_t mapCrc = 0;     // CRC-32 of the loaded map's chunk block
  std::uint8_t scheme = 0;      // the map's scheme letter as the load left it
  std::uint8_t teamCount = 0;
  std::uint8_t playerCount = 0;  // the player limit: records in play, lowered to the maximum players
  std::uint8_t participantsInPlay = 0;  // refreshed by the host while the game runs
};
static_assert(sizeof(GameInfo) == 32);
static_assert(offsetof(GameInfo, mapName) == 5 && offsetof(GameInfo, mapCrc) == 24 &&
              offsetof(GameInfo, playerCount) == 30 && offsetof(GameInfo, participantsInPlay) == 31);
inline constexpr std::size_t kGameInfoBytes = 32;
// The 32 bytes of the record, little-endian.
void GameInfoWrite(const GameInfo& info, std::uint8_t out[kGameInfoBytes]);
// False (and the record untouched) when fewer than 32 bytes are given.
bool GameInfoRead(GameInfo* info, const std::uint8_t* data, std::size_t size);

// Game mode byte bits.
inline constexpr std::uint8_t kGameKindMask = 0x07;
inline constexpr std::uint8_t kGameJoinClosed = 0x08;
inline constexpr std::uint8_t kGameNoTeams = 0x10;
inline constexpr std::uint8_t kGameAutoTeams = 0x40;
inline constexpr std::uint8_t kGameOneLocalPlayer = 0x80;
// Game kinds: 0 multiplayer (".map"), 1 single player against the computer (".mas"),
// 4 and above the jet-only duels (".maj").
inline constexpr int kGameKindMulti = 0;
inline constexpr int kGameKindSingle = 1;
inline constexpr int kGameKindJetDuel = 4;

// GameSessionLaunch mode flags (also the bits of the mode byte they set).
inline constexpr std::uint32_t kLaunchAutoTeams = 0x40;
inline constexpr std::uint32_t kLaunchLobbyGame = 0x80;

// Session states.
inline constexpr std::int32_t kSessionBuilding = 0;
inline constexpr std::int32_t kSessionStarted = 1;
inline constexpr std::int32_t kSessionFailed = 2;
// endState while the game runs.
inline constexpr std::int32_t kSessionRunning = 24;

class GameSession {
 public:
  GameSession();  // GameSessionCtor
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // The operations in their slot order.
  virtual void GameSessionRemoveAbsent();
  virtual ~GameSession();  // GameSessionDestroy
  virtual Result GameSessionStart(const char* mapName, int teamCount, char scheme, int gameKind, int flagsToWin,
                                  int maxPlayers, std::uint32_t modeFlags);
  virtual int GameSessionFrame();
  virtual void GameSessionTick();
  virtual void GameSessionAdvance(std::int32_t ms);
  // Binds the player to a free record; answers the player's state afterwards (9 and
  // above: it failed).
  virtual int GameSessionJoinPlayer(Player* player, int requestedTeam, int requestedColourEntry);
  virtual void GameSessionAddPlayer(Participant* participant, Player* player, int memberByte, int team,
                                    int colourEntry, const char* name);
  virtual void GameSessionRemovePlayer(Player* player);
  virtual int GameSessionRequestVehicle(Participant* participant, int kind);
  virtual void GameSessionLaunchVehicle(Participant* participant);
  virtual void GameSessionSetInput(Participant* participant, const ParticipantInput& input, std::int32_t durationMs);
  virtual void GameSessionTeamWins(TeamList* team);
  virtual void GameSessionScoreKill(int killerColour, int victimColour);
  virtual void GameSessionAddTeamStat(int colour, int amount);
  virtual void GameSessionCloseJoin();
  virtual Vehicle* GameSessionNearestEnemy(int team, const float point[3], float heightBelow, float heightAbove,
                                           float radius, int reserved1, int reserved2, float* outDistance);
  virtual void GameSessionEnd(int code);
  virtual void GameSessionEndScreen();
  virtual void GameSessionCheckDraw();
  virtual int GameSessionSetJoinDeadline(std::int32_t gameTimeMs);

  // The free record a joining player gets (null: none), with its team, colour and
  // colour entry. In: the team asked for (16 any), the colour (16 any) and the entry
  // (above 20 any); out: what was settled. The network host uses it for remote
  // joiners too.
  Participant* GameSessionChooseSlot(int* team, int* colour, int* entry);

  // The team assignment of the start: balanced teams (or one per colour without
  // teams) over the free list, in the map's random or plain order, then a random
  // rotation of the free list except in single-player games.
  void GameSessionAssignTeams();

  ListHead freeParticipants;    // in play, not taken yet, in team-assignment order
  ListHead joinedParticipants;  // bound to a player, by colour ascending
  std::uint32_t tickNumber = 0;
  std::uint32_t ownMemberId = 0;
  std::int32_t state = kSessionBuilding;
  ListHead teams;               // TeamList records in team-number order
  Result result = kResultOk;
  Participant participants[kMaxParticipants];
  GameInfo info;
  std::int32_t joinDeadline = 0;
  std::int32_t joinClosedTime = 0;
  std::int32_t nextRemoveTime = 0;
  std::uint32_t absentColours = 0;
  std::uint16_t removeCursor = 0;
  std::uint8_t removedThisRound = 0;
  std::uint8_t drawCheckRequested = 0;
  std::int32_t endState = kSessionRunning;
  std::int32_t endTime = 0;
  std::int32_t logoCountdown = 0;
  std::int32_t viewCountdown = 0;

  // The console's switches for this game, read by the world objects and the
  // vehicles: unlimited ammunition, fuel, vehicles, an impervious carrier, and the
  // three kinds of defences.
  std::uint8_t unlimitedAmmo = 0;
  std::uint8_t unlimitedFuel = 0;
  std::uint8_t imperviousCarrier = 0;
  std::uint8_t unlimitedVehicles = 0;
  std::uint8_t turretsOn = 1;
  std::uint8_t samSitesOn = 1;
  std::uint8_t machineGunsOn = 1;

  int Kind() const { return info.mode & kGameKindMask; }
  bool JetOnly() const { return Kind() >= kGameKindJetDuel; }
};

// The running game, null between games.
extern GameSession* g_currentGame;

// True when a game runs and it is a jet-only duel.
inline bool GameIsJetOnly(const GameSession* game) { return game && game->JetOnly(); }

// Game state that the session sets up.
extern std::uint8_t g_winnerTeam;      // 16: none
extern std::uint8_t g_localTeamWon;
extern std::uint8_t g_gameDrawn;
extern std::int32_t g_gamePaused;      // sounds and music are paused
extern std::uint8_t g_pauseRequested;  // the "pause" command's request
extern std::uint8_t g_cheatUsed;       // a cheat switch was used in this game
extern std::uint32_t g_noObjectHandle; // the handle the jets use as no lock target

// The whole launch of a game from the "map" command (or the network layer, with a
// null map name): deletes a running game, builds and starts the new one, then runs
// the menus' choices as console lines. 0, or the start's error (0x80004005 when
// there was none but no game exists afterwards).
Result GameSessionLaunch(const char* mapName, int teamCount, char scheme, int gameKind, int flagsToWin,
                         int maxPlayers, std::uint32_t modeFlags);
// The console lines a launch runs after a successful start, from the menus' choices
// (UiData): the local players, the computer player when the map has room for it,
// their control options, the cheats and defences, and the view and sound options.
std::vector<std::string> GameLaunchLines(const GameSession* game, int launchKind);
// Deletes the current game if there is one, updates and deletes the local players,
// fades in; always resets the chat.
void GameSessionDelete();
// A console line only while the network debug class (8) is on.
void GameDebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The application state and the run trace, for the network variant of the session
// (which lies below the application shell).
int GameAppState();
void GameSetAppState(int state);
void GameSetTickTime(std::uint32_t ms);
bool GameTraceActive();
void GameTraceTick(std::uint32_t tick, std::uint32_t gameMs, std::uint64_t hash);
void GameTraceText(const char* line);

// Pausing as the network variant's frame does it (GameSessionFrame does the same).
void GamePause();
void GameResume();

// The n-th team record (from 0) of the current game, null when there are fewer.
TeamList* GameTeamByIndex(int n);
// The current game's record of team number `team`, null when it has none.
TeamList* GameTeamByNumber(int team);

// The steps of the start that other subsystems build, in the order the start runs
// them. The start calls them through this table so that a test can record the order;
// each answers 0 or the error that stops the start.
struct GameStartSteps {
  Result (*mapLoad)(const char* name, char letter);
  bool (*mapHasBunkers)();  // a complex of the bunker kind exists
  Result (*buildGateMoverPool)();
  Result (*buildBunkers)();
  Result (*buildCarriers)();
  Result (*rosterCreateVehicles)();
  Result (*buildSubmarine)();
  Result (*buildHulkPool)();
  Result (*buildFlags)();
  Result (*buildMen)();
  Result (*buildMinePool)();
  Result (*buildTurretPool)();
  Result (*buildSamSitePool)();
  Result (*buildGuntowerPool)();
  Result (*buildRocketPool)();
  Result (*buildMissilePool)();
  Result (*buildMortarShellPool)();
  Result (*buildTorpedoPool)();
};
// The real steps.
extern const GameStartSteps kGameStartSteps;
// The steps the start runs (kGameStartSteps unless a test changed them).
extern GameStartSteps g_gameStartSteps;
