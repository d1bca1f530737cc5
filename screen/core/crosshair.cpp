// The reticles of the vehicle kinds, drawn with the view's 2D line and triangle
// primitives.
#include "screen/core/crosshair.h"

#include <cmath>

#include "common/view_camera.h"
#include "interface/screen_host.h"
#include "interface/vehicle.h"
#include "interface/world_settings.h"
#include "screen/core/device.h"
#include "screen/core/draw2d.h"
#include "screen/core/module_commands.h"
#include "screen/core/module_state.h"
#include "screen/core/views.h"
#include "screen/core/world_passes.h"

// Half of the outline, in units of the scale given to DrawBrace. The first point lies on the axis
// of symmetry; the other four are mirrored there to make the second half.
const float kBraceShape[5][2] = {{0.02f, 0.0f}, {0.02f, 0.06f}, {0.0f, 0.08f}, {-0.04f, 0.08f}, {-0.02f, 0.06f}};

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kDiagonal = 0.70710677f;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kLockOnRed = 0x80FF0000u;

// End points relative to the reticle's centre, in fractions of the view's shorter side: 0.13325 is
// about 64 pixels when that side is 480.
struct Segment {
  float x0, y0, x1, y1;
};
constexpr Segment kTankLines[] = {{0.01575f, 0, 0.13325f, 0}, {0.04f, -0.015f, 0.04f, 0.015f}, {0.1075f, -0.03f, 0.1075f, 0.03f}};
constexpr Segment kAsvLines[] = {
    {0.01575f, 0, 0.07375f, 0}, {-0.01575f, 0, -0.07375f, 0}, {0, -0.03f, 0, -0.01f}, {0, 0.03f, 0, 0.01f}};
constexpr Segment kHeliLines[] = {
    {-0.01575f, 0, -0.03825f, 0}, {0.01575f, 0, 0.13325f, 0}, {0.04f, -0.01125f, 0.04f, 0.01125f}, {0.1075f, -0.02f, 0.1075f, 0.02f}};
constexpr Segment kPtCentreLines[] = {{0, -0.0055f, 0, -0.0245f}, {0, 0.0055f, 0, 0.0245f}};
// t is the rung's distance from the top of the ladder and w is where it ends, left and right of
// the centre. The rungs get shorter on the way down.
struct Rung {
  float t, w;
};
constexpr Rung kPtLadder[] = {{0, 0.0375f},      {0.019f, 0.035f},  {0.038f, 0.0325f}, {0.057f, 0.03f},
                              {0.076f, 0.0275f}, {0.095f, 0.02375f}, {0.1205f, 0.02f}};
constexpr Segment kJetBombLines[] = {{0.05f, 0, 0.15f, 0}, {0.05f, -0.01667f, 0.05f, 0.01667f}, {0.1f, -0.05f, 0.1f, 0.05f}};
constexpr Segment kJetCockpit = {0.01575f, 0, 0.03825f, 0};
constexpr Segment kLockOnCorner[] = {{0.02575f, 0.02575f, 0.01f, 0.02575f}, {0.02575f, 0.02575f, 0.02575f, 0.01f}};

// ---- The view's 2D primitives: positions in pixels from the view's top-left corner.

struct ViewOrigin {
  float x = 0, y = 0, w = 0, h = 0;
} s_view;

// Without world settings both colours fall back to green, at about half and a quarter alpha.
std::uint32_t CrosshairColour() { return g_screen.world ? g_screen.world->radar.xhair_color : 0x8000FF00u; }
std::uint32_t BraceColour() { return g_screen.world ? g_screen.world->radar.xhair_brace_color : 0x4000FF00u; }

void BeginFlat(std::uint32_t colour) {
  const ScreenDevice& dev = Device();
  // The colour's top byte is also its opacity. Calling this again just changes the colour, so the
  // reticles switch colours freely and one EndFlat closes them all.
  dev.ConstantColorValue(colour);
  dev.AlphaSource(kDevAlphaSourceConstant);
  dev.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ColorCombineFunction(kDevColorFormConstant);
}

