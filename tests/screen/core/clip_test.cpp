// The polygon clipper, the projection and the 2D helpers over a recording device:
// polygons cut by each frustum plane as a table, edges in a plane, the fan drawing,
// the projection's snap, shared pool vertices, screen rectangles and the fade
// overlay's alphas, and the HUD's line clipping and point helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/math/view_camera.h"
#include "screen/core/module/back_end.h"
#include "screen/core/draw/clip.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/module/module_state.h"
#include "screen/core/module/views.h"

// ---- A device that records the triangles and lines handed to it

namespace {

struct Recorded {
  std::vector<DeviceVertex> triangles;  // three vertices per triangle
  int clippedTriangles = 0;
  std::vector<DeviceVertex> lines;
  std::vector<std::uint32_t> colours;
};
Recorded s_rec;

const ScreenDevice kRecordingDevice = [] {
  ScreenDevice d{};
  d.DrawTriangle = [](const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c) {
    s_rec.triangles.insert(s_rec.triangles.end(), {*a, *b, *c});
  };
  d.DrawTriangleWithClip = [](const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c) {
    s_rec.triangles.insert(s_rec.triangles.end(), {*a, *b, *c});
    ++s_rec.clippedTriangles;
  };
  d.DrawLine = [](const DeviceVertex* a, const DeviceVertex* b) { s_rec.lines.insert(s_rec.lines.end(), {*a, *b}); };
  d.ConstantColorValue = [](std::uint32_t c) { s_rec.colours.push_back(c); };
  d.ColorCombineFunction = [](int) {};
  d.AlphaCombine = [](int, int, int, int, bool) {};
  d.AlphaBlendFunction = [](int, int, int, int) {};
  d.DepthBufferFunction = [](int) {};
  d.AlphaSource = [](int) {};
  d.ChromakeyMode = [](int) {};
  return d;
}();

// This test program holds no screen module: its back end is the recording device.
const ScreenBackEnd kRecordingBackEnd = [] {
  ScreenBackEnd b{};
  b.device = &kRecordingDevice;
  return b;
}();
[[maybe_unused]] const bool s_installed = InstallBackEnd(&kRecordingBackEnd);

ClipVertex At(float x, float y, float z, float s = 0.0f, float t = 0.0f) {
  ClipVertex v{};
  ClipCamX(v) = x;
  ClipCamY(v) = y;
  ClipCamZ(v) = z;
  v.tmu[0].sow = s;
  v.tmu[0].tow = t;
  v.r = 200.0f;
  v.a = 255.0f;
  return v;
}

// A camera with the tangents 1 and the depth range 1 .. 100.
ViewCamera UnitCamera() {
  ViewCamera cam{};
  ViewCameraInit(&cam, 2.0f, 1.0f, 100.0f, 0, 0, 640, 480);
  cam.kx = cam.ky = 1.0f;
  cam.near = 1.0f;
  cam.far = 100.0f;
  return cam;
}

// How far a camera-space point is inside each plane (negative: outside).
float Margin(int plane, const ClipVertex& v) {
  ClipVertex c = v;
  const float x = ClipCamX(c), y = ClipCamY(c), z = ClipCamZ(c);
  switch (plane) {
    case kClipNear: return z - 1.0f;
    case kClipFar: return 100.0f - z;
    case kClipLeft: return x + z;
    case kClipRight: return z - x;
    case kClipBottom: return y + z;
    case kClipTop: return z - y;
  }
  return 0.0f;
}

class ClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_rec = Recorded{};
    g_screen.triangleCounter = 0;
    camera_ = UnitCamera();
    SetClipCamera(camera_);
    SetClipPlanes(0x3F, nullptr);
    g_currentView = CurrentView{};
    g_currentView.camera = &camera_;
  }
  void TearDown() override { g_currentView = CurrentView{}; }
  ViewCamera camera_{};
};

// ---- Clipping

struct PlaneCase {
  const char* name;
  int plane;
  float out[3];  // a corner outside only this plane
};

