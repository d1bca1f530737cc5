// A stub vehicle for the trigger-zone tests: it stands where it is put, tests the zones
// there as a vehicle's tick does, and records what the pads give it (full at fuel 1;
// Rearm answers as told, boxes and mines apart).
#pragma once

#include <cmath>
#include <vector>

#include "game/world/objects/trigger_zones.h"
#include "interface/vehicle.h"

namespace testsupport {

class StubVehicle : public Vehicle {
 public:
  explicit StubVehicle(std::uint32_t kind = kObjectTank, std::uint8_t team = 1) {
    type = kind;
    record.layout = "*";
    record.colour = 0;
    record.team = team;
    record.radius = 2.0f;
    record.parts[0].rot[0] = record.parts[0].rot[4] = record.parts[0].rot[8] = 1.0f;
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  int AddFuel(float amount) override {
    added.push_back(amount);
    return Vehicle::AddFuel(amount);
  }
  int Rearm(float seconds, int mine) override {
    if (mine) {
      ++minesGiven;
      return mineAnswer;
    }
    boxSeconds.push_back(seconds);
    return boxAnswer;
  }
  void At(const Vec3& p) {
    record.parts[0].pos[0] = p.x;
    record.parts[0].pos[1] = p.y;
    record.parts[0].pos[2] = p.z;
  }
  // The trigger zones at its position with its radius and the flags (0x65: a tank
  // standing still, 0x55 moving): the callbacks that answered.
  int Test(std::uint8_t flags = 0x65) {
    const Vec3 p = {record.parts[0].pos[0], record.parts[0].pos[1], record.parts[0].pos[2]};
    return TriggerZonesTest(p, record.radius, static_cast<GameObject*>(this), flags);
  }

  ModelInstanceOf<1> record{};
  std::vector<float> added, boxSeconds;
  int boxAnswer = 0, mineAnswer = 1, minesGiven = 0;
};

}  // namespace testsupport
