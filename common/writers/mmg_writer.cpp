/*
 * Builds simple shapes as vertex, texture-coordinate and polygon lists, and serialises a model
 * made of such lists into one byte buffer. The shape builders append to an MmgDetail through
 * AddFace, and MmgFitBounds then measures a part's first detail, so it has to run after the shapes
 * are added and before writing. WriteMmg and its helpers reserve zeroed records first, append the
 * variable data behind them and patch in the offsets once they are known. Model offsets count from
 * the start of the buffer, while part and detail offsets count from their own record.
 */
#include "common/writers/mmg_writer.h"

#include <cmath>

#include "common/bytes.h"

namespace {

// Four detail offsets of 4 bytes start at 84, so the record ends at 84 + 16 = 100.
constexpr std::uint32_t kPartBytes = 100;
constexpr std::uint32_t kDetailBytes = 36;

void WriteBox(ByteWriter& w, const ModelBox& b) {
  for (float f : {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z}) w.F32(f);
}

// A detail record and its lists at the writer's end; offsets count from the record.
void WriteDetail(ByteWriter& w, const MmgDetail& d) {
  const std::size_t record = w.size();
  w.Zeros(kDetailBytes);
  auto here = [&] { return std::uint32_t(w.size() - record); };
  // An empty list leaves its offset at the zero reserved above; its count is patched either way.
  if (!d.vertices.empty()) {
    w.PatchU32(record + 8, here());
    for (const Vec3& v : d.vertices) w.F32(v.x), w.F32(v.y), w.F32(v.z);
  }
  w.PatchU32(record + 12, std::uint32_t(d.vertices.size()));
  if (!d.groups.empty()) {
    w.PatchU32(record + 16, here());
    for (const MmgGroup& g : d.groups) w.F32(g.normal.x), w.F32(g.normal.y), w.F32(g.normal.z);
  }
  w.PatchU32(record + 20, std::uint32_t(d.groups.size()));
  if (!d.texCoords.empty()) {
    w.PatchU32(record + 24, here());
    for (float f : d.texCoords) w.F32(f);
  }
  // Groups are written in two passes: all normals in one array first, then the polygon lists in
  // the same order, so entry k of both belongs to group k.
  if (!d.groups.empty()) {
    w.PatchU32(record + 32, here());
    for (const MmgGroup& g : d.groups) {
      w.U16(std::uint16_t(g.polygons.size()));
      // Each polygon below takes 16 bytes: 6 of vertex numbers, 4 of kind and zeros, 6 of
      // coordinate numbers. A group of two triangles stores 2 and 32.
      w.U16(std::uint16_t(g.polygons.size() * 16));
      for (const MmgPolygon& p : g.polygons) {
        w.U16(p.a), w.U16(p.b), w.U16(p.c);
        w.U8(p.kind);
        w.U8(0);
        w.U16(0);
        w.U16(p.st[0]), w.U16(p.st[1]), w.U16(p.st[2]);
      }
    }
  }
}

void WritePart(ByteWriter& w, const MmgPart& p) {
  const std::size_t record = w.size();
  w.Zeros(kPartBytes);
  auto here = [&] { return std::uint32_t(w.size() - record); };
  // A scratch copy of the record's start: the 12 leading zeros make its indices match the
  // record's, so the box lands at 12..35, the radius at 36 and its square at 40. Only bytes 12..43
  // are copied, which leaves the offsets alone.
  ByteWriter head;
  head.Zeros(12);
  WriteBox(head, p.box);
  head.F32(p.radius);
  head.F32(p.radius * p.radius);
  for (std::size_t i = 12; i < 44; ++i) w.bytes()[record + i] = head.bytes()[i];
  if (!p.texture.empty()) {
    w.PatchU32(record + 8, here());
    w.Text(p.texture);
    w.U8(0);
  }
  // The flag, not the list's size, decides: a flagged but empty list still gets an offset and a
  // count of 0.
  if (p.hasBoxList) {
    w.PatchU32(record + 44, here());
    w.I32(std::int32_t(p.boxes.size()));
    for (const ModelBox& b : p.boxes) WriteBox(w, b);
  }
  w.PatchU32(record + 80, std::uint32_t(p.details.size()));
  for (std::size_t d = 0; d < p.details.size() && d < 4; ++d) {
    if (!p.details[d]) continue;
    w.PatchU32(record + 84 + 4 * d, here());
    WriteDetail(w, *p.details[d]);
  }
}

// Adds a face of 4 corners (in order around it) as two triangles, each wound so that
// its cross product points along the face's outward normal.
void AddFace(MmgDetail& d, const Vec3 (&c)[4], const Vec3& normal, std::uint8_t kind) {
  const std::uint16_t base = std::uint16_t(d.vertices.size());
  // Coordinates are stored as flat s, t floats, so half the size is the number of the next pair.
  const std::uint16_t st = std::uint16_t(d.texCoords.size() / 2);
  for (const Vec3& v : c) d.vertices.push_back(v);
  const float uv[4][2] = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};
  for (const auto& q : uv) d.texCoords.push_back(q[0]), d.texCoords.push_back(q[1]);
  MmgGroup g{Vec3Normalize(normal), {}};
  for (int t = 0; t < 2; ++t) {
    int i0 = 0, i1 = t == 0 ? 1 : 2, i2 = t == 0 ? 2 : 3;
    // Only the sign matters, so the normal may have any length. Swapping the corner numbers before
    // the polygon is made keeps each vertex with its own texture coordinate.
    if (Vec3Dot(Vec3Cross(c[i1] - c[i0], c[i2] - c[i0]), normal) < 0) std::swap(i1, i2);
    g.polygons.push_back(MmgPolygon{std::uint16_t(base + i0), std::uint16_t(base + i1), std::uint16_t(base + i2), kind,
                                    {std::uint16_t(st + i0), std::uint16_t(st + i1), std::uint16_t(st + i2)}});
  }
  d.groups.push_back(std::move(g));
}

}  // namespace

