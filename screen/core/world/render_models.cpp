// The render-model table and the RModel exports: models are read from their ".mmg"
// files through the host's file service, shared by name (case-blind) with a reference
// count, and kept until ScreenDestroy.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/math/random.h"
#include "game/core/data/file_service.h"
#include "interface/screen_exports.h"
#include "interface/world_settings.h"
#include "screen/core/module/back_end.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/object_draw.h"
#include "screen/core/world/render_models.h"

namespace {

RenderModel* s_models[kModelTableSlots] = {};
int s_count = 1;  // the next free index
ModelBox s_zeroBox{};
ModelBox s_worldBox{};

// The database value type of three floats.
constexpr std::uint32_t kDbThreeFloats = 9;

void SetIndex(int* index, int value) {
  if (index) *index = value;
}
// The index a caller draws when its model cannot be had: "err" once it exists.
int StandIn() { return s_count > 1 ? 1 : 0; }

void FreeConvertedParts(RenderModel* model) {
  for (auto& part : model->parts)
    if (part) BackEnd().FreeModelParts(part.get());
}

void ReleasePartTextures(RenderModel* model) {
  for (auto& part : model->parts)
    if (part && part->texture) {
      TextureRelease(part->texture, 0);
      part->texture = nullptr;
    }
}

// Near, middle and far detail distances: the database node model.<NAME> (three
// floats), else the radius of each part times the world's distance factors.
void SetDetailDistances(RenderModel* model) {
  // A database entry gives every part the same three distances, while the fallback scales with
  // each part's own radius: without world settings, radius 2 gives 40, 150 and 300.
  float fromDb[3] = {0, 0, 0};
  bool haveDb = false;
  ScreenHost* host = g_screen.host;
  if (host && host->dbFindNode && host->dbGetValue) {
    if (DbNode* models = host->dbFindNode("model", nullptr))
      if (DbNode* node = host->dbFindNode(model->name.c_str(), models))
        haveDb = host->dbGetValue(node, kDbThreeFloats, fromDb) != 0;
  }
  const WorldSettings* world = g_screen.world;
  for (auto& part : model->parts) {
    if (!part) continue;
    float d[3];
    if (haveDb) {
      d[0] = fromDb[0], d[1] = fromDb[1], d[2] = fromDb[2];
    } else {
      const float r = part->radius;
      d[0] = r * (world ? world->world.simple_radius_dist : 20.0f);
      d[1] = r * (world ? world->world.flat_radius_dist : 75.0f);
      d[2] = r * (world ? world->world.gone_radius_dist : 150.0f);
    }
    part->nearDist = d[0], part->nearSq = d[0] * d[0];
    part->midDist = d[1], part->midSq = d[1] * d[1];
    part->farDist = d[2], part->farSq = d[2] * d[2];
  }
}

const RModelDetail* FirstDetail(const RenderModel* model) {
  if (model->parts.empty() || !model->parts[0]) return nullptr;
  return model->parts[0]->detail[0];
}

}  // namespace

// Converts nothing and returns 0, which RModelAdd takes as success; any other value there fails
// the load.
int CoreConvertModelParts(RModelPart*) { return 0; }
void CoreFreeModelParts(RModelPart*) {}

const RenderModel* ModelAt(int index) {
  index &= 0xFFFF;
  return index > 0 && index < s_count ? s_models[index] : nullptr;
}

const RModelPart* FindModelPart(ModelHandle handle) {
  const RenderModel* model = ModelAt(ModelIndexOf(std::uint32_t(handle)));
  if (!model) return nullptr;
  const std::size_t part = std::size_t(ModelPartOf(std::uint32_t(handle)));
  return part < model->parts.size() ? model->parts[part].get() : nullptr;
}

// Success is judged by the count: the first RModelAdd into the emptied table fills slot 1 and
// moves s_count from 1 to 2. On failure it stays 1 and StandIn yields 0.
Result CreateErrorModel() {
  FreeAllModels();
  s_count = 1;
  RModelAdd("err", nullptr);
  return s_count == 2 ? kResultOk : kResultFail;
}

// Converted parts and textures are given back before the delete, since both are reached through
// the model's parts. Resetting s_count makes the next RModelAdd start at slot 1 again.
void FreeAllModels() {
  ReleaseObjectDrawTextures();
  for (int i = 1; i < kModelTableSlots; ++i) {
    if (s_models[i]) {
      FreeConvertedParts(s_models[i]);
      ReleasePartTextures(s_models[i]);
    }
    delete s_models[i];
    s_models[i] = nullptr;
  }
  s_count = 1;
}