void EndFlat() {
  Device().AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
}

DeviceVertex At(float x, float y) {
  DeviceVertex v{};
  // Positions move from view to screen pixels here, and then onto the device's grid.
  v.x = SnapToGrid(x + s_view.x);
  v.y = SnapToGrid(y + s_view.y);
  v.a = 255.0f;
  v.oow = 1.0f;
  v.tmu[0].oow = 1.0f;
  return v;
}

// A line clipped to the view (Liang-Barsky), then drawn.
void ViewLine(float x0, float y0, float x1, float y1) {
  // t0 and t1 bound the visible part of the line. In a view 100 wide, a line from x = -50 to 50
  // gives r = 0.5 at the left edge, so t0 becomes 0.5 and drawing starts at x = 0.
  float t0 = 0.0f, t1 = 1.0f;
  const float dx = x1 - x0, dy = y1 - y0;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {x0, s_view.w - 1.0f - x0, y0, s_view.h - 1.0f - y0};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this edge: it is either wholly beyond it or not limited by it, and
    // dividing would fail.
    if (p[i] == 0.0f) {
      if (q[i] < 0.0f) return;
      continue;
    }
    const float r = q[i] / p[i];
    // A negative p means the line enters across this edge, which can raise t0; a positive one
    // means it leaves, which can lower t1. If the two pass each other, nothing is visible.
    if (p[i] < 0.0f) {
      if (r > t1) return;
      if (r > t0) t0 = r;
    } else {
      if (r < t0) return;
      if (r < t1) t1 = r;
    }
  }
  const DeviceVertex a = At(x0 + t0 * dx, y0 + t0 * dy), b = At(x0 + t1 * dx, y0 + t1 * dy);
  Device().DrawLine(&a, &b);
}

void ViewTriangle(float ax, float ay, float bx, float by, float cx, float cy) {
  const DeviceVertex a = At(ax, ay), b = At(bx, by), c = At(cx, cy);
  // Unlike lines, triangles are left to the device's clip window.
  Device().DrawTriangleWithClip(&a, &b, &c);
  ++g_screen.triangleCounter;
}

// Camera-space point to view pixels; false when it lies at the eye's plane.
void ProjectToView(const ViewCamera& cam, const Vec3& world, float* x, float* y) {
  Vec3 c{};
  FrameTransformPoint(cam.frame.inverse, &c, world);
  float z = c.z;
  // Depths close to zero are pushed out to 0.001, keeping their sign, so the division by w stays
  // finite.
  if (z > -0.001f && z < 0.001f) z = z < 0.0f ? -0.001f : 0.001f;
  const float* P = cam.projection;
  const float w = P[11] * z;
  float sx = (c.x * P[0] + z * P[8]) / w, sy = (c.y * P[5] + z * P[9]) / w;
  if (w < 0.0f) sx = -sx, sy = -sy;
  *x = sx - float(cam.left);
  *y = sy - float(cam.top);
}

struct Reticle {
  float m;
  int cx, cy;
};

// Each segment at C + m (x, y), and mirrored at C + m (-x, y) when asked.
void Lines(const Reticle& r, const Segment* s, int n, float ox, float oy, bool mirrored) {
  for (int i = 0; i < n; ++i) {
    ViewLine(ox + r.m * s[i].x0, oy + r.m * s[i].y0, ox + r.m * s[i].x1, oy + r.m * s[i].y1);
    if (mirrored) ViewLine(ox - r.m * s[i].x0, oy + r.m * s[i].y0, ox - r.m * s[i].x1, oy + r.m * s[i].y1);
  }
}

float PitchFraction(float pitch, float pitchMin, float pitchMax) {
  // Runs from 0 at the highest pitch to 1 at the lowest: 10 between -10 and 30 gives 0.5. Equal
  // limits, as when the settings are absent, give 0.
  const float span = pitchMax - pitchMin;
  return span != 0.0f ? (pitchMax - pitch) / span : 0.0f;
}

