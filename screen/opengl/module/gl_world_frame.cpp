// gfx_opengl's world view: the model hooks that convert every mesh when a model is
// loaded, the part drawer that lights and transforms converted parts into texture
// batches or the translucent list, the terrain tiles, and the world content's frame
// with its own projection, fog, cloud and water planes. The module's console table
// with the "gl_*" settings is registered here too.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/terrain.h"
#include "common/math/view_camera.h"
#include "interface/screen_host.h"
#include "interface/world_settings.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/draw/colour_tables.h"
#include "screen/core/world/mmg_reader.h"
#include "screen/core/module/module_commands.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/object_draw.h"
#include "screen/core/world/render_map.h"
#include "screen/core/world/render_models.h"
#include "screen/core/world/shadows.h"
#include "screen/core/world/terrain_draw.h"
#include "screen/core/world/terrain_visibility.h"
#include "screen/core/module/views.h"
#include "screen/core/world/world_content.h"
#include "screen/core/world/world_passes.h"
#include "screen/opengl/gl_batches.h"
#include "screen/opengl/gl_display.h"
#include "screen/opengl/gl_draw2d.h"
#include "screen/opengl/gl_pods.h"
#include "screen/opengl/gl_textures.h"
#include "screen/opengl/gl_world.h"
#include "screen/opengl/module/gl_world_frame.h"

namespace {

GlTexture* Gl(Texture* t) { return reinterpret_cast<GlTexture*>(t); }
// A null texture maps to object 0, which is also the entry that untextured geometry is batched
// under, so callers need no null check before binding or looking up a batch.
GLuint GlId(const GlTexture* t) { return t ? t->glTexture : 0; }

// The third value reaches the handler as its user argument. For the settings rows it is the
// address of the default that an empty argument restores, and gl_fog_mode's points at an int where
// the others point at floats. The null row ends the table, so new rows go above it.
const ConsoleCommandTable kCommandTable[] = {
    {"crosshairs", CrosshairsCommand, 0},
    {"stats", StatsCommand, 0},
    {"tally", TallyCommand, 0},
    {"+tally", TallyCommand, 0},
    {"-tally", TallyCommand, 0},
    {"2mon", TwoMonCommandGl, 0},
    {"gl_fog", GlFogCommand, 0},
    {"gl_fog_start", GlFogValueCommand, reinterpret_cast<std::uintptr_t>(&kGlFogStartDefault)},
    {"gl_fog_end", GlFogValueCommand, reinterpret_cast<std::uintptr_t>(&kGlFogEndDefault)},
    {"gl_fog_density", GlFogValueCommand, reinterpret_cast<std::uintptr_t>(&kGlFogDensityDefault)},
    {"gl_fog_mode", GlFogModeCommand, reinterpret_cast<std::uintptr_t>(&kGlFogModeDefault)},
    {"gl_camera_fov", GlCameraCommand, reinterpret_cast<std::uintptr_t>(&kGlFovDefault)},
    {"gl_camera_near", GlCameraCommand, reinterpret_cast<std::uintptr_t>(&kGlNearDefault)},
    {"gl_camera_far", GlCameraCommand, reinterpret_cast<std::uintptr_t>(&kGlFarDefault)},
    {nullptr, nullptr, 0},
};

// ---- The translucent list --------------------------------------------------------------

struct GlTranslucentVertex {
  float x, y, z;  // camera space, depth positive (the core's sign)
  std::uint8_t r, g, b, a;
  float s, t;
};
// One queued triangle. Records live in the list's fixed array and are chained through next within
// a group, so nothing here is allocated or freed one by one.
struct GlTranslucentRecord {
  GlTranslucentRecord* next;
  float key;  // mean depth of the corners
  GlTexture* texture;
  GlTranslucentVertex v[3];
  std::uint8_t kind;
  std::uint8_t alpha;
  std::uint16_t colourIndex;
};
// Triangles are sorted by group, not singly: heads and tails hold the first and last record of
// each group. Every group has at least one record, so groups never exceeds used and both pointer
// arrays can share the records' capacity.
struct GlTranslucentList {
  GlTranslucentRecord records[kTranslucentTriangles];
  GlTranslucentRecord* heads[kTranslucentTriangles];
  GlTranslucentRecord* tails[kTranslucentTriangles];
  int used = 0;
  int groups = 0;
  bool open = false;  // the last group takes the next records
};
GlTranslucentList s_translucent;

// ---- The frame's pass state ---------------------------------------------------------

struct GlPassState {
  // Set only while DrawWorldContentGl draws objects. GlDrawPart refuses world parts without it,
  // and GlBeginObjectPass will not start a stage pass while it is set.
  bool inWorldFrame = false;
  GlWorldCamera camera{};
  // Null outside a world frame or stage pass, which makes GlDrawPart return false. It points into
  // the caller's view, so it is cleared before that view can go away.
  const ViewCamera* view = nullptr;
  std::uint8_t partAlpha = 255;
  // Texture shifts for the two scrolling surface kinds, in whole-texture units (1/256 is one texel
  // of a 256 texel picture). GlDrawPart sets them for each part from its effect byte.
  float offsetA[2] = {0, 0};
  float offsetB[2] = {0, 0};
  int colourIndex = 0;
  GlTexture* texture = nullptr;
};
GlPassState s_pass;

// The pass state every world and stage pass starts from.
void PassState();

}  // namespace

// ---- Model hooks ---------------------------------------------------------------------

int GlConvertModelParts(RModelPart* part) {
  // Converts each detail mesh once and hangs the result on moduleData, where DrawConvertedPart
  // looks for it. On failure the meshes already converted keep their lists: GlFreeModelParts can
  // release them, and a repeated call skips them.
  if (!part) return 0;
  for (const RModelDetail* mesh : part->detail) {
    if (!mesh || mesh->moduleData) continue;  // a missing slot, or one shared with another slot
    PodList* list = ConvertModelSet(*mesh);
    if (!list) return int(kResultFail);
    mesh->moduleData = list;
  }
  return 0;
}

void GlFreeModelParts(RModelPart* part) {
  if (!part) return;
  for (const RModelDetail* mesh : part->detail)
    if (mesh && mesh->moduleData) {
      // The pointer is cleared at once because two detail slots may share one mesh; the second
      // visit then finds null and does not free the list again.
      FreePodList(static_cast<PodList*>(mesh->moduleData));
      mesh->moduleData = nullptr;
    }
}

// ---- Translucent list ------------------------------------------------------------------

void ResetTranslucentListGl() {
  // Only the counters are reset. Old records stay in the array and are overwritten as new ones are
  // added, so no record pointer may be kept past this call.
  s_translucent.used = 0;
  s_translucent.groups = 0;
  s_translucent.open = false;
}

int TranslucentRecordsGl() { return s_translucent.used; }

namespace {

// Whether the current part's translucent triangles stay together as one group. GlDrawPart clears
// it for instances flagged kInstanceSortEach, whose triangles are then depth-sorted one by one.
bool s_groupWanted = true;

// Copies one triangle into the list, with positive depth in z. The texture is not a parameter: it
// is taken from the host's currentTexture, which the part drawers set before they queue anything.
// When the array is full the triangle is dropped and null comes back.
GlTranslucentRecord* TranslucentListAddGl(const GlTranslucentVertex v[3], int kind) {
  GlTranslucentList& l = s_translucent;
  if (l.used >= kTranslucentTriangles) return nullptr;
  GlTranslucentRecord* r = &l.records[l.used++];
  r->next = nullptr;
  for (int i = 0; i < 3; ++i) r->v[i] = v[i];
  r->texture = g_screen.host ? Gl(g_screen.host->currentTexture) : nullptr;
  r->kind = std::uint8_t(kind);
  r->alpha = s_pass.partAlpha;
  r->colourIndex = std::uint16_t(s_pass.colourIndex < 64 ? s_pass.colourIndex : 0);
  // Corner depths of 90, 100 and 110 give a key of 100. In a group of several triangles only the
  // first one's key counts, because the sort looks at the heads alone.
  r->key = (v[0].z + v[1].z + v[2].z) / 3.0f;
  // An open group takes the record at its tail, which keeps the part's own triangle order.
  // Otherwise a new group starts, and it stays open only if grouping is wanted. GlDrawPart closes
  // the group before every part, so two parts never share one.
  if (l.open && s_groupWanted && l.groups > 0) {
    l.tails[l.groups - 1]->next = r;
    l.tails[l.groups - 1] = r;
  } else {
    l.heads[l.groups] = l.tails[l.groups] = r;
    ++l.groups;
    l.open = s_groupWanted;
  }
  return r;
}

}  // namespace

