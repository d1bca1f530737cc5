// The scene player: nodes posed at a time from their keys, the world matrices of
// parented nodes, the scene camera and light, and freeing a scene.

#include "game/players/scene.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/math/math3d.h"
#include "common/math/view_camera.h"
#include "game/players/scene_reader.h"

namespace {

void CopyPartMatrix(const ModelPart* part, Mat34* out) {
  if (!part) {
    *out = kMat34Identity;
    return;
  }
  // The first nine floats are the rotation, row by row, and the last three the position.
  std::memcpy(out->m, part->rot, sizeof part->rot);
  std::memcpy(out->m + 9, part->pos, sizeof part->pos);
}

float Lerp(float a, float b, double f) { return float(double(a) + (double(b) - double(a)) * f); }

}  // namespace

// --- Nodes ----------------------------------------------------------------------------

SceneNode::SceneNode() { link.owner = this; }

SceneNode::~SceneNode() {
  // The node owns its keys. Each is unlinked before its deletion, so the next look at the head
  // finds the following key and the loop ends.
  while (SceneKey* key = keys.FirstOwner<SceneKey>()) {
    ListNodeUnlink(&key->link);
    delete key;
  }
  ListNodeUnlink(&link);
}

bool SceneNode::Resolve(Scene* scene) {
  parent = nullptr;
  // Node indices start at 1, so 0 and below mean no parent, which is no error. An index that the
  // scene does not have gives false.
  if (parentIndex <= 0) return true;
  parent = SceneNodeByIndex(scene, parentIndex);
  return parent != nullptr;
}

// Relies on keys in rising time order. With keys at 0, 100 and 200, a time of 150 gives the pair
// 100 and 200, 100 gives that key alone, and 250 gives the last key alone. Without keys both
// results stay null.
void SceneNode::FindKeys(int t, const SceneKey** k0, const SceneKey** k1) const {
  *k0 = nullptr;
  *k1 = nullptr;
  if (t < 0) t = 0;
  for (const SceneKey* key = keys.FirstOwner<SceneKey>(); key; key = ListHead::NextOwner<SceneKey>(&key->link)) {
    const SceneKey* next = ListHead::NextOwner<SceneKey>(&key->link);
    if (key->time == t || !next) {
      *k0 = key;
      return;
    }
    if (t < next->time) {
      *k0 = key;
      *k1 = next;
      return;
    }
  }
}

void SceneNode::AttachPart(ModelPart* newPart) {
  part = newPart;
  if (!part) return;
  part->model = std::uint32_t(model);
  // Poses the part at once, so it does not wait for the next SceneSetTime to get a position.
  Evaluate(0);
}

bool SceneNode::Interpolate(int t, SceneKey* pose) const {
  const SceneKey* k0;
  const SceneKey* k1;
  FindKeys(t, &k0, &k1);
  // False leaves the pose untouched, so the caller's default values remain in force.
  if (!k0) return false;
  // Two keys of one time have no span to interpolate over: the first holds.
  if (!k1 || k0->time == t || k1->time == k0->time) {
    *pose = *k0;
    return true;
  }
  // The time given, not the one raised to 0: before a first key above 0 the node
  // moves on along the line through its first two keys.
  const double f = (double(t) - double(k0->time)) / (double(k1->time) - double(k0->time));
  // With keys at 100 (x 10) and 200 (x 20), time 150 gives f = 0.5 and x = 15, while time 50 gives
  // f = -0.5 and x = 5.
  pose->x = Lerp(k0->x, k1->x, f);
  pose->y = Lerp(k0->y, k1->y, f);
  pose->z = Lerp(k0->z, k1->z, f);
  // Angles are blended as plain numbers, not the shorter way round: from 3.0 to -3.0 the node
  // turns back through 0.
  pose->pitch = Lerp(k0->pitch, k1->pitch, f);
  pose->heading = Lerp(k0->heading, k1->heading, f);
  pose->bank = Lerp(k0->bank, k1->bank, f);
  pose->sx = Lerp(k0->sx, k1->sx, f);
  pose->sy = Lerp(k0->sy, k1->sy, f);
  pose->sz = Lerp(k0->sz, k1->sz, f);
  return true;
}

void SceneNode::WritePose(const SceneKey& pose, bool scaled) {
  Mat34 m;
  MatrixFromAngles(&m, pose.pitch, pose.heading, pose.bank);
  const float scale[3] = {scaled ? pose.sx : 1.0f, scaled ? pose.sy : 1.0f, scaled ? pose.sz : 1.0f};
  // The scale multiplies whole rows of the rotation, so each of the node's own axes is stretched
  // before it is turned.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) part->rot[3 * row + col] = m.m[3 * row + col] * scale[row];
  part->pos[0] = pose.x;
  part->pos[1] = pose.y;
  part->pos[2] = pose.z;
}

void SceneNode::Evaluate(int t) {
  if (!part) return;
  // A node without keys rests at its parent's origin, unturned and unscaled.
  SceneKey pose;
  Interpolate(t, &pose);
  WritePose(pose, true);
}

ModelPart* SceneNode::Part() { return part; }

SceneLight::SceneLight() {
  excluded = 1;
  // The part lies inside the light itself, so a pose can be written without a model. A copied
  // light would still point at the first one's part.
  part = &ownPart;
}

SceneLight::~SceneLight() = default;

SceneCamera::SceneCamera() {
  excluded = 1;
  part = &ownPart;
}

SceneCamera::~SceneCamera() = default;

bool SceneCamera::Resolve(Scene* scene) {
  target = nullptr;
  // An index of 0 or below means a camera without a target; a positive one that finds no node
  // fails the whole resolve.
  if (targetIndex > 0 && !(target = SceneNodeByIndex(scene, targetIndex))) return false;
  return SceneNode::Resolve(scene);
}

