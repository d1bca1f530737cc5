// Building models of the sample maps (".mmg"), four parts for the shown states A to D
// (standing, damaged, badly damaged, destroyed), each a few boxes of a shape:
//   building Models/deftwA1a.mmg shape=tower size=4,14,4 tex=MdBldgD1
// shape: block, tower (a shaft under a wider cabin), wall, tree (a trunk under a
//   crown), rock, deck (a road slab between railings on two piers; its collision
//   boxes the railings, then the slab down to the ground), pad (a flat plate), dish (a mast
//   with a plate on top); and the shapes by kind that a player tells apart at a glance:
//   flagtower (four legs under a platform, a cabin and a flagpole), pumps (a station's
//   pad with two pumps on an island), radar (a mast with a yoke and a slanted dish),
//   beacon (a bunker's signal building: a hut, a mast and a lamp), gate (a gate leaf:
//   posts, rails and bars), posts (a gate's pillar wall with a coping), plant (a hall
//   under two chimneys), refinery (three columns by a tall stack and a pipe bridge),
//   tanks (two squat storage tanks on a slab), hangar (a barrel roof of steps over a
//   low hall: a factory), mound (a half-buried store under earth banks), hut (a hut
//   with a pitched roof and a porch), pylon (a power substation's frame and
//   transformers), box (a switch cabinet on a plinth);
// size: width (x), height (y), depth (z) of the standing building, centred on x and z,
//   standing on y = 0;
// tex: its texture (empty: untextured polygons in the owner's colour);
// lit: a second form for state B instead of the damaged one: the standing shape in this
//   texture (a bunker's signal building shows it while it blinks);
// texscale: the units one picture covers on every face, repeated from the ground up
//   (default 4, so windows keep their size on a tall tower and a long wall); 0 stretches
//   the picture once over each face.
// Each state's body has polygons of surface sub-index 0 and its top of sub-index 1, so
// that effects find both; the states shrink in height (1, 0.7, 0.45, 0.12). The shapes
// by kind take their part's box, collision box and radius from the plain shape of the
// same size, and reach its box's faces with their own corners (the world box the
// screen modules measure from them): collision keeps to what the game was tuned on.
// flagtower stands for tower,
// radar and beacon for dish, gate and posts for wall, pumps for pad, the others for
// block.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "common/writers/mmg_writer.h"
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

// The plain shape whose box, collision box and radius a shape by kind takes; the
// shape itself for the plain ones.
std::string PlainShapeOf(const std::string& shape) {
  if (shape == "flagtower") return "tower";
  if (shape == "radar" || shape == "beacon") return "dish";
  if (shape == "gate" || shape == "posts") return "wall";
  if (shape == "pumps") return "pad";
  static const char* const kByBlock[] = {"plant", "refinery", "tanks", "hangar", "mound", "hut", "pylon", "box"};
  for (const char* k : kByBlock)
    if (shape == k) return "block";
  return shape;
}

// A box given in shares of the half width, the height and the half depth: x and z from
// -1 to 1 across the building, y from 0 to 1 up it.
struct Shares {
  MmgDetail& d;
  float x, h, z;
  void Box(float x0, float y0, float z0, float x1, float y1, float z1, std::uint8_t kind) const {
    MmgAddBox(d, {x0 * x, y0 * h, z0 * z}, {x1 * x, y1 * h, z1 * z}, kind);
  }
  void Wedge(float x0, float y0, float z0, float x1, float y1, float z1, std::uint8_t kind) const {
    MmgAddWedge(d, {x0 * x, y0 * h, z0 * z}, {x1 * x, y1 * h, z1 * z}, kind);
  }
};

