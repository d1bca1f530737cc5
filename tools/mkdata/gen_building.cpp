// Building models of the sample maps (".mmg"), four parts for the shown states A to D
// (standing, damaged, badly damaged, destroyed), each a few boxes of a shape:
//   building Models/deftwA1a.mmg shape=tower size=4,14,4 tex=MdBldgD1
// shape: block, tower (a shaft under a wider cabin), wall, tree (a trunk under a
//   crown), rock, deck (a road slab between railings on two piers; its collision
//   boxes the railings, then the slab down to the ground), pad (a flat plate), dish (a mast
//   with a plate on top);
// size: width (x), height (y), depth (z) of the standing building, centred on x and z,
//   standing on y = 0;
// tex: its texture (empty: untextured polygons in the owner's colour);
// lit: a second form for state B instead of the damaged one: the standing shape in this
//   texture (a bunker's signal building shows it while it blinks);
// texscale: the units one picture covers on every face, repeated from the ground up
//   (default 4, so windows keep their size on a tall tower and a long wall); 0 stretches
//   the picture once over each face.
// Each state's body has polygons of surface sub-index 0 and its top of sub-index 1, so
// that effects find both; the states shrink in height (1, 0.7, 0.45, 0.12).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "common/mmg_writer.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

bool ParseSize(const std::string& text, float out[3]) {
  std::istringstream in(text);
  for (int i = 0; i < 3; ++i) {
    std::string item;
    if (!std::getline(in, item, ',')) return false;
    char* end = nullptr;
    out[i] = std::strtof(item.c_str(), &end);
    if (end == item.c_str() || *end || out[i] <= 0.0f) return false;
  }
  return true;
}

// The height of a bridge deck's railings above its road surface: the game raises a
// bridge piece until the top of its box stands this far above the lower road end, so
// the road surface meets the road ends level and the vehicles drive straight on.
constexpr float kRailingHeight = 1.19f;

// The collision boxes of a shape, the deck of a bridge last (the game takes the last box
// of a bridge piece for its road surface, which stops only a body that rises into it).
// Empty: the part's own box.
std::vector<ModelBox> ShapeBoxes(const std::string& shape, float w, float h, float depth) {
  if (shape != "deck") return {};
  const float x = w * 0.5f, z = depth * 0.5f;
  const float rail = std::min(kRailingHeight, h * 0.3f), road = h - rail;
  return {{{-x, road, -z}, {-x * 0.9f, h, z}}, {{x * 0.9f, road, -z}, {x, h, z}}, {{-x, 0, -z}, {x, road, z}}};
}

void AddShape(MmgDetail& d, const std::string& shape, float w, float h, float depth, std::uint8_t body,
              std::uint8_t top) {
  const float x = w * 0.5f, z = depth * 0.5f;
  if (shape == "tower") {
    MmgAddBox(d, {-x * 0.4f, 0, -z * 0.4f}, {x * 0.4f, h * 0.75f, z * 0.4f}, body);
    MmgAddBox(d, {-x, h * 0.75f, -z}, {x, h, z}, top);
  } else if (shape == "wall") {
    MmgAddBox(d, {-x, 0, -z}, {x, h, z}, body);
    MmgAddPlate(d, {-x, 0, -z}, {x, h + 0.05f, z}, top);
  } else if (shape == "tree") {
    MmgAddBox(d, {-x * 0.15f, 0, -z * 0.15f}, {x * 0.15f, h * 0.45f, z * 0.15f}, body);
    MmgAddWedge(d, {-x, h * 0.45f, -z}, {x, h, z}, top);
  } else if (shape == "rock") {
    MmgAddWedge(d, {-x, 0, -z}, {x, h, z}, body);
    MmgAddPlate(d, {-x * 0.5f, 0, -z * 0.5f}, {x * 0.5f, h * 0.5f, z * 0.5f}, top);
  } else if (shape == "deck") {
    // The road slab between two railings, on two piers.
    const float rail = std::min(kRailingHeight, h * 0.3f), road = h - rail, slab = road - h * 0.2f;
    MmgAddBox(d, {-x, slab, -z}, {x, road, z}, top);
    MmgAddBox(d, {-x, road, -z}, {-x * 0.9f, h, z}, body);
    MmgAddBox(d, {x * 0.9f, road, -z}, {x, h, z}, body);
    MmgAddBox(d, {-x * 0.9f, 0, -z * 0.2f}, {-x * 0.6f, slab, z * 0.2f}, body);
    MmgAddBox(d, {x * 0.6f, 0, -z * 0.2f}, {x * 0.9f, slab, z * 0.2f}, body);
  } else if (shape == "pad") {
    MmgAddBox(d, {-x, 0, -z}, {x, h * 0.5f, z}, body);
    MmgAddPlate(d, {-x * 0.8f, 0, -z * 0.8f}, {x * 0.8f, h, z * 0.8f}, top);
  } else if (shape == "dish") {
    MmgAddBox(d, {-x * 0.15f, 0, -z * 0.15f}, {x * 0.15f, h * 0.8f, z * 0.15f}, body);
    MmgAddBox(d, {-x, h * 0.8f, -z * 0.1f}, {x, h, z * 0.1f}, top);
  } else {  // block
    MmgAddBox(d, {-x, 0, -z}, {x, h * 0.85f, z}, body);
    MmgAddWedge(d, {-x, h * 0.85f, -z}, {x, h, z}, top);
  }
}