// Draws the queued triangles from far to near with blending and then empties the list. Call it
// after the opaque batches are flushed, so that the depth buffer already hides what lies behind
// solid surfaces, and while the pass's projection is still loaded.
void DrawTranslucentListGl() {
  GlTranslucentList& l = s_translucent;
  if (l.used == 0) return;
  l.open = false;
  // Larger depth comes first. The sort is stable, so groups at equal depth keep the order they
  // were queued in and do not swap from frame to frame. It moves heads but not tails, so nothing
  // may be appended to a group afterwards.
  std::stable_sort(l.heads, l.heads + l.groups,
                   [](const GlTranslucentRecord* a, const GlTranslucentRecord* b) { return a->key > b->key; });
  glEnable(GL_DEPTH_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  glEnable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const GlTexture* last = nullptr;
  // Needed because last starts as null and a record's texture may be null too; without the flag
  // such a first record would be drawn with whatever texture was bound before.
  bool first = true;
  glBegin(GL_TRIANGLES);
  for (int g = 0; g < l.groups; ++g)
    for (const GlTranslucentRecord* r = l.heads[g]; r; r = r->next) {
      if (first || r->texture != last) {
        // OpenGL does not allow binding or state changes between glBegin and glEnd, so each
        // texture change closes the running primitive and opens another. The glBegin ahead of the
        // loop exists so that the first glEnd has a partner.
        glEnd();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, GlId(r->texture));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(GL_TRIANGLES);
        last = r->texture;
        first = false;
      }
      // One colour serves all three corners; both functions that fill the list give a triangle's
      // corners equal colours.
      glColor4ub(r->v[0].r, r->v[0].g, r->v[0].b, r->v[0].a);
      for (const GlTranslucentVertex& v : r->v) {
        glTexCoord2f(v.s, v.t);
        // The list keeps depth positive for sorting, while OpenGL looks down negative z, so the
        // sign turns here.
        glVertex3f(v.x, v.y, -v.z);
      }
    }
  glEnd();
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  ResetTranslucentListGl();
}

// ---- Part drawing ----------------------------------------------------------------------

namespace {

// Offsets of the colour and the position in a vertex of a format.
struct VertexLayout {
  int colour;  // -1: none
  int position;
  int st;      // -1: none
};
// Offsets follow from the interleaved formats: four colour bytes put the position at 4, two
// texture floats put it at 8, and both together put the colour at 8 and the position at 12, for a
// 24 byte vertex.
VertexLayout LayoutOf(GLenum format) {
  switch (format) {
    case GL_C4UB_V3F: return {0, 4, -1};
    case GL_T2F_V3F: return {-1, 8, 0};
    default: return {8, 12, 0};
  }
}

// Vertices are handled as raw bytes because the layout varies by format. Copying through memcpy
// avoids the alignment and aliasing trouble of a cast pointer.
float F(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
void SetF(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// Clamping comes first because converting an out-of-range value to eight bits would wrap: 300
// becomes 255 here and not 44. Within range it rounds, so 127.6 gives 128.
std::uint8_t Byte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f))); }

// Both vectors must be in the same space and of unit length. A surface turned away from the light
// gets the ambient level; otherwise, with ambient 60 and sun 160, a cosine of 0.5 gives 140. The
// result is capped at 255.
float Intensity(const float* normal, const Vec3& light) {
  const float d = normal[0] * light.x + normal[1] * light.y + normal[2] * light.z;
  if (d < 0.0f) return g_moduleLight.ambient;
  return std::min(255.0f, d * g_moduleLight.sun + g_moduleLight.ambient);
}

// The base batch goes first and the overlay on the same corners second. Equal depths pass because
// PassState sets GL_LEQUAL.
void DrawEntryBatches(TextureBatchEntry* entry, TextureBatch* b1, TextureBatch* b2) {
  glBindTexture(GL_TEXTURE_2D, entry->glTexture);
  DrawTextureBatch(b1, b1->state);
  if (b2) DrawTextureBatch(b2, b2->state);
}

}  // namespace

// Splits already transformed vertices into single triangles for the sorted list. Positions must
// carry positive depth, which QueuePodTriangles writes when it is told the pod is translucent.
// Corners left over after the last whole triangle are ignored.
void QueueTranslucentTriangles(const Pod& pod, const std::uint8_t* vertices, int count, float intensity) {
  if (pod.format != GL_T2F_C4UB_V3F) {
    GlPrint("Error GL!  Unexpected deferred triangle format\n");
    return;
  }
  std::uint32_t colour = 0;
  const bool effect = pod.state & kBatchEffectColour;
  // The index is kept below 64 and falls back to entry 0. The entry is read as red, green and blue
  // from the high byte down, so 0x804020 gives 0x80, 0x40 and 0x20.
  if (effect) colour = TranslucentColourTable[std::size_t(s_pass.colourIndex < 64 ? s_pass.colourIndex : 0)];
  const std::uint8_t grey = Byte(intensity);
  // The pod's corners are already in the order the drawing winds them.
  for (int t = 0; t + 2 < count; t += 3) {
    GlTranslucentVertex v[3];
    for (int i = 0; i < 3; ++i) {
      // The fixed 24 byte step is right only for the texture, colour and position format, which is
      // why other formats are turned away above.
      const std::uint8_t* p = vertices + std::size_t(t + i) * 24;
      GlTranslucentVertex& o = v[i];
      o.s = F(p), o.t = F(p + 4);
      o.x = F(p + 12), o.y = F(p + 16), o.z = F(p + 20);
      o.r = effect ? std::uint8_t(colour >> 16) : grey;
      o.g = effect ? std::uint8_t(colour >> 8) : grey;
      o.b = effect ? std::uint8_t(colour) : grey;
      o.a = s_pass.partAlpha;
    }
    TranslucentListAddGl(v, 9);
  }
}

