// Small fakes of the game's players, vehicles, world objects, complexes, teams and
// scores, built on the records the screen module reads (interface/), with a host
// block whose callbacks answer from them. A FakeGame installs its callbacks into a
// ScreenHost; the module then sees the fakes as the game.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "game/world/map/complex.h"
#include "interface/camera.h"
#include "interface/player.h"
#include "interface/screen_host.h"
#include "interface/vehicle.h"

namespace screenfakes {

// The world matrix of an object at `at` facing `heading` (0: towards +z).
inline Mat34 Placement(Vec3 at, float heading) {
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, 0.0f, heading, 0.0f);
  m.SetTranslation(at);
  return m;
}

inline void SetPart(ModelPart& part, const Mat34& m) {
  for (int i = 0; i < 9; ++i) part.rot[i] = m[i];
  for (int i = 0; i < 3; ++i) part.pos[i] = m[9 + i];
}

// A game object of a type with one part, placed in the world.
template <class Base>
class PlacedFake : public Base {
 public:
  PlacedFake(std::uint32_t objectType, Vec3 at, float heading, int colour, int teamNumber) {
    this->type = objectType;
    instance_.colour = std::uint8_t(colour);
    instance_.team = std::uint8_t(teamNumber);
    Place(at, heading);
  }
  void Place(Vec3 at, float heading) { SetPart(instance_.parts[0], Placement(at, heading)); }
  ModelInstance* GetInstance() override { return instance_.instance(); }
  Mat34* GetMatrix() override { return reinterpret_cast<Mat34*>(instance_.parts[0].rot); }

 private:
  ModelInstanceOf<1> instance_{};
};

// A camera as a player's view has it while running: state 1, the chase mode; its
// placement is the test's.
class FakeCamera : public Camera {
 public:
  FakeCamera() {
    state = 1;
    mode = 2;
  }
  void Update() override {}
};

// A world object of a type with one part.
class FakeObject : public PlacedFake<GameObject> {
 public:
  using PlacedFake::PlacedFake;
};

// A vehicle with the gauges it answers (others kNoGauge) and an optional lock-on.
class FakeVehicle : public PlacedFake<Vehicle> {
 public:
  using PlacedFake::PlacedFake;
  float GaugeValue(int kind) override {
    auto it = gauges.find(kind);
    return it == gauges.end() ? kNoGauge : it->second;
  }
  LockOnRef* LockOnRecord() override { return hasLock ? &lock : nullptr; }

  std::map<int, float> gauges;
  bool hasLock = false;
  LockOnRef lock{};
};

// A complex of a kind at a world position.
struct FakeComplexRecord {
  Complex complex{};
  FakeComplexRecord(Vec3 at, int colour, int teamNumber, std::uint8_t flags = 0) {
    MapObjectSetPosition(&complex.object, at);
    complex.object.colour = std::uint8_t(colour);
    complex.object.team = std::uint8_t(teamNumber);
    complex.flags = flags;
  }
};

// The game as the host callbacks answer it.
class FakeGame {
 public:
  FakeGame() { current_ = this; }
  ~FakeGame() {
    if (current_ == this) current_ = nullptr;
  }
  FakeGame(const FakeGame&) = delete;
  FakeGame& operator=(const FakeGame&) = delete;

  // Objects by the type the host walks (12: the vehicles), handles by slot.
  GameObject* Add(int walkType, std::unique_ptr<GameObject> object) {
    GameObject* o = object.get();
    o->handle = std::uint32_t(owned_.size() + 1);
    owned_.push_back(std::move(object));
    objects[walkType].push_back(o);
    return o;
  }
  Complex* AddComplex(int kind, Vec3 at, int colour, int teamNumber, std::uint8_t flags = 0) {
    complexes_.push_back(std::make_unique<FakeComplexRecord>(at, colour, teamNumber, flags));
    Complex* c = &complexes_.back()->complex;
    complexKinds[kind].push_back(c);
    return c;
  }
  Participant& AddParticipant(int colour, const char* name) {
    participants[colour].colour = std::uint8_t(colour);
    std::memcpy(participants[colour].name, name, 4);
    return participants[colour];
  }
  TeamList& AddTeam(int number, std::vector<int> memberColours, std::vector<int> captured = {}) {
    teamRecords.push_back(std::make_unique<TeamList>());
    TeamList& t = *teamRecords.back();
    t.team = std::uint8_t(number);
    for (int c : memberColours) {
      t.members[t.memberCount++] = &participants[c];
      participants[c].teamRecord = &t;
    }
    for (int f : captured) t.captured[t.capturedCount++] = std::uint8_t(f);
    return t;
  }

  void Install(ScreenHost& host) {
    host.playerOfView = [](View* v) -> LocalPlayer* { return current_->viewPlayer && v == current_->view ? current_->viewPlayer : nullptr; };
    host.objectByHandle = [](std::uint32_t h) -> GameObject* {
      if (h == 0 || h > current_->owned_.size()) return nullptr;
      return current_->owned_[h - 1].get();
    };
    host.firstObjectOfType = [](int type) -> GameObject* {
      auto& list = current_->objects[type];
      return list.empty() ? nullptr : list[0];
    };
    host.nextObjectOfType = [](GameObject* o) -> GameObject* {
      for (auto& [type, list] : current_->objects)
        for (std::size_t i = 0; i < list.size(); ++i)
          if (list[i] == o) return i + 1 < list.size() ? list[i + 1] : nullptr;
      return nullptr;
    };
    host.firstComplexOfKind = [](int kind) -> Complex* {
      auto& list = current_->complexKinds[kind];
      return list.empty() ? nullptr : list[0];
    };
    host.nextComplex = [](Complex* c) -> Complex* {
      for (auto& [kind, list] : current_->complexKinds)
        for (std::size_t i = 0; i < list.size(); ++i)
          if (list[i] == c) return i + 1 < list.size() ? list[i + 1] : nullptr;
      return nullptr;
    };
    host.complexVisibleToTeam = [](Complex*, int) { return current_->visible; };
    host.objectVisibleToTeam = [](GameObject*, int) { return current_->visible; };
    host.participantName = [](int colour) -> const char* {
      if (colour < 0 || colour >= 16) return nullptr;
      const Participant& p = current_->participants[colour];
      return p.colour == colour && !ParticipantIsFree(p) ? p.name : nullptr;
    };
    host.scoreMatrix = scores;
    host.firstParticipant = []() -> TeamList* {
      return current_->teamRecords.empty() ? nullptr : current_->teamRecords[0].get();
    };
    host.nextParticipant = [](TeamList* t) -> TeamList* {
      auto& list = current_->teamRecords;
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == t) return i + 1 < list.size() ? list[i + 1].get() : nullptr;
      return nullptr;
    };
    host.gameQuery = [](int q) { return q >= 0 && q < 4 ? current_->queries[q] : 0; };
  }

  std::map<int, std::vector<GameObject*>> objects;
  std::map<int, std::vector<Complex*>> complexKinds;
  Participant participants[16];
  std::vector<std::unique_ptr<TeamList>> teamRecords;
  std::int16_t scores[17 * 17] = {};
  int queries[4] = {};  // 0 names shown, 1 matrix, 2 joined, 3 flags to win
  int visible = 2;
  View* view = nullptr;
  LocalPlayer* viewPlayer = nullptr;

  static inline FakeGame* current_ = nullptr;

 private:
  std::vector<std::unique_ptr<GameObject>> owned_;
  std::vector<std::unique_ptr<FakeComplexRecord>> complexes_;
};

}  // namespace screenfakes