const PlaneCase kPlaneCases[] = {
    {"near", kClipNear, {0.0f, 0.0f, 0.5f}},    {"far", kClipFar, {0.0f, 0.0f, 200.0f}},
    {"left", kClipLeft, {-20.0f, 0.0f, 10.0f}}, {"right", kClipRight, {20.0f, 0.0f, 10.0f}},
    {"bottom", kClipBottom, {0.0f, -20.0f, 10.0f}}, {"top", kClipTop, {0.0f, 20.0f, 10.0f}},
};

TEST_F(ClipTest, EachPlaneCutsOffTheCornerOutsideIt) {
  for (const PlaneCase& c : kPlaneCases) {
    for (int mask : {c.plane, 0x3F}) {
      ClipVertex a = At(c.out[0], c.out[1], c.out[2]), b = At(0.2f, 0.1f, 10.0f), d = At(-0.2f, -0.1f, 12.0f);
      ClipVertex* in[] = {&a, &b, &d, nullptr};
      SetClipPlanes(mask, nullptr);
      ClipVertex** out = nullptr;
      ASSERT_EQ(ClipPolygon(in, 0, &out), 4) << c.name << " mask " << mask;
      EXPECT_EQ(out[4], nullptr);
      int made = 0;
      for (int i = 0; i < 4; ++i) {
        EXPECT_NE(out[i], &a) << c.name;
        for (int p : {kClipNear, kClipFar, kClipLeft, kClipRight, kClipBottom, kClipTop})
          EXPECT_GE(Margin(p, *out[i]), -1e-4f) << c.name << " vertex " << i << " plane " << p;
        if (out[i] != &b && out[i] != &d) {
          ++made;
          EXPECT_NEAR(Margin(c.plane, *out[i]), 0.0f, 1e-4f) << c.name;
          EXPECT_FALSE(ClipProjected(*out[i]));
        }
      }
      EXPECT_EQ(made, 2) << c.name;
    }
  }
}

TEST_F(ClipTest, InsideOutsideAndTwoCornersOut) {
  struct Case {
    const char* name;
    float corners[3][3];
    int count;
  };
  const Case cases[] = {
      {"inside", {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}}, 3},
      {"behind the near plane", {{0, 0, 0.5f}, {1, 0, 0.2f}, {0, 1, -3}}, 0},
      {"beyond the far plane", {{0, 0, 101}, {1, 0, 150}, {0, 1, 300}}, 0},
      {"left of the view", {{-30, 0, 10}, {-40, 0, 10}, {-30, 5, 12}}, 0},
      {"two corners out to the right", {{0, 0, 10}, {30, 0, 10}, {30, 1, 10}}, 3},
      {"two corners behind the near plane", {{0, 0, 10}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}}, 3},
  };
  for (const Case& c : cases) {
    ClipVertex v[3];
    ClipVertex* in[3];
    for (int i = 0; i < 3; ++i) v[i] = At(c.corners[i][0], c.corners[i][1], c.corners[i][2]), in[i] = &v[i];
    ClipVertex** out = nullptr;
    const int n = ClipPolygon(in, 3, &out);
    if (c.count < 3) {
      EXPECT_LT(n, 3) << c.name;
      continue;
    }
    ASSERT_EQ(n, c.count) << c.name;
    if (std::string(c.name) == "inside") {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], in[i]);
    }
  }
}