Result RModelAdd(const char* name, int* index) {
  SetIndex(index, 0);
  if (!name || !*name) return kResultFail;
  if (int found = RModelFind(name)) {
    ++s_models[found]->references;
    SetIndex(index, found);
    return kResultOk;
  }
  ScreenHost* host = g_screen.host;
  if (s_count >= kModelTableSlots) {
    ModulePrint("ERROR: RMODEL \"%s\" does not fit: the model table is full\n", name);
    SetIndex(index, StandIn());
    return kResultFail;
  }
  if (!host || !host->fileService) {
    SetIndex(index, StandIn());
    return kResultFail;
  }
  char path[300];
  // snprintf returns the length the whole path needs, so 300 or more means it was cut short and
  // could name another file.
  if (std::snprintf(path, sizeof path, "%s\\%s.mmg", host->modelsFolder ? host->modelsFolder : "Models", name) >=
      int(sizeof path)) {
    SetIndex(index, StandIn());
    return kResultFail;
  }
  void* data = nullptr;
  std::uint32_t size = 0;
  const Result loaded = host->fileService->FileServiceLoad(path, kFileRead | kFileEmptyIsDamaged, &data, &size);
  if (loaded != kResultOk || !data) {
    if (loaded == kResultBadFileData) ModulePrint("ERROR: RMODEL \"%s\" is damaged: the file is empty\n", name);
    SetIndex(index, StandIn());
    return kResultFail;
  }
  auto* model = new RenderModel;
  std::string error;
  const MmgStatus status = ReadRenderModel(static_cast<const std::uint8_t*>(data), size, name, model, &error);
  // Everything the model needs was copied out of the image.
  host->fileService->FileServiceFree(data);
  if (status != MmgStatus::kOk) {
    delete model;
    if (status == MmgStatus::kBadVersion) {
      ModulePrint("ERROR: RMODEL \"%s\" Bad Version\n", name);
      return kResultFail;
    }
    ModulePrint("ERROR: RMODEL \"%s\" is damaged: %s\n", name, error.c_str());
    SetIndex(index, StandIn());
    return kResultFail;
  }
  SetDetailDistances(model);
  for (auto& part : model->parts) {
    if (!part || part->textureName.empty()) continue;
    if (TextureAdd(part->textureName.c_str(), &part->texture, 0) != kResultOk) {
      // Cleared so that ReleasePartTextures gives back only the textures that earlier parts really
      // took.
      part->texture = nullptr;
      ReleasePartTextures(model);
      delete model;
      SetIndex(index, StandIn());
      return kResultFail;
    }
  }
  for (auto& part : model->parts) {
    if (!part) continue;
    if (const int failed = BackEnd().ConvertModelParts(part.get())) {
      // This visits every part, including the failed one and those not reached yet, so a back
      // end's FreeModelParts has to accept parts that were never converted.
      FreeConvertedParts(model);
      ReleasePartTextures(model);
      delete model;
      SetIndex(index, StandIn());
      return Result(failed);
    }
  }
  // The model enters the table last, so the failure exits above can delete it without leaving a
  // slot that points to freed memory.
  s_models[s_count] = model;
  SetIndex(index, s_count);
  ++s_count;
  return kResultOk;
}

// Does nothing, so an index stays valid until FreeAllModels however often it is released.
void RModelRelease(int) {}

int RModelFind(const char* name) {
  if (!name) return 0;
  for (int i = 1; i < s_count; ++i)
    if (s_models[i] && strcasecmp(s_models[i]->name.c_str(), name) == 0) return i;
  return 0;
}

const char* RModelName(int index) {
  const RenderModel* model = ModelAt(index);
  return model ? model->name.c_str() : nullptr;
}

int RModelGetFirst() { return 1; }
// Returns 0 after the last model: with s_count at 3, a walk runs 1, 2, 0.
int RModelNext(int index) { return index + 1 < s_count ? index + 1 : 0; }

float RModelRadius(ModelHandle handle) {
  const RenderModel* model = ModelAt(ModelIndexOf(std::uint32_t(handle)));
  return model && !model->parts.empty() && model->parts[0] ? model->parts[0]->radius : 0.0f;
}

float RModelRadiusSquared(ModelHandle handle) {
  const RenderModel* model = ModelAt(ModelIndexOf(std::uint32_t(handle)));
  return model && !model->parts.empty() && model->parts[0] ? model->parts[0]->radiusSq : 0.0f;
}

const ModelBox* RModelMVBOX(ModelHandle handle) {
  const RModelPart* part = FindModelPart(handle);
  return part ? &part->box : &s_zeroBox;
}