void DrawTank(const Reticle& r) {
  BeginFlat(CrosshairColour());
  Lines(r, kTankLines, 3, float(r.cx), float(r.cy), true);
  const int o = int(0.15f * r.m);
  BeginFlat(BraceColour());
  // A negative scale turns the brace round, so the same shape opens to the other side on the left.
  DrawBrace(0.0f, r.cx + o, r.cy, 0.5f * r.m);
  DrawBrace(0.0f, r.cx - o, r.cy, -0.5f * r.m);
}

void DrawAsv(const Reticle& r, const CrosshairSubject& s) {
  if (!s.vehicle || s.asvMode == 5) return;
  const WorldSettings* ws = g_screen.world;
  const float pmin = ws ? ws->obj_asv.gun_pitch_min : 0.0f, pmax = ws ? ws->obj_asv.gun_pitch_max : 0.0f;
  // The reticle slides with the gun's pitch: from 0.22 of the short side below the centre at the
  // highest pitch value to 0.20 above it at the lowest.
  const int u = int((PitchFraction(s.gunPitch, pmin, pmax) * 0.42f - 0.22f) * r.m);
  const int y = r.cy - u;
  BeginFlat(CrosshairColour());
  Lines(r, kAsvLines, 4, float(r.cx), float(y), false);
  const int o = int(0.15f * r.m);
  BeginFlat(BraceColour());
  DrawBrace(0.0f, r.cx + o, y, 0.5f * r.m);
  DrawBrace(0.0f, r.cx - o, y, -0.5f * r.m);
}

void DrawHeli(const Reticle& r) {
  const float k = kDiagonal * r.m;
  BeginFlat(CrosshairColour());
  for (const Segment& s : kHeliLines) {
    // Turns each segment by 45 degrees: a point (0.1, 0) lands at about 0.07 right and 0.07 down.
    // The second line mirrors it to the left, so the long arms form a V upside down below the
    // centre.
    const float ax = s.x0 - s.y0, ay = s.x0 + s.y0, bx = s.x1 - s.y1, by = s.x1 + s.y1;
    ViewLine(r.cx + k * ax, r.cy + k * ay, r.cx + k * bx, r.cy + k * by);
    ViewLine(r.cx - k * ax, r.cy + k * ay, r.cx - k * bx, r.cy + k * by);
  }
  const int q = int(kDiagonal * 0.15f * r.m);
  BeginFlat(BraceColour());
  // The angles aim the braces along the same two lower diagonals, left first and then right.
  DrawBrace(-2.3561945f, r.cx - q, r.cy + q, 0.3f * r.m);
  DrawBrace(-0.7853982f, r.cx + q, r.cy + q, 0.3f * r.m);
}

void DrawPtBoat(const Reticle& r, const CrosshairSubject& s) {
  if (!s.vehicle) return;
  const WorldSettings* ws = g_screen.world;
  const float pmin = ws ? ws->obj_ptboat.gun_pitch_min : 0.0f, pmax = ws ? ws->obj_ptboat.gun_pitch_max : 0.0f;
  // The ladder's travel equals its length. With a short side of 480 and a fraction of 1, t is 57
  // and the last rung, at 57.84, sits within a pixel of the centre.
  const int t = int(PitchFraction(s.gunPitch, pmin, pmax) * r.m * 0.1205f);
  BeginFlat(kRed);
  Lines(r, kPtCentreLines, 2, float(r.cx), float(r.cy), false);
  for (const Rung& rung : kPtLadder) {
    const float d = r.m * rung.t - float(t);
    // The rung nearest the centre mark is shown in red, within 0.0055 of the short side: 2.64
    // pixels at 480.
    BeginFlat(std::fabs(d) < 0.0055f * r.m ? kRed : CrosshairColour());
    const float y = float(r.cy) + d;
    ViewLine(r.cx + 0.0125f * r.m, y, r.cx + rung.w * r.m, y);
    ViewLine(r.cx - 0.0125f * r.m, y, r.cx - rung.w * r.m, y);
  }
  BeginFlat(BraceColour());
  // The brace rides above the first rung and moves with the ladder.
  DrawBrace(kQuarterTurn, r.cx, r.cy - t - int(0.0375f * r.m), -0.5f * r.m);
}

