// Render models (".mmg") from a few shapes per part:
//   mmg Models/tank.mmg name=tank part0=box:-2,0,-3,2,1,3:8+wedge:-2,1,-3,2,1.5,-1:8 tex0=TankSkin
//       lods0=3 boxes0=1 part1=box:-1,0,-1,1,0.8,1:8 ...
// partN: shapes joined by '+', each kind:x0,y0,z0,x1,y1,z1:polygon-kind-byte, with
//   kind box, hood (a box open underneath, standing on another shape), wedge
//   (sloping up from the front, -z, to the back), plate (a square
//   facing up at the box's top) or quad (a square facing -z at the box's centre, its
//   width and height from the box);
// sprite: one effect frame, a textured square of size x size facing both ways along z
//   with its centre at the origin, polygon kind (default 10, translucent), texture tex:
//   sprite Models/fire_explosion_00.mmg name=fire_explosion_00 size=2 tex=PyFire0D1
// texN: the part's texture; lodsN: detail records 1..4 (detail 1 and 3 the part's
//   bounding box, detail 2 a quad facing the eye); boxesN=1: a collision box list of
//   the part's box; boxlistN: a collision box list of the boxes given, each
//   x0,y0,z0,x1,y1,z1, joined by '+'; skipN=1: leaves part N out (offset 0).
#include <cstdlib>
#include <sstream>

#include "common/writers/mmg_writer.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

bool ParseShape(const std::string& text, MmgDetail& detail, std::uint8_t* firstKind, std::string& error) {
  const std::size_t a = text.find(':'), b = text.rfind(':');
  if (a == std::string::npos || b == a) {
    error = "shape " + text + " is not kind:x0,y0,z0,x1,y1,z1:polygon-kind";
    return false;
  }
  const std::string kind = text.substr(0, a);
  float v[6];
  std::istringstream nums(text.substr(a + 1, b - a - 1));
  for (float& f : v) {
    std::string item;
    if (!std::getline(nums, item, ',')) {
      error = "shape " + text + " needs six coordinates";
      return false;
    }
    char* end = nullptr;
    f = std::strtof(item.c_str(), &end);
    if (end == item.c_str() || *end) {
      error = "shape " + text + " has a coordinate that is not a number";
      return false;
    }
  }
  char* end = nullptr;
  const long k = std::strtol(text.c_str() + b + 1, &end, 0);
  if (*end || k < 0 || k > 255) {
    error = "shape " + text + " needs a polygon kind byte 0..255";
    return false;
  }
  const Vec3 lo{v[0], v[1], v[2]}, hi{v[3], v[4], v[5]};
  if (kind == "box") MmgAddBox(detail, lo, hi, std::uint8_t(k));
  else if (kind == "hood") MmgAddHood(detail, lo, hi, std::uint8_t(k));
  else if (kind == "wedge") MmgAddWedge(detail, lo, hi, std::uint8_t(k));
  else if (kind == "plate") MmgAddPlate(detail, lo, hi, std::uint8_t(k));
  else if (kind == "quad") MmgAddQuad(detail, (lo + hi) * 0.5f, hi.x - lo.x, hi.y - lo.y, std::uint8_t(k));
  else {
    error = "unknown shape " + kind;
    return false;
  }
  if (detail.groups.size() && *firstKind == 0xFF) *firstKind = std::uint8_t(k);
  return true;
}

// A box list "x0,y0,z0,x1,y1,z1+..." into boxes.
bool ParseBoxList(const std::string& text, std::vector<ModelBox>& boxes, std::string& error) {
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, '+')) {
    float v[6];
    std::istringstream nums(item);
    for (float& f : v) {
      std::string n;
      char* end = nullptr;
      if (!std::getline(nums, n, ',') || (f = std::strtof(n.c_str(), &end), end == n.c_str() || *end)) {
        error = "box " + item + " in a box list is not six numbers x0,y0,z0,x1,y1,z1";
        return false;
      }
    }
    if (v[0] > v[3] || v[1] > v[4] || v[2] > v[5]) {
      error = "box " + item + " in a box list has a minimum above its maximum";
      return false;
    }
    boxes.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
  }
  if (boxes.empty()) error = "a box list needs a box";
  return !boxes.empty();
}

}  // namespace

