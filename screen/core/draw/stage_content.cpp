// The stage content: the bunker scenes' object list or a team's map screen, lit by
// the stage's own light, with the logo over it.
#include <new>

#include "interface/model.h"
#include "interface/screen_exports.h"
#include "screen/core/draw/contents.h"
#include "screen/core/module/device.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/object_draw.h"
#include "screen/core/world/world_passes.h"

StageContent::~StageContent() { ReleaseLogo(); }

int StageContent::Draw(View* view) {
  const ScreenDevice& dev = Device();
  // 1. The module's light, put back at the end.
  const ModuleLight savedLight = g_moduleLight;
  float savedDirection[3];
  for (int j = 0; j < 3; ++j) savedDirection[j] = g_worldLightDirection[j];
  // 2. The scene of this frame. A stage without a callback, or whose callback has
  // nothing this frame, shows its clear colour only: there is no first instance whose
  // team the map screen could read.
  ModelInstance* list = callback ? callback(user, view, &view->camera) : nullptr;
  // 3.
  dev.BufferClear(clearColour, 0, 0xFFFF);
  if (!list) return 0;
  const int team = list->team;
  // 4. The stage's light, and its direction in the camera's frame.
  g_moduleLight.ambient = ambient;
  g_moduleLight.sun = diffuse;
  // Turned into camera space by the world-to-camera rotation, as the view loop does.
  const float* m = view->camera.frame.inverse.m;
  for (int j = 0; j < 3; ++j) g_worldLightDirection[j] = direction[j];
  for (int j = 0; j < 3; ++j)
    g_currentView.lightDirection[j] = direction[0] * m[0 + j] + direction[1] * m[3 + j] + direction[2] * m[6 + j];
  // 5.
  dev.FogMode(kDevFogOff);
  ResetTranslucentList();
  dev.DepthBiasLevel(0x7FFF);
  dev.DepthBufferFunction(kDevCmpLessEqual);
  dev.CullMode(kDevCullNegative);
  g_stageDrawing = 1;
  // 6.
  if (mode == 0) {
    BeginObjectPass(kObjectViewStage, kObjectPassMain);
    for (ModelInstance* i = list; i; i = i->next) DrawMapObject(i);
    EndObjectPass();
    DrawTranslucentList();
  } else if (mode == 1) {
    DrawStagePanel(view);
    DrawStageMap(view, team, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  // 7.
  DrawLogo(logoX, logoY);
  g_moduleLight = savedLight;
  for (int j = 0; j < 3; ++j) g_worldLightDirection[j] = savedDirection[j];
  return 0;
}

Result StageContent::SetData(View*, const char* command, void* value) {
  const float* v = static_cast<const float*>(value);
  switch (command[0]) {
    case 'A': case 'a':
      if (!v) return kResultFail;
      ambient = v[0] * 256.0f;
      return kResultOk;
    case 'B': case 'b':
      if (!v) return kResultFail;
      diffuse = v[0] * 256.0f;
      return kResultOk;
    case 'S': case 's':
      if (!v) return kResultFail;
      for (int j = 0; j < 3; ++j) direction[j] = -v[j];
      return kResultOk;
    case 'L':
      logoEnabled = 1;
      SetLogo(&logoX, &logoY, 5.0f, 5.0f);
      return kResultFail;  // takes effect, answers as an unknown command
    case 'R':
      mode = command[1] == '+' ? 1 : 0;
      return kResultFail;
    default:
      return kResultFail;
  }
}

Result ViewSetStage(View* view, StageCallback callback, void* user, std::uint32_t clearColour) {
  if (!view) return kResultBadArgument;
  if (!user) {
    // Without a user the stage already shown switches to its object list. A view
    // showing something else gets a stage in object-list mode with this callback and
    // clear colour.
    if (!view->content) return kResultBadArgument;
    if (view->content->Kind() == kContentStage) {
      static_cast<StageContent*>(view->content)->mode = 0;
      return kResultOk;
    }
  }
  StageContent* content = new (std::nothrow) StageContent;
  if (!content) return kResultFail;
  content->callback = callback;
  content->user = user;
  content->clearColour = clearColour;
  content->mode = user ? 1 : 0;
  content->ambient = g_moduleLight.ambient;
  content->diffuse = g_moduleLight.sun;
  for (int j = 0; j < 3; ++j) content->direction[j] = g_worldLightDirection[j];
  ViewAttachContent(view, content);
  return kResultOk;
}
