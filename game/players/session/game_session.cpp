/*
 * Takes a game from launch to deletion and moves its clock in between. GameSessionLaunch deletes
 * the running game, builds a new session, lets GameSessionStart go through the step table, and
 * then executes the menus' choices as console lines against the started game. After that
 * GameSessionFrame cuts the passed time at the tick boundaries, handing the stretches between them
 * to GameSessionAdvance and the boundaries to GameSessionTick. Both work on the clock in
 * g_worldSettings, and other code reaches the session through g_currentGame. Constructor and
 * destructor reset the same globals and object lists, so the old game has to be gone before the
 * next one is constructed.
 */
#include "game/players/session/game_session.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "game/app/app.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/core/data/db_schema.h"
#include "game/core/sound/music.h"
#include "game/core/screen/panels.h"
#include "game/core/screen/screen_binding.h"
#include "game/app/scripted_run.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/ui_data.h"
#include "game/net/net_session.h"
#include "game/players/participant.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/players/session/session_map.h"
#include "game/players/session/world_state_hash.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/defences/defences.h"
#include "game/world/bases/men.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/game_object.h"
#include "game/world/complexes/gate_kind.h"
#include "game/world/complexes/station_kinds.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects.h"
#include "game/world/units/units.h"
#include "interface/map_data.h"

GameSession* g_currentGame = nullptr;

namespace {
// The music follows the game in play through this question.
MusicGame MusicGameNow() {
  if (!g_currentGame) return MusicGame::kNone;
  return g_currentGame->JetOnly() ? MusicGame::kJetOnly : MusicGame::kMixed;
}
// The variable exists only for its initializer: the comma expression registers the question during
// static initialization and then yields true.
[[maybe_unused]] const bool s_musicGameQuery = (SetMusicGameQuery(MusicGameNow), true);
}  // namespace
std::uint8_t g_winnerTeam = kNoTeam;
std::uint8_t g_localTeamWon = 0;
std::uint8_t g_gameDrawn = 0;
std::int32_t g_gamePaused = 0;
// Only a request: GameSessionFrame turns it into a real pause (g_gamePaused) at its next call, and
// lifts the pause when the request is gone.
std::uint8_t g_pauseRequested = 0;
std::uint8_t g_cheatUsed = 0;
std::uint32_t g_noObjectHandle = 0;

namespace {

WorldSettings& Ws() { return g_worldSettings; }
// Signed, so that differences and comparisons with the signed deadlines work without mixing in
// unsigned arithmetic.
std::int32_t Clock() { return std::int32_t(g_worldSettings.gameTimeMs); }

// 1000 / prefs.keys_per_second; a rate below 1 cannot divide the second, and one
// above 1000 would make ticks of 0 ms that never let the clock move: either gives the
// default 8 ticks a second.
std::uint32_t TickLength() {
  int rate = g_worldSettings.prefs.keys_per_second;
  if (rate < 1 || rate > 1000) {
    ConsolePrintf("ERROR: prefs.keys_per_second is %d, it must lie between 1 and 1000; 8 is used.", rate);
    rate = 8;
  }
  // Integer division: 8 gives 125 ms, 1000 gives 1 ms, and 30 gives 33 ms, a little more than 30
  // ticks a second.
  return std::uint32_t(1000 / rate);
}

// Does nothing while the screen module's table has no such entry, so a start also works without
// it; TeamColour does the same.
void PlayerColour(int index, int entry) {
  if (g_screenApi.SetPlayerColorEntry) g_screenApi.SetPlayerColorEntry(index, entry);
}
void TeamColour(int index, int entry) {
  if (g_screenApi.SetTeamColorEntry) g_screenApi.SetTeamColorEntry(index, entry);
}

// Does not test whether the game is paused already; callers check g_gamePaused first, so sounds
// and music are paused once per pause.
void PauseNow() {
  g_soundManager.SoundPauseAll();
  MusicPause();
  g_gamePaused = 1;
}
void ResumeNow() {
  g_soundManager.SoundResumeAll();
  MusicResume();
  g_gamePaused = 0;
}

// Deletes the current game, its local players and their views.
void DeleteCurrentGame() {
  GameSession* game = g_currentGame;
  if (!game) return;
  // The game goes before the players: its destructor clears their participant pointers, so the
  // update and the deletion below no longer reach into freed records.
  delete game;
  g_currentGame = nullptr;
  UpdateAllPlayers();
  DeleteLocalPlayers();
  FadeTo(0.0f, 1000);
}

std::size_t Count(const ListHead& list) { return list.Count(); }

// Unlinks and returns the k-th participant. The list ends in a node whose next is null, which is
// also what first() gives on an empty list, so a k past the end yields null.
Participant* TakeNth(ListHead& list, std::size_t k) {
  ListNode* n = list.first();
  for (std::size_t i = 0; i < k && n->next; ++i) n = n->next;
  if (!n->next) return nullptr;
  ListNodeUnlink(n);
  return n->Owner<Participant>();
}

// The real steps of the start.
bool MapHasBunkers() { return ComplexFirstOfKind(kComplexKindBunker) != nullptr; }
// These wrappers give the builders the parameterless signature that the step table needs.
Result StepGateMovers() { return BuildGateMoverPool(); }
Result StepBunkers() { return BuildBunkers(); }
Result StepCarriers() { return BuildCarriers(g_carrierManager); }
Result StepVehicles() { return RosterCreateVehicles(); }
Result StepSubmarine() { return BuildSubmarine(nullptr); }
Result StepHulks() { return BuildHulkPool(g_wreckManager); }
Result StepFlags() { return BuildFlags(); }
Result StepMen() { return BuildMen(); }
Result StepMines() { return BuildMinePool(g_mineManager); }
Result StepTurrets() { return BuildTurretPool(nullptr); }
Result StepSamSites() { return BuildSamSitePool(nullptr); }
Result StepGuntowers() { return BuildGuntowerPool(nullptr); }
Result StepRockets() { return BuildRocketPool(nullptr); }
Result StepMissiles() { return BuildMissilePool(nullptr); }
Result StepMortarShells() { return BuildMortarShellPool(nullptr); }
Result StepTorpedoes() { return BuildTorpedoPool(nullptr); }

}  // namespace