// The lock-on box: while the jet is airborne and its lock on an existing target
// completes within 750 ms.
void DrawLockOnBox(const Reticle& r, Vehicle* jet) {
  ScreenHost* host = g_screen.host;
  const WorldSettings* ws = g_screen.world;
  if (!host || !host->objectByHandle || !ws || !g_currentView.camera) return;
  // A handle that resolves means the jet is resting on something, so there is no box.
  if (host->objectByHandle(jet->sitsOn)) return;
  const LockOnRef* lock = jet->LockOnRecord();
  if (!lock) return;
  const std::uint32_t now = ws->gameTimeMs;
  // The order matters: the times are unsigned, so the difference is meaningful only once now is
  // known to be the earlier one.
  if (!(now < lock->lockTimeMs) || lock->lockTimeMs - now >= 750u) return;
  GameObject* target = host->objectByHandle(lock->target);
  if (!target) return;
  const Mat34* tm = target->GetMatrix();
  if (!tm) return;
  float px = 0.0f, py = 0.0f;
  ProjectToView(*g_currentView.camera, tm->Translation(), &px, &py);
  // o falls from 1 to 0 over the last 750 ms. At 375 ms it is 0.5, which makes the box 8.8 times
  // its final size.
  const float o = float(lock->lockTimeMs - now) * 0.0013333333f;
  const float size = r.m * (15.6f * o + 1.0f);
  // The angle unwinds by half a turn as the time runs out and stops at 45 degrees, where the box
  // stands on a corner.
  float a = o * kPi + kPi / 4.0f;
  BeginFlat(kLockOnRed);
  // One corner of two strokes is drawn four times, a quarter turn apart.
  for (int corner = 0; corner < 4; ++corner, a += kPi / 2.0f) {
    const float sa = std::sin(a), ca = std::cos(a);
    auto rx = [&](float u, float v) { return px + size * (u * sa - v * ca); };
    auto ry = [&](float u, float v) { return py + size * (u * ca + v * sa); };
    for (const Segment& s : kLockOnCorner) ViewLine(rx(s.x0, s.y0), ry(s.x0, s.y0), rx(s.x1, s.y1), ry(s.x1, s.y1));
  }
}

void DrawJet(const Reticle& r, const CrosshairSubject& s) {
  if (!s.vehicle) return;
  if (s.cameraMode == 6) {
    BeginFlat(CrosshairColour());
    for (const Segment& g : kJetBombLines) {
      const float m = r.m;
      ViewLine(r.cx + m * g.x0, r.cy + m * g.y0, r.cx + m * g.x1, r.cy + m * g.y1);
      ViewLine(r.cx - m * g.x0, r.cy + m * g.y0, r.cx - m * g.x1, r.cy + m * g.y1);
      // Swapping x and y turns the horizontal arm into the vertical ones, so one table serves all
      // four arms.
      ViewLine(r.cx + m * g.y0, r.cy + m * g.x0, r.cx + m * g.y1, r.cy + m * g.x1);
      ViewLine(r.cx + m * g.y0, r.cy - m * g.x0, r.cx + m * g.y1, r.cy - m * g.x1);
    }
    const int f = int(0.175f * r.m);
    const float k = 0.75f * r.m;
    BeginFlat(BraceColour());
    DrawBrace(0.0f, r.cx + f, r.cy, k);
    DrawBrace(0.0f, r.cx - f, r.cy, -k);
    DrawBrace(kQuarterTurn, r.cx, r.cy + f, k);
    DrawBrace(kQuarterTurn, r.cx, r.cy - f, -k);
    return;
  }
  BeginFlat(CrosshairColour());
  // The tick is defined along x; the diagonal factor keeps its length when it is laid along the
  // four diagonals.
  const float k = kDiagonal * r.m;
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2)
      ViewLine(r.cx + sx * k * kJetCockpit.x0, r.cy + sy * k * kJetCockpit.x0, r.cx + sx * k * kJetCockpit.x1,
               r.cy + sy * k * kJetCockpit.x1);
  const int K = int(0.2f * r.m);
  const float b = 0.5f * r.m;
  BeginFlat(BraceColour());
  DrawBrace(-2.3561945f, r.cx - K, r.cy + K, b);
  DrawBrace(-0.7853982f, r.cx + K, r.cy + K, b);
  DrawBrace(0.7853982f, r.cx + K, r.cy - K, b);
  DrawBrace(2.3561945f, r.cx - K, r.cy - K, b);
  // Drawn last, so the box lies over the reticle.
  DrawLockOnBox(r, s.vehicle);
}

}  // namespace

