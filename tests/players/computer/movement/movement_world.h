// The computer player's movement steps on the strategy world: ground vehicles of the
// computer player with a contact record the test writes (what the body last touched),
// grid paths and point lists laid by hand, and the record the step sends read back
// from the participant (a sentinel shows that nothing was sent).
#pragma once

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "game/players/computer/movement/movement.h"
#include "game/players/computer/paths/local_path.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/vehicles/physics/wheel_set.h"
#include "tests/players/computer/strategy_world.h"
#include "tests/vehicles/test_vehicle.h"

namespace cpmovetest {

using vehicletest::TestGroundVehicle;

// The matrix of a vehicle at the point whose forward axis is turned `degrees` from +z
// toward +x (its right axis then points at -z turned the same way).
inline Mat34 Heading(const Vec3& at, float degrees) {
  const float h = degrees * 3.14159265f / 180.0f;
  Mat34 m = kMat34Identity;
  m.SetRow(0, {std::cos(h), 0.0f, -std::sin(h)});
  m.SetRow(1, {0.0f, 1.0f, 0.0f});
  m.SetRow(2, {std::sin(h), 0.0f, std::cos(h)});
  m.SetTranslation(at);
  return m;
}

// The centre of a 10-unit cell.
inline Vec3 Centre(int x, int z) { return {float(x) * 10.0f + 5.0f, 0.0f, float(z) * 10.0f + 5.0f}; }

class MovementTest : public cpworld::StrategyWorldTest {
 protected:
  void SetUp() override {
    StrategyWorldTest::SetUp();
    savedObstacles_ = g_localObstacleHook;
    g_localObstacleHook = [](const ModelBox&, std::vector<ModelBox>*) {};
    Sentinel();
  }
  void TearDown() override {
    BrainFreePaths(&cp_->brain);
    FreeAttackPoints(&s_->attackPoints);
    SetVehicle(nullptr);
    ground_.clear();
    g_localObstacleHook = savedObstacles_;
    StrategyWorldTest::TearDown();
  }

  // A ground vehicle of the computer player, the current one, at the point and heading.
  TestGroundVehicle* Ground(std::uint32_t kind, const Vec3& at, float degrees = 0.0f) {
    auto g = std::make_unique<Body>(me_, kind);
    g->SetMatrix(Heading(at, degrees));
    g->hitPoints = 100;
    if (kind == kObjectJeep)
      g->wheels = &g->wheelRecord;
    else
      g->tracks = &g->trackRecord;
    TestGroundVehicle* v = g.get();
    ground_.push_back(std::move(g));
    SetVehicle(v);
    return v;
  }
  // What the vehicle touched last: a complex of the kind and team.
  Complex* Touch(TestGroundVehicle* v, int kind, int team, std::uint32_t ground = kGroundComplex) {
    Complex* c = Add("hqbldA1", PositionOf(v) + Vec3{0, 0, 3}, team);
    c->kind = ComplexKindById(kind);
    GroundContactState* contact = v->tracks ? static_cast<GroundContactState*>(v->tracks) : v->wheels;
    contact->lastGround.kind = ground;
    contact->lastGround.complex = c;
    return c;
  }
  static Vec3 PositionOf(Vehicle* v) { return v->GetMatrix()->Translation(); }

  // The grid path over the cells, its first node current.
  void Grid(std::initializer_list<std::pair<int, int>> cells) {
    Brain& b = cp_->brain;
    BrainFreePoints(&b.localPath, &b.localPathHead);
    FreePath(b.gridPathHead);
    b.gridPath = b.gridPathHead = nullptr;
    PathNode* prev = nullptr;
    for (auto [x, z] : cells) {
      auto* n = new PathNode{std::uint8_t(x), std::uint8_t(z), nullptr, prev};
      (prev ? prev->next : b.gridPathHead) = n;
      prev = n;
    }
    b.gridPath = b.gridPathHead;
  }
  // A list of world points, its first point current.
  static void Points(PathPoint** current, PathPoint** head, std::initializer_list<std::pair<float, float>> points) {
    BrainFreePoints(current, head);
    PathPoint** link = head;
    for (auto [x, z] : points) {
      *link = new PathPoint{x, z, nullptr};
      link = &(*link)->next;
    }
    *current = *head;
  }
  void Local(std::initializer_list<std::pair<float, float>> points) {
    Points(&cp_->brain.localPath, &cp_->brain.localPathHead, points);
  }
  void Approach(std::initializer_list<std::pair<float, float>> points) {
    Points(&cp_->brain.approachPath, &cp_->brain.approachPathHead, points);
  }
  // An attack point at the point, of the complex when given.
  void AttackAt(const Vec3& p, Complex* c = nullptr, ObjectHandle handle = 0) {
    AttackPoint** link = &s_->attackPoints;
    while (*link) link = &(*link)->next;
    *link = new AttackPoint{p.x, p.y, p.z, c, handle, 0, nullptr};
  }

  // The record the participant holds: the sentinel when nothing was sent.
  void Sentinel() {
    me_->input = ParticipantInput{};
    me_->input.fireBits = kSentinelBits;
  }
  bool Sent() const { return me_->input.fireBits != kSentinelBits; }
  const ParticipantInput& In() const { return me_->input; }
  void At(std::uint32_t ms) { g_worldSettings.gameTimeMs = ms; }
  void Later(std::uint32_t ms) { g_worldSettings.gameTimeMs += ms; }

  static constexpr std::uint32_t kSentinelBits = 0xdead;

  struct Body : TestGroundVehicle {
    Body(Participant* owner, std::uint32_t kind) : TestGroundVehicle(owner, kind) {}
    TrackedBody trackRecord{};
    WheelSet wheelRecord{};
  };
  std::vector<std::unique_ptr<Body>> ground_;
  void (*savedObstacles_)(const ModelBox&, std::vector<ModelBox>*) = nullptr;
};

}  // namespace cpmovetest