// Filled by position, so the order must match the members of GameStartSteps. Most entries share
// one function type, and the compiler would accept two of them swapped.
const GameStartSteps kGameStartSteps = {
    SessionMapLoad, MapHasBunkers, StepGateMovers, StepBunkers,  StepCarriers, StepVehicles,  StepSubmarine, StepHulks,
    StepFlags,      StepMen,      StepMines,    StepTurrets,   StepSamSites,  StepGuntowers,
    StepRockets,    StepMissiles, StepMortarShells, StepTorpedoes,
};
// A copy, so changing a step here leaves kGameStartSteps intact to restore from.
GameStartSteps g_gameStartSteps = kGameStartSteps;

// ---------------------------------------------------------------------------
// The game description

void GameInfoWrite(const GameInfo& info, std::uint8_t out[kGameInfoBytes]) {
  // Cleared first, so behind a short map name no old bytes of the buffer get into the published
  // record.
  std::memset(out, 0, kGameInfoBytes);
  out[0] = info.marker;
  out[1] = info.versionMajor;
  out[2] = info.versionMinor;
  out[3] = info.mode;
  out[4] = info.flagsToWin;
  // The map name: 15 characters at most and a 0; bytes 21 to 23 stay zero.
  std::memcpy(out + 5, info.mapName, strnlen(info.mapName, sizeof info.mapName - 1));
  StoreU32(out + 24, info.mapCrc);
  out[28] = info.scheme;
  out[29] = info.teamCount;
  out[30] = info.playerCount;
  out[31] = info.participantsInPlay;
}

bool GameInfoRead(GameInfo* info, const std::uint8_t* data, std::size_t size) {
  // A longer block is accepted, and only its first 32 bytes are read.
  if (!data || size < kGameInfoBytes) return false;
  ByteReader r(data, kGameInfoBytes);
  // Read into a local record and copied at the end, which keeps the caller's record untouched on
  // failure.
  GameInfo g;
  g.marker = r.U8();
  g.versionMajor = r.U8();
  g.versionMinor = r.U8();
  g.mode = r.U8();
  g.flagsToWin = r.U8();
  r.Bytes(g.mapName, sizeof g.mapName);
  g.mapName[sizeof g.mapName - 1] = 0;  // a name without its 0 is cut at 15
  r.Bytes(g.reserved21, sizeof g.reserved21);
  g.mapCrc = r.U32();
  g.scheme = r.U8();
  g.teamCount = r.U8();
  g.playerCount = r.U8();
  g.participantsInPlay = r.U8();
  if (!r.ok()) return false;
  *info = g;
  return true;
}