void DrawBrace(float angle, int cx, int cy, float s) {
  // P0 .. P4, then P1' .. P4' (y negated) at 5 .. 8.
  float p[9][2];
  for (int i = 0; i < 5; ++i) p[i][0] = kBraceShape[i][0], p[i][1] = kBraceShape[i][1];
  for (int i = 1; i < 5; ++i) p[4 + i][0] = kBraceShape[i][0], p[4 + i][1] = -kBraceShape[i][1];
  float v[9][2];
  const float c = std::cos(angle), sn = std::sin(angle);
  for (int i = 0; i < 9; ++i) {
    const float x = p[i][0], y = p[i][1];
    // The two fixed angles avoid trigonometry and are matched exactly, so callers must pass 0 or
    // kQuarterTurn itself. The quarter turn swaps x and y, which points the brace down the screen
    // for a positive scale; the general formula would point it up.
    if (angle == 0.0f) v[i][0] = s * x, v[i][1] = s * y;
    else if (angle == kQuarterTurn) v[i][0] = s * y, v[i][1] = s * x;
    else v[i][0] = s * (x * c + y * sn), v[i][1] = s * (y * c - x * sn);
    v[i][0] += float(cx);
    v[i][1] += float(cy);
  }
  // Indices into v: 1 to 4 are the given half, 5 to 8 its mirror image, and point 0 belongs to
  // both.
  constexpr int kTriangles[7][3] = {{0, 1, 4}, {1, 3, 4}, {1, 2, 3}, {0, 4, 8}, {7, 6, 5}, {8, 7, 5}, {8, 5, 0}};
  for (const auto& t : kTriangles) ViewTriangle(v[t[0]][0], v[t[0]][1], v[t[1]][0], v[t[1]][1], v[t[2]][0], v[t[2]][1]);
}

void DrawCrosshairFor(const CrosshairSubject& subject, View* view) {
  if (!view || (subject.cameraMode != 3 && subject.cameraMode != 6)) return;
  const ViewCamera& cam = view->camera;
  const int w = cam.right - cam.left + 1, h = cam.bottom - cam.top + 1;
  if (w <= 0 || h <= 0) return;
  s_view = ViewOrigin{float(cam.left), float(cam.top), float(w), float(h)};
  // Scaling by the shorter side keeps the reticle's proportions in wide and tall views alike.
  const Reticle r{float(w < h ? w : h), w / 2, h / 2};
  switch (subject.vehicleKind) {
    case kTypeTank: DrawTank(r); break;
    case kTypeAsv: DrawAsv(r, subject); break;
    case kTypeHeli: DrawHeli(r); break;
    case kTypePtBoat: DrawPtBoat(r, subject); break;
    case kTypeJet: DrawJet(r, subject); break;
    // Returning here skips EndFlat, which is right because no reticle has changed the blending.
    default: return;  // the jeep and anything else: no reticle
  }
  EndFlat();
}

void DrawCrosshair(LocalPlayer* player, View* view) {
  if (!player || !view || crosshairsHidden) return;
  CrosshairSubject subject;
  if (!ReadCrosshairSubject(player, &subject)) return;
  DrawCrosshairFor(subject, view);
}