// Copies a pod's vertices into the texture's batch, then transforms, scrolls and lights them in
// place, in chunks that fit the batch. A texture with alpha also gets a second, alpha-tested batch
// that carries the owner's colour over the grey-lit base. Light must already be in the part's own
// frame, as the pod's normals are not rotated.
void QueuePodTriangles(const Pod& pod, TextureBatchEntry* entry, std::uint32_t decal, bool translucent,
                       bool alphaTexture, bool lit, const Mat34& m, const Vec3& light, const float* tint) {
  const std::uint32_t state1 = decal | pod.state;
  TextureBatch* b1 = FindBatchInEntry(entry, state1, GL_TRIANGLES);
  if (!b1) return;
  TextureBatch* b2 = nullptr;
  if (alphaTexture && !(pod.state & kBatchBlend)) {
    // Blended pods get no overlay, so a translucent pod never has a second batch. If the overlay
    // batch cannot be had, the pod is skipped before anything is written.
    b2 = FindBatchInEntry(entry, state1 | kBatchTeamPass | kBatchAlphaTest, GL_TRIANGLES);
    if (!b2) return;
  }
  const VertexLayout lay = LayoutOf(pod.format);
  // The pod gives one normal per segment and a count of the vertices it covers. Segment, remaining
  // count and intensity live outside the chunk loop, because a chunk may end in the middle of a
  // segment.
  const int size = pod.vertexSize;
  // Lighting walks the segments across chunks.
  int segment = 0, segmentLeft = pod.segments ? pod.segmentCounts[0] : 0;
  float intensity = pod.segments ? Intensity(pod.segmentNormals, light) : g_moduleLight.ambient;
  int done = 0;
  while (done < int(pod.vertexCount)) {
    int n = int(pod.vertexCount) - done;
    int room = b1->room;
    if (b2 && b2->room < room) room = b2->room;
    // A chunk must end on a whole triangle, so it is rounded up past the room left: room 10 gives
    // 12 vertices, and room 9 also gives 12. This relies on a few spare vertices behind the
    // nominal room. The room then drops below one, which triggers the draw further down.
    if (room < n) n = room + 3 - room % 3;
    if (n > int(pod.vertexCount) - done) n = int(pod.vertexCount) - done;
    std::uint8_t* out = b1->Cursor();
    std::memcpy(out, pod.vertices + std::size_t(done) * std::size_t(size), std::size_t(n) * std::size_t(size));
    for (int i = 0; i < n; ++i) {
      std::uint8_t* v = out + std::size_t(i) * std::size_t(size);
      const float x = F(v + lay.position), y = F(v + lay.position + 4), z = F(v + lay.position + 8);
      SetF(v + lay.position, x * m[0] + y * m[3] + z * m[6] + m[9]);
      SetF(v + lay.position + 4, x * m[1] + y * m[4] + z * m[7] + m[10]);
      const float cz = x * m[2] + y * m[5] + z * m[8] + m[11];
      // Translucent vertices keep positive depth for the sort key and are flipped only when drawn;
      // batched ones go straight to OpenGL and are flipped here.
      SetF(v + lay.position + 8, translucent ? cz : -cz);
      if (lay.st >= 0) {
        // The shift is added to the copy in the batch, never to the pod, so it does not build up
        // from frame to frame. A pod with both flags uses only the first pair.
        if (pod.state & kBatchOffsetsA) {
          SetF(v, F(v) + s_pass.offsetA[0]);
          SetF(v + 4, F(v + 4) + s_pass.offsetA[1]);
        } else if (pod.state & kBatchOffsetsB) {
          SetF(v, F(v) + s_pass.offsetB[0]);
          SetF(v + 4, F(v + 4) + s_pass.offsetB[1]);
        }
      }
    }
    std::uint8_t* out2 = b2 ? b2->Cursor() : nullptr;
    // Copied after the transform and before lighting, so the overlay shares the exact positions
    // and texture coordinates of the base and only its colours are worked out separately.
    if (out2) std::memcpy(out2, out, std::size_t(n) * std::size_t(size));
    if (lit && lay.colour >= 0) {
      for (int i = 0; i < n; ++i) {
        // A loop and not a plain test, so that segments with a count of zero are stepped over. At
        // the last segment it stops and keeps that intensity for any vertices that remain.
        while (segmentLeft <= 0 && segment + 1 < int(pod.segments)) {
          ++segment;
          segmentLeft = pod.segmentCounts[segment];
          intensity = Intensity(pod.segmentNormals + 3 * segment, light);
        }
        --segmentLeft;
        std::uint8_t* c = out + std::size_t(i) * std::size_t(size) + lay.colour;
        if (tint && pod.format == GL_C4UB_V3F) {
          // Untextured surfaces take the owner or team colour, lit.
          c[0] = Byte(intensity * tint[0]), c[1] = Byte(intensity * tint[1]), c[2] = Byte(intensity * tint[2]);
        } else {
          c[0] = c[1] = c[2] = Byte(intensity);
        }
        // Reached with blending in the decal pass too, where the pod is drawn from its batch and
        // not from the sorted list, so the part's opacity has to be in the vertices.
        if (!b2 && (pod.state & kBatchBlend)) c[3] = s_pass.partAlpha;
        if (out2) {
          std::uint8_t* c2 = out2 + std::size_t(i) * std::size_t(size) + lay.colour;
          const float* rgb = tint ? tint : nullptr;
          c2[0] = Byte(intensity * (rgb ? rgb[0] : 1.0f));
          c2[1] = Byte(intensity * (rgb ? rgb[1] : 1.0f));
          c2[2] = Byte(intensity * (rgb ? rgb[2] : 1.0f));
        }
      }
    }
    // Translucent chunks use the batch memory only as scratch space: count and room stay as they
    // were, so the next chunk or pod writes over the same place.
    if (translucent) {
      QueueTranslucentTriangles(pod, out, n, intensity);
      if (out2) QueueTranslucentTriangles(pod, out2, n, intensity);
    } else {
      b1->count += n, b1->room -= n;
      if (b2) b2->count += n, b2->room -= n;
      // Both batches are drawn as soon as either is full, which keeps an overlay from being drawn
      // ahead of the base it lies on.
      if (b1->room < 1 || (b2 && b2->room < 1)) DrawEntryBatches(entry, b1, b2);
    }
    done += n;
  }
}

namespace {

// The axes of a far record that is a flat model: it always shows the camera the same
// face.
const Mat34 kFarFacingAxes{{0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, 0}};

// Draws a part of the world view from its converted pods. It culls, picks a detail mesh, brings
// the light into the part's frame and hands each pod to QueuePodTriangles. A part without a usable
// or converted mesh is left out silently.
void DrawConvertedPart(const PartDrawContext& c, const Mat34& view) {
  const RModelPart& part = *c.part;
  const ViewCamera& cam = *s_pass.view;
  const Vec3 origin = view.Translation();
  // The sphere test runs only if one of the low six mask bits is set and 0x40 is clear; a result
  // of -1 drops the part.
  if ((c.cullMask & 0x3F) && !(c.cullMask & 0x40) && ViewCameraSphereCodes(cam, origin, part.radius) == -1) return;
  const int chosen = ChoosePartDetail(part, origin.z, c.viewKind, c.flags, c.partNumber);
  if (chosen < 0) return;
  const RModelDetail* mesh = part.detail[chosen];
  if (!mesh || !mesh->moduleData) return;
  Mat34 m = view;
  if (FarDetailFacesCamera(part, chosen, c.flags)) {
    // The part's rotation is replaced by fixed axes and only its position is kept, so the flat
    // model shows the same face from every direction.
    m = kFarFacingAxes;
    m.SetTranslation(origin);
  }
  const Vec3 lightView{g_currentView.lightDirection[0], g_currentView.lightDirection[1],
                       g_currentView.lightDirection[2]};
  Vec3 light;
  // Rows of m are the part's axes seen from the camera, so these dot products express the light in
  // the part's frame. Turning one vector is cheaper than turning every normal.
  for (int j = 0; j < 3; ++j) light[j] = Vec3Dot(lightView, m.Row(j));
  const float len = std::sqrt(Vec3Dot(light, light));
  // Scaling in m would otherwise stretch the light. A zero vector is left alone, which matters for
  // foreground objects: their pass zeroes the light direction, every cosine is then 0, and
  // Intensity returns the ambient level.
  if (len > 1e-6f) light = Vec3{light.x / len, light.y / len, light.z / len};
  // TranslucentListAddGl reads this as the texture of each queued triangle, so it must be set
  // before any pod is handed on.
  if (g_screen.host) g_screen.host->currentTexture = part.texture;
  GlTexture* texture = Gl(part.texture);
  s_pass.texture = texture;
  TextureBatchEntry* entry = FindBatchEntry(GlId(texture));
  if (!entry) return;
  TextureBatchEntry* flatEntry = nullptr;
  const bool alphaTexture = texture && texture->hasAlpha;
  const bool decalPass = c.pass == kObjectPassDecal;
  const float* tint = c.colour ? c.colour->rgb : nullptr;
  const std::uint32_t decalState = decalPass ? std::uint32_t(kBatchDecal) : 0u;
  const auto* list = static_cast<const PodList*>(mesh->moduleData);
  for (int i = 0; i < list->podCount; ++i) {
    const Pod& pod = list->pods[i];
    // In the decal pass blended pods stay in the batches, so they are flushed along with the other
    // decals and not sorted among the main pass's translucent surfaces.
    const bool translucent = (pod.state & kBatchBlend) && !decalPass;
    if (pod.format == GL_T2F_C4UB_V3F) {
      QueuePodTriangles(pod, entry, decalState, translucent, alphaTexture, true, m, light, tint);
    } else if (pod.format == GL_C4UB_V3F && pod.state == 0) {
      // Untextured surfaces in the owner's colour (texture object 0).
      if (!flatEntry) flatEntry = FindBatchEntry(0);
      // There is no overlay for untextured surfaces: QueuePodTriangles puts the tint directly into
      // their base colour.
      if (flatEntry) QueuePodTriangles(pod, flatEntry, decalState, false, false, true, m, light, tint);
    }
  }
}

}  // namespace