// ---------------------------------------------------------------------------
// Construction and destruction

GameSession::GameSession() {
  ActiveObjectListReset();
  result = kResultOk;
  ownMemberId = 0;
  state = kSessionBuilding;
  g_gameSpeed = 1.0f;
  info = GameInfo{};
  // All records begin in the free list; the start relinks the ones that are in play on the loaded
  // map.
  for (Participant& p : participants) freeParticipants.AddTail(&p.sessionLink);
  g_noObjectHandle = 0;
  Ws().tickMs = TickLength();
  g_winnerTeam = kNoTeam;
  g_localTeamWon = 0;
  // Taken once, at construction. GameSessionLaunch therefore stores the menu's join time in the
  // preferences before it creates the session.
  joinDeadline = g_worldSettings.prefs.join_time;
  g_gameDrawn = 0;
  RosterClear();
  g_cheatUsed = 0;
  endState = kSessionRunning;
  endTime = 0;
  if (g_gamePaused) ResumeNow();
}

GameSession::~GameSession() {
  RosterFill();
  // Cleared before the teams and objects are freed, so code running during their destruction finds
  // no current game. The test spares a different session that has become the current one.
  if (g_currentGame == this) g_currentGame = nullptr;
  while (TeamList* team = teams.FirstOwner<TeamList>()) TeamListFree(team);
  EffectRunsFreeAll();
  FreeAllObjects();
  ActiveObjectListReset();
  PyroListFree();  // the effects and the list, which the next game makes anew
  g_gamePaused = 0;
  g_pauseRequested = 0;
  MusicStop();
  PanelHide(&g_panel);
  // The players outlive the game: they no longer control its records.
  for (Participant& p : participants)
    if (p.player && p.player->participant == &p) p.player->participant = nullptr;
}

// ---------------------------------------------------------------------------
// The start

