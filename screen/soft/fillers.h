// Triangle fillers: scan converters that turn one triangle of the rasteriser's
// vertex list into pixels of the 8-bit drawing surface, with or without texture,
// depth buffer, fog and translucency.
//
// All of them share one set of coverage rules on 11-bit fixed-point positions: a
// pixel is drawn exactly when its centre lies at or right of the left edge and left
// of the right edge, at or below the top vertex and above the bottom vertex. Spans
// are cut to the depth buffer's clip rectangle (the whole surface), so no triangle
// writes outside the surface whatever its vertices.
#pragma once

#include <cstdint>

// Texel values with a meaning of their own.
inline constexpr std::uint8_t kTexelTransparent = 253;  // pixel and depth stay untouched
inline constexpr std::uint8_t kTexelOwnerColour = 254;  // drawn in CurrentColorIndex

// Perspective-correct texturing of near triangles (the "perspective" setting).
extern bool g_perspectiveOn;

inline constexpr int kSpanMax = 1600;

// Sets the rasteriser's active filler from its state.
void SelectTriangleFiller();

// Fillers: three vertex indexes of the rasteriser's vertex list (and the last again).
void FillDepthTextured(int a, int b, int c, int d);
void FillAffine(int a, int b, int c, int d);       // needs the drawing surface locked
void FillPerspective(int a, int b, int c, int d);  // needs the drawing surface locked
void FillTranslucent(int a, int b, int c, int d);  // needs the drawing surface locked
void FillPlain(int a, int b, int c, int d);
void FillFlatSpans(int a, int b, int c, int d);
void FillTexturedSpans(int a, int b, int c, int d);

// A textured quad of the map screen, drawn with FillPlain as (0, 1, 2) and (0, 2, 3).
struct QuadVertex {
  float x, y, depth, s, t;
};
void DrawQuadPlain(const QuadVertex vertices[4]);

// The span path.
void SpanOutput(int count, int x, int y, const float* depths, std::uint32_t* colours, int primitive);
void FogSpan(int count, const float* depths, std::uint32_t* colours);
int DepthTestSpan(int count, int x, int y, const float* depths, std::uint8_t* mask);
void WriteSpan(int count, int x, int y, const std::uint32_t* colours, const std::uint8_t* mask);

void ResetFillWorkAreas();