// ---- The polygon path (stage views) -------------------------------------------------

namespace {

// The camera-space corners of the part being drawn on the polygon path.
Vec3 s_polygonPoints[kMaxDetailVertices];

// What DrawPolygonOf needs to know about the part. DrawPolygonPart fills the entries and flags
// once per part and renews intensity and lit for every polygon group.
struct PolygonPartState {
  TextureBatchEntry* partEntry = nullptr;  // the part texture's entry
  TextureBatchEntry* flatEntry = nullptr;  // untextured geometry (texture object 0)
  bool alphaTexture = false;
  std::uint32_t passState = 0;  // kBatchDecal in the decal pass
  bool decalPass = false;
  float intensity = 0.0f;
  float lit[3] = {0, 0, 0};  // the intensity times the owner or team colour
};

void DrawBatchNow(TextureBatchEntry* entry, TextureBatch* b, TextureBatch* second) {
  glBindTexture(GL_TEXTURE_2D, entry->glTexture);
  DrawTextureBatch(b, b->state);
  if (second) DrawTextureBatch(second, second->state);
}

// One polygon's corners in the order the GL winding wants (0, 2, 1).
constexpr int kCornerOrder[3] = {0, 2, 1};

// The points carry positive depth, so z is negated on the way in. Room is tested only after all
// three corners are written, which means a triangle is never split between two draws.
void PutFlatTriangle(TextureBatchEntry* entry, std::uint32_t state, const Vec3* p[3], const std::uint8_t rgba[4]) {
  TextureBatch* b = FindBatchInEntry(entry, state, GL_TRIANGLES);
  if (!b) return;
  for (int i : kCornerOrder) {
    VertexC4ubV3f v{rgba[0], rgba[1], rgba[2], rgba[3], p[i]->x, p[i]->y, -p[i]->z};
    std::memcpy(b->Cursor(), &v, sizeof v);
    ++b->count, --b->room;
  }
  if (b->room < 1) DrawBatchNow(entry, b, nullptr);
}

// A textured triangle into the batch of `state`, and with `tinted` the same corners
// again into the batch of `tintState` in the colour `tint`.
void PutTexturedTriangle(TextureBatchEntry* entry, std::uint32_t state, const Vec3* p[3], const float st[3][2],
                         const std::uint8_t rgba[4], std::uint32_t tintState, const std::uint8_t* tint) {
  TextureBatch* b = FindBatchInEntry(entry, state, GL_TRIANGLES);
  if (!b) return;
  TextureBatch* b2 = tint ? FindBatchInEntry(entry, tintState, GL_TRIANGLES) : nullptr;
  // Leaving before the first corner is written keeps base and overlay in step; a missing overlay
  // batch costs the whole triangle.
  if (tint && !b2) return;
  for (int i : kCornerOrder) {
    VertexT2fC4ubV3f v{st[i][0], st[i][1], rgba[0], rgba[1], rgba[2], rgba[3], p[i]->x, p[i]->y, -p[i]->z};
    std::memcpy(b->Cursor(), &v, sizeof v);
    ++b->count, --b->room;
    if (b2) {
      v.r = tint[0], v.g = tint[1], v.b = tint[2], v.a = tint[3];
      std::memcpy(b2->Cursor(), &v, sizeof v);
      ++b2->count, --b2->room;
    }
  }
  if (b->room < 1 || (b2 && b2->room < 1)) DrawBatchNow(entry, b, b2);
}

// Corners are put in GL order here because DrawTranslucentListGl draws them as stored. Depth stays
// positive for the sort key.
void QueueTranslucentPolygon(const Vec3* p[3], const float st[3][2], std::uint8_t grey) {
  GlTranslucentVertex v[3];
  for (int k = 0; k < 3; ++k) {
    const int i = kCornerOrder[k];
    v[k] = GlTranslucentVertex{p[i]->x, p[i]->y, p[i]->z, grey, grey, grey, s_pass.partAlpha, st[i][0], st[i][1]};
  }
  TranslucentListAddGl(v, 9);
}

Texture* s_stageAtlas = nullptr;  // the map screen's city picture
Texture* s_stageRadar = nullptr;  // the radar picture

// Sends one source polygon to the batch or list its kind calls for. Polygons with a vertex or
// texture index out of range are dropped whole.
void DrawPolygonOf(const RModelDetail& d, const RModelPolygon& poly, PolygonPartState& ps) {
  const int kind = PolygonKindOf(poly.kind);
  if (kind > kPolyStagePicture2) return;
  const std::size_t n = d.vertices.size();
  // The bound is this mesh's vertex count and not the buffer's size, since entries beyond it still
  // hold points of parts drawn earlier.
  if (poly.a >= n || poly.b >= n || poly.c >= n) return;
  const Vec3* p[3] = {&s_polygonPoints[poly.a], &s_polygonPoints[poly.b], &s_polygonPoints[poly.c]};
  float st[3][2] = {};
  if (PolygonKindIsTextured(kind)) {
    float ds = 0.0f, dt = 0.0f;
    if (poly.kind == kKindScrollA) ds = s_pass.offsetA[0], dt = s_pass.offsetA[1];
    if (poly.kind == kKindScrollB) ds = s_pass.offsetB[0], dt = s_pass.offsetB[1];
    for (int i = 0; i < 3; ++i) {
      // Texture coordinates are a flat array of pairs, so index 5 reads elements 10 and 11. They
      // count in texels, and 128 becomes 0.5.
      const std::size_t at = 2 * std::size_t(poly.st[i]);
      if (at + 1 >= d.texCoords.size()) return;
      st[i][0] = d.texCoords[at] / 256.0f + ds;
      st[i][1] = d.texCoords[at + 1] / 256.0f + dt;
    }
  }
  const std::uint8_t grey = Byte(ps.intensity);
  const std::uint8_t lit[4] = {Byte(ps.lit[0]), Byte(ps.lit[1]), Byte(ps.lit[2]), 255};
  const std::uint8_t intensity[4] = {grey, grey, grey, 255};
  switch (kind) {
    case kPolyFlat:
      if (ps.flatEntry) PutFlatTriangle(ps.flatEntry, ps.passState, p, lit);
      return;
    case kPolyTranslucentPlain1:
    case kPolyTranslucentPlain2:
    case kPolyTranslucentPlain3:
      if (ps.decalPass) {
        const std::uint8_t faded[4] = {lit[0], lit[1], lit[2], s_pass.partAlpha};
        if (ps.flatEntry) PutFlatTriangle(ps.flatEntry, kBatchBlend | kBatchDecal, p, faded);
      } else {
        QueueTranslucentPolygon(p, st, 255);
      }
      return;
    case kPolyTextured: {
      if (!ps.partEntry) return;
      const std::uint8_t tint[4] = {lit[0], lit[1], lit[2], 255};
      // A null tint turns the second batch off. With an alpha texture the same corners are queued
      // again in the lit owner's colour and alpha-tested.
      PutTexturedTriangle(ps.partEntry, ps.passState | kBatchTextured, p, st, intensity,
                          ps.passState | kBatchTextured | kBatchAlphaTest, ps.alphaTexture ? tint : nullptr);
      return;
    }
    case kPolyTranslucentShaded:
    case kPolyTranslucentColoured:
    case kPolyTranslucentColoured2:
      if (ps.decalPass) {
        const std::uint8_t faded[4] = {grey, grey, grey, s_pass.partAlpha};
        if (ps.partEntry)
          PutTexturedTriangle(ps.partEntry, kBatchTextured | kBatchBlend | kBatchDecal, p, st, faded, 0, nullptr);
      } else {
        QueueTranslucentPolygon(p, st, kind == kPolyTranslucentShaded ? grey : 255);
      }
      return;
    case kPolyStagePicture:
    case kPolyStagePicture2: {
      if (!g_stageDrawing) return;
      // The raw kind value tells the two pictures apart, because both reduced kinds share this
      // case. Either picture may be null if it was not found when the pass began.
      GlTexture* t = Gl(poly.kind > 31 ? s_stageAtlas : s_stageRadar);
      if (!t) return;
      if (TextureBatchEntry* e = FindBatchEntry(t->glTexture))
        PutTexturedTriangle(e, ps.passState | kBatchTextured, p, st, intensity, 0, nullptr);
      return;
    }
    default:
      return;  // kinds 5 to 7 are not drawn
  }
}

// The stage counterpart of DrawConvertedPart, working from the source polygons. All points are
// transformed once into a shared buffer, then each group is lit by its single normal and its
// polygons are queued. The buffer is overwritten by the next part.
void DrawPolygonPart(const PartDrawContext& c, const Mat34& view) {
  const RModelPart& part = *c.part;
  const ViewCamera& cam = *s_pass.view;
  const Vec3 origin = view.Translation();
  if ((c.cullMask & 0x3F) && !(c.cullMask & 0x40) && ViewCameraSphereCodes(cam, origin, part.radius) == -1) return;
  const int chosen = ChoosePartDetail(part, origin.z, c.viewKind, c.flags, c.partNumber);
  if (chosen < 0) return;
  const RModelDetail* d = part.detail[chosen];
  // The point buffer has a fixed size, so a mesh with more vertices than that is not drawn at all.
  if (!d || d->vertices.empty() || d->vertices.size() > std::size_t(kMaxDetailVertices)) return;
  Mat34 m = view;
  if (FarDetailFacesCamera(part, chosen, c.flags)) {
    m = kFarFacingAxes;
    m.SetTranslation(origin);
  }
  for (std::size_t i = 0; i < d->vertices.size(); ++i) {
    const Vec3& v = d->vertices[i];
    s_polygonPoints[i] = {v.x * m[0] + v.y * m[3] + v.z * m[6] + m[9], v.x * m[1] + v.y * m[4] + v.z * m[7] + m[10],
                          v.x * m[2] + v.y * m[5] + v.z * m[8] + m[11]};
  }
  Vec3 light, eye;
  PartFrameLightAndEye(m, &light, &eye);
  const float len = std::sqrt(Vec3Dot(light, light));
  if (len > 1e-6f) light = Vec3{light.x / len, light.y / len, light.z / len};
  const Vec3 toPart = Vec3Normalize(Vec3Negate(eye));
  if (g_screen.host) g_screen.host->currentTexture = part.texture;
  GlTexture* texture = Gl(part.texture);
  s_pass.texture = texture;
  PolygonPartState ps;
  ps.partEntry = texture ? FindBatchEntry(texture->glTexture) : nullptr;
  ps.flatEntry = FindBatchEntry(0);
  ps.alphaTexture = texture && texture->hasAlpha;
  ps.decalPass = c.pass == kObjectPassDecal;
  ps.passState = ps.decalPass ? std::uint32_t(kBatchDecal) : 0u;
  const float* rgb = c.colour ? c.colour->rgb : nullptr;
  // A part small on the screen skips the surfaces turned away as a whole; a large or
  // near one looks at every polygon (the batches' culling drops its back faces).
  const bool wholeGroups = part.radius <= origin.z * cam.kx;
  for (const RModelGroup& g : d->groups) {
    // The half width of the view at the part's depth decides the method: with kx 0.5 and depth
    // 100, a part of radius up to 50 is tested by whole groups. One eye direction then stands for
    // all of the part, and the 0.2 margin keeps groups seen nearly edge-on.
    if (wholeGroups && Vec3Dot(toPart, g.normal) >= 0.2f) continue;
    ps.intensity = Intensity(&g.normal.x, light);
    for (int j = 0; j < 3; ++j) ps.lit[j] = rgb ? ps.intensity * rgb[j] : ps.intensity;
    // A group that runs past the polygon array is skipped whole. The sum is formed in size_t to
    // keep it from wrapping at the type of first.
    if (std::size_t(g.first) + g.count > d->polygons.size()) continue;
    for (std::uint32_t i = 0; i < g.count; ++i) {
      const RModelPolygon& poly = d->polygons[g.first + i];
      // Close up, the direction to the eye differs from polygon to polygon, so it is taken from a
      // corner of each; a negative product means the eye is behind the surface.
      if (!wholeGroups && poly.a < d->vertices.size() &&
          Vec3Dot(Vec3Sub(eye, d->vertices[poly.a]), g.normal) < 0.0f)
        continue;
      DrawPolygonOf(*d, poly, ps);
    }
  }
}

// The stage view's pass: its own viewport and projection from the view's camera,
// the batches and the module's translucent list drawn when the pass ends.
bool s_stagePass = false;

}  // namespace

