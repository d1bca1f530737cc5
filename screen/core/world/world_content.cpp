// The world content's frame: fog and the cloud layer with the sea, the sky objects
// behind, shadow casters, terrain, the game's draw list in its passes, the
// translucent triangles, the tint, the foreground objects, the sky objects in front,
// the border, the logo, and the HUD and crosshair of the view's player.
#include "screen/core/world/world_content.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "interface/camera.h"
#include "interface/map_data.h"
#include "interface/model.h"
#include "interface/player.h"
#include "interface/screen_exports.h"
#include "interface/world_settings.h"
#include "screen/core/module/back_end.h"
#include "screen/core/draw/clip.h"
#include "screen/core/draw/colour_tables.h"
#include "screen/core/draw/contents.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/module/module_commands.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/object_draw.h"
#include "screen/core/world/world_passes.h"

namespace {

// The cloud box: corners 0..3 the cloud ceiling, 4..7 the sea plane below them.
struct CloudBox {
  Vec3 corners[8] = {
      {-65536.0f, 512.0f, -65536.0f}, {65536.0f, 512.0f, -65536.0f}, {65536.0f, 512.0f, 65536.0f},
      {-65536.0f, 512.0f, 65536.0f},  {-65536.0f, -0.1f, -65536.0f}, {65536.0f, -0.1f, -65536.0f},
      {65536.0f, -0.1f, 65536.0f},    {-65536.0f, -0.1f, 65536.0f},
  };
  float st[8][2] = {
      {-1024.0f, -1024.0f},     {1024.0f, -1024.0f},     {1024.0f, 1024.0f},     {-1024.0f, 1024.0f},
      {-131072.0f, -131072.0f}, {131072.0f, -131072.0f}, {131072.0f, 131072.0f}, {-131072.0f, 131072.0f},
  };
  float seaShade = 255.0f;
} s_cloud;

// Below the clouds: the ceiling and the four walls; above them: the roof only.
const std::uint8_t kBelowPolygons[] = {0, 0, 1, 0, 2, 0, 3, 0, 0xFF, 0, 0, 1, 0, 5, 0, 4, 0, 0xFF,
                                       1, 0, 2, 0, 6, 0, 5, 0, 0xFF, 3, 0, 2, 0, 6, 0, 7, 0, 0xFF,
                                       0, 0, 3, 0, 7, 0, 4, 0, 0xFF, 0xFF};
const std::uint8_t kAbovePolygons[] = {0, 0, 3, 0, 2, 0, 1, 0, 0xFF, 0xFF};

// The cloud layer's fog: clear until the far end of the range, then the fog colour.
const std::uint8_t* SkyFogTable() {
  static const auto table = [] {
    struct T {
      std::uint8_t v[64];
    } t{};
    for (int i = 0; i < 64; ++i) t.v[i] = i < 60 ? 0 : 255;
    return t;
  }();
  return table.v;
}

const WorldSection_world* WorldKeys() { return g_screen.world ? &g_screen.world->world : nullptr; }

Texture* NamedTexture(const char* name) { return TextureFind(name); }

}  // namespace

bool ReadPlayerOverlays(const LocalPlayer* player, PlayerOverlays* out) {
  if (!player || !out) return false;
  out->hud = player->hudShown;
  out->hasCamera = player->camera != nullptr;
  out->cameraState = player->camera ? player->camera->state : 0;
  out->cameraMode = player->camera ? player->camera->mode : 0;
  return true;
}

// ---- Cloud planes

