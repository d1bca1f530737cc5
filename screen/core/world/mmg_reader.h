// The ".mmg" render-model reader and the module's in-memory form of a model.
//
// A ".mmg" file (little-endian) is one block of records that point at each other by
// byte offsets, each offset counted from the start of the record that holds it (0
// meaning none):
//
//   model header  "MMG1", reference count, name offset, an offset, a word, signed
//                 part count, then one part offset per part
//   part (100 B)  8 bytes, texture-name offset, bounding box (6 floats), radius and
//                 its square, collision box list offset (int32 n, n boxes), six detail
//                 distance floats (set at load), an offset, a word, detail record count
//                 (0..4), four detail offsets
//   detail (36 B) 8 bytes, vertex offset (3 floats each), vertex count, group-normal
//                 offset (3 floats per group), group count, texture-coordinate offset
//                 (s, t floats in texels), a word, first polygon group offset
//   group         u16 polygon count, u16 body size, the polygons; the next group
//                 follows the body
//   polygon (16)  u16 vertex indices a, b, c, kind byte (bits 0-4 kind, 5-7 the
//                 sub-index), a byte, then u16 texture-coordinate indices at 10, 12, 14
//
// The reader never uses the file image in place: it checks every offset and count
// against the file and copies what it reads into the records below, whose links are
// real pointers. A detail record's zero vertex, normal, coordinate or group offset
// takes the same field of the part's detail record 0; missing detail records take the
// defaults of FillMissingDetails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/math/math_types.h"

struct Texture;

// Polygon kinds (the low five bits of a polygon's kind byte).
enum PolygonKind : int {
  kPolyFlat = 0,
  kPolyTranslucentPlain1 = 1,
  kPolyTranslucentPlain2 = 2,
  kPolyTranslucentPlain3 = 3,
  kPolyStagePicture = 4,
  kPolyTextured = 8,
  kPolyTranslucentShaded = 9,
  kPolyTranslucentColoured = 10,
  kPolyTranslucentColoured2 = 11,
  kPolyStagePicture2 = 12,
};
inline constexpr std::uint8_t kKindScrollA = 0xA8;  // textured, scrolled by phase A
inline constexpr std::uint8_t kKindScrollB = 0xC8;  // textured, scrolled by phase B
constexpr int PolygonKindOf(std::uint8_t kindByte) { return kindByte & 0x1F; }
constexpr int PolygonSubIndexOf(std::uint8_t kindByte) { return kindByte >> 5; }
// Kinds that read texture coordinates.
constexpr bool PolygonKindIsTextured(int kind) {
  return (kind >= 1 && kind <= 4) || (kind >= 8 && kind <= 12);
}

// The most vertices one detail record may hold: the drawing transforms a detail's
// vertices into a buffer of this size.
inline constexpr int kMaxDetailVertices = 512;
inline constexpr int kMaxDetailRecords = 4;

struct RModelPolygon {
  std::uint16_t a, b, c;
  std::uint8_t kind;  // kind byte
  std::uint16_t st[3];
};

struct RModelGroup {
  Vec3 normal;
  std::uint32_t first;  // index of its first polygon in the detail's polygon list
  std::uint32_t count;
};

struct RModelDetail {
  std::vector<Vec3> vertices;
  std::vector<float> texCoords;  // s, t pairs in texels, as far as the polygons use them
  std::vector<RModelGroup> groups;
  std::vector<RModelPolygon> polygons;
  // The module's own form of the mesh (gfx_opengl's converted vertices), made and
  // freed by the module's model hooks; null elsewhere.
  mutable void* moduleData = nullptr;
};

struct RModelPart {
  std::string textureName;     // empty: untextured
  Texture* texture = nullptr;  // taken when the model is added
  ModelBox box{};
  float radius = 0.0f;
  float radiusSq = 0.0f;
  bool hasBoxList = false;
  std::vector<ModelBox> boxes;  // collision boxes
  float nearDist = 0.0f, nearSq = 0.0f;
  float midDist = 0.0f, midSq = 0.0f;
  float farDist = 0.0f, farSq = 0.0f;
  int fileDetails = 0;  // detail records the file gives
  const RModelDetail* detail[kMaxDetailRecords] = {};
};

struct RenderModel {
  int references = 1;
  std::string name;  // upper case
  std::vector<std::unique_ptr<RModelPart>> parts;  // null: the file has no such part
  std::deque<RModelDetail> details;                // owns every detail record
};

enum class MmgStatus { kOk, kBadVersion, kDamaged };

// Reads a ".mmg" image into *out (name as the file gives it, upper-cased; the
// requested name when the file gives none). kBadVersion when the magic is not
// "MMG1"; kDamaged with *error saying what is wrong when an offset, count or index
// does not fit the file or a number is not finite.
MmgStatus ReadRenderModel(const std::uint8_t* data, std::size_t size, const char* requestedName, RenderModel* out,
                          std::string* error);
