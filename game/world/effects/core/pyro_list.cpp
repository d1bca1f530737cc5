/*
 * Owns the running game's pyro effects in a doubly linked list, newest at the head. Each update
 * first derives the frame's budget from detail and frame rate, then frees or steps the effects; a
 * draw pass links the instances visible in one view into a chain. The two passes talk through the
 * flags: updating makes an effect eligible for drawing, and drawing records whether a view ever
 * held it, which the next update uses to drop unseen ones. Adding over capacity marks a victim
 * that the next update frees.
 */
#include "game/world/effects/core/pyro_list.h"

#include <algorithm>
#include <new>

#include "common/math/random.h"
#include "common/math/view_camera.h"
#include "game/core/data/data_files.h"
#include "game/core/screen/frame_meter.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/ui_data.h"
#include "game/players/scene.h"
#include "game/world/effects/core/pyro.h"
#include "game/core/data/db_schema.h"

PyroList* g_pyroList = nullptr;
float g_pyroEmitIntervalScale = 1.0f;
float g_pyroPieceScale = 1.0f;
View* g_pyroDrawView = nullptr;
Scene* g_skullScene = nullptr;
const SurfaceDust* g_surfaceDustTable = nullptr;

namespace {

// The dust that vehicles raise on each surface type, by season: desert, summer, winter.
constexpr SurfaceDust kDesertDust[kSurfaceDustRows] = {
    {1, 128, 1, 0.5f, 250.0f}, {}, {1, 255, 1, 0.5f, 250.0f}, {}, {}, {},
    {1, 0, 1, 1.0f, 500.0f},   {1, 64, 0, 0.5f, 250.0f},
};
// Rows are indexed by surface type, and an empty row is all zero, so its enabled field is 0.
constexpr SurfaceDust kSummerDust[kSurfaceDustRows] = {
    {1, 64, 0, 0.5f, 250.0f}, {1, 128, 1, 1.0f, 250.0f}, {1, 0, 1, 1.0f, 500.0f}, {}, {}, {},
    {1, 0, 1, 0.5f, 250.0f},  {1, 64, 1, 0.5f, 250.0f},
};
constexpr SurfaceDust kWinterDust[kSurfaceDustRows] = {
    {1, 255, 0, 0.5f, 250.0f}, {1, 255, 0, 0.5f, 250.0f}, {1, 255, 0, 0.5f, 250.0f}, {}, {}, {},
    {1, 255, 0, 0.5f, 250.0f}, {1, 255, 0, 0.5f, 250.0f},
};

// Deletes the effect as well, so a caller walking the list must read its next pointer beforehand.
void Unlink(PyroList* list, Pyro* pyro) {
  if (pyro->prev) pyro->prev->next = pyro->next;
  else list->head = pyro->next;
  if (pyro->next) pyro->next->prev = pyro->prev;
  --list->count;
  delete pyro;
}

}  // namespace

void PyroSelectDustTable(char season) {
  switch (season) {
    case 'D': g_surfaceDustTable = kDesertDust; break;
    case 'S': g_surfaceDustTable = kSummerDust; break;
    case 'W': g_surfaceDustTable = kWinterDust; break;
    default: break;  // another letter keeps the table chosen before
  }
}

namespace {
RandomGenerator s_pyroRandom;
}  // namespace

int PyroRandom() { return s_pyroRandom.Next(); }

void PyroListCreate(int maxCapacity) {
  // Reseeded on each call, even when a list already exists, from the simulation generator's state.
  s_pyroRandom.Seed(RandomState());
  if (!g_pyroList) {
    g_pyroList = new (std::nothrow) PyroList;
    if (!g_pyroList) return;
    // The counters are 16-bit, so a request for 40000 becomes 32767 and a negative one becomes 0.
    const auto capacity = std::int16_t(std::clamp(maxCapacity, 0, 0x7FFF));
    g_pyroList->maxCapacity = capacity;
    g_pyroList->capacity = capacity;
  }
  // Tried again by a later call if loading failed; PyroListFree leaves the scene alone.
  if (!g_skullScene) g_skullScene = LoadScene("Skull");
  if (g_skullScene) SceneSetTime(g_skullScene, 0);
  PyroSelectDustTable(char(g_worldSettings.world.scheme));
}

void PyroListClear() {
  if (!g_pyroList) return;
  while (g_pyroList->head) Unlink(g_pyroList, g_pyroList->head);
}

void PyroListFree() {
  PyroListClear();
  delete g_pyroList;
  g_pyroList = nullptr;
}

