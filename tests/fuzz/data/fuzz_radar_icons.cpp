// The radar icon file's parser over arbitrary text: every icon it keeps lies inside
// the pools, with no more points than one icon may hold and index entries that are
// markers or point numbers of the icon.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "screen/core/hud/radar_icons.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ParseRadarIcons(reinterpret_cast<const char*>(data), size);
  const RadarIconSet& set = g_radarIcons;
  if (!set.loaded || set.pointCount > kRadarIconPoolPoints || set.indexCount > kRadarIconPoolIndexes) std::abort();
  for (int k = 0; k < kRadarIconKinds; ++k) {
    const RadarIcon& icon = set.table[k];
    if (!icon.defined) continue;
    if (icon.kind != k || k == 0) std::abort();
    if (icon.pointCount > kRadarIconMaxPoints || icon.firstPoint + icon.pointCount > set.pointCount) std::abort();
    if (icon.firstIndex + icon.indexCount > set.indexCount) std::abort();
    for (int i = 0; i < icon.indexCount; ++i) {
      const int v = set.indexes[icon.firstIndex + i];
      if (v < kIconTransparentOff || v >= icon.pointCount) std::abort();
    }
  }
  return 0;
}