bool GenerateMmg(Params& params, std::vector<std::uint8_t>& out) {
  MmgModel model;
  model.name = params.Text("name", "");
  for (int n = 0; n < 16; ++n) {
    const std::string key = "part" + std::to_string(n);
    const std::string shapes = params.Text(key, "");
    const bool skip = params.Integer("skip" + std::to_string(n), 0, 0, 1) != 0;
    if (shapes.empty() && !skip) break;
    if (skip) {
      model.parts.emplace_back();
      continue;
    }
    MmgPart part;
    part.texture = params.Text("tex" + std::to_string(n), "");
    const long lods = params.Integer("lods" + std::to_string(n), 1, 1, 4);
    MmgDetail full;
    std::uint8_t firstKind = 0xFF;
    std::stringstream list(shapes);
    std::string shape;
    while (std::getline(list, shape, '+'))
      if (!ParseShape(shape, full, &firstKind, params.error)) return false;
    part.details.emplace_back(std::move(full));
    MmgFitBounds(part);
    const std::uint8_t plain = firstKind & 0x1F;
    for (long d = 1; d < lods; ++d) {
      MmgDetail low;
      if (d == 2) {
        const Vec3 c = (part.box.min + part.box.max) * 0.5f;
        MmgAddQuad(low, {0.0f, c.y, 0.0f}, part.radius * 1.5f, part.box.max.y - part.box.min.y, plain);
      } else {
        MmgAddBox(low, part.box.min, part.box.max, plain);
      }
      part.details.emplace_back(std::move(low));
    }
    if (params.Integer("boxes" + std::to_string(n), 0, 0, 1)) {
      part.hasBoxList = true;
      part.boxes.push_back(part.box);
    }
    if (const std::string list = params.Text("boxlist" + std::to_string(n), ""); !list.empty()) {
      part.hasBoxList = true;
      part.boxes.clear();
      if (!ParseBoxList(list, part.boxes, params.error)) return false;
    }
    model.parts.emplace_back(std::move(part));
  }
  if (model.parts.empty()) {
    params.error = "a model needs part0";
    return false;
  }
  out = WriteMmg(model);
  return true;
}

bool GenerateSprite(Params& params, std::vector<std::uint8_t>& out) {
  MmgModel model;
  model.name = params.Text("name", "");
  const double size = params.Number("size", 1.0);
  const long kind = params.Integer("kind", 10, 0, 255);
  MmgPart part;
  part.texture = params.Text("tex", "");
  if (!params.error.empty()) return false;
  if (!(size > 0.0) || part.texture.empty()) {
    params.error = "a sprite needs size > 0 and a tex";
    return false;
  }
  MmgDetail detail;
  MmgAddQuad(detail, {0.0f, 0.0f, 0.0f}, float(size), float(size), std::uint8_t(kind));
  // The same square facing +z (mirrored, so that its winding turns): the sprite shows
  // from both sides, whichever way the effect turns it to the camera.
  const std::size_t n = detail.vertices.size();
  for (std::size_t i = 0; i < n; ++i) detail.vertices.push_back({-detail.vertices[i].x, detail.vertices[i].y, 0.0f});
  MmgGroup back = detail.groups.front();
  back.normal = {0.0f, 0.0f, 1.0f};
  for (MmgPolygon& poly : back.polygons) {
    poly.a = std::uint16_t(poly.a + n);
    poly.b = std::uint16_t(poly.b + n);
    poly.c = std::uint16_t(poly.c + n);
  }
  detail.groups.push_back(back);
  part.details.emplace_back(std::move(detail));
  MmgFitBounds(part);
  model.parts.emplace_back(std::move(part));
  out = WriteMmg(model);
  return true;
}

}  // namespace mkdata
