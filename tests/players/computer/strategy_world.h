// A small world for the computer player's flags, orders and tactics: a flat map of
// 64 x 64 cells of 10 units with flag towers, turrets and SAM sites placed by the test,
// a game of four colours (the computer player in colour 1 of team 1 with its bunker at
// (100, 0, 100); colour 0 its ally; colours 2 and 3 of team 2), the flags of both teams,
// vehicles that stand where they are put, and the generator seeded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/math/random.h"
#include "game/core/data/db_schema.h"
#include "game/players/computer/air/air_flight.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "game/players/computer/strategy/target_rules.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/world/bases/flag.h"
#include "game/world/munitions/mines.h"
#include "tests/players/computer/computer_fixture.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/stub_vehicle.h"
#include "tests/support/fakes/world_fakes.h"

namespace cpworld {

using testsupport::StubVehicle;

// The session records the vehicle requests; the give-up (12) destroys nothing here.
using cptest::RecordingGame;

inline constexpr float kCell = 10.0f;
inline constexpr int kOwnTeam = 1, kEnemyTeam = 2;
inline const Vec3 kBunker{100, 0, 100};

class StrategyWorldTest : public ::testing::Test {
 protected:
  static constexpr ModelHandle kPad = 1;
  static constexpr int kBuildings = 200;

  void SetUp() override {
    saved_ = g_worldSettings;
    savedGrid_ = {g_costGrid.width, g_costGrid.height, g_costGrid.cellSize};
    builder_ = std::make_unique<MapBuilder>(64, 64, kCell);
    builder_->AddBuildingInfo(10, 5);
    for (int i = 0; i < kBuildings; ++i) builder_->AddBuilding(kPad, 0, 0);
    Shape(*builder_);
    map_ = builder_->Build();
    world_ = std::make_unique<FakeWorld>(map_);
    models_.Set(kPad, {{-2, 0, -2}, {2, 3, 2}});
    ComplexKindsRegister();
    g_costGrid.width = g_costGrid.height = 64;
    g_costGrid.cellSize = kCell;
    game_ = std::make_unique<RecordingGame>();
    g_currentGame = game_.get();
    for (int c = 0; c < 4; ++c) {
      game_->participants[c].bunker = &bunkers_[c];
      game_->participants[c].team = std::uint8_t(c < 2 ? kOwnTeam : kEnemyTeam);
      bunkers_[c].At({600, 0, float(c) * 100.0f});
    }
    bunkers_[1].At(kBunker);
    cp_ = new ComputerPlayer(3);
    me_ = &game_->participants[1];
    cp_->participant = me_;
    g_computerPlayer = cp_;
    g_pathComputerTeamHook = [] { return kOwnTeam; };
    s_ = &cp_->strategy;
    for (std::uint8_t& left : me_->vehiclesLeft) left = 2;
    me_->bombs = 4;
    g_cpAmmoHook = [](Vehicle*) { return 100; };
    ComputerPlayerRunReset();
    g_worldSettings.gameTimeMs = 10000;
    RandomSeed(5);
  }
  void TearDown() override {
    for (Flag* f : {&ownFlag_, &enemyFlag_}) ListNodeUnlink(&f->activeLink);
    for (auto& m : mines_) ListNodeUnlink(&m->activeLink);
    s_->ownFlag = s_->enemyFlag = nullptr;
    g_cpAmmoHook = nullptr;
    g_pathComputerTeamHook = nullptr;
    delete cp_;
    g_computerPlayer = nullptr;
    g_currentGame = nullptr;
    ComplexKindsReset();
    g_costGrid.width = savedGrid_.w;
    g_costGrid.height = savedGrid_.h;
    g_costGrid.cellSize = savedGrid_.cs;
    g_worldSettings = saved_;
  }