TEST_F(ClipTest, AnEdgeInAPlaneKeepsItsVertices) {
  // Two corners exactly on the near plane: nothing new is made.
  ClipVertex a = At(0, 0, 1.0f), b = At(0.5f, 0, 1.0f), c = At(0, 0.5f, 5.0f);
  ClipVertex* in[] = {&a, &b, &c};
  ClipVertex** out = nullptr;
  ASSERT_EQ(ClipPolygon(in, 3, &out), 3);
  EXPECT_EQ(out[0], &a);
  EXPECT_EQ(out[1], &b);
  EXPECT_EQ(out[2], &c);
  // The interpolation of an edge whose b is 0 answers its start and leaves new alone.
  ClipVertex fresh = At(7, 7, 7);
  EXPECT_EQ(InterpolateClipVertex(&fresh, &a, &c, 1.0, 0.0), &a);
  EXPECT_EQ(ClipCamX(fresh), 7.0f);
  // Otherwise position, shade, alpha, s and t at a / b of the edge, not projected.
  ClipVertex from = At(0, 0, 0, 0, 10), to = At(4, 8, 12, 40, 20);
  to.r = 100.0f;
  to.a = 55.0f;
  ClipSetProjected(fresh, true);
  ASSERT_EQ(InterpolateClipVertex(&fresh, &from, &to, 1.0, 4.0), &fresh);
  EXPECT_FLOAT_EQ(ClipCamX(fresh), 1.0f);
  EXPECT_FLOAT_EQ(ClipCamY(fresh), 2.0f);
  EXPECT_FLOAT_EQ(ClipCamZ(fresh), 3.0f);
  EXPECT_FLOAT_EQ(fresh.r, 175.0f);
  EXPECT_FLOAT_EQ(fresh.a, 205.0f);
  EXPECT_FLOAT_EQ(fresh.tmu[0].sow, 10.0f);
  EXPECT_FLOAT_EQ(fresh.tmu[0].tow, 12.5f);
  EXPECT_FALSE(ClipProjected(fresh));
}

TEST_F(ClipTest, NearCrossingIsDrawnAsAFanOfTwo) {
  ClipVertex a = At(0, 0, 0.5f), b = At(0.2f, 0.1f, 10.0f), c = At(-0.2f, -0.1f, 12.0f);
  ClipVertex* in[] = {&a, &b, &c, nullptr};
  EXPECT_EQ(DrawClippedFan(in, 0), 4);
  ASSERT_EQ(s_rec.triangles.size(), 6u);
  EXPECT_EQ(g_screen.triangleCounter, 2);
  // Both triangles share the list's first vertex.
  EXPECT_EQ(s_rec.triangles[0].x, s_rec.triangles[3].x);
  EXPECT_EQ(s_rec.triangles[0].y, s_rec.triangles[3].y);
  // Wholly behind: nothing.
  ClipVertex d = At(0, 0, 0.1f), e = At(1, 0, 0.2f), f = At(0, 1, 0.3f);
  ClipVertex* behind[] = {&d, &e, &f, nullptr};
  EXPECT_EQ(DrawClippedFan(behind, 0), 0);
  EXPECT_EQ(g_screen.triangleCounter, 2);
}

TEST_F(ClipTest, OversizedPolygonsAndAFullCrossingPoolStaySafe) {
  // A polygon longer than the clipper takes is refused, not read past.
  std::vector<ClipVertex> ring(kClipMaxPolygon + 1);
  std::vector<ClipVertex*> list(ring.size() + 1, nullptr);
  for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = At(0, 0, 10), list[i] = &ring[i];
  ClipVertex** out = nullptr;
  EXPECT_EQ(ClipPolygon(list.data(), 0, &out), 0);
  EXPECT_EQ(ClipPolygon(list.data(), int(ring.size()), &out), 0);
  // A zigzag that crosses the right plane at every edge uses up the crossing pool; the
  // clipper still ends inside its lists with every vertex inside the plane or at an
  // edge start.
  const int n = kClipMaxPolygon;
  for (int i = 0; i < n; ++i) ring[std::size_t(i)] = At(i % 2 ? 30.0f : 0.0f, float(i) * 0.01f, 10.0f);
  SetClipPlanes(kClipRight, nullptr);
  const int left = ClipPolygon(list.data(), n, &out);
  EXPECT_GT(left, 2);
  EXPECT_LE(left, 2 * n);
  EXPECT_EQ(out[left], nullptr);
}

// ---- Projection