// The shapes by kind; false for a plain shape.
bool AddKindShape(MmgDetail& d, const std::string& shape, float w, float h, float depth, std::uint8_t body,
                  std::uint8_t top) {
  const Shares s{d, w * 0.5f, h, depth * 0.5f};
  if (shape == "flagtower") {
    for (float sx : {-1.0f, 0.75f})
      for (float sz : {-1.0f, 0.75f}) s.Box(sx, 0, sz, sx + 0.25f, 0.72f, sz + 0.25f, body);
    s.Box(-0.9f, 0.34f, -0.9f, 0.9f, 0.37f, 0.9f, body);  // a brace between the legs
    s.Box(-1, 0.72f, -1, 1, 0.76f, 1, top);              // the platform
    s.Box(-0.6f, 0.76f, -0.6f, 0.6f, 0.9f, 0.6f, body);  // the cabin
    s.Box(-0.05f, 0.9f, -0.05f, 0.05f, 1, 0.05f, top);   // the flagpole
    s.Box(0.05f, 0.92f, -0.02f, 0.7f, 0.99f, 0.02f, top);  // its pennant
  } else if (shape == "pumps") {
    s.Box(-1, 0, -1, 1, 0.2f, 1, body);                  // the apron
    s.Box(-0.7f, 0.2f, -0.25f, 0.7f, 0.35f, 0.25f, top);  // the island
    for (float sx : {-0.55f, 0.25f}) s.Box(sx, 0.35f, -0.12f, sx + 0.3f, 1, 0.12f, body);  // two pumps
  } else if (shape == "radar") {
    // Thin along z as the plain dish is (its box): a panel dish that turns.
    s.Box(-0.15f, 0, -0.15f, 0.15f, 0.6f, 0.15f, body);      // the mast
    s.Box(-0.6f, 0.6f, -0.1f, 0.6f, 0.66f, 0.1f, body);      // the yoke
    s.Wedge(-1, 0.66f, -0.15f, 1, 1, 0.15f, top);            // the dish, slanted to the sky
    s.Box(-0.05f, 0.66f, -0.15f, 0.05f, 0.9f, -0.12f, body);  // the feed
  } else if (shape == "beacon") {
    s.Box(-1, 0, -0.15f, 1, 0.2f, 0.15f, body);             // the footing
    s.Box(-0.15f, 0.2f, -0.15f, 0.15f, 0.82f, 0.15f, body);  // the mast
    s.Box(-0.45f, 0.82f, -0.15f, 0.45f, 0.9f, 0.15f, body);  // the lamp's bracket
    s.Box(-0.3f, 0.9f, -0.15f, 0.3f, 1, 0.15f, top);         // the lamp
  } else if (shape == "gate") {
    for (float sz : {-1.0f, 0.84f}) s.Box(-1, 0, sz, 1, 1, sz + 0.16f, body);  // the stiles
    s.Box(-0.6f, 0.86f, -0.84f, 0.6f, 0.96f, 0.84f, top);  // the top rail
    s.Box(-0.6f, 0.08f, -0.84f, 0.6f, 0.18f, 0.84f, body);  // the bottom rail
    for (int b = 0; b < 5; ++b) {
      const float z0 = -0.7f + 0.3f * float(b);
      s.Box(-0.35f, 0.18f, z0, 0.35f, 0.86f, z0 + 0.1f, body);  // the bars
    }
    MmgAddPlate(d, {-s.x, 0, -s.z}, {s.x, h + 0.05f, s.z}, top);  // the plain wall's top, its box
  } else if (shape == "posts") {
    s.Box(-0.8f, 0, -1, 0.8f, 0.85f, 1, body);  // the wall
    s.Box(-1, 0.85f, -1, 1, 1, 1, top);         // its coping
    for (float sz : {-1.0f, -0.1f, 0.8f}) s.Box(-1, 0, sz, 1, 0.85f, sz + 0.2f, body);  // the pillars
    MmgAddPlate(d, {-s.x, 0, -s.z}, {s.x, h + 0.05f, s.z}, top);  // the plain wall's top, its box
  } else if (shape == "plant") {
    s.Box(-1, 0, -1, 1, 0.5f, 1, body);                 // the hall
    s.Wedge(-1, 0.5f, -1, 1, 0.6f, 1, top);             // its roof
    for (float sx : {-0.7f, 0.35f}) s.Box(sx, 0.6f, 0.3f, sx + 0.35f, 1, 0.65f, top);  // two chimneys
  } else if (shape == "refinery") {
    s.Box(-1, 0, -1, 1, 0.06f, 1, body);  // the slab
    for (float sz : {-0.9f, -0.25f, 0.4f}) s.Box(-0.9f, 0.06f, sz, -0.35f, 0.7f, sz + 0.5f, body);  // three columns
    s.Box(0.45f, 0.06f, -0.25f, 0.85f, 1, 0.15f, top);     // the stack
    s.Box(-0.4f, 0.55f, -0.08f, 0.45f, 0.63f, 0.08f, top);  // the pipe bridge
  } else if (shape == "tanks") {
    s.Box(-1, 0, -1, 1, 0.05f, 1, body);  // the slab
    for (float sx : {-0.95f, 0.05f}) {
      // A squat tank: two crossed boxes round it off, a lid on top.
      s.Box(sx, 0.05f, -0.6f, sx + 0.9f, 0.85f, 0.6f, body);
      s.Box(sx + 0.15f, 0.05f, -0.8f, sx + 0.75f, 0.85f, 0.8f, body);
      s.Box(sx + 0.2f, 0.85f, -0.45f, sx + 0.7f, 1, 0.45f, top);
    }
  } else if (shape == "hangar") {
    s.Box(-1, 0, -1, 1, 0.5f, 1, body);  // the hall
    // A barrel roof of steps, highest along the middle.
    s.Box(-0.9f, 0.5f, -1, 0.9f, 0.7f, 1, top);
    s.Box(-0.65f, 0.7f, -1, 0.65f, 0.88f, 1, top);
    s.Box(-0.35f, 0.88f, -1, 0.35f, 1, 1, top);
  } else if (shape == "mound") {
    s.Box(-0.6f, 0, -1, 0.6f, 0.75f, 1, body);  // the store
    s.Box(-0.6f, 0.75f, -1, 0.6f, 1, 1, top);   // its earth cover
    s.Wedge(-1, 0, -1, -0.6f, 0.7f, 1, top);    // the banks either side
    s.Wedge(0.6f, 0, -1, 1, 0.7f, 1, top);
    s.Box(-0.3f, 0, -1.0f, 0.3f, 0.5f, -0.9f, body);  // the door
  } else if (shape == "hut") {
    s.Box(-0.9f, 0, -0.9f, 0.9f, 0.6f, 0.9f, body);  // the walls
    s.Wedge(-1, 0.6f, -1, 1, 1, 0.2f, top);          // a pitched roof: two slopes
    s.Wedge(-1, 0.6f, 0.2f, 1, 1, 1, top);
    s.Box(-0.4f, 0, -1, 0.4f, 0.45f, -0.9f, body);  // the porch
  } else if (shape == "pylon") {
    s.Box(-1, 0, -1, 1, 0.08f, 1, body);  // the yard
    for (float sx : {-0.9f, 0.75f}) s.Box(sx, 0.08f, -0.1f, sx + 0.15f, 1, 0.1f, body);  // the frame's legs
    s.Box(-0.9f, 0.88f, -0.12f, 0.9f, 0.96f, 0.12f, top);  // its beam
    for (float sz : {-0.9f, 0.35f}) s.Box(-0.5f, 0.08f, sz, 0.5f, 0.5f, sz + 0.55f, top);  // the transformers
  } else if (shape == "box") {
    s.Box(-1, 0, -1, 1, 0.15f, 1, body);            // the plinth
    s.Box(-0.7f, 0.15f, -0.5f, 0.7f, 0.9f, 0.5f, body);  // the cabinet
    s.Box(-0.8f, 0.9f, -0.6f, 0.8f, 1, 0.6f, top);   // its lid
  } else {
    return false;
  }
  return true;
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
  static const char* const kShapes[] = {"block",  "tower",    "wall",  "tree",  "rock",  "deck",   "pad",
                                        "dish",   "flagtower", "pumps", "radar", "beacon", "gate", "posts",
                                        "plant",  "refinery", "tanks", "hangar", "mound", "hut",  "pylon",
                                        "box"};
  bool known = false;
  for (const char* s : kShapes) known = known || shape == s;
  if (!known) {
    params.error = "shape=" + shape + " is not a building shape (block, tower, wall, dish, flagtower, ...)";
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
    const std::uint8_t top = std::uint8_t(kind | 0x20);
    const std::string plain = PlainShapeOf(shape);
    // The plain shape's bounds hold for a shape by kind too.
    MmgPart bounds;
    MmgDetail plainDetail;
    AddShape(plainDetail, plain, size[0], h, size[2], kind, top);
    bounds.details.emplace_back(std::move(plainDetail));
    MmgFitBounds(bounds);
    if (!AddKindShape(d, shape, size[0], h, size[2], kind, top)) AddShape(d, shape, size[0], h, size[2], kind, top);
    if (texScale > 0.0) ScaleTexture(d, float(texScale));
    part.details.emplace_back(std::move(d));
    MmgFitBounds(part);
    // A shape by kind reaches the plain shape's box exactly: the screen modules measure
    // a building's world box from its corners.
    const auto near = [](const Vec3& a, const Vec3& b) {
      return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
    };
    if (!near(part.box.min, bounds.box.min) || !near(part.box.max, bounds.box.max)) {
      params.error = "shape=" + shape + " leaves the box of its plain shape " + plain;
      return false;
    }
    part.radius = bounds.radius;
    part.hasBoxList = true;
    part.boxes = ShapeBoxes(plain, size[0], h, size[2]);
    if (part.boxes.empty()) part.boxes.assign(1, part.box);
    model.parts.emplace_back(std::move(part));
  }
  out = WriteMmg(model);
  return true;
}

}  // namespace mkdata
