// A player's camera as the screen module reads it: its state word (1 when created;
// while the camera code has set it to 2 no HUD or crosshair is drawn) and its mode
// word (3 inside the vehicle, 6 the bomb camera; 4 while a chase starts and 5 while
// it watches an exploded vehicle). The game's cameras derive from this record.
#pragma once

#include <cstdint>

class Camera {
 public:
  virtual ~Camera() = default;
  std::int32_t state = 1;
  std::int32_t mode = 2;
};
