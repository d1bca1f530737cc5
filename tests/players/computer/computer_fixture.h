// What the computer player's tests share: a single-player game on a small flat map of
// grass with the computer player joined, a recording game session, bunkers placed on
// the map, and a tick that runs the participant's step and the computer player's tick
// as the session's tick does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/terrain.h"
#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/target_rules.h"
#include "game/players/participant.h"
#include "game/players/session/session.h"
#include "game/world/objects/object_table.h"
#include "platform/system/clock.h"
#include "tests/players/paths/path_test_map.h"
#include "tests/players/players_fixture.h"
#include "tests/vehicles/test_vehicle.h"

namespace cptest {

// A bunker or carrier stand-in standing at a point.
class Place : public GameObject {
 public:
  explicit Place(Vec3 at) {
    matrix = kMat34Identity;
    matrix.SetTranslation(at);
  }
  ModelInstance* GetInstance() override { return nullptr; }
  Mat34* GetMatrix() override { return &matrix; }
  Mat34 matrix;
};

// The session records the vehicle requests; kinds 13..18 are then granted as usual.
class RecordingGame : public GameSession {
 public:
  int GameSessionRequestVehicle(Participant* p, int kind) override {
    requests.push_back(kind);
    return kind == kGiveUpVehicleKind ? 1 : GameSession::GameSessionRequestVehicle(p, kind);
  }
  std::vector<int> requests;
};

inline constexpr float kCell = 10.0f;
// The path search's clock in the tests (real ms); a step per reading when asked.
inline std::uint32_t g_searchClock = 0;
// The cell that no ground route reaches, and a cell's centre on the ground.
inline constexpr int kIslandX = 7, kIslandZ = 7;
inline Vec3 CellCentre(int x, int z) { return {float(x) * kCell + kCell / 2, 0.0f, float(z) * kCell + kCell / 2}; }

class ComputerTest : public playertest::PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    // Grass, with a corner cell (7, 7) that deep water cuts off.
    map_ = std::make_unique<pathtest::TestMap>(
        std::vector<std::string>{"11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
                                 "11111144", "11111141"},
        kCell);
    header_.assign(kMapHeaderMinSize, 0);
    header_[kJeepByte] = 4;
    map_->map->header = header_.data();
    TerrainSetMap(map_->map);
    steps_.bunkerColours = {0, 1};
    steps_.carrierColours = {};
    game_ = new RecordingGame;
    game_->GameSessionStart("Test", 2, 'z', kGameKindSingle, 1, 0, 0);
    cp_ = ComputerPlayerCreate(kComputerPlayerSlot);
    ASSERT_NE(cp_, nullptr);
    cp_->JoinGame();
    ASSERT_NE(cp_->participant, nullptr);
    me_ = cp_->participant;
    me_->bunker = &home_;
    for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p))
      if (p != me_ && p->team != me_->team) {
        enemy_ = p;
        break;
      }
    ASSERT_NE(enemy_, nullptr);
    enemy_->bunker = &enemyHome_;
    for (std::uint8_t& left : me_->vehiclesLeft) left = 2;
    BuildCostGrid(kPathClassTank);
    g_worldSettings.gameTimeMs = 1000;
    // The search's real-time budget never runs out unless a test says so.
    g_pathClock = [] { return g_searchClock; };
    g_searchClock = 0;
    // The stand-in vehicles carry no weapons of their own: their ammunition is full, so
    // that the retreat checks leave them alone.
    g_cpAmmoHook = [](Vehicle*) { return 50; };
  }
  void TearDown() override {
    for (Vehicle* v : own_)
      if (v->participant && v->participant->currentVehicle == v) v->RemoveFromPlay();
    ActiveObjectListReset();
    vehicles_.ClearAll();
    own_.clear();
    DeleteAllPlayers();
    PlayersTest::TearDown();
    TerrainSetMap(nullptr);
    g_debugClassMask = 0;
    g_pathClock = plat::TimeMs;
    g_cpAmmoHook = nullptr;
    map_.reset();
  }


 public:
  // One tick of the computer player's participant, 125 game ms on.
  void Tick() {
    g_worldSettings.gameTimeMs += 125;
    ParticipantTick(me_);
    cp_->TickControl();
  }
  std::vector<int> Events() const {
    std::vector<int> codes;
    for (const BrainEventNode* n = cp_->brain.events.head; n; n = n->next) codes.push_back(n->code);
    return codes;
  }
  // A vehicle of the participant in the object table (its handle names it), not in play.
  vehicletest::TestGroundVehicle* Make(std::uint32_t kind, Participant* owner) {
    auto* v = new vehicletest::TestGroundVehicle(owner, kind);
    vehicles_.AddObject(v);
    own_.push_back(v);
    return v;
  }
  // A vehicle of the computer player's participant, in play at the point.
  vehicletest::TestGroundVehicle* Drive(std::uint32_t kind, Vec3 at) {
    auto* v = Make(kind, me_);
    v->SetPosition(at);
    EXPECT_EQ(v->Activate(), v);
    return v;
  }

  static constexpr std::size_t kJeepByte = 0x38;
  std::unique_ptr<pathtest::TestMap> map_;
  std::vector<std::uint8_t> header_;
  RecordingGame* game_ = nullptr;
  ComputerPlayer* cp_ = nullptr;
  Participant* me_ = nullptr;
  Participant* enemy_ = nullptr;
  Place home_{CellCentre(1, 1)};
  Place enemyHome_{CellCentre(5, 5)};
  ObjectManager vehicles_;  // owns the vehicles of Make
  std::vector<Vehicle*> own_;
};

}  // namespace cptest