std::vector<std::uint8_t> WriteMmg(const MmgModel& model) {
  ByteWriter w;
  w.Text("MMG1");
  w.U32(1);
  w.U32(0);  // name offset, patched below
  w.U32(0);
  w.U32(0);
  w.I32(std::int32_t(model.parts.size()));
  // The offset table starts at byte 24, after six 4-byte words. An absent part keeps its zero
  // slot, so the later parts keep their numbers.
  w.Zeros(4 * model.parts.size());
  if (!model.name.empty()) {
    w.PatchU32(8, std::uint32_t(w.size()));
    w.Text(model.name);
    w.U8(0);
  }
  for (std::size_t i = 0; i < model.parts.size(); ++i) {
    if (!model.parts[i]) continue;
    while (w.size() % 4) w.U8(0);
    w.PatchU32(24 + 4 * i, std::uint32_t(w.size()));
    WritePart(w, *model.parts[i]);
  }
  return w.bytes();
}

// Corners 0..3 lie at a.z and 4..7 at b.z. Faces share no vertices, so a box adds 24 vertices, 48
// texture floats and 6 groups. The bottom has to stay the last face, because MmgAddHood removes it
// from the end of the lists.
void MmgAddBox(MmgDetail& d, const Vec3& a, const Vec3& b, std::uint8_t kind) {
  const Vec3 p[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                     {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
  AddFace(d, {p[3], p[2], p[1], p[0]}, {0, 0, -1}, kind);  // front
  AddFace(d, {p[6], p[7], p[4], p[5]}, {0, 0, 1}, kind);   // back
  AddFace(d, {p[7], p[3], p[0], p[4]}, {-1, 0, 0}, kind);  // left
  AddFace(d, {p[2], p[6], p[5], p[1]}, {1, 0, 0}, kind);   // right
  AddFace(d, {p[7], p[6], p[2], p[3]}, {0, 1, 0}, kind);   // top
  AddFace(d, {p[0], p[1], p[5], p[4]}, {0, -1, 0}, kind);  // bottom
}

void MmgAddHood(MmgDetail& d, const Vec3& a, const Vec3& b, std::uint8_t kind) {
  MmgAddBox(d, a, b, kind);
  // The bottom face is the box's last: its group, its four corners (the sides hold
  // the same points) and their texture coordinates go.
  d.groups.pop_back();
  d.vertices.resize(d.vertices.size() - 4);
  d.texCoords.resize(d.texCoords.size() - 8);
}

void MmgAddWedge(MmgDetail& d, const Vec3& a, const Vec3& b, std::uint8_t kind) {
  const Vec3 fl{a.x, a.y, a.z}, fr{b.x, a.y, a.z}, bl{a.x, a.y, b.z}, br{b.x, a.y, b.z};
  const Vec3 tl{a.x, b.y, b.z}, tr{b.x, b.y, b.z};
  // For a unit box this is (1,1,1) x (1,0,0) = (0,1,-1). Swapped x or z bounds can turn it
  // downwards, which the sign test below undoes.
  const Vec3 slope = Vec3Cross(tr - fl, fr - fl);  // up and towards the front
  AddFace(d, {tl, tr, fr, fl}, Vec3Dot(slope, {0, 1, 0}) >= 0 ? slope : -slope, kind);
  AddFace(d, {tr, tl, bl, br}, {0, 0, 1}, kind);
  AddFace(d, {fl, fr, br, bl}, {0, -1, 0}, kind);
  // The sides are triangles: a face with its last corner repeated.
  AddFace(d, {tl, fl, bl, bl}, {-1, 0, 0}, kind);
  // The second triangle of such a side has two equal corners and no area, but it is still stored,
  // so these groups hold two polygons as well.
  AddFace(d, {tr, br, fr, fr}, {1, 0, 0}, kind);
}

void MmgAddQuad(MmgDetail& d, const Vec3& c, float w, float h, std::uint8_t kind) {
  const float x0 = c.x - w / 2, x1 = c.x + w / 2, y0 = c.y - h / 2, y1 = c.y + h / 2;
  AddFace(d, {{x0, y1, c.z}, {x1, y1, c.z}, {x1, y0, c.z}, {x0, y0, c.z}}, {0, 0, -1}, kind);
}

void MmgAddPlate(MmgDetail& d, const Vec3& a, const Vec3& b, std::uint8_t kind) {
  const float y = b.y;
  AddFace(d, {{a.x, y, b.z}, {b.x, y, b.z}, {b.x, y, a.z}, {a.x, y, a.z}}, {0, 1, 0}, kind);
}

void MmgFitBounds(MmgPart& part) {
  part.box = ModelBox{};
  part.radius = 0.0f;
  // Only detail 0 counts; without vertices there, the part keeps the cleared box and radius 0.
  if (part.details.empty() || !part.details[0] || part.details[0]->vertices.empty()) return;
  const auto& vs = part.details[0]->vertices;
  part.box.min = part.box.max = vs[0];
  float r2 = 0.0f;
  for (const Vec3& v : vs) {
    part.box.min = Vec3Min(part.box.min, v);
    part.box.max = Vec3Max(part.box.max, v);
    // Distances are taken from the part's origin, not the box's centre: vertices at x = 1 and x =
    // 3 on the axis give a radius of 3.
    r2 = std::fmax(r2, Vec3LengthSq(v));
  }
  part.radius = std::sqrt(r2);
}