Result GameSession::GameSessionStart(const char* mapName, int teamCount, char scheme, int gameKind, int flagsToWin,
                                     int maxPlayers, std::uint32_t modeFlags) {
  // Expects a freshly constructed session: the team count is counted up from 0 and the team
  // records are added to an empty list.
  std::memset(info.mapName, 0, sizeof info.mapName);
  if (mapName) std::memcpy(info.mapName, mapName, strnlen(mapName, sizeof info.mapName - 1));
  // The computer player's clocks run on this game's clock, which starts at 0 again.
  ComputerPlayerRunReset();
  // Only the bits 0x40 and 0x80 of the flags pass, joined with the three kind bits: flags 0x40 and
  // kind 1 give 0x41.
  info.mode = std::uint8_t((modeFlags & 0xC0) | (std::uint32_t(gameKind) & kGameKindMask));
  // No game is current while the map loads; the pointer is set once the load has succeeded.
  g_currentGame = nullptr;
  if (teamCount < 2) info.mode |= kGameNoTeams | kGameAutoTeams;
  Ws().world.scheme = std::uint8_t(scheme);
  int inPlay = 0;
  int teamsWanted = 0;

  // Runs to the last step on the first failure.
  auto start = [&]() -> Result {
    const int kind = Kind();
    // The letter picks the map variant for the kind asked for, before a map without bunkers can
    // change the kind below.
    const char letter = kind >= kGameKindJetDuel ? 'j' : kind == kGameKindSingle ? 's' : 'p';
    if (!mapName) return kResultFail;
    if (Result r = g_gameStartSteps.mapLoad(mapName, letter); r != kResultOk) {
      g_appState = kAppStateCannotLoadMap;
      return r;
    }
    // A multiplayer or single-player map without bunkers becomes a jet duel: the two low bits are
    // cleared and bit 2 is set, so mode 0x41 turns into 0x44. JetOnly() answers true from here on,
    // which decides the branches below.
    if (!g_gameStartSteps.mapHasBunkers() && kind <= kGameKindSingle)
      info.mode = std::uint8_t((info.mode & ~0x03) | 0x04);
    // Read back after the load, because the load may have replaced the scheme that was passed in.
    info.scheme = Ws().world.scheme;
    const MapData* map = TerrainBoundMap();
    info.mapCrc = map ? map->crc : 0;
    g_currentGame = this;
    tickNumber = 0;
    Ws().tickMs = TickLength();
    // Next tick and clock both stand at 0, so the first frame runs tick 0 at time 0 before any
    // time passes.
    Ws().nextTickMs = 0;
    Ws().gameTimeMs = 0;
    Ws().tick = 0;
    SetTickTime(0);
    Ws().frameTimeSumMs = 0;
    if (!g_pyroList) PyroListCreate(g_worldSettings.prefs.max_pyro);
    // A participant's index in the array is its colour.
    for (int c = 0; c < kMaxParticipants; ++c) ParticipantSetColour(&participants[c], c);

    const GameStartSteps& steps = g_gameStartSteps;
    if (!JetOnly()) {
      if (map)
        for (int i = 0; i < map->complexCount; ++i) SessionSetComplexTeam(map, i, kNoTeam);
      if (Result r = ComplexKindsStart(); r != kResultOk) return r;
      // The menu gives the detail to keep and the call takes the remainder: detail 70 passes 30,
      // and without menu data 100 is passed.
      NatureThin(100 - (g_pUiData ? g_pUiData->objectDetail : 0));
      // The order counts: the participants' bunker and carrier fields are examined right after
      // these steps. The first error ends the whole start.
      for (auto step : {steps.buildGateMoverPool, steps.buildBunkers, steps.buildCarriers, steps.rosterCreateVehicles})
        if (Result r = step(); r != kResultOk) return r;
      bool bunkerAndCarrier = false;
      for (Participant& p : participants) {
        if (!p.carrier) ParticipantLoseCarrier(&p);
        // Every record is unlinked, but only those with a bunker are linked again. The others end
        // up in no list, so nobody can be given them from the free list.
        ListNodeUnlink(&p.sessionLink);
        if (p.bunker) {
          freeParticipants.AddTail(&p.sessionLink);
          ++inPlay;
          if (p.carrier) bunkerAndCarrier = true;
        }
      }
      if (bunkerAndCarrier)
        for (Participant& p : participants)
          if (p.bunker && !p.carrier) ConsolePrintf("Warning: Player %d only has a bunker.", p.colour);
      // Only sides with a bunker count here; one that has just a carrier does not.
      if (inPlay < 2) {
        ConsolePrintf("ERROR: Map must have at least two players.");
        return kResultFail;
      }
    } else {
      ComplexKindsReset();
      ComplexGridClear();
      // A jet duel needs no bunkers, so all the records are in play.
      inPlay = kMaxParticipants;
      if (Result r = steps.rosterCreateVehicles(); r != kResultOk) return r;
      for (Participant& p : participants) {
        ListNodeUnlink(&p.sessionLink);
        freeParticipants.AddTail(&p.sessionLink);
      }
    }
    info.playerCount = std::uint8_t(inPlay);
    info.participantsInPlay = std::uint8_t(inPlay);

    int t = teamCount;
    // A count of 0, above 4 or above the sides in play becomes one team per side. With 6 in play,
    // 3 stays 3, while 5 becomes 6, which is too many for real teams below and gives a game
    // without teams.
    if (t == 0 || t > inPlay || t > 4) t = inPlay;
    if (t < 2) t = 2;
    teamsWanted = t;
    // 0 asks for the flags of all the enemy teams, and a larger wish is cut to that number: with 4
    // teams, 0 and 5 both give 3, while 2 stays 2.
    info.flagsToWin = std::uint8_t(flagsToWin != 0 ? std::min(flagsToWin, t - 1) : t - 1);

    TeamColour(16, 25);
    PlayerColour(16, 25);
    // Real teams need 2 to 4 of them and no kGameNoTeams. With kGameAutoTeams set, one team per
    // side also counts as a game without teams.
    if (t >= 2 && t <= 4 && !(info.mode & kGameNoTeams) && !(t == inPlay && (info.mode & kGameAutoTeams))) {
      for (int i = 0; i < t; ++i) TeamColour(i, i);
      for (int i = 0; i < kMaxParticipants; ++i) PlayerColour(i, 25);
    } else {
      info.mode |= kGameNoTeams;
      for (int i = 0; i < kMaxParticipants; ++i) {
        PlayerColour(i, 25);
        TeamColour(i, 25);
      }
    }
    // Without teams every participant is its own team, numbered by its colour: each
    // colour in play gets its record, so a side whose colour lies above the team
    // count still has a team to join (its bunker, carrier and buildings take it).
    if (info.mode & kGameNoTeams) {
      for (ListNode* n = freeParticipants.first(); n->next; n = n->next) {
        if (!TeamListInit(this, n->Owner<Participant>()->colour)) return kResultFail;
        // Counts the records really created; GameSessionAssignTeams spreads the participants over
        // this number.
        ++info.teamCount;
      }
    } else {
      for (int i = 0; i < t; ++i) {
        if (!TeamListInit(this, i)) return kResultFail;
        ++info.teamCount;
      }
    }

    if (Result r = steps.buildSubmarine(); r != kResultOk) return r;
    if (!JetOnly()) {
      // A mixed game assigns the teams before the pools are built, a jet duel only after its two
      // pools.
      GameSessionAssignTeams();
      for (auto step : {steps.buildHulkPool, steps.buildFlags, steps.buildMen, steps.buildMinePool,
                        steps.buildTurretPool, steps.buildSamSitePool, steps.buildGuntowerPool, steps.buildRocketPool,
                        steps.buildMissilePool, steps.buildMortarShellPool, steps.buildTorpedoPool})
        if (Result r = step(); r != kResultOk) return r;
    } else {
      for (auto step : {steps.buildHulkPool, steps.buildMissilePool})
        if (Result r = step(); r != kResultOk) return r;
      GameSessionAssignTeams();
    }
    // 0 means no limit. Only the player limit drops: with 8 in play and a maximum of 4,
    // playerCount becomes 4 and participantsInPlay stays 8.
    if (maxPlayers != 0 && maxPlayers < inPlay) info.playerCount = std::uint8_t(maxPlayers);
    ObjectTypeTableBuild();
    g_soundManager.SoundReloadBuffers();
    MusicStart();
    RosterCountAssets(this);
    ChatReset();
    return kResultOk;
  };
  (void)teamsWanted;
  result = start();
  // Set even when the start failed before it got that far, so that GameSessionLaunch can remove
  // the failed session through DeleteCurrentGame.
  g_currentGame = this;
  if (result != kResultOk) {
    if (mapName)
      ConsolePrintf("ERROR: Can't start \"%s\".", mapName);
    else
      ConsolePrintf("ERROR: No map loaded.");
  }
  // In the failed state GameSessionFrame returns at once and the clock stands still.
  state = result == kResultOk ? kSessionStarted : kSessionFailed;
  return result;
}

