// The input of one participant as its controller sets it every frame: the fire
// buttons and the four analogue axes that the local player's joystick object writes.
// (A minimal record until the participants exist.)
#pragma once

#include <cstdint>

struct ParticipantInput {
  std::uint32_t fireBits = 0;  // two bits per fire button
  float x = 0.0f;              // steer, roll
  float y = 0.0f;              // pitch, turret
  float throttle = 0.0f;
  float rudder = 0.0f;
};
