// Render-model meshes in the OpenGL vertex formats. When the core loads a model,
// every detail mesh of every part is converted once into a PodList: its triangles
// regrouped by vertex format and batch state ("pods"), with their vertices expanded
// (corners in GL's winding), white vertex colours, texture coordinates in the unit
// range, and the surface normals reduced to runs of equal normals ("segments") so
// that the drawing lights whole runs at once. The drawing then only copies,
// transforms and lights these vertices.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct RModelDetail;

inline constexpr int kMaxPodsPerMesh = 10;

struct Pod {
  std::uint16_t segments = 0;
  std::uint16_t vertexCount = 0;
  GLenum format = GL_C4UB_V3F;
  std::uint16_t vertexSize = 16;
  std::uint16_t state = 0;            // the BatchState of its triangles
  float* segmentNormals = nullptr;    // three floats per segment
  std::int32_t* segmentCounts = nullptr;  // vertices per segment
  std::uint8_t* vertices = nullptr;   // vertexCount vertices of vertexSize bytes
};

// One heap block: this header, the pods, then each pod's normals, counts and vertices.
struct PodList {
  std::int32_t podCount = 0;
  Pod* pods = nullptr;
};

// The vertex format and batch state of a surface's kind byte.
struct PodFormat {
  GLenum format;
  std::uint16_t state;
};
PodFormat PodFormatOfKind(std::uint8_t kindByte);
int PodVertexSize(GLenum format);

// The block size of a list of `pods` pods with the given segments and vertices.
std::size_t PodListSize(int pods, const std::uint16_t* segments, const std::uint16_t* vertices,
                        const std::uint16_t* vertexSizes);

// Converts one detail mesh; null on failure, with its console line(s). A mesh with no
// surfaces gives a list of no pods.
PodList* ConvertModelSet(const RModelDetail& mesh);
void FreePodList(PodList* list);
