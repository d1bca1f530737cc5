// The base of the ASV, the jeep and the tank: the binding to the shared ground drive
// model (the class's block of drive values and its body matrix) and the share of the
// contact points on a bridge deck, which hides shadow and trail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/math_types.h"
#include "interface/vehicle.h"
#include "interface/world_settings.h"

// The drive values of a ground vehicle class: twenty consecutive words of its
// settings section, from speed_max to bunker_entrance_speed (fuel_distance and
// fuel_idle share one word). Angles are in radians.
struct GroundDriveParams {
  float speed_max;
  float turn_max;
  float turn_min;
  float turn_accel;
  std::uint16_t fuel_distance;
  std::uint16_t fuel_idle;
  float friction_static;
  float friction_kinetic;
  float friction_rolling;
  float friction_lateral_static;
  float friction_lateral_kinetic;
  float weight;
  float terminal_velocity;
  float neutral_throttle;
  float rpm_ramp;
  float torque;
  float wheelspacing;
  float airwheelspin;
  float brake_friction;
  float wheel_rotation_ratio;
  float bunker_entrance_speed;
};
static_assert(sizeof(GroundDriveParams) == 20 * 4);

// The drive block of a section lies in the settings at this layout: each key at the
// same distance from speed_max as in GroundDriveParams.
#define GROUND_DRIVE_KEY_AT(section, key)                                               \
  static_assert(offsetof(WorldSection_##section, key) - offsetof(WorldSection_##section, speed_max) == \
                    offsetof(GroundDriveParams, key),                                   \
                #section "." #key " is out of the drive block's order");
#define GROUND_DRIVE_BLOCK(section)                                                                     \
  GROUND_DRIVE_KEY_AT(section, speed_max)                                                               \
  GROUND_DRIVE_KEY_AT(section, turn_max) GROUND_DRIVE_KEY_AT(section, turn_min)                         \
  GROUND_DRIVE_KEY_AT(section, turn_accel) GROUND_DRIVE_KEY_AT(section, fuel_distance)                  \
  GROUND_DRIVE_KEY_AT(section, fuel_idle) GROUND_DRIVE_KEY_AT(section, friction_static)                 \
  GROUND_DRIVE_KEY_AT(section, friction_kinetic) GROUND_DRIVE_KEY_AT(section, friction_rolling)         \
  GROUND_DRIVE_KEY_AT(section, friction_lateral_static)                                                 \
  GROUND_DRIVE_KEY_AT(section, friction_lateral_kinetic) GROUND_DRIVE_KEY_AT(section, weight)           \
  GROUND_DRIVE_KEY_AT(section, terminal_velocity) GROUND_DRIVE_KEY_AT(section, neutral_throttle)        \
  GROUND_DRIVE_KEY_AT(section, rpm_ramp) GROUND_DRIVE_KEY_AT(section, torque)                           \
  GROUND_DRIVE_KEY_AT(section, wheelspacing) GROUND_DRIVE_KEY_AT(section, airwheelspin)                 \
  GROUND_DRIVE_KEY_AT(section, brake_friction) GROUND_DRIVE_KEY_AT(section, wheel_rotation_ratio)       \
  GROUND_DRIVE_KEY_AT(section, bunker_entrance_speed)
GROUND_DRIVE_BLOCK(obj_tank)
GROUND_DRIVE_BLOCK(obj_asv)
GROUND_DRIVE_BLOCK(obj_jeep)
#undef GROUND_DRIVE_BLOCK
#undef GROUND_DRIVE_KEY_AT

// The drive blocks of the three classes inside g_worldSettings.
GroundDriveParams* TankDriveParams();
GroundDriveParams* AsvDriveParams();
GroundDriveParams* JeepDriveParams();

class GroundVehicle : public Vehicle {
 public:
  // The class constructor sets the participant.
  GroundVehicle(Mat34* body, GroundDriveParams* params) : driveParams(params), bodyMatrix(body) {}
  // Kinds 0 and 14: 1.0; kind 5: the fuel; others as every vehicle.
  float GaugeValue(int kind) override;
  // No shadow and no trail while (nearly) all contact points stand on a bridge deck.
  int CastsShadow() override;
  int EmitsTrail() override;

  GroundDriveParams* driveParams;
  // The world matrix of the body part of the vehicle's instance (rows right, up,
  // forward, then the position).
  Mat34* bodyMatrix;
  // The drive model's and the physics' fields go here.
  // 0.25 for each contact point on the last box of a bridge piece, left by each tick.
  float wetFraction = 0.0f;
};
