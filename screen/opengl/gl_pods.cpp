/*
 * Turns the surface groups of a mesh into one heap block of pods, going over the same groups
 * twice. The counting pass adds up vertices and segments per format and state in a scratch array,
 * PodListSize makes a block size of them, and the filling pass writes into the areas laid out from
 * those counts. A scratch entry and its pod share one index. Both passes have to skip the same
 * groups and compare normals alike, or the reserved room would not match what is written.
 */
#include "screen/opengl/gl_pods.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "screen/core/world/mmg_reader.h"
#include "screen/opengl/gl_batches.h"
#include "screen/opengl/gl_display.h"

namespace {

// The conversion's scratch: one entry per pod being counted.
struct PodScratch {
  GLenum format = 0;
  std::uint16_t state = 0;
  int vertices = 0;
  int segments = 0;
  Vec3 lastNormal{};
  int written = 0;     // vertices filled
  int opened = 0;      // segments opened while filling
};

// Each component may differ by up to 0.01, so nearly equal normals share a segment and are lit as
// one.
bool SameNormal(const Vec3& a, const Vec3& b) {
  return std::fabs(a.x - b.x) <= 0.01f && std::fabs(a.y - b.y) <= 0.01f && std::fabs(a.z - b.z) <= 0.01f;
}

// The first polygon speaks for the whole group, so GroupInRange must have passed before this reads
// it.
std::uint8_t SurfaceKind(const RModelDetail& mesh, const RModelGroup& g) { return mesh.polygons[g.first].kind; }

// Subtracting first from the size, once first is known to be below it, avoids the overflow that
// first + count could have.
bool GroupInRange(const RModelDetail& mesh, const RModelGroup& g) {
  return g.count > 0 && g.first < mesh.polygons.size() && g.count <= mesh.polygons.size() - g.first;
}

int FindScratch(const PodScratch* s, int n, PodFormat f) {
  for (int i = 0; i < n; ++i)
    if (s[i].format == f.format && s[i].state == f.state) return i;
  return -1;
}

// The colour, where the format has one, sits between texture coordinates and position: in the
// default case s and t are at 0, white at 8 and the position at 12, 24 bytes in all. GL_C4UB_V3F
// drops s and t.
void PutVertex(std::uint8_t* at, GLenum format, float s, float t, const Vec3& p) {
  auto f32 = [](std::uint8_t* q, float v) { std::memcpy(q, &v, 4); };
  switch (format) {
    case GL_C4UB_V3F:
      std::memset(at, 255, 4);
      f32(at + 4, p.x), f32(at + 8, p.y), f32(at + 12, p.z);
      break;
    case GL_T2F_V3F:
      f32(at, s), f32(at + 4, t);
      f32(at + 8, p.x), f32(at + 12, p.y), f32(at + 16, p.z);
      break;
    default:
      f32(at, s), f32(at + 4, t);
      std::memset(at + 8, 255, 4);
      f32(at + 12, p.x), f32(at + 16, p.y), f32(at + 20, p.z);
      break;
  }
}

}  // namespace

// The low five bits choose the case, and only case 8 looks at the upper bits too: 0xA8 gives state
// 65, 0xC8 gives 129, and 0x28 gives 1.
PodFormat PodFormatOfKind(std::uint8_t kindByte) {
  switch (kindByte & 0x1F) {
    case 4: return {GL_C4UB_V3F, 16};
    case 8:
      if (kindByte == 0xA8) return {GL_T2F_C4UB_V3F, 65};
      if (kindByte == 0xC8) return {GL_T2F_C4UB_V3F, 129};
      return {GL_T2F_C4UB_V3F, 1};
    case 9: return {GL_T2F_C4UB_V3F, 5};
    case 10:
    case 11: return {GL_T2F_C4UB_V3F, 21};
    case 12: return {GL_T2F_V3F, 17};
    default: return {GL_C4UB_V3F, 0};
  }
}

int PodVertexSize(GLenum format) { return BatchStrideOfFormat(format); }