void GameSession::GameSessionAssignTeams() {
  ListHead scratch;
  while (Participant* p = freeParticipants.FirstOwner<Participant>()) {
    // A participant has a single link for the session's lists, so it must leave one list before it
    // enters another.
    ListNodeUnlink(&p->sessionLink);
    p->team = kNoTeam;
    scratch.AddTail(&p->sessionLink);
  }
  std::size_t headerSize = 0;
  const std::uint8_t* header = LoadedMapHeader(&headerSize);
  const bool randomOrder = MapRandomTeamOrder(header, headerSize);
  const int teamTotal = info.teamCount > 0 ? info.teamCount : 1;
  int assigned[kMaxTeams] = {};
  while (!scratch.empty()) {
    // Random order draws from those still waiting, so the divisor shrinks with each turn; plain
    // order takes the first each time.
    const std::size_t k = randomOrder ? std::size_t(Random()) % Count(scratch) : 0;
    Participant* p = TakeNth(scratch, k);
    if (info.mode & kGameNoTeams) {
      p->team = p->colour;
    } else {
      // The smallest team gets the participant, and on a tie the lowest number wins: five
      // participants on two teams go 0, 1, 0, 1, 0.
      int best = 0;
      for (int t = 1; t < teamTotal && t < kMaxTeams; ++t)
        if (assigned[t] < assigned[best]) best = t;
      p->team = std::uint8_t(best);
      ++assigned[best];
    }
    freeParticipants.AddTail(&p->sessionLink);
  }
  if (Kind() != kGameKindSingle && !freeParticipants.empty()) {
    // The rotation moves 0 to count - 1 participants from the front to the back: A B C with k = 1
    // becomes B C A. Teams stay as assigned; only the order of the free list changes.
    const int k = Random() % int(Count(freeParticipants));
    for (int i = 0; i < k; ++i) {
      ListNode* first = freeParticipants.first();
      ListNodeUnlink(first);
      freeParticipants.AddTail(first);
    }
  }
}

// ---------------------------------------------------------------------------
// Clock, ticks and frames