void SetCloudPlanes(float cloudHeight, float scale, MapData* map) {
  for (int i = 0; i < 4; ++i) s_cloud.corners[i].y = cloudHeight;
  // A scale of 0 would divide by zero: the sea then takes one texel per world unit.
  const float per = scale > 0.0f && std::isfinite(scale) ? scale / 256.0f : 1.0f;
  for (int i = 4; i < 8; ++i) {
    s_cloud.st[i][0] = s_cloud.corners[i].x / per;
    s_cloud.st[i][1] = s_cloud.corners[i].z / per;
  }
  if (!map || !map->cells || map->cellCount <= 0) return;
  const std::uint8_t shade = map->cells[0].light;
  s_cloud.seaShade = float(shade);
  const int w = std::clamp(map->width, 1, kMapGridSize), h = std::clamp(map->height, 1, kMapGridSize);
  auto set = [&](int x, int z) {
    const long index = long(z) * kMapGridSize + x;
    if (index >= 0 && index < map->cellCount) map->cells[index].light = shade;
  };
  for (int x = 0; x < w; ++x) set(x, 0), set(x, h - 1);
  for (int z = 0; z < h; ++z) set(0, z), set(w - 1, z);
}

void CloudCorner(int i, float position[3], float st[2]) {
  i = std::clamp(i, 0, 7);
  position[0] = s_cloud.corners[i].x, position[1] = s_cloud.corners[i].y, position[2] = s_cloud.corners[i].z;
  st[0] = s_cloud.st[i][0], st[1] = s_cloud.st[i][1];
}

float CloudSeaShade() { return s_cloud.seaShade; }

// ---- World content

WorldContent::~WorldContent() {
  ReleaseLogo();
  DestroySkyObjects(&skyObjects);
}

void WorldContent::SetupWorldFog(const ViewCamera& camera) {
  const WorldSection_world* keys = WorldKeys();
  if (!keys) return;
  const float factor = g_screen.detail.fogFactor;
  float far = factor * std::min(camera.far, keys->fog_far);
  float near = factor * keys->fog_near;
  const float height = camera.frame.matrix.Translation().y;
  const float band = std::fabs(height - keys->cloud_height);
  if (keys->cloud_depth > 0.0f && band < keys->cloud_depth) far = std::max(band * far / keys->cloud_depth, 4.0f);
  if (near + keys->fog_min_run > far) near = std::max(far - keys->fog_min_run, 0.0f);
  const ScreenDevice& dev = Device();
  if (far != fogFar) {
    const float k = camera.projection[11];
    dev.FogGenerateLinear(fogTable, near * k, far * k);
    fogFar = far;
  }
  fogTable[63] = 255;
  dev.FogColorValue(keys->fog_color);
}

bool WorldContent::DrawCloudLayer(const ViewCamera& camera) {
  const WorldSection_world* keys = WorldKeys();
  const float cloudHeight = keys ? keys->cloud_height : s_cloud.corners[0].y;
  // The ceiling stands where the world's cloud height is, the height the eye is
  // told to be below or above: before any map is opened, or after the world's
  // settings change, the box's corners would still hold another height.
  for (int i = 0; i < 4; ++i) s_cloud.corners[i].y = cloudHeight;
  const bool below = camera.frame.matrix.Translation().y < cloudHeight;
  const ScreenDevice& dev = Device();
  SetClipCamera(camera);
  SetClipPlanes(0x3F, nullptr);
  dev.CullMode(kDevCullOff);
  dev.DepthBufferFunction(kDevCmpAlways);
  dev.FogTable(SkyFogTable());
  dev.FogMode(kDevFogWithTable);
  // Above the clouds the sky colour fills what the cloud plane leaves. Below them the
  // cloud box's walls stand far beyond a short far plane, which cuts them away: what
  // they leave is the fog colour, as fully fogged distance, not the black of the
  // frame's clear.
  BackEnd().FillWorldSky(camera, below, keys ? (below ? keys->fog_color : keys->sky_color) : 0);
  dev.ColorCombineFunction(kDevColorFormTexture);
  dev.TexCombineFunction(0, kDevTexCombineDecal);
  TextureSelect(NamedTexture("NaclouD1"));
  DrawWorldPolygons(s_cloud.corners, s_cloud.st, 8, below ? kBelowPolygons : kAbovePolygons);
  dev.FogTable(fogTable);
  if (below) {
    TextureSelect(NamedTexture("DwaterD1"));
    dev.ColorCombineFunction(kDevColorFormTextureTimesIterated);
    static const std::uint8_t kSea[] = {4, 0, 5, 0, 6, 0, 7, 0, 0xFF, 0xFF};
    DrawWorldPolygons(s_cloud.corners, s_cloud.st, 8, kSea, s_cloud.seaShade);
  }
  dev.DepthBufferFunction(kDevCmpLessEqual);
  dev.CullMode(kDevCullNegative);
  return below;
}

