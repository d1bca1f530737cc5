// The camera base, the camera list and the skull effect's spawner.
#include <cmath>

#include "common/math/view_camera.h"
#include "game/core/screen/screen_binding.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/cameras/camera_list.h"
#include "game/world/effects/camera/skull_pyro.h"
#include "game/world/effects/core/pyro_list.h"

// Keeps cameras on one global list from construction to destruction and gives an active camera
// with a view a sound listener. AttachView and SetActive may come in either order, as each tries
// for the listener once both view camera and active flag are there. The matrix helpers fill nine
// floats, angles in radians.
ListHead g_cameraList;

namespace {

SoundListener* AddListener(const ViewCamera* vc) {
  SoundManager* sound = SoundManager::Current();
  return sound && vc ? sound->SoundAddListener(&vc->frame) : nullptr;
}

// Clears the caller's own pointer, so a repeated call does nothing.
void RemoveListener(SoundListener*& listener) {
  if (!listener) return;
  if (SoundManager* sound = SoundManager::Current()) sound->SoundRemoveListener(listener);
  listener = nullptr;
}

}  // namespace

Camera::Camera() {
  listLink.owner = this;
  g_cameraList.AddTail(&listLink);
}

Camera::~Camera() {
  RemoveListener(listener);
  ListNodeUnlink(&listLink);
}

void Camera::AttachView(View* newView) {
  view = newView;
  viewCamera = newView && g_screenApi.ViewGetMVView ? g_screenApi.ViewGetMVView(newView) : nullptr;
  // The old listener was made on the previous view camera's frame, so it goes even if the camera
  // stays active.
  RemoveListener(listener);
  if (active) listener = AddListener(viewCamera);
  // Relinking at the tail makes the camera attached last update last.
  ListNodeUnlink(&listLink);
  g_cameraList.AddTail(&listLink);
}

void Camera::SetActive(int on) {
  active = on;
  if (!on) {
    RemoveListener(listener);
  } else if (!listener && viewCamera) {
    listener = AddListener(viewCamera);
  }
}

void UpdateAllCameras() {
  for (ListNode* n = g_cameraList.first(); n->next;) {
    // Read before Update, which may unlink this node.
    ListNode* next = n->next;
    n->Owner<Camera>()->Update();
    n = next;
  }
}

void SpawnSkullEffect(Player* player, const Vec3& point, int growMs, int holdMs, float startScale, float endScale,
                      float turns) {
  if (!PyroListHasRoom()) return;
  SpawnSkullPyro(player, point, growMs, holdMs, startScale, endScale, turns);
}

void Matrix3Identity(float m[9]) {
  // Indices 0, 4 and 8 are the diagonal.
  for (int i = 0; i < 9; ++i) m[i] = i % 4 == 0 ? 1.0f : 0.0f;
}

// A quarter turn gives 1,0,0, 0,0,1, 0,-1,0.
void Matrix3RotationX(float m[9], float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float r[9] = {1, 0, 0, 0, c, s, 0, -s, c};
  for (int i = 0; i < 9; ++i) m[i] = r[i];
}

void Matrix3RotationY(float m[9], float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float r[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  for (int i = 0; i < 9; ++i) m[i] = r[i];
}
