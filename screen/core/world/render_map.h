// The screen module's binding of the game's loaded map: RenderMapOpen lights the map
// once (normal indices to shade bytes) and binds it in the module's own copy of the
// terrain library; the terrain light values every world view uses.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/map_data.h"

// The terrain's light: shades 0..255 (256 = full light) and unit directions pointing
// up towards the sun and the shadow-casting sun.
struct TerrainLight {
  float ambientShade = 0.15f * 256.0f;
  float sunShade = 0.85f * 256.0f;
  Vec3 sunDirection{0.0f, 1.0f, 0.0f};
  Vec3 shadowDirection{0.0f, 1.0f, 0.0f};
};
extern TerrainLight g_terrainLight;

// The map bound for drawing; null when none.
MapData* RenderBoundMap();

// Recomputes the light values from the world settings ("ambient_light", "sun_light",
// "sun_rise", "sun_angle", "shadow_sun_rise", "shadow_sun_angle") and makes the sun
// direction the world light direction of the views.
void TerrainLightSetup();

// The shade of a unit normal: the ambient shade when it faces away from the sun,
// else ambient + cos x sun shade, at most 255.
float LightIntensity(const Vec3& normal);

// shade[i] for every normal index: LightIntensity of table entry i truncated (at most
// 255), 0 for indices beyond the table's count.
void BuildShadeTable(std::uint8_t shade[256]);

// What the module multiplies the map's texture coordinates by when it opens a map is
// its back-end table's MapTexCoordScale (back_end.h).
