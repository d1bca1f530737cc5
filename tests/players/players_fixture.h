// What the players' tests share: a game session that can be started without a map
// file, through start steps that record their order, a controller that records its
// ticks, and a vehicle whose activation answers as told.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/math/random.h"
#include "game/app/app.h"
#include "game/core/data/db_schema.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "interface/model.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"
#include "common/registry.h"

namespace playertest {

// A stand-in for a bunker or a carrier, standing at the origin (the computer player's
// strategy reads where its bunker stands).
class Marker : public GameObject {
 public:
  Marker() {
    record.layout = "*";
    record.colour = kNoColour;
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = kMat34Identity[i];
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  ModelInstanceOf<1> record{};
};

// A vehicle whose activations answer `activates`; it records the damage it takes.
class TestVehicle : public Vehicle {
 public:
  ModelInstance* GetInstance() override { return nullptr; }
  Vehicle* Activate() override {
    ++activations;
    if (!activates) return nullptr;
    if (participant) participant->currentVehicle = this;
    return this;
  }
  Vehicle* ActivateAirborne() override {
    ++airborne;
    return Activate();
  }
  int TakeDamage(int amount, int, GameObject*) override {
    damage += amount;
    return 0;
  }
  bool activates = true;
  int activations = 0;
  int airborne = 0;
  int damage = 0;
};

// A local player that records what each of its ticks saw of its participant.
class TickPlayer : public LocalPlayer {
 public:
  using LocalPlayer::LocalPlayer;
  void TickControl() override {
    seenX.push_back(participant ? participant->input.x : -99.0f);
    seenClock.push_back(std::int32_t(g_worldSettings.gameTimeMs));
  }
  void OnEnterVehicle(std::uint32_t handle, int type) override {
    entered.push_back(type);
    LocalPlayer::OnEnterVehicle(handle, type);
  }
  void Update() override {
    ++updates;
    if (deleteOnUpdate) state = kPlayerStateDelete;
  }
  std::vector<float> seenX;
  std::vector<std::int32_t> seenClock;
  std::vector<int> entered;
  int updates = 0;
  bool deleteOnUpdate = false;
};

// The start steps of a test: each records its name and answers 0, or the planted
// failure; the bunkers and carriers go to the colours the test lists.
struct StepLog {
  std::vector<std::string> names;
  std::string failAt;
  bool mapLoads = true;
  bool hasBunkers = true;
  std::vector<int> bunkerColours{0, 1, 2, 3};
  std::vector<int> carrierColours{0, 1, 2, 3};
  Marker markers[16];
};
inline StepLog* g_stepLog = nullptr;

inline Result Step(const char* name) {
  g_stepLog->names.push_back(name);
  return g_stepLog->failAt == name ? kResultOutOfMemory : kResultOk;
}


// The fixture: a fresh TARVEX_HOME, the console captured, the clock and the game's
// globals back at their start values, recording start steps; every game and player
// deleted at the end.
class PlayersTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A started session (kind and teams as given) made current.
  GameSession* Start(int kind = 0, int teams = 2, int flags = 0, int maxPlayers = 0, std::uint32_t modeFlags = 0);
  // Joins a new recording player to the first free record.
  TickPlayer* Join(int slot);
  // One frame of `ms` game milliseconds.
  static int Frame(int ms) {
    g_worldSettings.frameMs = std::uint32_t(ms);
    return g_currentGame->GameSessionFrame();
  }

  StepLog steps_;
  WorldSettings savedSettings_;
};

inline void InstallSteps(StepLog* log) {
  g_stepLog = log;
  GameStartSteps s = kGameStartSteps;
  s.mapLoad = [](const char*, char letter) -> Result {
    g_stepLog->names.push_back(std::string("map ") + letter);
    return g_stepLog->mapLoads ? kResultOk : kResultFail;
  };
  s.mapHasBunkers = [] { return g_stepLog->hasBunkers; };
  s.buildGateMoverPool = [] { return Step("gate movers"); };
  s.buildBunkers = [] {
    for (int c : g_stepLog->bunkerColours) g_currentGame->participants[c].bunker = &g_stepLog->markers[c];
    return Step("bunkers");
  };
  s.buildCarriers = [] {
    for (int c : g_stepLog->carrierColours) g_currentGame->participants[c].carrier = &g_stepLog->markers[c];
    return Step("carriers");
  };
  s.rosterCreateVehicles = [] { return Step("vehicles"); };
  s.buildSubmarine = [] { return Step("submarine"); };
  s.buildHulkPool = [] { return Step("wrecks"); };
  s.buildFlags = [] { return Step("flags"); };
  s.buildMen = [] { return Step("men"); };
  s.buildMinePool = [] { return Step("mines"); };
  s.buildTurretPool = [] { return Step("turrets"); };
  s.buildSamSitePool = [] { return Step("SAM sites"); };
  s.buildGuntowerPool = [] { return Step("gun towers"); };
  s.buildRocketPool = [] { return Step("rockets"); };
  s.buildMissilePool = [] { return Step("missiles"); };
  s.buildMortarShellPool = [] { return Step("mortar shells"); };
  s.buildTorpedoPool = [] { return Step("torpedoes"); };
  g_gameStartSteps = s;
}

inline void PlayersTest::SetUp() {
  TempHomeTest::SetUp();
  savedSettings_ = g_worldSettings;
  testsupport::CaptureConsole();
  InstallSteps(&steps_);
  g_netConnection = NetConnection{};
  g_netSendLog.clear();
  g_appState = kAppStateGameRuns;
  g_pauseRequested = 0;
  g_gamePaused = 0;
  RandomSeed(1234);
}

inline void PlayersTest::TearDown() {
  if (g_currentGame) {
    // A game a test made current but did not start through a launch.
    GameSession* game = g_currentGame;
    g_currentGame = nullptr;
    delete game;
  }
  DeleteAllPlayers();
  g_gameStartSteps = kGameStartSteps;
  g_stepLog = nullptr;
  g_netConnection = NetConnection{};
  g_netSendLog.clear();
  testsupport::StopCapturingConsole();
  g_worldSettings = savedSettings_;
  TempHomeTest::TearDown();
}

inline GameSession* PlayersTest::Start(int kind, int teams, int flags, int maxPlayers, std::uint32_t modeFlags) {
  auto* game = new GameSession;
  game->GameSessionStart("Test", teams, 'z', kind, flags, maxPlayers, modeFlags);
  return game;
}

inline TickPlayer* PlayersTest::Join(int slot) {
  auto* p = new TickPlayer(slot);
  g_localPlayers[slot] = p;
  p->memberByte = std::uint8_t(slot);
  p->JoinGame();
  return p;
}

}  // namespace playertest