// Maps every face's texture over its own size: `units` of the face per picture (256
// texels), s along the face and t down from `units` above the ground, so that the
// picture's bottom meets the ground and its top the first `units` of height; faces
// facing up or down are mapped by x and z.
void ScaleTexture(MmgDetail& d, float units) {
  const float k = 256.0f / units;
  for (const MmgGroup& g : d.groups) {
    const Vec3 n = g.normal;
    const bool flat = std::fabs(n.y) > 0.7f;
    Vec3 along = flat ? Vec3{1, 0, 0} : Vec3Normalize(Vec3Cross(Vec3{0, 1, 0}, n));
    for (const MmgPolygon& poly : g.polygons) {
      const std::uint16_t corners[3] = {poly.a, poly.b, poly.c};
      for (int i = 0; i < 3; ++i) {
        const Vec3& v = d.vertices[corners[i]];
        float* st = &d.texCoords[2 * std::size_t(poly.st[i])];
        st[0] = Vec3Dot(v, along) * k;
        st[1] = flat ? v.z * k : (units - v.y) * k;
      }
    }
  }
}

}  // namespace

bool GenerateBuilding(Params& params, std::vector<std::uint8_t>& out) {
  const std::string shape = params.Text("shape", "block");
  const std::string texture = params.Text("tex", "");
  const std::string lit = params.Text("lit", "");
  const double texScale = params.Number("texscale", 4.0);
  float size[3] = {4, 4, 4};
  const std::string sizeText = params.Text("size", "4,4,4");
  if (!params.error.empty()) return false;
  if (!ParseSize(sizeText, size)) {
    params.error = "size=" + sizeText + " is not three positive numbers w,h,d";
    return false;
  }
  static const char* const kShapes[] = {"block", "tower", "wall", "tree", "rock", "deck", "pad", "dish"};
  bool known = false;
  for (const char* s : kShapes) known = known || shape == s;
  if (!known) {
    params.error = "shape=" + shape + " is none of block, tower, wall, tree, rock, deck, pad, dish";
    return false;
  }
  const std::uint8_t kind = texture.empty() ? 0x00 : 0x08;
  MmgModel model;
  model.name = params.Text("name", "");
  static const float kStateHeight[4] = {1.0f, 0.7f, 0.45f, 0.12f};
  for (int state = 0; state < 4; ++state) {
    MmgPart part;
    const bool litForm = state == 1 && !lit.empty();
    part.texture = litForm ? lit : texture;
    MmgDetail d;
    const float h = size[1] * (litForm ? 1.0f : kStateHeight[state]);
    AddShape(d, shape, size[0], h, size[2], kind, std::uint8_t(kind | 0x20));
    if (texScale > 0.0) ScaleTexture(d, float(texScale));
    part.details.emplace_back(std::move(d));
    MmgFitBounds(part);
    part.hasBoxList = true;
    part.boxes = ShapeBoxes(shape, size[0], h, size[2]);
    if (part.boxes.empty()) part.boxes.assign(1, part.box);
    model.parts.emplace_back(std::move(part));
  }
  out = WriteMmg(model);
  return true;
}

}  // namespace mkdata