int WorldContent::Draw(View* view) {
  ScreenHost* host = g_screen.host;
  const WorldSection_world* keys = WorldKeys();
  if (!host || !keys) return kDrawNothingNew;
  // A module with its own world frame (OpenGL) draws the whole frame from what the
  // content holds.
  WorldFrameContent frame;
  frame.sky = skyObjects;
  frame.tint = tint;
  frame.logoOn = logoEnabled;
  frame.logoX = int(logoX);
  frame.logoY = int(logoY);
  frame.logo = LogoTexture();
  if (int drawn = 0; BackEnd().DrawWorldFrame(view, frame, &drawn)) return drawn;
  const ScreenDevice& dev = Device();
  const ViewCamera& camera = view->camera;
  // 1.
  dev.TexClampMode(0, kDevClampWrap, kDevClampWrap);
  ResetTranslucentList();
  dev.DepthBiasLevel(g_screen.depthBias[kBiasSea]);
  dev.DepthBufferMode(kDevDepthWBuffer);
  // 2.
  SetupWorldFog(camera);
  const bool below = DrawCloudLayer(camera);
  // 3-4.
  DrawSkyPass(skyObjects, view, -1);
  CollectShadowCasters();
  // 5. The terrain over the visible cells, only below the clouds.
  ModelBox area{};
  TileRegion* region = VisibleTileRegion(camera, &area);
  dev.DepthBiasLevel(g_screen.depthBias[kBiasMap]);
  if (region && below) DrawTerrain(region);
  if (!region) {
    // No map bound: the game's objects around the eye as far as the view reaches.
    const Vec3 eye = camera.frame.matrix.Translation();
    const float reach = camera.far > 0.0f && camera.far < 1.0e6f ? camera.far : 1.0e6f;
    area = ModelBox{{eye.x - reach, eye.y - reach, eye.z - reach}, {eye.x + reach, eye.y + reach, eye.z + reach}};
  }
  // 6-7.
  ModelInstance* list = host->getDrawList ? host->getDrawList(view, kDrawListWorldView, &area) : nullptr;
  dev.DepthBiasLevel(g_screen.depthBias[kBiasModel]);
  g_stageDrawing = 0;
  // 8. The decal pass.
  BeginObjectPass(kObjectViewWorld, kObjectPassDecal);
  for (ModelInstance* i = list; i; i = i->next)
    if (i->flags & (kInstanceDecalPass | kInstanceDecalPart3)) DrawMapObject(i);
  // 9. The main pass; foreground instances wait for the end.
  BeginObjectPass(kObjectViewWorld, kObjectPassMain);
  bool foreground = false;
  for (ModelInstance* i = list; i; i = i->next) {
    if (i->flags & kInstanceForeground) foreground = true;
    else if (!(i->flags & kInstanceDecalPass)) DrawMapObject(i);
  }
  EndObjectPass();
  // 10.
  dev.DepthBiasLevel(g_screen.depthBias[kBiasDeferred]);
  DrawTranslucentList();
  // 11. The tint darkens the edges more than the centre.
  dev.FogMode(kDevFogOff);
  const int rect[4] = {camera.left, camera.top, camera.right, camera.bottom};
  if (tint > 0.01f) DrawFadeOverlay(rect, std::min(tint, 0.999f), 3000.0f, 0, 1);
  // 12. Foreground instances by the ambient light only.
  if (foreground) {
    float saved[3];
    for (int j = 0; j < 3; ++j) saved[j] = g_currentView.lightDirection[j], g_currentView.lightDirection[j] = 0.0f;
    const bool always = tint <= 0.01f;
    if (always) dev.DepthBufferFunction(kDevCmpAlways);
    BeginObjectPass(kObjectViewWorld, kObjectPassMain);
    for (ModelInstance* i = list; i; i = i->next)
      if (i->flags & kInstanceForeground) DrawMapObject(i);
    EndObjectPass();
    if (always) dev.DepthBufferFunction(kDevCmpLessEqual);
    for (int j = 0; j < 3; ++j) g_currentView.lightDirection[j] = saved[j];
  }
  // 13.
  DrawSkyPass(skyObjects, view, 1);
  // 14. The border, rings of one pixel.
  if (borderFlags & 1) {
    dev.CullMode(kDevCullOff);
    dev.DepthBufferFunction(kDevCmpAlways);
    dev.ColorCombineFunction(kDevColorFormConstant);
    dev.ConstantColorValue(ColorPalette[std::min<std::size_t>(borderColour, ColorPalette.size() - 1)]);
    float l = float(camera.left + 1), r = float(camera.right + 1), t = float(camera.top + 1),
          b = float(camera.bottom + 1);
    auto line = [&](float x0, float y0, float x1, float y1) {
      DeviceVertex a{}, c{};
      a.x = x0, a.y = y0, a.oow = 1.0f;
      c.x = x1, c.y = y1, c.oow = 1.0f;
      dev.DrawLine(&a, &c);
    };
    for (int ring = 0; ring < borderWidth; ++ring) {
      line(l, t, r, t);
      line(r, b, r, t);
      line(r, b, l, b);
      line(l, t - 1.0f, l, b);
      l += 1.0f, r -= 1.0f, t += 1.0f, b -= 1.0f;
    }
    dev.CullMode(kDevCullNegative);
    dev.DepthBufferFunction(kDevCmpLessEqual);
  }
  // 15.
  DrawLogo(logoX, logoY);
  // 16. The HUD and crosshair of the view's player.
  DrawPlayerOverlays(host, view, crosshairsHidden);
  return 0;
}