// Opens the stage view's own viewport, projection and state. It does nothing for other view kinds,
// inside a world frame, without a current camera, or when a stage pass is already open, so
// GlEndObjectPass has exactly one set of pushes to undo.
void GlBeginObjectPass(int viewKind, int) {
  if (viewKind != kObjectViewStage || s_pass.inWorldFrame || !g_currentView.camera || s_stagePass) return;
  const ViewCamera& cam = *g_currentView.camera;
  s_stagePass = true;
  s_pass.view = &cam;
  s_pass.camera.toCamera = cam.frame.inverse;
  s_pass.camera.eye = cam.frame.matrix.Translation();
  // Looked up every pass: the core's stage pass has just found (or loaded) them.
  s_stageAtlas = reinterpret_cast<Texture*>(GlTextureFind("CiCityD1"));
  s_stageRadar = reinterpret_cast<Texture*>(GlTextureFind("Radar05"));
  ResetTranslucentListGl();
  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT |
               GL_VIEWPORT_BIT | GL_CURRENT_BIT);
  const int w = cam.right - cam.left + 1, h = cam.bottom - cam.top + 1;
  const int screenH = g_screen.host ? g_screen.host->screenHeight : g_gl.clientHeight;
  // OpenGL counts y from the bottom of the window and the camera from the top. On a screen 600
  // high, a view from row 100 to row 299 is 200 high and starts at y 300.
  glViewport(cam.left, screenH - cam.top - h, w, h);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The view's own frustum, so that the stage shows what the board's projection shows.
  const double n = cam.near > 0.0f ? cam.near : 1.0;
  // glFrustum needs a positive near plane and a different far plane, so unusable camera values are
  // replaced: near 0 becomes 1, and a far plane not beyond near moves to one unit past it.
  const double f = cam.far > cam.near ? cam.far : n + 1.0;
  glFrustum(-n * cam.kx, n * cam.kx, -n * cam.ky, n * cam.ky, n, f);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Points are transformed to camera space on the CPU before they are queued, so the modelview
  // matrix has to be the identity.
  glLoadIdentity();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_FOG);
  PassState();
}

void GlEndObjectPass(int viewKind) {
  if (viewKind != kObjectViewStage || !s_stagePass) return;
  // Drawing must happen before the matrices and attributes are popped, as the queued vertices rely
  // on this pass's projection. Opaque batches go first so that translucent surfaces blend over
  // them.
  FlushTextureBatches();
  DrawTranslucentListGl();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  s_stagePass = false;
  s_pass.view = nullptr;
}

// Takes a part only inside an open stage pass or world frame of the matching view kind and returns
// false otherwise. It unpacks the instance's per-part values into s_pass, which the queueing
// functions read later.
bool GlDrawPart(const PartDrawContext& c, const Mat34& view) {
  if (!c.part || !s_pass.view) return false;
  const bool stage = s_stagePass && c.viewKind == kObjectViewStage;
  if (!stage && (!s_pass.inWorldFrame || c.viewKind != kObjectViewWorld)) return false;
  s_groupWanted = !(c.flags & kInstanceSortEach);
  s_translucent.open = false;  // every part opens its own group
  // One byte serves both opacity and scrolling. For 0x93 the alpha is 255 - 147 = 108; the high
  // half gives a shift of 1/256 in s and, through its top bit, -8/256 in t; the low half gives
  // 3/256 in s and none in t.
  const std::uint8_t a = c.effect;
  s_pass.partAlpha = std::uint8_t(255 - a);
  s_pass.colourIndex = c.colourIndex;
  s_pass.offsetA[0] = a ? float((a >> 4) & 7) / 256.0f : 0.0f;
  s_pass.offsetA[1] = (a & 0x80) ? -8.0f / 256.0f : 0.0f;
  s_pass.offsetB[0] = a ? float(a & 7) / 256.0f : 0.0f;
  s_pass.offsetB[1] = (a & 0x08) ? -8.0f / 256.0f : 0.0f;
  // The stage content draws the source polygons, the world content the converted parts.
  if (g_stageDrawing) DrawPolygonPart(c, view);
  else DrawConvertedPart(c, view);
  return true;
}

