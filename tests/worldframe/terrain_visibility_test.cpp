// The terrain's line of sight for a far view at every heading: over a wide flat field,
// a camera in the middle pitched a little down, with the low line-of-sight detail that
// turns the sweep on and a far distance whose tile region is wider than 32 cells. The
// ground ahead of the camera must be drawn and an object standing on it not hidden,
// whichever way the camera looks (a grid of 32 cells from the region's low corner lost
// the camera for headings towards lower x or z, and with it all the ground).
#include <cmath>
#include <memory>
#include <string>

#include "common/math/math3d.h"
#include "game/frontend/ui_data.h"
#include "interface/map_data.h"
#include "screen/core/world/terrain_draw.h"
#include "screen/core/world/world_passes.h"
#include "screen/core/world/terrain_visibility.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/map_builder.h"

namespace {

constexpr int kCells = 128;
constexpr float kCell = 32.0f;

class TerrainVisibilityTest : public hudtest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFailure()) return;
    ui_.terrainDetail = ui_.objectDetail = ui_.shadowDetail = ui_.fogDetail = 100;
    ui_.lineOfSightDetail = 0;  // the sweep on
    host_.detailSettings = &ui_;
    UpdateDetailSettings();
    Texture* grass = nullptr;
    ASSERT_EQ(TextureAdd("DgrassD1", &grass, 0), kResultOk);
    map_ = std::make_unique<MapBuilder>(kCells, kCells, kCell);
    for (int l = 0; l < 256; ++l) map_->altitudes[l] = float(l) * 2.0f;
    TileDesc plain;
    plain.texture = grass;
    plain.regions.push_back(RegionDesc::Leaf(0));
    plain.texCoords = {{0, 0}, {0.85f, 0.85f}, {0.85f, 0}, {0, 0}, {0, 0.85f}, {0.85f, 0.85f}};
    const int tile = map_->AddTile(plain);
    for (int z = 0; z <= kCells; ++z)
      for (int x = 0; x <= kCells; ++x) {
        map_->SetLevel(x, z, 10);  // flat, 20 units up
        map_->SetTile(x, z, tile);
      }
    ASSERT_EQ(RenderMapOpen(map_->Build()), kResultOk);
  }

  UiData ui_{};
  std::unique_ptr<MapBuilder> map_;
};

TEST_F(TerrainVisibilityTest, TheGroundAheadIsDrawnAndNotHiddenAtEveryHeading) {
  View* view = ViewCreate(0, 0, 640, 480, 10);
  ViewSetFar(view, 1000.0f);
  ViewCamera* cam = ViewGetMVView(view);
  const Vec3 eye{64 * kCell + 5.0f, 60.0f, 64 * kCell + 7.0f};
  // Every octant, on and between its edges.
  for (int step = 0; step < 16; ++step) {
    const float heading = float(step) * kPi / 8.0f;
    const Vec3 ahead{std::sin(heading), 0.0f, std::cos(heading)};
    cam->frame.matrix = kMat34Identity;
    cam->frame.matrix.SetTranslation(eye);
    MatrixLookAt(&cam->frame.matrix, eye + ahead * 200.0f + Vec3{0.0f, -60.0f, 0.0f}, {0, 1, 0});
    MatrixInvertRigid(&cam->frame.inverse, cam->frame.matrix);
    SCOPED_TRACE("heading " + std::to_string(step) + "/16 of a turn");

    TileRegion* region = VisibleTileRegion(*cam, nullptr);
    ASSERT_NE(region, nullptr);
    EXPECT_GT(region->sizeX, 32);  // wider than the old fixed grid
    TerrainLineOfSight(*cam, *region);
    ASSERT_EQ(g_visibility.allDrawn, 0) << "the sweep ran";

    // Cells along the view's middle from the camera's feet to four fifths of the far
    // distance (the last rows of the sweep run out of raised sight lines).
    int drawn = 0, shown = 0, tried = 0;
    for (float d = 2.0f * kCell; d < 800.0f; d += kCell / 2.0f) {
      const Vec3 p = eye + ahead * d;
      const int x = int(p.x / kCell), z = int(p.z / kCell);
      ++tried;
      drawn += TerrainCellVisible(x, z);
      shown += TerrainHidesPoint({p.x, 21.0f, p.z}) == 0;
    }
    EXPECT_EQ(drawn, tried) << "cells ahead drawn";
    EXPECT_EQ(shown, tried) << "points on the ground ahead not hidden";
    // Behind the camera nothing is drawn by the sweep (beyond the cells at its feet).
    const Vec3 behind = eye - ahead * 400.0f;
    EXPECT_FALSE(TerrainCellVisible(int(behind.x / kCell), int(behind.z / kCell)));
  }
}

}  // namespace