  // A new world for the next case of a table.
  void Fresh() {
    TearDown();
    complexes_.clear();
    vehicles_.clear();
    mines_.clear();
    next_ = 0;
    world_.reset();
    SetUp();
  }
  // Terrain changes before the map is built.
  virtual void Shape(MapBuilder&) {}
  // A complex of the name at the point with `buildings` buildings of 10 hit points.
  Complex* Add(const char* name, const Vec3& p, int team, int buildings = 1) {
    EXPECT_LE(next_ + buildings, kBuildings);
    complexes_.push_back(std::make_unique<FakeComplex>(name, p, std::vector<ModelPart>{MakePart(kPad)},
                                                       ModelBox{p + Vec3{-4, 0, -4}, p + Vec3{4, 12, 4}}, next_,
                                                       buildings, nullptr));
    next_ += buildings;
    Complex& c = complexes_.back()->complex;
    c.object.team = std::uint8_t(team);
    if (ComplexKind* kind = ComplexKindForName(name); kind && kind->KindId() != kKindDefault)
      EXPECT_EQ(kind->KindAttach(&c), kResultOk);
    world_->Add(*complexes_.back());
    return &c;
  }
  Complex* Tower(const Vec3& p, int team, int buildings = 5) { return Add("deftwA1", p, team, buildings); }
  Complex* Turret(const Vec3& p, int team) { return Add("detwsA1", p, team); }
  Complex* Sam(const Vec3& p, int team) { return Add("desbsA1", p, team); }
  // An active mine at the point.
  void Mine(const Vec3& p) {
    mines_.push_back(std::make_unique<StubVehicle>(kObjectMine));
    mines_.back()->At(p);
    g_mines.active.AddTail(&mines_.back()->activeLink);
  }
  // Both flags in play at the points.
  void FlagsInPlay(const Vec3& own, const Vec3& enemy) {
    ownFlag_.SetPosition(own);
    enemyFlag_.SetPosition(enemy);
    g_flags.active.AddTail(&ownFlag_.activeLink);
    g_flags.active.AddTail(&enemyFlag_.activeLink);
  }

  // The computer player's current vehicle (null: in the bunker).
  void SetVehicle(Vehicle* v) {
    s_->vehicle = v;
    cp_->brain.vehicle = v;
    me_->currentVehicle = v;
    if (v) v->participant = me_;
  }
  StubVehicle* Own(std::uint32_t kind, const Vec3& at) {
    vehicles_.push_back(std::make_unique<StubVehicle>(kind, kOwnTeam));
    vehicles_.back()->At(at);
    SetVehicle(vehicles_.back().get());
    return vehicles_.back().get();
  }
  // A vehicle of another colour, its participant's current one.
  StubVehicle* Other(int colour, std::uint32_t kind, const Vec3& at) {
    vehicles_.push_back(std::make_unique<StubVehicle>(kind, std::uint8_t(colour < 2 ? kOwnTeam : kEnemyTeam)));
    StubVehicle* v = vehicles_.back().get();
    v->At(at);
    v->participant = &game_->participants[colour];
    game_->participants[colour].currentVehicle = v;
    return v;
  }
  void Left(std::initializer_list<int> counts) {
    int i = 0;
    for (int n : counts) me_->vehiclesLeft[i++] = std::uint8_t(n);
  }
  // The events queued since the last call.
  std::vector<int> Events() {
    std::vector<int> out;
    for (int e; (e = BrainTakeEvent(&cp_->brain)) != kBrainEventNone;) out.push_back(e);
    return out;
  }
  std::pair<int, int> Target() const { return {cp_->brain.targetCellX, cp_->brain.targetCellZ}; }

  WorldSettings saved_;
  struct {
    int w, h;
    float cs;
  } savedGrid_{};
  std::unique_ptr<MapBuilder> builder_;
  MapData* map_ = nullptr;
  FakeModels models_;
  std::unique_ptr<FakeWorld> world_;
  std::vector<std::unique_ptr<FakeComplex>> complexes_;
  int next_ = 0;
  std::unique_ptr<RecordingGame> game_;
  StubVehicle bunkers_[4];
  ComputerPlayer* cp_ = nullptr;
  Participant* me_ = nullptr;
  StrategyState* s_ = nullptr;
  Flag ownFlag_{kOwnTeam, kOwnTeam};
  Flag enemyFlag_{kEnemyTeam, kEnemyTeam};
  std::vector<std::unique_ptr<StubVehicle>> vehicles_, mines_;
};

}  // namespace cpworld