int GameSession::GameSessionFrame() {
  if (state != kSessionStarted) return state;
  // A pause request counts only while the game is undecided. After the end the pause is lifted, so
  // the end screen keeps running.
  if (g_pauseRequested && endState == kSessionRunning) {
    if (!g_gamePaused) PauseNow();
    return state;
  }
  if (g_gamePaused) ResumeNow();
  const std::int32_t cap = g_worldSettings.prefs.max_game_update_time;
  const std::int32_t frame = std::int32_t(Ws().frameMs);
  // Time beyond the cap is dropped and not caught up later: with a cap of 200 ms, a frame of 500
  // ms moves the game by 200 ms.
  const std::int32_t step = frame < cap ? frame : cap;
  const std::int32_t start = Clock();
  const std::int32_t target = start + (step > 0 ? step : 0);
  // With 125 ms ticks, the clock at 100 and a step of 200, the target is 300: advance 25, tick at
  // 125, advance 125, tick at 250. The remaining 50 ms follow after the loop. A tick that falls
  // exactly on the target still runs in this frame.
  while (target >= std::int32_t(Ws().nextTickMs)) {
    const std::int32_t d = std::int32_t(Ws().nextTickMs) - Clock();
    // The difference is 0 at the first tick, where no time has passed and the objects need no
    // frame update.
    if (d != 0)
      GameSessionAdvance(d);
    else
      SetTickTime(0);
    GameSessionTick();
  }
  if (target != Clock()) GameSessionAdvance(target - Clock());
  // The pieces above each set their own tick time; from here it is the game time of the whole
  // frame, which the pyro update needs.
  SetTickTime(std::uint32_t(Clock() - start));
  PyroListUpdate();
  if (Clock() > joinDeadline && !(info.mode & kGameJoinClosed)) GameSessionCloseJoin();
  if (endState == kSessionRunning) {
    if (drawCheckRequested) GameSessionCheckDraw();
    // A winner is tested before a draw, so the win counts when both are set in one frame. The end
    // screen starts with the next frame.
    if (g_winnerTeam != kNoTeam)
      GameSessionEnd(g_localTeamWon ? 9 : 10);
    else if (g_gameDrawn)
      GameSessionEnd(11);
  } else {
    GameSessionEndScreen();
  }
  return state;
}

void GameSession::GameSessionTick() {
  MusicResetCues();
  // Tick code works with the full tick length, whatever piece of the frame was advanced before it.
  SetTickTime(Ws().tickMs);
  Ws().nextTickMs = Ws().gameTimeMs + Ws().tickMs;
  for (ListNode* n = joinedParticipants.first(); n->next;) {
    // Fetched before the participant's tick, so the walk can go on even if the participant leaves
    // the list during it.
    ListNode* next = n->next;
    Participant* p = n->Owner<Participant>();
    if (JetOnly())
      JetModeParticipantTick(p);
    else
      ParticipantTick(p);
    if (p->player) p->player->TickControl();
    // An expiry of 0 means the input has no time limit. Otherwise it falls back to the neutral
    // input at the first tick later than the expiry time.
    if (p->inputExpiry != 0 && Clock() > p->inputExpiry) {
      p->inputExpiry = 0;
      p->input = ParticipantInput{};
    }
    n = next;
  }
  if (!JetOnly()) ComplexKindsTick();
  TickAllObjects();
  if (joinClosedTime > 0) GameSessionRemoveAbsent();
  // The trace numbers ticks from 0: tick n runs at n tick lengths.
  // A network game traces its messages instead (the machines' worlds differ).
  if (RunTraceActive() && !g_netGame) RunTraceTick(tickNumber, Ws().gameTimeMs, WorldStateHash(*this));
  // Raised only after the trace, so the trace sees the number of this tick and later code the
  // count of finished ticks.
  ++tickNumber;
  Ws().tick = tickNumber;
}

void GameSession::GameSessionAdvance(std::int32_t ms) {
  // The clock moves first, so the objects, effects and cameras updated below already see the new
  // time.
  Ws().gameTimeMs += std::uint32_t(ms);
  SetTickTime(std::uint32_t(ms));
  FrameAllObjects();
  RadarDishesUpdate();
  EffectRunsUpdate();
  UpdateAllCameras();
}

