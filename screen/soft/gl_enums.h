// The numeric state values of the rasteriser. They are those of the published
// OpenGL 1.1 enumerations, so the state machine reads like the OpenGL it follows.
#pragma once

#include <cstdint>

inline constexpr int kGlLines = 1;
inline constexpr int kGlTriangles = 4;
inline constexpr int kGlQuads = 7;
inline constexpr int kGlPolygon = 9;
inline constexpr int kGlNoPrimitive = 6656;

inline constexpr int kGlLess = 513;
inline constexpr int kGlBack = 1029;
inline constexpr int kGlCcw = 2305;
inline constexpr int kGlCullFace = 2884;
inline constexpr int kGlFog = 2912;
inline constexpr int kGlFogColor = 2918;
inline constexpr int kGlDepthTest = 2929;
inline constexpr int kGlDepthWriteMask = 2930;
inline constexpr int kGlPerspectiveCorrectionHint = 3152;
inline constexpr int kGlFogHint = 3156;
inline constexpr int kGlTexture2d = 3553;
inline constexpr int kGlDontCare = 4352;
inline constexpr int kGlFastest = 4353;
inline constexpr int kGlNicest = 4354;
inline constexpr int kGlColorIndex = 6400;
inline constexpr int kGlReplace = 7681;
inline constexpr int kGlRender = 7168;
inline constexpr int kGlModulate = 8449;
inline constexpr int kGlNearest = 9728;
inline constexpr int kGlRepeat = 10497;
inline constexpr int kGlPolygonOffsetFill = 32823;

inline constexpr std::uint32_t kGlInvalidEnum = 1280;
inline constexpr std::uint32_t kGlInvalidOperation = 1282;