// Takes ownership of the effect, deleting it at once when there is no list to hold it.
void PyroListAdd(Pyro* pyro) {
  PyroList* list = g_pyroList;
  if (!pyro) return;
  if (!list) {
    delete pyro;
    return;
  }
  if (list->count > list->capacity) {
    // The oldest effect that is neither displaced already nor kept; the head stands
    // until an older one is found, and among equals the one nearest the head wins.
    Pyro* victim = list->head;
    for (Pyro* p = list->head; p; p = p->next)
      if (p->startTime < victim->startTime && !(p->flags & (kPyroRemove | kPyroKeep))) victim = p;
    // The victim is only marked, since this may be called from an effect's Update while
    // PyroListUpdate walks the list. Until it is freed, count can stay above capacity.
    if (victim && !(victim->flags & kPyroKeep)) victim->flags |= kPyroRemove;
    ++list->displaced;
  }
  pyro->prev = nullptr;
  pyro->next = list->head;
  if (list->head) list->head->prev = pyro;
  list->head = pyro;
  ++list->count;
}

bool PyroListHasRoom() {
  return g_pyroList && std::int16_t(g_pyroList->displaced) < std::int16_t(g_pyroList->capacity);
}

void PyroListSetBudget(PyroList* list, int detail, double fps) {
  const float d = float(detail) * 0.01f;
  // Frame rate matters only below 12 fps and below full detail. With detail 50, 6 fps, maxCapacity
  // 300 and fog_far 1000: capacity 225, draw distance 500 + 500 * 0.5 = 750, interval scale 1 +
  // 0.5 * 2 = 2, piece scale 0.75.
  const float f = float(std::min(fps / 12.0, 1.0));
  list->capacity = std::int16_t(float(list->maxCapacity) * (0.5f + 0.5f * d));
  const float fogFar = g_worldSettings.world.fog_far;
  list->drawDistance = fogFar * d + (fogFar - fogFar * d) * f;
  g_pyroEmitIntervalScale = 1.0f + (1.0f - d) * (3.0f - 2.0f * f);
  g_pyroPieceScale = 0.5f + 0.5f * d;
}

void PyroListUpdate() {
  PyroList* list = g_pyroList;
  if (!list) return;
  PyroListSetBudget(list, g_pUiData ? g_pUiData->pyroDetail : 100, FrameMeterFps(&g_frameMeter));
  list->displaced = 0;
  for (Pyro* p = list->head; p;) {
    // Read before the effect can be deleted. Effects added during Update go in at the head, behind
    // this walk, and wait for the next pass.
    Pyro* next = p->next;
    if (p->flags & kPyroRemove) {
      Unlink(list, p);
    } else if ((p->flags & kPyroPrepared) && !(p->flags & kPyroInView) && p->attachedHandle == 0) {
      // Prepared for a view but never inside one: a world-placed effect nobody sees.
      Unlink(list, p);
    } else if (p->Update()) {
      Unlink(list, p);
    } else {
      p->flags |= kPyroUpdated;
    }
    p = next;
  }
}

ModelInstance* PyroListDraw(PyroList* list, ModelInstance* chain, const ModelBox* area, View* view) {
  g_pyroDrawView = view;
  if (!list || !list->head || !area || !g_screenApi.ViewGetMVView) return chain;
  const ViewCamera* camera = g_screenApi.ViewGetMVView(view);
  if (!camera) return chain;
  const Mat34& c = camera->frame.matrix;
  const float limit = list->drawDistance * list->drawDistance;
  ModelInstance* first = nullptr;
  Pyro* last = nullptr;
  for (Pyro* p = list->head; p; p = p->next) {
    if (!(p->flags & kPyroUpdated)) continue;
    if (!p->PrepareDraw(camera)) continue;
    // Set before the area and distance tests, so an effect that fails them in every view so far
    // can be told apart from one not yet drawn.
    p->flags |= kPyroPrepared;
    Vec3 w;
    if (!p->WorldPosition(&w)) continue;
    if (!(area->min.x < w.x && w.x < area->max.x && area->min.y < w.y && w.y < area->max.y &&
          area->min.z < w.z && w.z < area->max.z))
      continue;
    const float dx = c[9] - w.x, dy = c[10] - w.y, dz = c[11] - w.z;
    if (dx * dx + dy * dy + dz * dz >= limit) continue;
    // Set before the instance check, so an emitter that draws nothing also counts as seen and is
    // kept.
    p->flags |= kPyroInView;
    ModelInstance* instance = p->GetInstance();
    if (!instance) continue;
    if (last) last->SetNext(instance);
    else first = instance;
    last = p;
  }
  if (!last) return chain;
  // The last visible instance leads into the chain passed in, so the caller's instances follow the
  // effects.
  last->SetNext(chain);
  return first;
}