// ---- Terrain tiles ---------------------------------------------------------------------

namespace {

struct RowVertex {
  Vec3 world;
  Vec3 cam;  // GL sign
  float depth;  // camera-space depth (positive ahead)
  float light;
};
// Two buffers used in turn: the row of corners below one line of cells is the row above the next,
// so each corner is transformed only once.
RowVertex s_rows[2][kMapGridSize + 1];

void TransformPoint(RowVertex& v) {
  const float* m = s_pass.camera.toCamera.m;
  const Vec3& p = v.world;
  v.cam.x = p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9];
  v.cam.y = p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10];
  v.depth = p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11];
  v.cam.z = -v.depth;
}

GlTexture* WaterTexture() { return GlTextureFind("DwaterD1"); }

void EnsureWaterBatches() {
  if (TextureBatchEntry* e = FindBatchEntry(GlId(WaterTexture()))) {
    FindBatchInEntry(e, kBatchTextured, GL_TRIANGLES);
    FindBatchInEntry(e, kBatchTextured | kBatchDecal, GL_TRIANGLES);
  }
}

// Fills one row of grid corners from x0 to x1, stored from index 0. Corners whose level is below
// the water level are set to height 0, so drowned ground lies flat at the water surface.
RowVertex* TransformTerrainRow(const MapData& map, RowVertex* row, int z, int x0, int x1) {
  EnsureWaterBatches();
  const int water = TerrainWaterLevel();
  for (int x = x0; x <= x1; ++x) {
    RowVertex& v = row[x - x0];
    // Corners the map does not hold lie at level 0 in shade 0, as in the core's rows.
    const std::int64_t index = std::int64_t(z) * kMapGridSize + x;
    // Testing the index alone would not do: an x past the grid's edge would land on a cell of the
    // next row.
    const MapCell* cell = x >= 0 && x < kMapGridSize && z >= 0 && index < map.cellCount ? &map.cells[index] : nullptr;
    const int level = cell ? cell->level : 0;
    v.world = {float(x) * map.cellSize, level < water ? 0.0f : map.altitudes[level], float(z) * map.cellSize};
    v.light = cell ? float(cell->light) : 0.0f;
    TransformPoint(v);
  }
  return row;
}

GlTexture* TileTexture(const TileShape& shape) { return Gl(shape.texture); }

// Takes texture coordinates already scaled to the picture and a position with OpenGL's sign. It
// never draws, so the caller has to check the room after each whole triangle.
void PutTerrainVertex(TextureBatch* b, float s, float t, float light, const Vec3& cam) {
  VertexT2fC4ubV3f v{s, t, Byte(light), Byte(light), Byte(light), 255, cam.x, cam.y, cam.z};
  std::memcpy(b->Cursor(), &v, sizeof v);
  ++b->count;
  --b->room;
}

// The texture must be the one both batches belong to. The decal batch follows its terrain batch at
// once, since shadow pieces have to land on ground that is already drawn.
void DrawIfFull(TextureBatch* b, GLuint texture, TextureBatch* decal) {
  if (b->room >= 1) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  DrawTextureBatch(b, b->state);
  if (decal) DrawTextureBatch(decal, decal->state);
}

bool InWaterArea(float u, float v) { return u > 224.0f && u < 255.0f && v > 129.0f && v < 191.0f; }

// Where the core's shadow projector puts the shadow pieces of the terrain triangle
// being queued: the decal batch of that triangle's texture, drawn after its own batch.
struct ShadowTarget {
  TextureBatch* batch = nullptr;  // the triangle's own batch (drawn first when full)
  TextureBatch* decal = nullptr;
  GLuint texture = 0;
};
// Valid only during one ShadowTriangle call. The sink callback gets a null user pointer and finds
// its batches here.
ShadowTarget s_shadowTarget;

void QueueShadowPiece(ClipVertex* const* corners, int count, void*) {
  TextureBatch* b = s_shadowTarget.decal;
  if (!b || count < 3) return;
  // A clipped piece is a convex polygon and is drawn as a fan around corner 0: five corners give
  // the triangles 0 2 1, 0 3 2 and 0 4 3.
  for (int f = 1; f + 1 < count; ++f) {
    // Pieces come wound as the board's terrain; GL's front faces wind the other way.
    for (int i : {0, f + 1, f}) {
      ClipVertex& c = *corners[i];
      PutTerrainVertex(b, c.tmu[0].sow / 256.0f, c.tmu[0].tow / 256.0f, c.r,
                       Vec3{ClipCamX(c), ClipCamY(c), -ClipCamZ(c)});
    }
    if (b->room < 1) {
      // The triangle's own batch is drawn first even if it still has room, because its shadow
      // would otherwise reach the screen before the ground under it.
      glBindTexture(GL_TEXTURE_2D, s_shadowTarget.texture);
      if (s_shadowTarget.batch) DrawTextureBatch(s_shadowTarget.batch, s_shadowTarget.batch->state);
      DrawTextureBatch(b, b->state);
    }
  }
}

// Hands one finished terrain triangle (corners in the board's order, s and t in
// texels) to the core's shadow projector, which finds the world positions from the
// camera-space corners.
void ShadowTriangle(const RowVertex* const v[3], const float s[3], const float t[3], TextureBatch* batch,
                    TextureBatch* decal, GLuint texture) {
  if (!decal) return;
  ClipVertex c[3] = {};
  for (int i = 0; i < 3; ++i) {
    ClipCamX(c[i]) = v[i]->cam.x;
    ClipCamY(c[i]) = v[i]->cam.y;
    // The projector takes positive depth, so this reads the separate depth field and not the
    // negated cam.z.
    ClipCamZ(c[i]) = v[i]->depth;
    c[i].tmu[0].sow = s[i];
    c[i].tmu[0].tow = t[i];
    c[i].r = v[i]->light;
    ClipSetProjected(c[i], false);
  }
  s_shadowTarget = {batch, decal, texture};
  SetShadowPieceSink(QueueShadowPiece, nullptr);
  DrawTriangleShadows(&c[0], &c[1], &c[2]);
  // Sink and target are cleared straight away so that later shadow work in the core does not write
  // into these batches. The pieces must therefore arrive while DrawTriangleShadows runs.
  SetShadowPieceSink(nullptr, nullptr);
  s_shadowTarget = {};
}

