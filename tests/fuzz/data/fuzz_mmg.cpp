// The ".mmg" render-model reader over arbitrary bytes: it either refuses the file
// or hands out records whose indexes all lie inside their lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "screen/core/world/mmg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RenderModel model;
  std::string error;
  if (ReadRenderModel(data, size, "fuzz", &model, &error) != MmgStatus::kOk) return 0;
  for (const auto& part : model.parts) {
    if (!part) continue;
    for (const RModelDetail* d : part->detail) {
      if (!d) continue;
      for (const RModelGroup& g : d->groups)
        if (std::size_t(g.first) + g.count > d->polygons.size()) std::abort();
      for (const RModelPolygon& p : d->polygons) {
        if (p.a >= d->vertices.size() || p.b >= d->vertices.size() || p.c >= d->vertices.size()) std::abort();
        if (PolygonKindIsTextured(PolygonKindOf(p.kind)))
          for (std::uint16_t st : p.st)
            if (2 * std::size_t(st) + 1 >= d->texCoords.size()) std::abort();
      }
    }
  }
  return 0;
}
