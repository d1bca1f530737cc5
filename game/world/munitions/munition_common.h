// What the munitions share: the clock and step they run on, and the building that a
// segment cast's complex hit names.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/segment_cast.h"

class GameObject;
struct Sound;

// The game time in ms.
inline std::int32_t MunitionNow() { return std::int32_t(g_worldSettings.gameTimeMs); }
// The current step (the tick in the tick pass, the frame's share of game time in the
// frame pass) in ms and in seconds; a step of 0 ms is 0 seconds.
inline std::int32_t MunitionStepMs() { return std::int32_t(g_worldSettings.stepMs); }
inline float MunitionStepSeconds() { return float(g_worldSettings.stepMs) * 0.001f; }

// The 0-based building of the complex a cast hit: the query's building number (1-based)
// less one when the complex has that building, else its first.
int MunitionHitBuilding(const SegmentQuery& query);

// The participant team of a colour 0..15 in the running game; 16 without one.
std::uint8_t MunitionColourTeam(std::uint8_t colour);
// The colour of an object's instance (16 for none).
std::uint8_t MunitionObjectColour(GameObject* object);

// A one-shot of the sound at the point (nothing without the sound).
void MunitionPlayAt(Sound* sound, const Vec3& point);

// The ground test of a missile or rocket that moved from `old` along the unit `d` by
// `length` to `at`: false while it is above the ground and the water. Below them, the
// effect where its path met them (a splash of `splashScale` 0.1 above the water, none
// when the scale is 0; a dust cloud 0.1 above land) and the explosion sound at `at`.
bool MunitionStruckGround(const Vec3& old, const Vec3& d, float length, const Vec3& at, float splashScale);