TEST_F(ClipTest, ProjectionSnapsToSixteenthsAndProjectsOnce) {
  ViewCamera cam{};
  ViewCameraInit(&cam, 2.0f, 1.0f, 1000.0f, 0, 0, 640, 480);
  SetClipCamera(cam);
  const float* P = cam.projection;
  ClipVertex v = At(0.0f, 0.3f, 7.0f, 64.0f, 32.0f);
  ClipVertex* list[] = {&v};
  ProjectClippedVertices(list, 1);
  EXPECT_TRUE(ClipProjected(v));
  const float oow = 1.0f / (P[11] * 7.0f);
  EXPECT_FLOAT_EQ(v.oow, oow);
  EXPECT_FLOAT_EQ(v.tmu[0].oow, oow);
  EXPECT_NEAR(v.x, P[8] / P[11], 1.0f / 32.0f);  // the centre column
  EXPECT_EQ(v.x * 16.0f, std::floor(v.x * 16.0f));
  EXPECT_EQ(v.y * 16.0f, std::floor(v.y * 16.0f));
  EXPECT_FLOAT_EQ(v.tmu[0].sow, 64.0f * oow);
  EXPECT_FLOAT_EQ(v.tmu[0].tow, 32.0f * oow);
  EXPECT_EQ(v.g, 200.0f);
  EXPECT_EQ(v.b, 200.0f);
  // A shared vertex is not projected again; its fresh s and t are scaled once more.
  const float x = v.x;
  ClipCamX(v) = 5.0f;
  v.tmu[0].sow = 8.0f;
  ProjectClippedVertices(list, 1);
  EXPECT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.tmu[0].sow, 8.0f * oow);
}

TEST_F(ClipTest, WorldPolygonsShareThePoolAndSkipBadIndexes) {
  // The camera at the origin looking down +z: world = camera space.
  const Vec3 points[5] = {{-1, -1, 10}, {1, -1, 10}, {1, 1, 10}, {-1, 1, 10}, {0, 0, 0.1f}};
  const float st[5][2] = {{0, 0}, {256, 0}, {256, 256}, {0, 256}, {0, 0}};
  EXPECT_EQ(DrawWorldPolygon(points, st, 4, 128.0f), 4);
  EXPECT_EQ(g_screen.triangleCounter, 2);
  EXPECT_EQ(s_rec.triangles[0].r, 128.0f);
  EXPECT_EQ(DrawWorldPolygon(points, st, 2, 128.0f), 0);
  EXPECT_EQ(DrawWorldPolygon(points, st, kClipPolygonEntries + 1, 128.0f), 0);
  // Quad 0-1-2-3, triangle 0-1-9 (index past the points: skipped), triangle 0-1-2.
  const std::uint8_t indices[] = {0, 0, 1, 0, 2, 0, 3, 0, 0xFF, 0, 0, 1, 0, 9, 0, 0xFF, 0, 0, 1, 0, 2, 0, 0xFF, 0xFF};
  g_screen.triangleCounter = 0;
  s_rec = Recorded{};
  DrawWorldPolygons(points, st, 5, indices);
  EXPECT_EQ(g_screen.triangleCounter, 3);
  // Texture coordinates are set afresh for each polygon: the shared corner 1 carries
  // s/w = 256/w in both.
  const float oow = s_rec.triangles[1].oow;
  EXPECT_FLOAT_EQ(s_rec.triangles[1].tmu[0].sow, 256.0f * oow);
  EXPECT_FLOAT_EQ(s_rec.triangles[7].tmu[0].sow, 256.0f * oow);
  // World slots of the pool.
  ClipVertex* pool = ClipGeneralPool();
  ASSERT_NE(ClipWorldPosition(&pool[2]), nullptr);
  EXPECT_EQ(ClipWorldPosition(&pool[2])[0], 1.0f);
  EXPECT_EQ(ClipWorldPosition(&pool[2])[2], 10.0f);
  EXPECT_EQ(ClipWorldPosition(ClipRowBuffer(1) + 3), ClipRowWorld(1)[3]);
  EXPECT_EQ(ClipWorldPosition(ClipRowBuffer(0) + 255), ClipRowWorld(0)[255]);
  EXPECT_EQ(ClipPoolIndex(ClipRowBuffer(1)), kClipPolygonEntries + kClipRowEntries);
  ClipVertex outside{};
  EXPECT_EQ(ClipWorldPosition(&outside), nullptr);
  EXPECT_EQ(ClipPoolIndex(&outside), -1);
}

// ---- Screen rectangles and the fade overlay