// The tile of one cell into the texture batches; with `shadows` (a shadow falls on
// the cell) every triangle also goes to the core's shadow projector, whose pieces go
// into the textured decal batch of the same texture.
void QueueTile(const MapData& map, const TileEntry& entry, const RowVertex* corners[4], float detailDistance,
               bool shadows) {
  const TileShape* shape = entry.shape;
  if (!shape) return;
  GlTexture* texture = TileTexture(*shape);
  TextureBatchEntry* be = FindBatchEntry(GlId(texture));
  if (!be) return;
  TextureBatch* batch = FindBatchInEntry(be, kBatchTextured, GL_TRIANGLES);
  if (!batch) return;
  TextureBatch* decal = shadows ? FindBatchInEntry(be, kBatchTextured | kBatchDecal, GL_TRIANGLES) : nullptr;
  // A shape without vertices of its own is a plain cell: two triangles between the four grid
  // corners, with three texture coordinates for each triangle.
  if (shape->vertexCount == 0) {
    if (!shape->texCoords) return;
    // Corners run 0 and 1 along the upper row, then 2 and 3 back along the lower one. The first
    // table cuts the cell from 0 to 2, the second from 1 to 3.
    const int tri[2][3] = {{0, 2, 1}, {0, 3, 2}};
    const int triSplit[2][3] = {{0, 3, 1}, {1, 3, 2}};
    const auto& order = shape->diagonal ? triSplit : tri;
    for (int k = 0; k < 2; ++k) {
      const TexCoord* st = shape->texCoords + 3 * k;
      TextureBatch* target = batch;
      TextureBatch* targetDecal = decal;
      GLuint bound = GlId(texture);
      if (shape->kind == 4) {
        // The triangle's centre is tested because corners may lie right on the area's border,
        // which the strict comparison rejects: u of 224, 255 and 255 averages about 244.7 and
        // passes.
        const float mu = (st[0].u + st[1].u + st[2].u) / 3.0f, mv = (st[0].v + st[1].v + st[2].v) / 3.0f;
        if (InWaterArea(mu, mv)) {
          GlTexture* water = WaterTexture();
          if (TextureBatchEntry* we = FindBatchEntry(GlId(water))) {
            if (TextureBatch* wb = FindBatchInEntry(we, kBatchTextured, GL_TRIANGLES)) {
              // Batch, bound texture and decal batch change together. A mix would draw the water
              // triangle or its shadow with the tile's picture.
              target = wb, bound = GlId(water);
              targetDecal = shadows ? FindBatchInEntry(we, kBatchTextured | kBatchDecal, GL_TRIANGLES) : nullptr;
            }
          }
        }
      }
      const RowVertex* v[3];
      float s[3], t[3];
      for (int i = 0; i < 3; ++i) v[i] = corners[order[k][i]], s[i] = st[i].u, t[i] = st[i].v;
      // GL's front faces wind the other way round from the board's.
      for (int i : {0, 2, 1}) PutTerrainVertex(target, s[i] / 256.0f, t[i] / 256.0f, v[i]->light, v[i]->cam);
      if (shadows) ShadowTriangle(v, s, t, target, targetDecal, bound);
      DrawIfFull(target, bound, targetDecal);
    }
    return;
  }
  // A tile mesh: detailed or simple by the corners' depths.
  const int reducedPoints = shape->reducedVertexCount;
  const bool nearTile =
      corners[0]->depth + corners[1]->depth + corners[2]->depth + corners[3]->depth < detailDistance ||
      reducedPoints == 0 || !shape->triangles[1];
  // The threshold already includes a factor of four, so the sum of the corner depths is in effect
  // compared by its average. With far 1000 and factor 0.5 the limit is 2000, and four corners at
  // 450 give 1800, the detailed mesh. A shape lacking a reduced mesh uses the detailed one at any
  // distance.
  const int points = nearTile ? shape->vertexCount : reducedPoints;
  // For shapes with a mesh the diagonal field holds the triangle count of the reduced list.
  const int triangles = nearTile ? shape->triangleCount : shape->diagonal;
  const std::uint8_t* list = shape->triangles[nearTile ? 0 : 1];
  if (!list || triangles <= 0) return;
  // Indexed by the point number itself, so slots 0 to 3 stay unused: those points are the cell's
  // corners. Point numbers are single bytes, so 256 slots cover them.
  RowVertex extra[256];
  for (int i = 4; i < points && i < 256; ++i) {
    const TileVertex& tv = shape->vertices[i];
    // Heights are stored from point 4 on, in 1/256 units above corner 0, so a value of 128 raises
    // the point by 0.5.
    const float h = entry.heights ? float(entry.heights[i - 4]) / 256.0f : 0.0f;
    extra[i].world = {corners[0]->world.x + tv.x, corners[0]->world.y + h, corners[0]->world.z + tv.z};
    extra[i].light = entry.light ? float(entry.light[i - 4]) : corners[0]->light;
    TransformPoint(extra[i]);
  }
  for (int t = 0; t < triangles; ++t) {
    // Each triangle takes 12 bytes, four per corner: the second is the point number, the last two
    // the texture coordinate index with the low byte first, so 0x34 0x12 is 0x1234.
    const std::uint8_t* rec = list + 12 * t;
    const RowVertex* v[3];
    float s[3], tt[3];
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      const int point = rec[4 * i + 1];
      const int coord = rec[4 * i + 2] | rec[4 * i + 3] << 8;
      if (point >= points || coord >= map.texCoordCount || !map.texCoords) {
        ok = false;
        break;
      }
      v[i] = point < 4 ? corners[point] : &extra[point];
      s[i] = map.texCoords[coord].u;
      tt[i] = map.texCoords[coord].v;
    }
    // All three corners are checked before the first is queued, so a bad record leaves no partial
    // triangle to shift the ones after it.
    if (!ok) continue;
    for (int i : {0, 2, 1}) PutTerrainVertex(batch, s[i] / 256.0f, tt[i] / 256.0f, v[i]->light, v[i]->cam);
    // Shadow pieces are queued before the fullness check, so if the batch is drawn now its decals
    // go out right behind it.
    if (shadows) ShadowTriangle(v, s, tt, batch, decal, GlId(texture));
    DrawIfFull(batch, GlId(texture), decal);
  }
}

// 1 when no shadow of this frame touches the cell of the four corners (the core's
// test on their camera-space positions).
bool CellHasNoShadow(const RowVertex* const corners[4]) {
  if (ShadowCasterCount() == 0) return true;
  ClipVertex c[4] = {};
  for (int i = 0; i < 4; ++i) {
    ClipCamX(c[i]) = corners[i]->cam.x;
    ClipCamY(c[i]) = corners[i]->cam.y;
    ClipCamZ(c[i]) = corners[i]->depth;
  }
  return CellHasShadow(&c[0], &c[1], &c[2], &c[3]) != 0;
}

}  // namespace

// Draws the region's visible cells row by row. Each row of cells needs the corner rows above and
// below it, so a region from z 10 to 12 transforms three corner rows and draws two rows of cells.
void QueueTerrainTiles(const TileRegion& region, const MapData& map, const ViewCamera& cam) {
  // The row buffers hold one grid row of at most 256 cells and a corner more.
  if (region.minX < 0 || region.minZ < 0 || region.maxX - region.minX + 1 > kMapGridSize) return;
  glDisable(GL_ALPHA_TEST);
  const float detailDistance = cam.far * g_screen.detail.terrainFactor * 4.0f;
  // Must come before the loop, which asks TerrainCellVisible about every cell.
  TerrainLineOfSight(cam, region);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  const int x0 = region.minX, x1 = region.maxX;
  int which = 0;
  TransformTerrainRow(map, s_rows[which], region.minZ, x0, x1);
  // Cells stop short of the region's last row and column, as the core's drawing does.
  for (int z = region.minZ + 1; z <= region.maxZ; ++z) {
    RowVertex* above = s_rows[which];
    which ^= 1;
    RowVertex* below = TransformTerrainRow(map, s_rows[which], z, x0, x1);
    for (int x = x0; x < x1; ++x) {
      if (!TerrainCellVisible(x, z - 1)) continue;
      const std::int64_t index = std::int64_t(z - 1) * kMapGridSize + x;
      if (index >= map.cellCount) continue;
      const MapCell& cell = map.cells[index];
      if (cell.tileEntry >= map.tileEntryCount || !map.tileEntries) continue;
      const RowVertex* corners[4] = {&above[x - x0], &above[x + 1 - x0], &below[x + 1 - x0], &below[x - x0]};
      QueueTile(map, map.tileEntries[cell.tileEntry], corners, detailDistance, !CellHasNoShadow(corners));
    }
  }
  // Batches draw themselves only when full, so what is left in them is drawn here, before the
  // caller changes state for the objects.
  FlushTextureBatches();
}

// ---- The world frame ---------------------------------------------------------------------