// A segment takes 16 bytes, 12 for its normal and 4 for its count. One pod of 2 segments and 6
// vertices of 24 bytes adds 32 + 144 = 176 bytes to the headers. The cursor steps in
// ConvertModelSet must add up to the same sum.
std::size_t PodListSize(int pods, const std::uint16_t* segments, const std::uint16_t* vertices,
                        const std::uint16_t* vertexSizes) {
  std::size_t size = sizeof(PodList) + sizeof(Pod) * std::size_t(pods);
  for (int i = 0; i < pods; ++i)
    size += 16 * std::size_t(segments[i]) + std::size_t(vertexSizes[i]) * std::size_t(vertices[i]);
  return size;
}

PodList* ConvertModelSet(const RModelDetail& mesh) {
  PodScratch scratch[kMaxPodsPerMesh];
  int pods = 0;
  // Counting pass: vertices and segments per (format, state).
  for (std::size_t gi = 0; gi < mesh.groups.size(); ++gi) {
    const RModelGroup& g = mesh.groups[gi];
    if (!GroupInRange(mesh, g)) continue;
    const PodFormat f = PodFormatOfKind(SurfaceKind(mesh, g));
    const int at = FindScratch(scratch, pods, f);
    if (at >= 0) {
      PodScratch& s = scratch[at];
      s.vertices += 3 * int(g.count);
      // The comparison is with the normal that opened the segment, not with the group before.
      // Normals whose x goes 0, 0.008, 0.016 therefore make two segments, as the third is 0.016
      // from the first.
      if (!SameNormal(g.normal, s.lastNormal)) {
        ++s.segments;
        s.lastNormal = g.normal;
      }
      continue;
    }
    // PodFormatOfKind gives eight different pairs, so the ten entries leave room for two more.
    if (pods >= kMaxPodsPerMesh) {
      GlPrint("ERROR: Model has greater than %d formats\n", kMaxPodsPerMesh);
      return nullptr;
    }
    PodScratch& s = scratch[pods++];
    s.format = f.format;
    s.state = f.state;
    s.vertices = 3 * int(g.count);
    s.segments = 1;
    s.lastNormal = g.normal;
  }
  std::uint16_t segs[kMaxPodsPerMesh], verts[kMaxPodsPerMesh], sizes[kMaxPodsPerMesh];
  for (int i = 0; i < pods; ++i) {
    // A pod's counts are 16-bit: a mesh beyond that is no model this module can draw.
    if (scratch[i].vertices > 0xFFFF || scratch[i].segments > 0xFFFF) {
      GlPrint("ERROR: %d elements, expected %d\n", scratch[i].vertices, 0xFFFF);
      GlPrint("Model Conversion failed\n");
      return nullptr;
    }
    segs[i] = std::uint16_t(scratch[i].segments);
    verts[i] = std::uint16_t(scratch[i].vertices);
    sizes[i] = std::uint16_t(PodVertexSize(scratch[i].format));
  }
  const std::size_t size = PodListSize(pods, segs, verts, sizes);
  // All of the list lives in this one allocation, and the pod pointers aim into it, so a byte copy
  // of the block would still point at the old one.
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, size));
  if (!block) {
    GlPrint("Can't allocate %d bytes for PodList\n", int(size));
    return nullptr;
  }
  // Layout: header, pods, then normals (floats), counts (32-bit) and vertices of each
  // pod in turn; every area is a multiple of 4 bytes, so the floats stay aligned.
  auto* list = new (block) PodList;
  list->podCount = pods;
  list->pods = reinterpret_cast<Pod*>(block + sizeof(PodList));
  std::uint8_t* cursor = block + sizeof(PodList) + sizeof(Pod) * std::size_t(pods);
  for (int i = 0; i < pods; ++i) {
    Pod* p = new (&list->pods[i]) Pod;
    p->segments = segs[i];
    p->vertexCount = verts[i];
    p->format = scratch[i].format;
    p->vertexSize = sizes[i];
    p->state = scratch[i].state;
    p->segmentNormals = reinterpret_cast<float*>(cursor);
    cursor += 12 * std::size_t(segs[i]);
    p->segmentCounts = reinterpret_cast<std::int32_t*>(cursor);
    cursor += 4 * std::size_t(segs[i]);
    p->vertices = cursor;
    cursor += std::size_t(sizes[i]) * std::size_t(verts[i]);
    scratch[i].written = 0;
    scratch[i].opened = 0;
  }
  // Filling pass.
  bool ok = true;
  const std::size_t vertexCount = mesh.vertices.size();
  // Texture coordinates are stored as pairs, and the st indices count pairs.
  const std::size_t coordCount = mesh.texCoords.size() / 2;
  for (std::size_t gi = 0; gi < mesh.groups.size() && ok; ++gi) {
    const RModelGroup& g = mesh.groups[gi];
    if (!GroupInRange(mesh, g)) continue;
    const PodFormat f = PodFormatOfKind(SurfaceKind(mesh, g));
    const int at = FindScratch(scratch, pods, f);
    if (at < 0) {
      GlPrint("Couldn't find matching format\n");
      ok = false;
      break;
    }
    PodScratch& s = scratch[at];
    Pod& pod = list->pods[at];
    const int n = 3 * int(g.count);
    // Checked for the whole group before its first vertex is written, so PutVertex stays inside
    // the pod's area.
    if (s.written + n > int(pod.vertexCount)) {
      GlPrint("ERROR: %d elements, expected %d\n", s.written + n, int(pod.vertexCount));
      ok = false;
      break;
    }
    // The opened test comes first, since with no segment yet the index would be -1. The stored
    // normal is the one that opened the segment, which matches lastNormal in the counting pass.
    const bool same = s.opened > 0 && SameNormal(g.normal, Vec3{pod.segmentNormals[3 * (s.opened - 1)],
                                                                pod.segmentNormals[3 * (s.opened - 1) + 1],
                                                                pod.segmentNormals[3 * (s.opened - 1) + 2]});
    if (same) {
      pod.segmentCounts[s.opened - 1] += n;
    } else {
      if (s.opened >= int(pod.segments)) {
        GlPrint("ERROR: %d normals, expected %d\n", s.opened + 1, int(pod.segments));
        ok = false;
        break;
      }
      float* normal = pod.segmentNormals + 3 * s.opened;
      normal[0] = g.normal.x, normal[1] = g.normal.y, normal[2] = g.normal.z;
      pod.segmentCounts[s.opened] = n;
      ++s.opened;
    }
    for (std::uint32_t k = 0; k < g.count && ok; ++k) {
      const RModelPolygon& poly = mesh.polygons[g.first + k];
      const std::uint16_t corners[3] = {poly.a, poly.b, poly.c};
      // Swapping the last two corners reverses the winding: a polygon 5, 6, 7 is written as 5, 7,
      // 6. Position and texture coordinate use the same c and so stay together.
      for (int c : {0, 2, 1}) {
        if (corners[c] >= vertexCount) {
          GlPrint("Illegal vertex index. %d of %d\n", int(corners[c]), int(vertexCount));
          // The break leaves only the corner loop; the ok tests in the two outer loops end the
          // rest.
          ok = false;
          break;
        }
        float u = 0.0f, v = 0.0f;
        // Untextured pods never read st, so its indices are not checked for them.
        if (pod.format != GL_C4UB_V3F) {
          if (poly.st[c] >= coordCount) {
            GlPrint("Illegal texcoord index. %d of %d\n", int(poly.st[c]), int(coordCount));
            ok = false;
            break;
          }
          // 256 units span the picture, so 128 becomes 0.5.
          u = mesh.texCoords[2 * std::size_t(poly.st[c])] / 256.0f;
          v = mesh.texCoords[2 * std::size_t(poly.st[c]) + 1] / 256.0f;
        }
        PutVertex(pod.vertices + std::size_t(s.written) * pod.vertexSize, pod.format, u, v, mesh.vertices[corners[c]]);
        ++s.written;
      }
    }
  }
  // A half-filled list is freed here and never reaches the caller.
  if (!ok) {
    GlPrint("Model Conversion failed\n");
    FreePodList(list);
    return nullptr;
  }
  return list;
}

// One free is enough because the pods and their arrays are inside the block and have no
// destructors to run. Null is allowed.
void FreePodList(PodList* list) { std::free(list); }