TEST_F(ClipTest, ScreenRectanglesPickTheClippingPath) {
  g_currentView.x0 = 0;
  g_currentView.y0 = 0;
  g_currentView.clipWidth = 640.0f;
  g_currentView.clipHeight = 480.0f;
  struct Case {
    float x, y, w, h;
    std::size_t triangles;
    int clipped;
  };
  const Case cases[] = {
      {-17.0f, 10.0f, 16.0f, 16.0f, 0, 0},   // wholly left of the view
      {10.0f, -17.0f, 16.0f, 16.0f, 0, 0},   // wholly above
      {641.0f, 10.0f, 16.0f, 16.0f, 0, 0},   // starts beyond the right edge
      {10.0f, 10.0f, 16.0f, 16.0f, 2, 0},    // inside
      {630.0f, 10.0f, 16.0f, 16.0f, 2, 2},   // over the right edge
      {-8.0f, 10.0f, 16.0f, 16.0f, 2, 2},    // over the left edge
  };
  for (const Case& c : cases) {
    s_rec = Recorded{};
    DrawScreenRect(c.x, c.y, c.w, c.h, 0.5f, 16.0f, 32.0f, 16.0f, 16.0f);
    EXPECT_EQ(s_rec.triangles.size() / 3, c.triangles) << c.x << ", " << c.y;
    EXPECT_EQ(s_rec.clippedTriangles, c.clipped) << c.x << ", " << c.y;
  }
  // Corners: texel origin and extent times the reciprocal w.
  s_rec = Recorded{};
  DrawScreenRect(10.0f, 20.0f, 16.0f, 8.0f, 0.5f, 16.0f, 32.0f, 16.0f, 16.0f);
  const DeviceVertex& v2 = s_rec.triangles[2];
  EXPECT_EQ(v2.x, 26.0f);
  EXPECT_EQ(v2.y, 28.0f);
  EXPECT_EQ(v2.oow, 0.5f);
  EXPECT_EQ(v2.tmu[0].sow, 16.0f);
  EXPECT_EQ(v2.tmu[0].tow, 24.0f);
}

TEST_F(ClipTest, FadeOverlayAlphas) {
  struct Case {
    int linear, centred;
    float corner, centre;
  };
  const Case cases[] = {{1, 0, 128, -1}, {0, 0, 192, -1}, {1, 1, 128, 64}, {0, 1, 192, 144}};
  const int rect[4] = {0, 0, 639, 479};
  for (const Case& c : cases) {
    s_rec = Recorded{};
    g_screen.triangleCounter = 0;
    DrawFadeOverlay(rect, 0.5f, 3000.0f, c.linear, c.centred);
    ASSERT_EQ(s_rec.triangles.size(), c.centred ? 12u : 6u);
    EXPECT_EQ(g_screen.triangleCounter, c.centred ? 4 : 2);
    EXPECT_EQ(s_rec.triangles[0].a, c.corner);
    EXPECT_EQ(s_rec.triangles[0].r, 0.0f);
    EXPECT_FLOAT_EQ(s_rec.triangles[0].oow, 1.0f / 3000.0f);
    if (c.centred) {
      EXPECT_EQ(s_rec.triangles[2].a, c.centre);
    }
  }
}

// ---- 2D primitives