namespace {

// Opens the world projection over the view's rectangle, using the gl_camera settings for angle and
// depth range. It pushes the viewport and the projection matrix, so every call needs one
// PopViewport. Rectangle edges are inclusive, hence the added one.
void ViewportOf(const View* view) {
  const ViewCamera& cam = view->camera;
  const int w = cam.right - cam.left + 1, h = cam.bottom - cam.top + 1;
  const int screenH = g_screen.host ? g_screen.host->screenHeight : g_gl.clientHeight;
  glPushAttrib(GL_VIEWPORT_BIT);
  glViewport(cam.left, screenH - cam.top - h, w, h);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(g_glCamera.fieldOfView, double(w) / double(h > 0 ? h : 1), g_glCamera.nearZ, g_glCamera.farZ);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void PopViewport() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

// Called again before each pass, since terrain, batches and the translucent list change these
// settings. GL_LEQUAL lets overlays and decals show on surfaces of equal depth, and the
// counter-clockwise front face is the reason corner orders are swapped when triangles are queued.
void PassState() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
}

GLuint CloudTexture() { return GlId(GlTextureFind("NaclouD1")); }

}  // namespace

// Draws one world frame in fixed order: opening and planes, sky, terrain, decals, solid objects,
// translucent triangles, fade, foreground objects, logo and overlays. The world projection is
// opened and closed around the 3D steps, so the steps between run under the caller's own
// projection.
int DrawWorldContentGl(View* view, const WorldFrameContent& content) {
  ScreenHost* host = g_screen.host;
  const WorldSettings* world = g_screen.world;
  ViewCamera& cam = view->camera;
  // 1.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  const GLfloat white[4] = {1, 1, 1, 1};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  PassState();
  glEnable(GL_DITHER);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  ResetTranslucentList();
  ResetTranslucentListGl();
  s_pass.view = &cam;
  s_pass.camera.toCamera = cam.frame.inverse;
  s_pass.camera.eye = cam.frame.matrix.Translation();
  const MapData* map = RenderBoundMap();
  // Refreshed every frame before SetupWorldFrame, which draws the water plane, so the plane
  // matches the map that is bound now.
  if (map && map->cells && map->cellCount > 0) g_glWaterGrey = map->cells[0].light;
  // 2.
  ViewportOf(view);
  const float cloudHeight = world ? world->world.cloud_height : 1000.0f;
  const int below = SetupWorldFrame(s_pass.camera, cloudHeight, world ? world->world.sky_color : 0,
                                    CloudTexture(), GlId(GlTextureFind("DwaterD1")));
  PopViewport();
  // 3.
  DrawSkyPass(content.sky, view, -1);
  // 4.
  ViewportOf(view);
  // With the eye at or above the clouds no fog is applied here and the terrain is not drawn.
  if (below) ApplyGlFog();
  CollectShadowCasters();
  const Vec3 eye = s_pass.camera.eye;
  // A far plane that is zero, negative or huge is replaced by a million units, which keeps the
  // search box finite.
  const float reach = cam.far > 0.0f && cam.far < 1.0e6f ? cam.far : 1.0e6f;
  ModelBox area{{eye.x - reach, eye.y - reach, eye.z - reach}, {eye.x + reach, eye.y + reach, eye.z + reach}};
  TileRegion* region = VisibleTileRegion(cam, &area);
  // 5.
  PassState();
  if (region && map && below) QueueTerrainTiles(*region, *map, cam);
  // 6.
  PassState();
  ModelInstance* list = host && host->getDrawList ? host->getDrawList(view, kDrawListWorldView, &area) : nullptr;
  s_pass.inWorldFrame = true;
  // Makes GlDrawPart take the converted meshes and not the source polygons.
  g_stageDrawing = 0;
  // 7. Decal pass.
  BeginObjectPass(kObjectViewWorld, kObjectPassDecal);
  PassState();
  for (ModelInstance* i = list; i; i = i->next)
    if (i->flags & (kInstanceDecalPass | kInstanceDecalPart3)) DrawMapObject(i);
  // Flushed before the main pass begins so that all decals are on the screen before any batch of
  // that pass is drawn.
  FlushTextureBatches();
  // 8. Main pass.
  BeginObjectPass(kObjectViewWorld, kObjectPassMain);
  PassState();
  bool foreground = false;
  for (ModelInstance* i = list; i; i = i->next) {
    // Foreground objects are only noted here and drawn in step 11. Instances flagged
    // kInstanceDecalPass were finished in the decal pass, while those with just
    // kInstanceDecalPart3 are drawn in both.
    if (i->flags & kInstanceForeground) foreground = true;
    else if (!(i->flags & kInstanceDecalPass)) DrawMapObject(i);
  }
  FlushTextureBatches();
  DrawTranslucentListGl();
  EndObjectPass();
  // 9.
  PopViewport();
  glDisable(GL_FOG);
  // 10.
  if (content.tint > 0.01f) DrawFadeOverlayGl(cam.left, cam.top, cam.right + 1, cam.bottom + 1, content.tint, 0);
  // 11. Objects at the camera, lit by the ambient level alone.
  if (foreground) {
    ViewportOf(view);
    float saved[3];
    // Zeroing the direction leaves Intensity with nothing but the ambient level. The values are
    // saved because g_currentView is shared, and they are put back after the pass.
    for (int j = 0; j < 3; ++j) saved[j] = g_currentView.lightDirection[j], g_currentView.lightDirection[j] = 0.0f;
    PassState();
    const bool always = content.tint <= 0.01f;
    // DrawTranslucentListGl switches the depth test back on, so disabling the test is not enough:
    // GL_ALWAYS keeps those triangles from being hidden by the scene when no fade is drawn.
    if (always) glDepthFunc(GL_ALWAYS);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    BeginObjectPass(kObjectViewWorld, kObjectPassMain);
    for (ModelInstance* i = list; i; i = i->next)
      if (i->flags & kInstanceForeground) DrawMapObject(i);
    FlushTextureBatches();
    // The main pass emptied the list when it drew it, so only foreground triangles are in it now.
    DrawTranslucentListGl();
    EndObjectPass();
    if (always) glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    for (int j = 0; j < 3; ++j) g_currentView.lightDirection[j] = saved[j];
    PopViewport();
  }
  // From here GlDrawPart refuses world parts, and no pointer to the caller's camera is kept after
  // the frame.
  s_pass.inWorldFrame = false;
  s_pass.view = nullptr;
  glDisable(GL_CULL_FACE);
  // 12.
  DrawSkyPass(content.sky, view, 1);
  if (content.logoOn && content.logo) {
    GlTextureSelect(Gl(content.logo));
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_ALWAYS);
    // Alpha 128 shows the logo at about half strength over the scene, and the white colour leaves
    // its texels unchanged. The quad is 64 units square, placed from the view's top left corner.
    glColor4ub(255, 255, 255, 128);
    const float x = float(cam.left + content.logoX), y = float(cam.top + content.logoY);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(x, y);
    glTexCoord2f(0, 1), glVertex2f(x, y + 64);
    glTexCoord2f(1, 1), glVertex2f(x + 64, y + 64);
    glTexCoord2f(1, 0), glVertex2f(x + 64, y);
    glEnd();
    glDisable(GL_BLEND);
    glDepthFunc(GL_LEQUAL);
  }
  // 13. Under the core's own conditions: a player whose camera is on and not in a
  // mode without overlays; the HUD (with the in-game map overlay when the player's map
  // is shown) first, then the reticle.
  DrawPlayerOverlays(host, view, crosshairsHidden);
  return 0;
}

// The return value says only whether there was a view to draw; the frame's own result goes through
// the optional pointer.
bool GlDrawWorldFrame(View* view, const WorldFrameContent& content, int* result) {
  if (!view) return false;
  const int r = DrawWorldContentGl(view, content);
  if (result) *result = r;
  return true;
}

// ---- The module's console commands (ScreenInit and ScreenDestroy) ------------------------

Result GlRegisterCommands() {
  // Settings and batches are prepared before the host is checked, so they are in place even when
  // registration fails. GlUnregisterCommands likewise frees the batches whether or not the host
  // can still be reached.
  ResetGlWorldSettings();
  InitTextureBatches();
  if (!g_screen.host || !g_screen.host->registerCommandTable) return kResultFail;
  return g_screen.host->registerCommandTable(kCommandTable, kCommandTable);
}

Result GlUnregisterCommands() {
  FreeTextureBatches();
  if (!g_screen.host || !g_screen.host->unregisterCommands) return kResultFail;
  // The table's address, which was also the second argument at registration, tells the host which
  // commands to remove.
  g_screen.host->unregisterCommands(kCommandTable);
  return kResultOk;
}
