// The skull that grows in front of a player's camera when the vehicle the player
// watches is destroyed: it spins up from a speck to full size, laughs once, and holds
// while the scene "Skull" plays, seen only in that player's own views. It runs on the
// frame clock, so it keeps growing while the game clock stands.
#pragma once

#include <cstdint>

#include "game/world/effects/core/pyro.h"

class Player;

class PyroSkull : public ModelPyro<3> {
 public:
  // Grows over `growTime` ms from `startScale` to `endScale` while turning `turns`
  // times, then holds `holdTime` ms.
  PyroSkull(const Player* player, const Vec3& point, int growTime, int holdTime, float startScale, float endScale,
            float turns);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  const Player* player = nullptr;
  Vec3 point{};
  float startScale = 0, endScale = 0;
  float spin = 0, totalSpin = 0;  // radians
  std::int32_t growStart = 0, growEnd = 0;
  std::int32_t laughs = 0;  // times the laugh was played
};

// The frame clock the skull runs on (ms summed over the drawn frames).
std::int32_t SkullNow();

void SpawnSkullPyro(const Player* player, const Vec3& point, int growTime, int holdTime, float startScale,
                    float endScale, float turns);
