// Object and model drawing: the node visitor over a model instance's layout, the part
// drawer with its detail choice, culling and lighting, the polygon kinds with their
// board state, and the translucent pool drawn back to front.
#include "screen/core/module/back_end.h"
#include "screen/core/world/object_draw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/math/math3d.h"
#include "common/writers/model_layout.h"
#include "interface/screen_exports.h"
#include "screen/core/draw/clip.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/draw/colour_tables.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/render_models.h"
#include "screen/core/world/terrain_visibility.h"
#include "screen/core/module/views.h"

// DrawModelPart lights each polygon group with `ambient` plus `sun` times the cosine between light
// and normal.
ModuleLight g_moduleLight;
// While this is zero, the stage-picture polygons are skipped.
int g_stageDrawing = 0;

namespace {

// Lies outside the kinds that SetKindState caches, so the first call after a reset programs the
// board.
constexpr int kNoMode = 16;
constexpr int kNoAlpha = 256;
// Sits just above the six clip-plane bits of instanceMask, which are taken out with 0x3F wherever
// planes are meant.
constexpr int kSkipPartCullBit = 0x40;

// ---- Translucent pool -------------------------------------------------------------

struct TranslucentVertex {
  float x, y, oow, sow, tow;
  float a;  // 255, or the depth for a device that reads it there
  std::uint16_t r, g, b;
};

// Keeps its own copy of corners, texture, alpha and colour, because s_vertices and s_state hold
// later parts by the time the list is drawn.
struct TranslucentTriangle {
  TranslucentTriangle* next;
  float key;  // sum of the corners' 1/w: smaller is farther
  Texture* texture;
  TranslucentVertex v[3];
  std::uint8_t kind;
  std::uint8_t alpha;
  std::uint16_t colourIndex;
};

// Fixed storage for one list of translucent triangles. Records are handed out from the front; each
// counted bucket heads a chain of at least one record, so the sort and the drawing need no null
// test. closedBuckets and nextSlot rise together.
struct TranslucentPool {
  TranslucentTriangle records[kTranslucentTriangles];
  TranslucentTriangle* buckets[kTranslucentTriangles];
  int freeRecords = kTranslucentTriangles;
  int closedBuckets = 0;
  int nextSlot = 0;
  int openSlot = -1;  // -1: no bucket open
};
TranslucentPool s_pool;

// ---- Pass state -------------------------------------------------------------------

struct PassState {
  int viewKind = kObjectViewWorld;
  int pass = kObjectPassMain;
  int combineMode = kNoMode;
  int alphaByte = kNoAlpha;
  std::uint32_t constant = 0;  // 0: none cached
  Mat34 billboard = kMat34Identity;
  // The instance and node being drawn.
  ModelInstance* instance = nullptr;
  // Bits 0 to 5 name the clip planes that may cut what is being drawn, and 0x40 turns off the test
  // per part. Zero means that no clipping is needed.
  int instanceMask = 0;
  int partNumber = 0;
  int flags = 0;
  int colourIndex = 0;  // the layout's '!' number (below 64), else 0
  const ColorEntry* colour = nullptr;
  std::uint8_t alpha = 0;  // the node's effect byte
  // For the two scrolling polygon kinds the phase is added to s and the offset to t, in texels.
  float offsetA = 0, offsetB = 0, phaseA = 0, phaseB = 0;
  Texture* partTexture = nullptr;
  // The polygon group being drawn.
  float shade = 0;
  float lit[3] = {0, 0, 0};  // lit owner colour
};
PassState s_state;

// Stage-picture textures, found once they exist.
Texture* s_atlasTexture = nullptr;
Texture* s_radarTexture = nullptr;

// The transformed vertices of the part being drawn (view space).
ClipVertex s_vertices[kMaxDetailVertices];

const ViewCamera* Camera() { return g_currentView.camera; }

void SetConstant(std::uint32_t value) {
  // Zero also marks the empty cache, so a constant of zero is sent on each call.
  if (s_state.constant == value && value != 0) return;
  Device().ConstantColorValue(value);
  s_state.constant = value;
}

// The board state of a polygon kind, set when the cached mode differs.
void SetKindState(int kind) {
  int mode = kind;
  // Stage pictures differ from textured polygons in their texture, not in this state, so changing
  // between them costs no mode change.
  if (kind == kPolyTextured || kind == kPolyStagePicture || kind == kPolyStagePicture2) mode = kPolyTextured;
  if (mode == s_state.combineMode) return;
  const ScreenDevice& dev = Device();
  switch (mode) {
    case kPolyFlat:
      dev.ColorCombineFunction(kDevColorFormIterated);
      dev.AlphaControlsITRGBLighting(false);
      dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
      break;
    case kPolyTextured:
      dev.ColorCombineFunction(kDevColorFormTextureTimesIterated);
      dev.AlphaControlsITRGBLighting(true);
      dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
      break;
    case kPolyTranslucentShaded:
      dev.ColorCombineFunction(kDevColorFormTextureTimesIterated);
      BlendByConstantAlpha(dev);
      break;
    case kPolyTranslucentColoured:
    case kPolyTranslucentColoured2:
      dev.ColorCombineFunction(kDevColorFormTextureTimesConstant);
      BlendByConstantAlpha(dev);
      dev.TexCombineFunction(0, kDevTexCombineDecal);
      break;
    default:
      // Leaves before the cache is written, so combineMode still names the state the board really
      // holds.
      return;  // kinds 1-3 have no state of their own
  }
  s_state.combineMode = mode;
}

std::uint32_t TranslucentConstant(int alpha, int colourIndex) {
  // Alpha goes into bits 24 to 31, above the table's colour. The mask keeps the index within 64
  // entries.
  return (std::uint32_t(alpha) << 24) | TranslucentColourTable[std::size_t(colourIndex & 63)];
}

// ---- Clipper interpolators ---------------------------------------------------------

ClipVertex* InterpolatePosition(ClipVertex* out, ClipVertex* p, ClipVertex* q, double a, double b) {
  // The cut lies a/b of the way from p to q: a = 1 and b = 4 take x from 10 towards 18 to 12. When
  // b is zero there is no division and p itself is returned, so the caller must use the result and
  // not `out`.
  if (b == 0.0) return p;
  const float t = float(a / b);
  ClipCamX(*out) = ClipCamX(*p) + t * (ClipCamX(*q) - ClipCamX(*p));
  ClipCamY(*out) = ClipCamY(*p) + t * (ClipCamY(*q) - ClipCamY(*p));
  ClipCamZ(*out) = ClipCamZ(*p) + t * (ClipCamZ(*q) - ClipCamZ(*p));
  ClipSetProjected(*out, false);
  return out;
}

}  // namespace