void SceneCamera::Evaluate(int t) {
  // A target without a part of its own has no place to aim at.
  if (!target || !target->part) {
    SceneNode::Evaluate(t);
    return;
  }
  SceneKey pose;
  Interpolate(t, &pose);
  part->pos[0] = pose.x;
  part->pos[1] = pose.y;
  part->pos[2] = pose.z;
  const float dx = target->part->pos[0] - pose.x;
  const float dy = target->part->pos[1] - pose.y;
  const float dz = target->part->pos[2] - pose.z;
  // Aiming replaces the keyed heading and pitch, while bank still comes from the keys. A target
  // straight along +z gives heading 0 and one along +x gives pi/2; a target above gives a negative
  // pitch.
  pose.heading = std::atan2(dx, dz);
  pose.pitch = -std::atan2(dy, std::sqrt(dx * dx + dz * dz));
  WritePose(pose, false);
}

// --- The scene ------------------------------------------------------------------------

int SceneIsValid(const Scene* scene) { return scene && scene->status == 1 ? 1 : 0; }

void SceneDestroy(Scene* scene) {
  if (!scene) return;
  delete scene->reader;
  scene->reader = nullptr;
  while (SceneNode* node = scene->nodes.FirstOwner<SceneNode>()) delete node;
  // A chain that SceneDrawChain hung behind the instances belongs to someone else.
  *scene->lastLink = nullptr;
  ModelInstance* instance = scene->firstInstance;
  while (instance) {
    // Read before the instance is freed, since the link is part of that memory.
    ModelInstance* next = instance->next;
    std::free(const_cast<char*>(instance->layout));
    std::free(instance);
    instance = next;
  }
  scene->firstInstance = nullptr;
  scene->lastLink = &scene->firstInstance;
  scene->nodeCount = 0;
  // These pointed at nodes deleted above. The Scene object itself is not freed; it is left empty
  // with status 0, so SceneIsValid refuses it.
  scene->firstLight = scene->lastLight = nullptr;
  scene->camera = nullptr;
  scene->status = 0;
}

void SceneSetTime(Scene* scene, int ms) {
  if (!scene) return;
  scene->time = ms;
  for (ListNode* n = scene->nodes.first(); n->next; n = n->next) n->Owner<SceneNode>()->Evaluate(ms);
}

SceneNode* SceneNodeByIndex(const Scene* scene, int i) {
  if (!scene || i < 1 || i > scene->nodeCount) return nullptr;
  // Walks the list from its head, so the cost grows with the index, and the order of the nodes in
  // the list is what gives them their numbers.
  ListNode* n = scene->nodes.first();
  for (int k = 1; k < i && n->next; ++k) n = n->next;
  return n->next ? n->Owner<SceneNode>() : nullptr;
}

Mat34* SceneNodeWorldMatrix(const SceneNode* node, Mat34* out) {
  if (!node) {
    *out = kMat34Identity;
    return out;
  }
  CopyPartMatrix(node->part, out);
  // Parent links may run in a ring: the walk stops before an ancestor repeats.
  const SceneNode* p = node->parent;
  for (std::int32_t i = 0; p && i < node->ancestorCount; ++i, p = p->parent) {
    Mat34 m;
    CopyPartMatrix(p->part, &m);
    // The node's own matrix stands first and each ancestor is multiplied on after it, nearest
    // first: node, parent, grandparent. Another order would give another place.
    MatrixMultiply(out, *out, m);
  }
  return out;
}

void SceneApplyCamera(const Scene* scene, ViewCamera* vc) {
  if (!scene || !scene->camera || !vc) return;
  ViewCameraSetAngleOfView(vc, scene->camera->angleOfView);
  SceneNodeWorldMatrix(scene->camera, &vc->frame.matrix);
  // Built from the matrix written just before, so it must come second.
  MatrixInvertRigid(&vc->frame.inverse, vc->frame.matrix);
}

ModelInstance* SceneDrawChain(Scene* scene, ModelInstance* append) {
  // Without instances of its own the scene adds nothing, and the caller's chain comes back as it
  // was. Otherwise the chain hangs behind the last instance, and a later call replaces it.
  if (!scene || !scene->firstInstance) return append;
  *scene->lastLink = append;
  return scene->firstInstance;
}

void SceneSetInstanceColours(Scene* scene, std::uint8_t team, std::uint8_t colour) {
  if (!scene) return;
  for (ModelInstance* instance = scene->firstInstance; instance; instance = instance->next) {
    instance->colour = colour;
    instance->team = team;
    if (&instance->next == scene->lastLink) break;  // not into an appended chain
  }
}

const float* SceneLightDirection(const Scene* scene) {
  static const float kUp[3] = {0.0f, 1.0f, 0.0f};
  if (!scene || !scene->firstLight) return kUp;
  // The third row of the light's rotation, its z axis, as last posed; turns of parent nodes are
  // not applied. The pointer leads into the light and dies with it.
  return scene->firstLight->ownPart.rot + 6;
}

std::uint32_t SceneLightColour(const Scene* scene) {
  // Without a light the colour is full white, and the intensity below is 1.
  return scene && scene->firstLight ? scene->firstLight->colour : 0xFFFFFF;
}

float SceneLightIntensity(const Scene* scene) {
  return scene && scene->firstLight ? scene->firstLight->intensity : 1.0f;
}

std::uint32_t SceneAmbientColour(const Scene* scene) { return scene ? scene->ambientColour : 0; }

float SceneAmbientIntensity(const Scene* scene) { return scene ? scene->ambientIntensity : 0.0f; }
