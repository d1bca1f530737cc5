// A vehicle for the vehicle tests: a one-part body that drives straight along its
// forward axis at a speed set by its participant's throttle, with a network state
// record as the vehicle classes write theirs (the tick record header, then state,
// position, velocity, speed, fuel, hit points and target), a reader that refuses a
// truncated or forged record and keeps the last state, and a replay that puts the
// received state into effect.
#pragma once

#include <cstdint>

#include "common/math/math3d.h"
#include "game/core/data/db_schema.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"
#include "game/net/object_records.h"
#include "game/vehicles/vehicle_services.h"
#include "interface/model.h"
#include "interface/player.h"

namespace vehicletest {

inline constexpr float kTopSpeed = 20.0f;
// The highest state byte a record may carry.
inline constexpr std::uint8_t kLastState = 3;

class TestVehicle : public Vehicle {
 public:
  explicit TestVehicle(Participant* owner = nullptr, std::uint32_t kind = kObjectTank) : Vehicle(owner) {
    type = kind;
    record.layout = "*";
    record.colour = owner ? owner->colour : kNoColour;
    record.team = owner ? owner->team : 16;
    SetPosition({0, 0, 0});
    hitPoints = 20;
  }
  ModelInstance* GetInstance() override { return record.instance(); }

  void SetPosition(Vec3 p) {
    Mat34 m = kMat34Identity;
    m.SetTranslation(p);
    SetMatrix(m);
  }
  void SetMatrix(const Mat34& m) {
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = m[i];
    for (int i = 0; i < 3; ++i) record.parts[0].pos[i] = m[9 + i];
  }
  Vec3 Position() { return GetMatrix()->Translation(); }

  void TickUpdate() override {
    ++ticks;
    const float dt = float(g_worldSettings.tickMs) * 0.001f;
    const float throttle = participant ? participant->input.throttle : 0.0f;
    speed = throttle * kTopSpeed;
    const Vec3 forward = GetMatrix()->Row(2);
    velocity = {forward.x * speed, forward.y * speed, forward.z * speed};
    const Vec3 p = Position();
    SetPosition({p.x + velocity.x * dt, p.y + velocity.y * dt, p.z + velocity.z * dt});
    fuel -= FuelUseDrive(&rate, throttle);
    if (fuel < 0.0f) fuel = 0.0f;
  }

  void WriteState(NetMessageBuffer* buffer) override {
    ++writes;
    TickRecordAddObject(this);
    NetWriteU8(buffer, state);
    Vec3 p = Position();
    PackPositionQuantize(buffer, &p);
    SetPosition(p);
    PackVectorQuantize(buffer, &velocity);
    PackRange16(buffer, speed, -kTopSpeed, kTopSpeed);
    PackRange8(buffer, fuel, 0.0f, 1.0f);
    NetWriteU16(buffer, std::uint16_t(hitPoints));
    PackObjectRef(buffer, targetHandle);
  }

  void ReadState(NetMessageBuffer* buffer, int tick) override {
    Received r;
    r.state = NetReadU8(buffer);
    UnpackPosition(buffer, &r.position);
    UnpackVector(buffer, &r.velocity);
    r.speed = float(UnpackRange16(buffer)) / kNetRange16Steps * 2.0f * kTopSpeed - kTopSpeed;
    r.fuel = float(UnpackRange8(buffer)) / kNetRange8Steps;
    r.hitPoints = std::int16_t(NetReadU16(buffer));
    r.target = UnpackObjectRef(buffer);
    // A forged state byte fails the record as a short one does.
    if (NetBufferFailed(buffer) || r.state > kLastState) {
      VehicleStateRecordFailed(buffer, this);
      return;
    }
    received = r;
    received.tick = tick;
    haveState = true;
  }

  void ApplyState() override {
    ++applies;
    if (!haveState) return;
    state = received.state;
    SetPosition(received.position);
    velocity = received.velocity;
    speed = received.speed;
    fuel = received.fuel;
    hitPoints = received.hitPoints;
    targetHandle = received.target;
  }

  struct Received {
    std::uint8_t state = 0;
    Vec3 position{};
    Vec3 velocity{};
    float speed = 0.0f;
    float fuel = 0.0f;
    std::int16_t hitPoints = 0;
    ObjectHandle target = 0;
    int tick = 0;
  };

  ModelInstanceOf<1> record{};
  FuelRate rate{0.001f, 0.002f, -0.001f};
  Received received;
  bool haveState = false;
  int ticks = 0, writes = 0, applies = 0;
};

// A ground vehicle of one part on a class's drive block (the tank's unless told),
// placed at the origin with the identity rotation; its body matrix is that part.
class TestGroundVehicle : public GroundVehicle {
 public:
  explicit TestGroundVehicle(Participant* owner, std::uint32_t kind = kObjectTank,
                             GroundDriveParams* params = TankDriveParams())
      : GroundVehicle(reinterpret_cast<Mat34*>(record.parts[0].rot), params) {
    participant = owner;
    type = kind;
    record.layout = "*";
    record.colour = owner ? owner->colour : kNoColour;
    record.team = owner ? owner->team : 16;
    SetMatrix(kMat34Identity);
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  // Straight into play, with no bunker's lift to ask.
  Vehicle* Activate() override { return Vehicle::Activate(); }
  void SetMatrix(const Mat34& m) {
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = m[i];
    for (int i = 0; i < 3; ++i) record.parts[0].pos[i] = m[9 + i];
  }
  void SetPosition(Vec3 p) {
    Mat34 m = *GetMatrix();
    m.SetTranslation(p);
    SetMatrix(m);
  }
  Vec3 Position() { return GetMatrix()->Translation(); }

  ModelInstanceOf<1> record{};
};

// Bytes of the test vehicle's state record with a zero or a moving velocity.
inline constexpr std::uint32_t kTestStateBytesAtRest = 1 + 9 + 2 + 2 + 1 + 2 + 1;
inline constexpr std::uint32_t kTestStateBytesMoving = kTestStateBytesAtRest + 3;

}  // namespace vehicletest
