/*
 * Shows one player a skull that grows while turning and then holds. Update works out scale and
 * spin from the frame clock and plays the laugh at the change of phase; PrepareDraw then builds
 * the root's matrix from them and the camera, for that player's views only. The root carries no
 * model but holds the common pose, while the other two parts take theirs from the shared skull
 * scene when it is loaded.
 */
#include "game/world/effects/camera/skull_pyro.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/screen_host.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/scene.h"
#include "game/world/effects/core/pyro_list.h"
#include "interface/player.h"

namespace {

constexpr const char* kSkullLayout = "*tt";

// The part takes the model and the pose of the scene's node.
void TakeNode(ModelPart* part, int node) {
  // Without a scene or node the part keeps the model and pose it already had.
  const SceneNode* n = g_skullScene ? SceneNodeByIndex(g_skullScene, node) : nullptr;
  if (!n) return;
  if (n->part) *ModelPartMatrix(part) = *ModelPartMatrix(n->part);
  part->model = n->model;
}

void SetMatrix(ModelPart* part, const Mat34& m) { *ModelPartMatrix(part) = m; }

}  // namespace

std::int32_t SkullNow() { return std::int32_t(g_worldSettings.frameTimeSumMs); }

PyroSkull::PyroSkull(const Player* player, const Vec3& point, int growTime, int holdTime, float startScale,
                     float endScale, float turns)
    : player(player), point(point), startScale(startScale), endScale(endScale) {
  const std::int32_t now = SkullNow();
  Place(point, nullptr);
  // Replaces the start time with one from the frame clock, since all later comparisons here use
  // that clock.
  startTime = growStart = now;
  growEnd = now + growTime;
  endTime = growEnd + holdTime;
  scale = startScale;
  totalSpin = spin = turns * 2.0f * kPi;
  model_.layout = kSkullLayout;
  model_.flags = 0x84;
  ModelPart* root = part(0);
  root->model = 0;
  root->pos[0] = point.x;
  root->pos[1] = point.y;
  root->pos[2] = point.z;
  // These models and the offset below serve when there is no scene; with one, TakeNode may replace
  // them.
  part(1)->model = g_worldSettings.pyro_skull.model01;
  part(2)->model = g_worldSettings.pyro_skull.model00;
  part(2)->pos[1] = 0.5f;
  if (g_skullScene) {
    TakeNode(part(1), 2);
    TakeNode(part(2), 1);
  }
  flags |= kPyroKeep;
}

int PyroSkull::Update() {
  const std::int32_t now = SkullNow();
  if (now > endTime) return 1;
  startTime = now;
  if (now <= growEnd) {
    // A grow time of 0 counts as complete, which avoids dividing by zero. With two turns over 1000
    // ms, 250 ms gives t = 0.25 and half a turn.
    const float t = growEnd > growStart ? float(now - growStart) / float(growEnd - growStart) : 1.0f;
    scale = startScale + (endScale - startScale) * t;
    spin = t * totalSpin;
  } else {
    // The laugh of the first frame past the grow time.
    if (now - std::int32_t(g_worldSettings.frameMs) <= growEnd) {
      // Reached once as long as the clock advances by frameMs: with growEnd 5000 and 16 ms frames,
      // 5010 passes because 4994 is not past the end, but 5026 does not.
      ++laughs;
      if (Sound* laugh = g_worldSettings.sfx.laugh) g_soundManager.PlaySoundAt(laugh);
    }
    spin = 0.0f;
    scale = endScale;
  }
  return 0;
}

int PyroSkull::PrepareDraw(const ViewCamera* camera) {
  View* view = g_pyroDrawView;
  const LocalPlayer* viewer = PlayerOfView(view);
  if (!viewer || static_cast<const Player*>(viewer) != player || !camera) {
    model_.layout = "";
    return 0;
  }
  // Set again for each accepted view, since one instance serves several views and a refused one
  // changes the layout.
  model_.layout = kSkullLayout;
  const std::int32_t now = SkullNow();
  // Negative while the skull is still growing, in which case it is not passed on; it then runs
  // from 0 to 1 over the hold.
  float hold = endTime > growEnd ? float(now - growEnd) / float(endTime - growEnd) : 1.0f;
  if (hold >= 0.0f && g_screenApi.ViewSetData) g_screenApi.ViewSetData(view, "*d", &hold);
  if (g_skullScene) {
    Mat34 m;
    if (const SceneNode* head = SceneNodeByIndex(g_skullScene, 1)) SetMatrix(part(2), *SceneNodeWorldMatrix(head, &m));
    // The scene waits at time 0 during growth. The jaw is read after this call so that it follows
    // the new time.
    SceneSetTime(g_skullScene, std::max(0, now - growEnd));
    if (const SceneNode* jaw = SceneNodeByIndex(g_skullScene, 2)) SetMatrix(part(1), *SceneNodeWorldMatrix(jaw, &m));
  }
  // The camera's rotation, turned about its forward axis by the spin, then scaled.
  const Mat34& c = camera->frame.matrix;
  // During the hold the spin is 0, so the root takes the camera's rotation unchanged apart from
  // scale.
  const float cs = std::cos(spin), sn = std::sin(spin);
  ModelPart* root = part(0);
  for (int j = 0; j < 3; ++j) {
    root->rot[j] = (cs * c[j] + sn * c[3 + j]) * scale;
    root->rot[3 + j] = (cs * c[3 + j] - sn * c[j]) * scale;
    root->rot[6 + j] = c[6 + j] * scale;
  }
  model_.flags |= 4;
  // The root carries no model: the skull's bounds are those of its larger part.
  model_.radius = std::max({PyroModelRadius(root->model), PyroModelRadius(part(1)->model),
                            PyroModelRadius(part(2)->model)}) * scale;
  root->pos[0] = point.x;
  root->pos[1] = point.y;
  root->pos[2] = point.z;
  return 1;
}

void SpawnSkullPyro(const Player* player, const Vec3& point, int growTime, int holdTime, float startScale,
                    float endScale, float turns) {
  if (PyroListHasRoom())
    PyroListAdd(new (std::nothrow) PyroSkull(player, point, growTime, holdTime, startScale, endScale, turns));
}