// The model drawer's interpolation of textured polygons: position, s and t.
ClipVertex* InterpolateClipVertexST(ClipVertex* out, ClipVertex* p, ClipVertex* q, double a, double b) {
  // Tested here as well, because InterpolatePosition would return p without filling `out`, and the
  // division below would still run.
  if (b == 0.0) return p;
  InterpolatePosition(out, p, q, a, b);
  // s and t may be interpolated linearly because the cut is made in view space, before the
  // perspective division.
  const float t = float(a / b);
  out->tmu[0].sow = p->tmu[0].sow + t * (q->tmu[0].sow - p->tmu[0].sow);
  out->tmu[0].tow = p->tmu[0].tow + t * (q->tmu[0].tow - p->tmu[0].tow);
  return out;
}

namespace {

// ---- Queueing ----------------------------------------------------------------------

void OpenTranslucentBucket(bool open) {
  TranslucentPool& p = s_pool;
  // An open bucket counts only if it received a triangle; an empty one gives its slot back. If
  // slot 5 stays empty, the next bucket opens in slot 5 again; with one triangle in it, the next
  // is slot 6.
  if (p.openSlot >= 0 && p.buckets[p.openSlot]) {
    ++p.closedBuckets;
    ++p.nextSlot;
  }
  p.openSlot = -1;
  if (open && p.nextSlot < kTranslucentTriangles) {
    // ResetTranslucentList leaves old heads in the array, so the slot is cleared before triangles
    // are chained to it.
    p.buckets[p.nextSlot] = nullptr;
    p.openSlot = p.nextSlot;
  }
}

// Copies one projected triangle into the pool, either chained to the open bucket or as a bucket of
// its own. Once the records are used up, further triangles are dropped.
void QueueTranslucentTriangle(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c, int kind) {
  TranslucentPool& p = s_pool;
  if (p.freeRecords <= 0) return;
  TranslucentTriangle* t = &p.records[kTranslucentTriangles - p.freeRecords];
  if (p.openSlot >= 0) {
    // New triangles go to the head, so a bucket is drawn in the reverse of its queueing order, and
    // the last one queued gives the bucket's sorting key.
    t->next = p.buckets[p.openSlot];
    p.buckets[p.openSlot] = t;
  } else {
    if (p.nextSlot >= kTranslucentTriangles) return;
    t->next = nullptr;
    p.buckets[p.nextSlot++] = t;
    ++p.closedBuckets;
  }
  --p.freeRecords;
  const ClipVertex* corners[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    const ClipVertex& v = *corners[i];
    t->v[i] = TranslucentVertex{v.x, v.y, v.oow, v.tmu[0].sow, v.tmu[0].tow, v.a, std::uint16_t(int(v.r)),
                                std::uint16_t(int(v.g)), std::uint16_t(int(v.b))};
  }
  // Takes the texture selected at this moment, so the part's texture must be selected before its
  // polygons are queued.
  t->texture = g_screen.host ? g_screen.host->currentTexture : nullptr;
  t->kind = std::uint8_t(kind);
  t->alpha = s_state.alpha;
  t->colourIndex = std::uint16_t(s_state.colourIndex);
  t->key = a->oow + b->oow + c->oow;
}

// qsort passes pointers to the array's elements, which are themselves pointers. Only the head of
// each chain is compared, and the smaller sum of 1/w, the farther one, comes first.
int CompareBucketDepth(const void* x, const void* y) {
  const float a = (*static_cast<TranslucentTriangle* const*>(x))->key;
  const float b = (*static_cast<TranslucentTriangle* const*>(y))->key;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- Polygons ----------------------------------------------------------------------

// The depth-buffer value of a triangle's nearest corner, for the decal pass.
int DecalBias(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c) {
  float oow = a->oow;
  if (b->oow > oow) oow = b->oow;
  if (c->oow > oow) oow = c->oow;
  // The largest 1/w belongs to the nearest corner, and its inverse gives back w.
  const float w = 1.0f / oow;
  std::uint32_t bits;
  std::memcpy(&bits, &w, 4);
  // Packs w as a 4-bit exponent above a 12-bit mantissa taken from the table. For w = 3 the
  // exponent field is 128, so 129 << 12 leaves 0x1000 after the 16-bit mask, and the mantissa bits
  // select entry 0x800. Each doubling of w from 1 raises the top digit by one, up to 15 just below
  // 65536.
  const std::uint32_t v = std::uint32_t(g_screen.depthTable[(bits >> 11) & 0xFFF]) | ((((bits >> 23) & 0xFF) + 1) << 12);
  return int(v & 0xFFFF);
}

// Clips, projects and draws (or queues) one polygon whose corners carry their s and
// t; `translucent` polygons get the grey shade, the others the lit owner colour.
void DrawPolygonCorners(ClipVertex* a, ClipVertex* b, ClipVertex* c, bool textured, bool translucent, int kind) {
  ClipVertex* input[4] = {a, b, c, nullptr};
  ClipVertex** list = input;
  int n = 3;
  // Without a crossed plane the three corners go on as they are. Otherwise the clipper may return
  // more corners or, when nothing remains, fewer than three.
  if (s_state.instanceMask & 0x3F) {
    SetClipInterpolator(textured ? InterpolateClipVertexST : InterpolatePosition);
    n = ClipPolygon(input, 3, &list);
    if (n < 3) return;
  }
  const float* P = Camera()->projection;
  const bool depthInAlpha = BackEnd().vertexDepthInAlpha;
  for (int i = 0; i < n; ++i) {
    ClipVertex& v = *list[i];
    ProjectClipVertex(v, P);
    // The corners are shared between polygons, so their colour is written anew for each polygon.
    if (translucent) {
      v.r = v.g = v.b = s_state.shade;
    } else {
      v.r = s_state.lit[0];
      v.g = s_state.lit[1];
      v.b = s_state.lit[2];
    }
    if (!depthInAlpha) v.a = 255.0f;  // else the projection's depth
  }
  const ScreenDevice& dev = Device();
  // Only the main pass queues. In the decal pass translucent triangles are drawn at once, since
  // each needs its own depth bias.
  const bool queue = translucent && s_state.pass == kObjectPassMain;
  // Draws the clipped polygon as a fan around its first corner: five corners give 0-1-2, 0-2-3 and
  // 0-3-4.
  for (int k = 1; k + 1 < n; ++k) {
    if (queue) {
      QueueTranslucentTriangle(list[0], list[k], list[k + 1], kind);
      continue;
    }
    if (s_state.pass == kObjectPassDecal) dev.DepthBiasLevel(DecalBias(list[0], list[k], list[k + 1]));
    dev.DrawTriangle(list[0], list[k], list[k + 1]);
    ++g_screen.triangleCounter;
  }
}

void DrawModelPolygon(const RModelDetail& d, const RModelPolygon& poly) {
  const int kind = PolygonKindOf(poly.kind);
  float ds = 0.0f, dt = 0.0f;
  bool textured = true, translucent = false;
  switch (kind) {
    case kPolyFlat:
      SetKindState(kPolyFlat);
      textured = false;
      break;
    case kPolyTextured:
      SetKindState(kPolyTextured);
      // The whole kind byte is compared, so only kind 8 with sub-index 5 (0xA8) or 6 (0xC8)
      // scrolls; other textured polygons keep their coordinates.
      if (poly.kind == kKindScrollA) ds = s_state.phaseA, dt = s_state.offsetA;
      if (poly.kind == kKindScrollB) ds = s_state.phaseB, dt = s_state.offsetB;
      break;
    case kPolyStagePicture:
    case kPolyStagePicture2: {
      if (!g_stageDrawing) return;
      const int sub = PolygonSubIndexOf(poly.kind);
      // Sub-index 0 shows the radar picture, 1 to 7 a cell of the atlas. Until the texture has
      // been found, the polygon is left out.
      Texture* picture = sub == 0 ? s_radarTexture : s_atlasTexture;
      if (!picture) return;
      SetKindState(kPolyTextured);
      TextureSelect(picture);
      if (sub != 0) {
        Device().TexCombineFunction(0, kDevTexCombineDecal);
        // Cells are 24 texels apart in s and 32 in t, four to a row, counted from (162, 100).
        // Sub-index 5 is column 1 of row 1 and gives (186, 132).
        ds = float((sub % 4) * 24 + 162);
        dt = float((sub / 4) * 32 + 100);
      }
      break;
    }
    case kPolyTranslucentPlain1:
    case kPolyTranslucentPlain2:
    case kPolyTranslucentPlain3:
    case kPolyTranslucentShaded:
    case kPolyTranslucentColoured:
    case kPolyTranslucentColoured2:
      translucent = true;
      // The main pass only queues these, and DrawTranslucentList sets their state later. The decal
      // pass draws at once and needs it now.
      if (s_state.pass == kObjectPassDecal && kind >= kPolyTranslucentShaded) {
        SetKindState(kind);
        SetConstant(TranslucentConstant(s_state.alpha, s_state.colourIndex));
      }
      break;
    default:
      return;  // kinds 5-7 and 13-31 are not drawn
  }
  ClipVertex* c[3] = {&s_vertices[poly.a], &s_vertices[poly.b], &s_vertices[poly.c]};
  if (textured) {
    for (int i = 0; i < 3; ++i) {
      // One vertex can have different coordinates in different polygons, so they are written into
      // the shared corner just before each use.
      c[i]->tmu[0].sow = d.texCoords[2 * std::size_t(poly.st[i])] + ds;
      c[i]->tmu[0].tow = d.texCoords[2 * std::size_t(poly.st[i]) + 1] + dt;
    }
  }
  DrawPolygonCorners(c[0], c[1], c[2], textured, translucent, kind);
  // Puts the part's own texture back, since the polygons that follow draw with the current one or
  // queue it.
  if (kind == kPolyStagePicture || kind == kPolyStagePicture2) TextureSelect(s_state.partTexture);
}

// ---- Parts and nodes ---------------------------------------------------------------

void DrawModelPart(const RModelPart& part, const Mat34& view) {
  const ViewCamera& cam = *Camera();
  const Vec3 origin = view.Translation();
  // Every part is tested against the planes its instance crosses; the part's own
  // answer narrows the mask for this part only.
  int mask = s_state.instanceMask;
  // A mask of zero says the whole instance is inside the view, so its parts need no test. With the
  // skip bit set, the part keeps the instance's planes and is clipped against them.
  if (mask != 0 && !(mask & kSkipPartCullBit)) {
    const int codes = ViewCameraSphereCodes(cam, origin, part.radius);
    if (codes == -1) return;
    mask = codes;
  }
  // The next part needs the instance's mask again, so both ways out below this point put it back.
  const int saved = s_state.instanceMask;
  s_state.instanceMask = mask;
  SetClipPlanes(mask & 0x3F, nullptr);

  const float depth = origin.z;
  const int chosen = ChoosePartDetail(part, depth, s_state.viewKind, s_state.flags, s_state.partNumber);
  const RModelDetail* d = chosen >= 0 ? part.detail[chosen] : nullptr;
  if (!d || d->vertices.empty()) {
    s_state.instanceMask = saved;
    return;
  }
  Mat34 m = view;
  if (FarDetailFacesCamera(part, chosen, s_state.flags)) {
    // Replaces the rotation and keeps the position, so the far detail turns to the eye where it
    // stands.
    m = s_state.billboard;
    m.SetTranslation(origin);
  }
  // Each vertex is transformed once for all polygons that share it. s_vertices holds
  // kMaxDetailVertices entries, the limit the reader enforces.
  for (std::size_t i = 0; i < d->vertices.size(); ++i) {
    const Vec3& v = d->vertices[i];
    ClipVertex& cv = s_vertices[i];
    ClipCamX(cv) = v.x * m[0] + v.y * m[3] + v.z * m[6] + m[9];
    ClipCamY(cv) = v.x * m[1] + v.y * m[4] + v.z * m[7] + m[10];
    ClipCamZ(cv) = v.x * m[2] + v.y * m[5] + v.z * m[8] + m[11];
    ClipSetProjected(cv, false);
  }
  TextureSelect(part.texture);
  s_state.partTexture = part.texture;
  Vec3 light, eye;
  // Light and eye are brought into the part's own frame, so the stored group normals can be used
  // without turning each of them.
  PartFrameLightAndEye(m, &light, &eye);
  const Vec3 toPart = Vec3Normalize(Vec3Negate(eye));
  // When the part is small for its distance, one viewing direction serves all its groups and whole
  // groups can be dropped. If kx were 0.5, a part of radius 10 would qualify from depth 20.
  const bool wholeGroups = part.radius <= depth * cam.kx;
  const float* rgb = s_state.colour ? s_state.colour->rgb : nullptr;
  for (const RModelGroup& g : d->groups) {
    // A positive product means the group faces away. The margin of 0.2, about 11.5 degrees for
    // unit vectors, allows for groups that lie off the part's origin and are seen at a slightly
    // different angle.
    if (wholeGroups && Vec3Dot(toPart, g.normal) >= 0.2f) continue;
    const float s = Vec3Dot(light, g.normal);
    // A group turned from the light gets the ambient part alone. With ambient 60, sun 180 and a
    // cosine of 0.5 the shade is 150; a sum of 320 is cut to 255 below.
    float shade = s < 0.0f ? g_moduleLight.ambient : s * g_moduleLight.sun + g_moduleLight.ambient;
    if (shade > 255.0f) shade = 255.0f;
    s_state.shade = shade;
    const std::uint32_t grey = std::uint32_t(int(shade)) & 0xFF;
    SetConstant(grey << 16 | grey << 8 | grey);
    for (int j = 0; j < 3; ++j) s_state.lit[j] = rgb ? shade * rgb[j] : shade;
    for (std::uint32_t i = 0; i < g.count; ++i) {
      const RModelPolygon& poly = d->polygons[g.first + i];
      // Near parts are tested by polygon, with the true direction from one corner to the eye. One
      // corner is enough, because the polygon lies in the plane of its normal.
      if (!wholeGroups && Vec3Dot(Vec3Sub(eye, d->vertices[poly.a]), g.normal) < 0.0f) continue;
      DrawModelPolygon(*d, poly);
    }
  }
  s_state.instanceMask = saved;
}

// The layout's "!<number>" prefix: the translucent colour of the instance.
int LayoutColourIndex(const char* layout) {
  if (!layout || layout[0] != '!') return 0;
  int n = 0, digits = 0;
  // At most four digits are read, so the number cannot overflow. "!12" gives 12, while "!64" and a
  // bare "!" give 0.
  for (const char* p = layout + 1; *p >= '0' && *p <= '9' && digits < 4; ++p, ++digits) n = n * 10 + (*p - '0');
  return digits && n < 64 ? n : 0;
}

// Called by the node walk for each node. Returns 0 when the instance is out of view or hidden by
// terrain, and 1 when the node was drawn or only this node is passed over.
int VisitModelNode(ModelInstance* instance, char symbol, ModelPart* node, const Mat34* combined, void*) {
  const ViewCamera& cam = *Camera();
  // This node carries the test for the whole instance; the mask it leaves in s_state is used by
  // the nodes after it.
  if (symbol == '*') {
    const Vec3 centre{node->pos[0], node->pos[1], node->pos[2]};
    const float radius = instance->radius;
    // An instance without a radius cannot be tested, so it is clipped against all six planes.
    int mask = 0x3F;
    if (radius > 0.0f) {
      mask = ViewCameraWorldSphereCodes(cam, centre, radius);
      if (mask == -1) return 0;
    }
    if (instance->flags & kInstanceNoPartCull) mask |= kSkipPartCullBit;
    s_state.instanceMask = mask;
    if (s_state.viewKind != kObjectViewStage && !(instance->flags & kInstanceFixedDetail) &&
        TerrainHidesPoint(Vec3{centre.x, centre.y + radius + 20.0f, centre.z}))
      return 0;
  }
  const RModelPart* part = FindModelPart(ModelHandle(node->model & kModelHandleMask));
  if (!part) return 1;
  const int partNumber = ModelPartOf(node->model);
  const int flags = instance->flags;
  const int colour = (flags & kInstanceMarked) ? instance->colour : instance->team;
  // Numbers from 16 up share entry 16 of their table.
  s_state.colour = (flags & kInstanceMarked) ? &PlayerColorTable[colour < 16 ? colour : 16]
                                             : &TeamColorTable[colour < 16 ? colour : 16];
  // With kInstanceDecalPart3, part 3 belongs to the decal pass and the other parts to the main
  // pass; otherwise kInstanceDecalPass decides for the whole instance. The 0 and 1 are compared
  // with s_state.pass, so they must match the kObjectPass values.
  const int pass = (flags & kInstanceDecalPart3) ? (partNumber == 3 ? 1 : 0) : ((flags & kInstanceDecalPass) ? 1 : 0);
  if (pass != s_state.pass) return 1;
  s_state.partNumber = partNumber;
  s_state.flags = flags;
  // The node's triangles normally share a bucket and are sorted as one. With kInstanceSortEach
  // none is open, so each triangle gets a bucket and is sorted by its own depth.
  OpenTranslucentBucket(!(flags & kInstanceSortEach));
  const std::uint8_t effect = std::uint8_t(node->model >> 24);
  s_state.alpha = effect;
  if (effect) {
    // The high nibble drives scroll A and the low nibble scroll B, each as one offset bit and
    // three phase bits. Effect 0xD3 gives offsetA -8, phaseA 5, offsetB 0 and phaseB 3. The same
    // byte also serves as the alpha.
    s_state.offsetA = (effect & 0x80) ? -8.0f : 0.0f;
    s_state.offsetB = (effect & 0x08) ? -8.0f : 0.0f;
    s_state.phaseA = float((effect >> 4) & 7);
    s_state.phaseB = float(effect & 7);
  } else {
    s_state.offsetA = s_state.offsetB = s_state.phaseA = s_state.phaseB = 0.0f;
  }
  const PartDrawContext context{instance,  part,           partNumber,       flags,
                                s_state.colour, s_state.colourIndex, effect, s_state.pass,
                                s_state.viewKind, s_state.instanceMask};
  // The module's back end is asked first; the core draws the part only when the answer is false.
  if (BackEnd().DrawPart(context, *combined)) return 1;
  if (s_state.pass == kObjectPassDecal) {
    const ScreenDevice& dev = Device();
    dev.DepthBufferMode(kDevDepthWBufferCompareToBias);
    DrawModelPart(*part, *combined);
    dev.DepthBufferMode(kDevDepthWBuffer);
    // DrawPolygonCorners has changed the bias for each triangle, so it is set back to zero for
    // later drawing.
    dev.DepthBiasLevel(0);
  } else {
    DrawModelPart(*part, *combined);
  }
  return 1;
}

Texture* FindPicture(Texture* have, const char* name) { return have ? have : TextureFind(name); }

}  // namespace

// False sends VisitModelNode on to the core's own DrawModelPart.
bool CoreDrawPart(const PartDrawContext&, const Mat34&) { return false; }
void CoreBeginObjectPass(int, int) {}
void CoreEndObjectPass(int) {}

// Returns the index of the detail to draw, or -1 for nothing. With distances 100, 300 and 900 and
// a factor of 0.5, depth 40 gives 0, 120 gives 1, 500 gives 2 and 900 gives -1. Part 3 stays at
// detail 1 beyond the near distance and is not dropped.
int ChoosePartDetail(const RModelPart& part, float depth, int viewKind, int instanceFlags, int partNumber) {
  if (viewKind == kObjectViewStage) return 0;
  float nearDist = part.nearDist;
  // The factor moves only the near limit; the middle and far limits stay as the part has them.
  if (!(instanceFlags & kInstanceFixedDetail)) nearDist *= g_screen.detail.objectFactor;
  if (depth < nearDist) return 0;
  if (depth < part.midDist || partNumber == 3) return 1;
  if (depth >= part.farDist) return -1;
  return 2;
}

bool FarDetailFacesCamera(const RModelPart& part, int chosen, int instanceFlags) {
  const RModelDetail* d = chosen == 2 ? part.detail[2] : nullptr;
  // Compares pointers to see whether detail 2 is a mesh of its own. Where FillMissingDetails put
  // detail 0 or 1 in its place, the mesh keeps the part's axes.
  return d && d != part.detail[0] && d != part.detail[1] && !(instanceFlags & kInstanceKeepFarAxes);
}

void PartFrameLightAndEye(const Mat34& m, Vec3* light, Vec3* eye) {
  const Vec3 lightView{g_currentView.lightDirection[0], g_currentView.lightDirection[1],
                       g_currentView.lightDirection[2]};
  for (int j = 0; j < 3; ++j) {
    // Products with the rows apply the transpose, which undoes the rotation as long as the rows
    // are unit length and at right angles. The eye is the view origin, hence the negated
    // translation.
    const Vec3 row = m.Row(j);
    (*light)[j] = Vec3Dot(lightView, row);
    (*eye)[j] = -Vec3Dot(m.Translation(), row);
  }
}

void BeginObjectPass(int viewKind, int pass) {
  // Other drawing may have changed the board since the last pass, so the cached mode and constant
  // are forgotten and sent again on first use.
  s_state.combineMode = kNoMode;
  s_state.alphaByte = kNoAlpha;
  s_state.constant = 0;
  s_state.viewKind = viewKind;
  s_state.pass = pass;
  Device().ChromakeyValue(0x00FFFF00);
  // The far detail faces the eye: x and z turned a quarter about y.
  const float c = std::cos(-1.5707964f);
  // c is practically zero, so a model point (2, 3, 4) becomes (-4, 3, 2) before the part's
  // position is added.
  s_state.billboard = Mat34{{c, 0, 1, 0, 1, 0, -1, 0, c, 0, 0, 0}};
  if (g_currentView.camera) SetClipCamera(*g_currentView.camera);
  if (viewKind == kObjectViewStage) {
    s_atlasTexture = FindPicture(s_atlasTexture, "CiCityD1");
    s_radarTexture = FindPicture(s_radarTexture, "Radar05");
  }
  BackEnd().BeginObjectPass(viewKind, pass);
}

// Belongs between BeginObjectPass and EndObjectPass, which set and close the state used here.
// Without an instance or a camera nothing is drawn.
void DrawMapObject(ModelInstance* instance) {
  if (!instance || !g_currentView.camera) return;
  s_state.instance = instance;
  s_state.colourIndex = LayoutColourIndex(instance->layout);
  ObjectNodeWalk(instance, &g_currentView.camera->frame.inverse, VisitModelNode, nullptr);
  s_state.instance = nullptr;
}

void EndObjectPass() {
  BackEnd().EndObjectPass(s_state.viewKind);
  // The lighting switch is changed below without SetKindState, so the cached mode would no longer
  // match the board.
  s_state.combineMode = kNoMode;
  const ScreenDevice& dev = Device();
  dev.AlphaControlsITRGBLighting(false);
  dev.ChromakeyMode(kDevChromaOff);
}

// Only the counters go back. DrawTranslucentList does not empty the pool, so without this call the
// same triangles would be drawn again.
void ResetTranslucentList() {
  s_pool.freeRecords = kTranslucentTriangles;
  s_pool.closedBuckets = 0;
  s_pool.nextSlot = 0;
  s_pool.openSlot = -1;
}

int TranslucentTrianglesQueued() { return kTranslucentTriangles - s_pool.freeRecords; }

void DrawTranslucentList() {
  TranslucentPool& p = s_pool;
  if (p.freeRecords == kTranslucentTriangles) return;
  // Closes the last node's bucket; left open, it would not be counted and its triangles would be
  // missing.
  OpenTranslucentBucket(false);
  std::qsort(p.buckets, std::size_t(p.closedBuckets), sizeof p.buckets[0], CompareBucketDepth);
  const ScreenDevice& dev = Device();
  dev.AlphaControlsITRGBLighting(false);
  dev.CullMode(kDevCullNegative);
  // Depth writing is off, so translucent triangles do not hide one another; it is switched on
  // again after the loop.
  dev.DepthMask(false);
  dev.ChromakeyMode(kDevChromaOn);
  dev.TexCombineFunction(0, kDevTexCombineDecal);
  Texture* texture = nullptr;
  bool first = true;
  for (int b = 0; b < p.closedBuckets; ++b) {
    for (const TranslucentTriangle* t = p.buckets[b]; t; t = t->next) {
      // A null texture is a possible value, so `first` is needed to make sure the first triangle
      // selects its texture.
      if (first || t->texture != texture) {
        texture = t->texture;
        TextureSelect(texture);
        first = false;
      }
      SetKindState(t->kind);
      SetConstant(TranslucentConstant(t->alpha, t->colourIndex));
      DeviceVertex v[3]{};
      for (int i = 0; i < 3; ++i) {
        const TranslucentVertex& s = t->v[i];
        v[i].x = s.x;
        v[i].y = s.y;
        v[i].oow = s.oow;
        v[i].r = float(s.r);
        v[i].g = float(s.g);
        v[i].b = float(s.b);
        v[i].a = s.a;
        v[i].tmu[0] = {s.sow, s.tow, s.oow};
      }
      dev.DrawTriangle(&v[0], &v[1], &v[2]);
      ++g_screen.triangleCounter;
    }
  }
  // Puts back the opaque state. combineMode still names the last kind drawn here, so
  // BeginObjectPass has to clear it before more objects are drawn.
  dev.DepthMask(true);
  dev.AlphaSource(kDevAlphaSourceConstant);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
}

void ReleaseObjectDrawTextures() {
  if (s_atlasTexture) TextureRelease(s_atlasTexture, 0);
  if (s_radarTexture) TextureRelease(s_radarTexture, 0);
  // Cleared so that FindPicture looks the pictures up again in the next stage pass instead of
  // returning released ones.
  s_atlasTexture = s_radarTexture = nullptr;
}