TEST_F(ClipTest, LinesAreCutToTheHudWindow) {
  g_hudClipWindow = {0.0f, 0.0f, 100.0f, 50.0f};
  struct Case {
    float in[4];
    int kept;
    float out[4];
  };
  const Case cases[] = {
      {{10, 10, 90, 40}, 1, {10, 10, 90, 40}},     // inside
      {{-10, 10, 90, 10}, 1, {0, 10, 90, 10}},     // from the left
      {{10, 10, 150, 10}, 1, {10, 10, 100, 10}},   // to the right
      {{50, -50, 50, 100}, 1, {50, 0, 50, 50}},    // through top and bottom
      {{-10, -10, -5, 60}, 0, {}},                 // both left
      {{-50, 40, 40, -50}, 0, {}},                 // passes the corner outside
      {{-100, -25, 200, 125}, 1, {0, 25, 50, 50}},  // in from the left, out right then bottom
  };
  for (const Case& c : cases) {
    float x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
    const int kept = ClipLineToWindow(&x1, &y1, &x2, &y2);
    ASSERT_EQ(kept, c.kept) << c.in[0] << "," << c.in[1];
    if (!kept) continue;
    EXPECT_FLOAT_EQ(x1, c.out[0]);
    EXPECT_FLOAT_EQ(y1, c.out[1]);
    EXPECT_FLOAT_EQ(x2, c.out[2]);
    EXPECT_FLOAT_EQ(y2, c.out[3]);
  }
  // View lines are offset by the view's origin; a triangle with an edge outside draws
  // nothing.
  g_currentView.x0 = 100;
  g_currentView.y0 = 200;
  DrawViewLine(10, 10, 20, 20);
  ASSERT_EQ(s_rec.lines.size(), 2u);
  EXPECT_EQ(s_rec.lines[0].x, 110.0f);
  EXPECT_EQ(s_rec.lines[1].y, 220.0f);
  DrawViewTriangle(10, 10, 20, 10, 15, 20);
  DrawViewTriangle(-10, -10, -20, -10, -15, -20);
  EXPECT_EQ(s_rec.triangles.size(), 3u);
  EXPECT_EQ(g_screen.triangleCounter, 1);
}

TEST_F(ClipTest, RadarLinesSitAtTheRadarCorner) {
  g_currentView.x0 = 0;
  g_currentView.y0 = 0;
  g_currentView.x1 = 639;
  g_currentView.y1 = 479;
  ResetHudLayout();
  EXPECT_FLOAT_EQ(g_hudScale, 1.0f);
  HudClipToRadar();
  g_hudLineColour = 0x123456;
  DrawRadarLine(0, 0, 64, 64);
  DrawRadarIconLine(-10, -10, -5, -5);  // outside the radar square
  ASSERT_EQ(s_rec.lines.size(), 2u);
  EXPECT_EQ(s_rec.lines[0].x, 640.0f - 20.0f - 128.0f);
  EXPECT_EQ(s_rec.lines[0].y, 480.0f - 16.0f - 128.0f);
  EXPECT_EQ(s_rec.lines[1].x, 640.0f - 20.0f - 64.0f);
  ASSERT_FALSE(s_rec.colours.empty());
  EXPECT_EQ(s_rec.colours.back(), 0x80123456u);
  // A view taller than wide scales by its height.
  g_currentView.x1 = 299;
  ResetHudLayout();
  EXPECT_FLOAT_EQ(g_hudScale, 0.75f);
}

TEST_F(ClipTest, RotatedAndProjectedPoints) {
  float pts[4] = {1, 0, 0, 2};
  RotatePoints2D(pts, 2, float(M_PI / 2));
  EXPECT_NEAR(pts[0], 0.0f, 1e-6f);
  EXPECT_NEAR(pts[1], 1.0f, 1e-6f);
  EXPECT_NEAR(pts[2], -2.0f, 1e-6f);
  EXPECT_NEAR(pts[3], 0.0f, 1e-6f);
  ViewCamera cam{};
  ViewCameraInit(&cam, 2.0f, 1.0f, 1000.0f, 0, 0, 640, 480);
  g_currentView.camera = &cam;
  const float cx = cam.projection[8] / cam.projection[11], cy = cam.projection[9] / cam.projection[11];
  float ahead[3] = {1.0f, 0.0f, 10.0f}, behind[3] = {1.0f, 0.0f, -10.0f}, flat[3] = {0.0f, 0.0f, 0.0f};
  ProjectPoint(ahead);
  ProjectPoint(behind);
  ProjectPoint(flat);
  EXPECT_GT(ahead[0], cx);
  EXPECT_NEAR(ahead[1], cy, 1e-3f);
  EXPECT_FLOAT_EQ(ahead[2], cam.projection[11] * 10.0f);
  // Behind the eye: mirrored, so it lands on the same side as it would in front.
  EXPECT_LT(behind[2], 0.0f);
  EXPECT_FLOAT_EQ(behind[0], -(cx - (ahead[0] - cx)));
  EXPECT_TRUE(std::isfinite(flat[0]));
  EXPECT_FLOAT_EQ(flat[2], cam.projection[11] * 0.001f);
}

}  // namespace