const ModelBox* RModelMultiMVBOX(ModelHandle handle, int* count) {
  if (count) *count = 0;
  const RModelPart* part = FindModelPart(handle);
  if (!part || !part->hasBoxList) return nullptr;
  if (count) *count = int(part->boxes.size());
  return part->boxes.empty() ? nullptr : part->boxes.data();
}

// Bounds the transformed vertices of part 0's first detail, whatever part the handle names.
// Without out, the result lies in one shared box that the next such call overwrites. A model
// without vertices gives a single point at the matrix's translation.
ModelBox* RModelWorldBox(ModelHandle handle, const float matrix[12], ModelBox* out) {
  ModelBox* box = out ? out : &s_worldBox;
  *box = ModelBox{};
  if (!matrix) return box;
  const Vec3 t{matrix[9], matrix[10], matrix[11]};
  box->min = box->max = t;
  const RenderModel* model = ModelAt(ModelIndexOf(std::uint32_t(handle)));
  const RModelDetail* detail = model ? FirstDetail(model) : nullptr;
  if (!detail || detail->vertices.empty()) return box;
  bool first = true;
  for (const Vec3& v : detail->vertices) {
    Vec3 w;
    for (int j = 0; j < 3; ++j) w[j] = v.x * matrix[j] + v.y * matrix[3 + j] + v.z * matrix[6 + j] + matrix[9 + j];
    // The first vertex replaces the translation point, which would otherwise stretch the box to
    // the model's origin even when no vertex lies near it.
    if (first) {
      box->min = box->max = w;
      first = false;
    } else {
      box->min = Vec3Min(box->min, w);
      box->max = Vec3Max(box->max, w);
    }
  }
  return box;
}

// Spreads the points evenly over the groups that hold a matching polygon, then over each group's
// polygons. Both arrays need room for 3 * count floats.
int RModelPyroPointList(ModelHandle handle, int surfaceKind, int count, float* points, float* normals) {
  const RModelPart* part = FindModelPart(handle);
  if (!part || !part->detail[0] || count <= 0 || !points || !normals) return 0;
  const RModelDetail& d = *part->detail[0];
  // The matching polygons in group order (at most 200), and the groups that hold them.
  constexpr int kMaxPolygons = 200;
  const RModelPolygon* found[kMaxPolygons];
  struct GroupRun {
    const RModelGroup* group;
    int first, count;
  } runs[kMaxPolygons];
  int polygons = 0, groups = 0;
  for (const RModelGroup& g : d.groups) {
    for (std::uint32_t i = 0; i < g.count && polygons < kMaxPolygons; ++i) {
      const RModelPolygon& poly = d.polygons[g.first + i];
      if (PolygonSubIndexOf(poly.kind) != surfaceKind) continue;
      if (groups == 0 || runs[groups - 1].group != &g) runs[groups++] = GroupRun{&g, polygons, 0};
      ++runs[groups - 1].count;
      found[polygons++] = &poly;
    }
  }
  if (polygons == 0) return 0;
  // Only the run records move; each still names its own stretch of found. The shuffle decides
  // which groups get the extra points: 11 points over 3 groups go 4, 4, 3.
  for (int j = 0; j < groups; ++j) std::swap(runs[Random() % groups], runs[j]);
  const int share = count / groups, extra = count % groups;
  int written = 0;
  for (int gi = 0; gi < groups; ++gi) {
    const GroupRun& run = runs[gi];
    const int k = share + (gi < extra ? 1 : 0);
    const RModelPolygon** own = found + run.first;
    for (int j = 0; j < run.count; ++j) std::swap(own[Random() % run.count], own[j]);
    for (int n = 0; n < k; ++n) {
      // With more points than polygons the shuffled list is gone through again: 5 points on 2
      // polygons take 0, 1, 0, 1, 0.
      const RModelPolygon& poly = *own[n % run.count];
      int w1 = Random() & 255, w2 = Random() & 255;
      // A pair summing over 256 lies outside the triangle and is mirrored back in: 200 and 100
      // become 56 and 156, leaving w0 at 44.
      if (w1 + w2 > 256) {
        w1 = 256 - w1;
        w2 = 256 - w2;
      }
      const int w0 = 256 - w1 - w2;
      const Vec3 &a = d.vertices[poly.a], &b = d.vertices[poly.b], &c = d.vertices[poly.c];
      float* p = points + 3 * written;
      float* q = normals + 3 * written;
      for (int j = 0; j < 3; ++j) {
        p[j] = (float(w0) * a[j] + float(w1) * b[j] + float(w2) * c[j]) / 256.0f;
        q[j] = run.group->normal[j];
      }
      ++written;
    }
  }
  return written;
}
