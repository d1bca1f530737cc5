// Writer of ".mmg" render-model files (the layout is described in the screen module's
// reader), used by mkdata for the sample data set and by the tests for fixtures; with
// shape builders for boxes and wedges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/math/math_types.h"

struct MmgPolygon {
  std::uint16_t a, b, c;
  std::uint8_t kind;  // bits 0-4 the polygon kind, 5-7 the sub-index
  std::uint16_t st[3];
};

struct MmgGroup {
  Vec3 normal;
  std::vector<MmgPolygon> polygons;
};

struct MmgDetail {
  std::vector<Vec3> vertices;
  std::vector<float> texCoords;  // s, t pairs
  std::vector<MmgGroup> groups;
};

struct MmgPart {
  std::string texture;  // empty: untextured
  ModelBox box{};
  float radius = 0.0f;
  bool hasBoxList = false;
  std::vector<ModelBox> boxes;
  // Detail records 0..3 as the file lists them; an empty entry is written as offset 0.
  std::vector<std::optional<MmgDetail>> details;
};

struct MmgModel {
  std::string name;  // empty: no name offset
  std::vector<std::optional<MmgPart>> parts;  // an empty entry is written as offset 0
};

std::vector<std::uint8_t> WriteMmg(const MmgModel& model);

// Shape builders: each adds its faces to the detail, one polygon group per face (two
// triangles), the face's texture square mapped over s, t 0..256, every polygon with
// the given kind byte.
void MmgAddBox(MmgDetail& detail, const Vec3& min, const Vec3& max, std::uint8_t kind);
// A box open underneath: its four sides and its top, for a shape that stands on
// another (a turret on its hull) and is never seen from below but from within the
// other, where an eye inside the one looks out through both.
void MmgAddHood(MmgDetail& detail, const Vec3& min, const Vec3& max, std::uint8_t kind);
// A wedge: the box's bottom, its back (z = max) and both sides, with a sloped face
// rising from the front bottom edge to the back top edge.
void MmgAddWedge(MmgDetail& detail, const Vec3& min, const Vec3& max, std::uint8_t kind);
// One quad facing -z at z = centre.z, w wide and h high, centred on centre.
void MmgAddQuad(MmgDetail& detail, const Vec3& centre, float w, float h, std::uint8_t kind);

// A horizontal quad facing up at y = max.y over the box's x and z.
void MmgAddPlate(MmgDetail& detail, const Vec3& min, const Vec3& max, std::uint8_t kind);

// The box of every vertex of the part's detail record 0 and the radius of the sphere
// about the part's origin that holds them.
void MmgFitBounds(MmgPart& part);
