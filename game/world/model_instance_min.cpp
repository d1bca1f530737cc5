// Until render models report their radii to the game, a part's model counts as a
// point: the radius is the farthest reach of the part offsets along the layout.
#include <cmath>
#include <vector>

#include "game/world/model_instance.h"

float ModelInstanceRadius(const ModelInstance* instance) {
  if (!instance || !instance->layout) return 0.0f;
  float radius = 0.0f;
  // The summed offset lengths of the levels open above the current part.
  std::vector<float> levels{0.0f};
  float last = 0.0f;  // the path length of the last part taken
  int index = 0;      // the next part
  for (const char* p = instance->layout; *p; ++p) {
    switch (*p) {
      case '*':
        index = 1;
        last = 0.0f;
        break;
      case 't': {
        const float* t = instance->part(index++)->pos;
        last = levels.back() + std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        if (last > radius) radius = last;
        break;
      }
      case '_':
        ++index;
        break;
      case '(':
        levels.push_back(last);
        break;
      case ')':
        if (levels.size() > 1) levels.pop_back();
        break;
      default:  // '^', 'v', '>' and the rest change no geometry here
        break;
    }
  }
  return radius;
}