void DrawPlayerOverlays(ScreenHost* host, View* view, bool crosshairsHidden) {
  LocalPlayer* player = host && host->playerOfView ? host->playerOfView(view) : nullptr;
  PlayerOverlays overlays;
  if (player && ReadPlayerOverlays(player, &overlays) && overlays.hasCamera && overlays.cameraState != 2 &&
      overlays.cameraMode != 4 && overlays.cameraMode != 5) {
    if (overlays.hud) DrawHud(player, view);
    if (!crosshairsHidden) DrawCrosshair(player, view);
  }
}

Result WorldContent::SetData(View*, const char* command, void* value) {
  if (command[0] != '*') return kResultFail;
  switch (command[1]) {
    case 'B': {
      const char d = command[2];
      borderFlags |= 1;
      borderWidth = std::uint8_t(d >= '1' && d <= '9' ? d - '0' : 1);
      return kResultOk;
    }
    case 'b':
      borderFlags &= std::uint8_t(~1);
      return kResultOk;
    case 'D': case 'd':
      if (!value) return kResultFail;
      tint = *static_cast<const float*>(value);
      return kResultOk;
    case 'L':
      logoEnabled = 1;
      SetLogo(&logoX, &logoY, 5.0f, 5.0f);
      return kResultOk;
    case 'P': case 'p':
      pValue = value;
      return kResultOk;
    case 'V': case 'v':
      if (!value) return kResultFail;
      vValue = *static_cast<const int*>(value);
      return kResultOk;
    default:
      return kResultFail;
  }
}

Result ViewSetWorld(View* view) {
  if (!view) return kResultBadArgument;
  WorldContent* content = new (std::nothrow) WorldContent;
  if (!content) return kResultFail;
  CreateSkyObjects(&content->skyObjects);
  ViewAttachContent(view, content);
  return kResultOk;
}

bool CoreDrawWorldFrame(View*, const WorldFrameContent&, int*) { return false; }

void CoreFillWorldSky(const ViewCamera&, bool, std::uint32_t colour) { Device().BufferClear(colour, 0, 0xFFFF); }