int GameAppState() { return g_appState; }
void GameSetAppState(int state) { g_appState = state; }
void GameSetTickTime(std::uint32_t ms) { SetTickTime(ms); }
bool GameTraceActive() { return RunTraceActive(); }
void GameTraceTick(std::uint32_t tick, std::uint32_t gameMs, std::uint64_t hash) { RunTraceTick(tick, gameMs, hash); }
void GameTraceText(const char* line) { RunTraceText(line); }

// Leaves g_pauseRequested alone, so it suits a session with its own frame: the plain
// GameSessionFrame would lift a pause that nobody requested.
void GamePause() {
  if (!g_gamePaused) PauseNow();
}
void GameResume() {
  if (g_gamePaused) ResumeNow();
}

// ---------------------------------------------------------------------------
// Launch and deletion

namespace {

// Declared separately because GCC does not accept the attribute behind the parameter list of a
// definition. It lets the compiler check the arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Longer lines are cut at 255 characters.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

// Only collects the lines and executes none, so the choices are all read before the first command
// can change anything.
std::vector<std::string> GameLaunchLines(const GameSession* game, int launchKind) {
  std::vector<std::string> lines;
  auto Run = [&lines](const std::string& line) { lines.push_back(line); };
  static const UiData kDefaults{};
  const UiData& ui = g_pUiData ? *g_pUiData : kDefaults;
  int n = ui.localPlayerCountLess1 + 1;
  if (n < 1) n = 1;
  if (game->info.mode & kGameOneLocalPlayer) n = 1;
  for (int i = 1; i <= n && i <= 4; ++i) {
    std::string line = Format("player %d on", i);
    // A choice outside 1 to 4 adds no team option and leaves the team to the join.
    const int team = ui.localPlayerTeam[i - 1];
    if (team >= 1 && team <= 4) line += Format(" -t%d", team);
    line += Format(" -c%d", ui.localPlayerColorIndex[i - 1]);
    Run(line);
  }
  // Four local players use up the local slots, including the one the computer player needs. The
  // count is also cut to 4 for the loop over the control modes.
  if (n >= 4) {
    n = 4;
  } else {
    const int kind = game->Kind();
    const bool multi = kind == kGameKindMulti, single = kind == kGameKindSingle;
    const bool wanted = (ui.netComputerOpponent && multi) || (ui.computerOpponent && single);
    // In a network game only the host adds the computer player, so the machines do not each bring
    // their own.
    if (wanted && (!NetSessionConnected() || NetSessionHost()) && launchKind != kGameKindJetDuel &&
        !(game->info.mode & kGameOneLocalPlayer)) {
      // One byte longer than the name field and zeroed, so the copy ends in a 0 even if the field
      // has none.
      char name[sizeof game->info.mapName + 1] = {};
      std::memcpy(name, game->info.mapName, sizeof game->info.mapName);
      std::uint8_t* block = LoadMapFile(name, multi ? 'p' : 's');
      // The map must have room for the local players and one more: two local players need a map
      // for at least three.
      if (block && MapPlayerCount(block, MapHeaderSize(block)) >= n + 1) {
        Run("cpuplayer on");
        const int level = multi ? ui.netComputerSkill : ui.computerSkill;
        // Steps of 25 give the modes: 0 is mode 1, 50 is mode 3 and 99 is mode 4. 100 would come
        // out as 5, so it is held at 4.
        Run(level == 100 ? std::string("cpmode 4") : Format("cpmode %d", level / 25 + 1));
      }
      FreeMapFile(block);
    }
  }
  for (int i = 1; i <= n; ++i) {
    Run(Format("helimode %d %s", i, OnOff(ui.heliMode != 0)));
    Run(Format("jetmode %d %s", i, OnOff(ui.jetMode != 0)));
  }
  // The cheat and defence switches apply only while no network session is connected.
  if (!NetSessionConnected()) {
    if (ui.godMode) Run("god! on");
    if (!NetSessionConnected()) {
      if (!ui.turretsOn) Run("turrets! off");
      if (!ui.samSitesOn) Run("sams! off");
      if (!ui.gunTowersOn) Run("guns! off");
      if (ui.unlimitedAmmo > 0) Run("ammo! on");
      if (ui.unlimitedFuel > 0) Run("fuel! on");
      if (ui.carrierCheat > 0) Run("carrier! on");
      if (ui.vehiclesCheat > 0) Run("vehicles! on");
    }
  }
  Run(Format("centerturret %s", ui.centerTurret ? "all on" : "all off"));
  Run(Format("crosshairs %s", OnOff(ui.crosshairs != 0)));
  const int low = g_worldSettings.prefs.min_window_scale;
  // Maps the menu's 0 to 100 onto the range from the smallest size to 100: with a minimum of 40,
  // 50 gives 60 * 50 / 100 + 40 = 70.
  Run(Format("size %d", (100 - low) * ui.viewSize / 100 + low));
  Run(Format("cdaudio %s", OnOff(ui.musicLevel != 0)));
  Run(Format("volume %d", ui.soundVolume));
  Run(Format("detail auto %d", ui.autoDetail));
  return lines;
}

Result GameSessionLaunch(const char* mapName, int teamCount, char scheme, int gameKind, int flagsToWin,
                         int maxPlayers, std::uint32_t modeFlags) {
  // Must come before the new session is constructed, because the old one's destructor frees the
  // shared objects, effects and pyro list.
  DeleteCurrentGame();
  ChatReset();
  // The controls script runs before the next game. A game launched from the command
  // line starts before the start-up's own run of it, and its players join and enter
  // the bunker during this launch: without this they would have no control bindings
  // until their first vehicle was lost.
  if (g_controlsPending) {
    g_controlsPending = 0;
    ExecuteCommandLine("exec controls.cfg");
  }
  g_playerJoined = 0;
  g_appState = kAppStateStartGame;
  FadeTo(0.0f, 1000);
  if (g_pUiData) {
    // Times in milliseconds, from 1 to 20 minutes. The last choice is the largest 32-bit value,
    // which the signed clock cannot exceed, so the deadline does not close joining. Other choices
    // keep the preference as it is.
    switch (g_pUiData->joinTimeChoice) {
      case 1: g_worldSettings.prefs.join_time = 60000; break;
      case 2: g_worldSettings.prefs.join_time = 300000; break;
      case 3: g_worldSettings.prefs.join_time = 600000; break;
      case 4: g_worldSettings.prefs.join_time = 1200000; break;
      case 5: g_worldSettings.prefs.join_time = 2147483647; break;
      default: break;
    }
  }
  // Connected, the game is the network variant: the host starts it, a client (no map
  // name) enters the game its host published.
  const bool networked = NetSessionConnected();
  GameSession* game = networked ? NetGameSessionNew() : new (std::nothrow) GameSession;
  // The answer when no session could be allocated; otherwise one of the two starts overwrites it.
  Result r = kResultOutOfMemory;
  if (game && networked && !mapName)
    r = NetGameSessionClientStart(game);
  else if (game)
    r = game->GameSessionStart(mapName, teamCount, scheme, gameKind, flagsToWin, maxPlayers, modeFlags);
  if (r == kResultOk && g_currentGame) {
    // Runs only after a successful start, since the players that these lines add join the current
    // game.
    for (const std::string& line : GameLaunchLines(g_currentGame, gameKind)) ExecuteCommandLine(line.c_str());
    JoyCamResetPose();
    ChatReset();
    g_gameSpeed = 1.0f;
    // A single-player game without its computer opponent counts as played with a cheat.
    if (!g_computerPlayer && g_currentGame->Kind() == kGameKindSingle) g_cheatUsed = 1;
    return kResultOk;
  }
  // DeleteCurrentGame reaches only the current game, so a session that did not become current is
  // deleted directly.
  if (!g_currentGame && game) delete game;
  DeleteCurrentGame();
  ChatReset();
  PanelHide(&g_panel);
  // A more precise error state set during the start is kept; anything outside the range of start
  // errors becomes the general one.
  if (g_appState < kAppStateCannotStart || g_appState > kAppStateHostTooOld) g_appState = kAppStateCannotStart;
  return r != kResultOk ? r : kResultFail;
}

void GameSessionDelete() {
  DeleteCurrentGame();
  ChatReset();
}

void GameDebugPrintf(const char* format, ...) {
  if (!(g_debugClassMask & 8)) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // The finished text goes through "%s", so a percent sign in it is not taken for a format again.
  ConsolePrintf("%s", line);
}

TeamList* GameTeamByIndex(int n) {
  if (!g_currentGame || n < 0) return nullptr;
  int i = 0;
  // The index is the position in the list and not the team number, which can differ when teams are
  // numbered by colour.
  for (ListNode* node = g_currentGame->teams.first(); node->next; node = node->next, ++i)
    if (i == n) return node->Owner<TeamList>();
  return nullptr;
}
