// The world content: the battlefield through a view's camera with fog, the cloud
// layer and sea, sky objects, terrain, the game's objects, tint, border, logo, HUD
// and crosshair.
#pragma once

#include <cstdint>

#include "screen/core/module/views.h"

struct MapData;
struct SkyObject;
struct ViewCamera;

class WorldContent : public ViewContent {
 public:
  ~WorldContent() override;
  int Kind() const override { return kContentWorld; }
  int Draw(View* view) override;
  Result SetData(View* view, const char* command, void* value) override;

  // Builds the fog table for the camera (only when its far distance changed).
  void SetupWorldFog(const ViewCamera& camera);
  // The cloud box and the sea; true when the camera is below the clouds.
  bool DrawCloudLayer(const ViewCamera& camera);

  float logoX = 0.0f, logoY = 0.0f;
  std::uint8_t fogTable[64] = {};
  float fogFar = -1.0f;
  void* pValue = nullptr;
  int vValue = 0;
  float tint = 0.0f;
  SkyObject* skyObjects = nullptr;
  std::uint8_t borderFlags = 0;
  std::uint8_t borderColour = 25;
  std::uint8_t borderWidth = 1;
};

// What the world view reads of the local player of a view before its HUD and
// crosshair: the player's HUD byte, whether it has a camera, and the camera's state
// (2: no overlays) and mode (4 a chase starting, 5 watching a wreck: no overlays).
class LocalPlayer;
struct PlayerOverlays {
  int hud = 1;
  bool hasCamera = true;
  int cameraState = 1;
  int cameraMode = 2;
};
// Read from the player's record and its camera's (interface/player.h, camera.h); a
// player without a camera has no overlays. False for no player.
bool ReadPlayerOverlays(const LocalPlayer* player, PlayerOverlays* out);

// The last step of a world frame: the HUD (when the player's HUD byte is set) and,
// unless `crosshairsHidden`, the reticle of the view's player, when it has a camera
// that is on and not in a mode without overlays.
struct ScreenHost;
void DrawPlayerOverlays(ScreenHost* host, View* view, bool crosshairsHidden);

// The cloud box at `cloudHeight` and the sea's texture coordinates for the map's
// texture scale; the sea shade is the light byte of the map's cell (0, 0), which is
// also copied into every cell of the map's edge rows and columns so that the map's
// edge matches the sea. A null map keeps the sea shade.
void SetCloudPlanes(float cloudHeight, float scale, MapData* map);

// The cloud box geometry as it stands (for tests): corner i's position and texture
// coordinates, and the sea shade.
void CloudCorner(int i, float position[3], float st[2]);
float CloudSeaShade();
