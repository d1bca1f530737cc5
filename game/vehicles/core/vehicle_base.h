// The game's side of the vehicle base class (interface/vehicle.h): the helpers every
// vehicle class shares.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/vehicle.h"

class NetMessageBuffer;
class WorldHash;
struct Joystick;

// A vehicle kind (object type 13..18) as the index of the participant's per-kind
// fields (vehicles, vehiclesLeft).
constexpr int VehicleKindIndex(std::uint32_t type) { return int(type) - int(kObjectHeli); }
constexpr bool IsVehicleType(std::uint32_t type) { return type >= kObjectHeli && type <= kObjectAsv; }
constexpr bool IsAircraftType(std::uint32_t type) { return type == kObjectHeli || type == kObjectJet; }

// The motion a vehicle's last received state record told of, which a copy of a
// vehicle simulated elsewhere follows (every vehicle class but the place-holder).
struct ReceivedMotion {
  Quaternion recvAttitude{};
  Vec3 recvVelocity{};
  Vec3 recvPosition{};
  std::int32_t recvTime = 0;
};

// The received attitude for the world hash of a scripted run's trace: w, x, y, z.
void HashReceivedAttitude(WorldHash& hash, const Quaternion& attitude);
// The whole received motion in the ground vehicles' and the PT boat's order: the
// attitude, the velocity, the position (x, y, z each), the time.
void HashReceivedMotion(WorldHash& hash, const ReceivedMotion& motion);

// The looping engine voice begun again with `sound` at `at`, any earlier one released;
// none without a sound manager or without a sound.
void VehicleRestartEngineVoice(Vehicle* vehicle, Sound* sound, float* at);

// The colour of the vehicle's participant (its instance's colour without one).
std::uint8_t VehicleColour(Vehicle* vehicle);

// The input device of the vehicle's controller (for its rumble and jolts), or null.
Joystick* VehicleInputDevice(const Vehicle* vehicle);

// When the fire button finds no ammunition: a human controller hears the click. The
// game time + 1000, the earliest time of the next click.
std::int32_t VehicleAmmoClick(Vehicle* vehicle);

// The direction of a hit relative to the vehicle's heading, 0..2 pi: from the
// attacker at `from` to the vehicle at `at`, whose forward axis is `forward`.
float VehicleHitAngle(const Vec3& at, const Vec3& from, const Vec3& forward);

// A state record that its reader found truncated or forged: the vehicle keeps its
// last state and the message gets one "ERROR: " line (the first bad record of it).
void VehicleStateRecordFailed(NetMessageBuffer* buffer, const Vehicle* vehicle);

// A state record that tells of a new life on its sender: the participant's vehicle in
// play leaves it, this vehicle takes the next handle and is activated again. True when
// the activation put it in play.
bool VehicleStartRecordedLife(Vehicle* vehicle);
