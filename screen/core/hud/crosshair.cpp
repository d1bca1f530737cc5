// The reticles of the vehicle kinds, drawn with the view's 2D line and triangle
// primitives.
#include "screen/core/hud/crosshair.h"

#include <cmath>

#include "common/math/view_camera.h"
#include "interface/camera.h"
#include "interface/player.h"
#include "interface/screen_host.h"
#include "interface/vehicle.h"
#include "interface/world_settings.h"
#include "screen/core/module/device.h"
#include "screen/core/hud/hud_draw.h"
#include "screen/core/module/module_commands.h"
#include "screen/core/module/module_state.h"
#include "screen/core/module/views.h"
#include "screen/core/world/world_passes.h"

// Draws a reticle for the vehicle a local player is in. DrawCrosshair has ReadCrosshairSubject
// gather the vehicle, camera mode and gun readings, then DrawCrosshairFor measures the view and
// hands a centre and a size m to the routine for that kind. Shapes are stored as fractions of m,
// so they grow with the view: at m = 480 a length of 0.15 is 72 pixels. The drawing state is
// shared with the device, so a Begin call has to come before the lines or triangles it colours,
// and EndHudPrimitives closes the reticle.
const float kBraceShape[5][2] = {{0.02f, 0.0f}, {0.02f, 0.06f}, {0.0f, 0.08f}, {-0.04f, 0.08f}, {-0.02f, 0.06f}};

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kDiagonal = 0.70710677f;
constexpr std::uint32_t kRed = 0xFFFF0000u;

struct Segment {
  float x0, y0, x1, y1;
};
constexpr Segment kTankLines[] = {{0.01575f, 0, 0.13325f, 0}, {0.04f, -0.015f, 0.04f, 0.015f}, {0.1075f, -0.03f, 0.1075f, 0.03f}};
constexpr Segment kAsvLines[] = {
    {0.01575f, 0, 0.07375f, 0}, {-0.01575f, 0, -0.07375f, 0}, {0, -0.03f, 0, -0.01f}, {0, 0.03f, 0, 0.01f}};
constexpr Segment kHeliLines[] = {
    {-0.01575f, 0, -0.03825f, 0}, {0.01575f, 0, 0.13325f, 0}, {0.04f, -0.01125f, 0.04f, 0.01125f}, {0.1075f, -0.02f, 0.1075f, 0.02f}};
constexpr Segment kPtCentreLines[] = {{0, -0.0055f, 0, -0.0245f}, {0, 0.0055f, 0, 0.0245f}};
struct Rung {
  float t, w;
};
// Rungs run from t = 0 to 0.1205, the same distance DrawPtBoat moves the ladder over the full
// pitch range, so the first rung meets the centre at maximum pitch and the last one at minimum
// pitch.
constexpr Rung kPtLadder[] = {{0, 0.0375f},      {0.019f, 0.035f},  {0.038f, 0.0325f}, {0.057f, 0.03f},
                              {0.076f, 0.0275f}, {0.095f, 0.02375f}, {0.1205f, 0.02f}};
constexpr Segment kJetBombLines[] = {{0.05f, 0, 0.15f, 0}, {0.05f, -0.01667f, 0.05f, 0.01667f}, {0.1f, -0.05f, 0.1f, 0.05f}};
constexpr Segment kJetCockpit = {0.01575f, 0, 0.03825f, 0};
constexpr Segment kLockOnCorner[] = {{0.02575f, 0.02575f, 0.01f, 0.02575f}, {0.02575f, 0.02575f, 0.02575f, 0.01f}};

// The crosshair's colours go through the HUD's line and brace states; the PT boat's
// marks are an opaque red on the line state.
void BeginLines() { BeginCrosshairLines(0); }
void BeginRedLines(std::uint32_t colour) {
  BeginCrosshairLines(1);
  Device().ConstantColorValue(colour);
}

void ViewLine(float x0, float y0, float x1, float y1) { DrawViewLine(x0, y0, x1, y1); }
void ViewTriangle(float ax, float ay, float bx, float by, float cx, float cy) {
  DrawViewTriangle(ax, ay, bx, by, cx, cy);
}

// A world point in view pixels (from the view's top-left corner).
void ProjectToView(const ViewCamera& cam, const Vec3& world, float* x, float* y) {
  Vec3 c{};
  FrameTransformPoint(cam.frame.inverse, &c, world);
  float p[3] = {c.x, c.y, c.z};
  ProjectPoint(p);  // the view being drawn is the current one
  *x = p[0] - float(cam.left);
  *y = p[1] - float(cam.top);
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

// Gives 0 at the maximum pitch and 1 at the minimum, and 0 for an empty range, which avoids a
// division by zero when no world settings are loaded. The result isn't clamped, so a pitch outside
// the range moves a reticle past its normal travel.
float PitchFraction(float pitch, float pitchMin, float pitchMax) {
  const float span = pitchMax - pitchMin;
  return span != 0.0f ? (pitchMax - pitch) / span : 0.0f;
}

void DrawTank(const Reticle& r) {
  BeginLines();
  Lines(r, kTankLines, 3, float(r.cx), float(r.cy), true);
  const int o = int(0.15f * r.m);
  BeginBraceFill();
  DrawBrace(0.0f, r.cx + o, r.cy, 0.5f * r.m);
  // A negative scale flips the brace in both axes. Its outline is symmetric in y, so this amounts
  // to the left-hand mirror image of the brace above.
  DrawBrace(0.0f, r.cx - o, r.cy, -0.5f * r.m);
}

void DrawAsv(const Reticle& r, const CrosshairSubject& s) {
  // AsvModeByte also returns 5 when the vehicle yields no instance record, so an ASV without
  // readings draws nothing.
  if (!s.vehicle || s.asvMode == 5) return;
  const WorldSettings* ws = g_screen.world;
  const float pmin = ws ? ws->obj_asv.gun_pitch_min : 0.0f, pmax = ws ? ws->obj_asv.gun_pitch_max : 0.0f;
  // The reticle travels 0.42 m in height: fraction 0 puts it 0.22 m below the centre and fraction
  // 1 puts it 0.20 m above. At m = 480 that is about 105 pixels down to 96 pixels up, because y
  // grows downwards.
  const int u = int((PitchFraction(s.gunPitch, pmin, pmax) * 0.42f - 0.22f) * r.m);
  const int y = r.cy - u;
  BeginLines();
  Lines(r, kAsvLines, 4, float(r.cx), float(y), false);
  const int o = int(0.15f * r.m);
  BeginBraceFill();
  DrawBrace(0.0f, r.cx + o, y, 0.5f * r.m);
  DrawBrace(0.0f, r.cx - o, y, -0.5f * r.m);
}

void DrawHeli(const Reticle& r) {
  const float k = kDiagonal * r.m;
  BeginLines();
  for (const Segment& s : kHeliLines) {
    // Turns the segment by 45 degrees: (x, y) becomes (x - y, x + y), and kDiagonal in k restores
    // the length. Positive x then points down and to the right, and the second line mirrors it to
    // the left.
    const float ax = s.x0 - s.y0, ay = s.x0 + s.y0, bx = s.x1 - s.y1, by = s.x1 + s.y1;
    ViewLine(r.cx + k * ax, r.cy + k * ay, r.cx + k * bx, r.cy + k * by);
    ViewLine(r.cx - k * ax, r.cy + k * ay, r.cx - k * bx, r.cy + k * by);
  }
  const int q = int(kDiagonal * 0.15f * r.m);
  BeginBraceFill();
  DrawBrace(-2.3561945f, r.cx - q, r.cy + q, 0.3f * r.m);
  DrawBrace(-0.7853982f, r.cx + q, r.cy + q, 0.3f * r.m);
}

void DrawPtBoat(const Reticle& r, const CrosshairSubject& s) {
  if (!s.vehicle) return;
  const WorldSettings* ws = g_screen.world;
  const float pmin = ws ? ws->obj_ptboat.gun_pitch_min : 0.0f, pmax = ws ? ws->obj_ptboat.gun_pitch_max : 0.0f;
  // The ladder's shift in whole pixels. With m = 480 and a fraction of 0.5 it is int(28.92) = 28,
  // which leaves the rung at 0.057 only 0.64 pixels from the centre.
  const int t = int(PitchFraction(s.gunPitch, pmin, pmax) * r.m * 0.1205f);
  BeginRedLines(kRed);
  Lines(r, kPtCentreLines, 2, float(r.cx), float(r.cy), false);
  for (const Rung& rung : kPtLadder) {
    const float d = r.m * rung.t - float(t);
    // The rung within 0.0055 m of the centre turns red. Rungs are at least 0.019 m apart, so no
    // two can be red together. The state is set for each rung because the one before may have left
    // the other colour.
    if (std::fabs(d) < 0.0055f * r.m) BeginRedLines(kRed);
    else BeginLines();
    const float y = float(r.cy) + d;
    ViewLine(r.cx + 0.0125f * r.m, y, r.cx + rung.w * r.m, y);
    ViewLine(r.cx - 0.0125f * r.m, y, r.cx - rung.w * r.m, y);
  }
  BeginBraceFill();
  DrawBrace(kQuarterTurn, r.cx, r.cy - t - int(0.0375f * r.m), -0.5f * r.m);
}

// The lock-on box: while the jet is airborne and its lock on an existing target
// completes within 750 ms.
void DrawLockOnBox(const Reticle& r, Vehicle* jet) {
  ScreenHost* host = g_screen.host;
  const WorldSettings* ws = g_screen.world;
  if (!host || !host->objectByHandle || !ws || !g_currentView.camera) return;
  // A jet whose sitsOn handle still names an object is standing on something, so it gets no box.
  if (host->objectByHandle(jet->sitsOn)) return;
  const LockOnRef* lock = jet->LockOnRecord();
  if (!lock) return;
  const std::int64_t now = ws->gameTimeMs, due = lock->lockTime;
  // Leaves a remaining time of 1 to 749 ms, which keeps o below between 0 and 1.
  if (!(now < due) || due - now >= 750) return;
  GameObject* target = host->objectByHandle(lock->target);
  if (!target) return;
  const Mat34* tm = target->GetMatrix();
  if (!tm) return;
  float px = 0.0f, py = 0.0f;
  ProjectToView(*g_currentView.camera, tm->Translation(), &px, &py);
  const float o = float(due - now) * 0.0013333333f;
  // The box shrinks from about 16.6 m to m while a falls by half a turn to a quarter of pi. With
  // 375 ms left, o is 0.5 and size is 8.8 m. At the end it stands on one corner around the target.
  const float size = r.m * (15.6f * o + 1.0f);
  float a = o * kPi + kPi / 4.0f;
  BeginCrosshairLines(1);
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
    BeginLines();
    for (const Segment& g : kJetBombLines) {
      const float m = r.m;
      ViewLine(r.cx + m * g.x0, r.cy + m * g.y0, r.cx + m * g.x1, r.cy + m * g.y1);
      ViewLine(r.cx - m * g.x0, r.cy + m * g.y0, r.cx - m * g.x1, r.cy + m * g.y1);
      // Swapping x and y of the same segments gives the lower arm, and negating the result gives
      // the upper one, so one table serves all four arms.
      ViewLine(r.cx + m * g.y0, r.cy + m * g.x0, r.cx + m * g.y1, r.cy + m * g.x1);
      ViewLine(r.cx + m * g.y0, r.cy - m * g.x0, r.cx + m * g.y1, r.cy - m * g.x1);
    }
    const int f = int(0.175f * r.m);
    const float k = 0.75f * r.m;
    BeginBraceFill();
    DrawBrace(0.0f, r.cx + f, r.cy, k);
    DrawBrace(0.0f, r.cx - f, r.cy, -k);
    DrawBrace(kQuarterTurn, r.cx, r.cy + f, k);
    DrawBrace(kQuarterTurn, r.cx, r.cy - f, -k);
    return;
  }
  BeginLines();
  const float k = kDiagonal * r.m;
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2)
      ViewLine(r.cx + sx * k * kJetCockpit.x0, r.cy + sy * k * kJetCockpit.x0, r.cx + sx * k * kJetCockpit.x1,
               r.cy + sy * k * kJetCockpit.x1);
  // K is applied to x and y alike without kDiagonal, so these braces sit about 0.28 m from the
  // centre along the diagonals.
  const int K = int(0.2f * r.m);
  const float b = 0.5f * r.m;
  BeginBraceFill();
  DrawBrace(-2.3561945f, r.cx - K, r.cy + K, b);
  DrawBrace(-0.7853982f, r.cx + K, r.cy + K, b);
  DrawBrace(0.7853982f, r.cx + K, r.cy - K, b);
  DrawBrace(2.3561945f, r.cx - K, r.cy - K, b);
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
    if (angle == 0.0f) v[i][0] = s * x, v[i][1] = s * y;
    else if (angle == kQuarterTurn) v[i][0] = s * y, v[i][1] = s * x;
    else v[i][0] = s * (x * c + y * sn), v[i][1] = s * (y * c - x * sn);
    v[i][0] += float(cx);
    v[i][1] += float(cy);
  }
  constexpr int kTriangles[7][3] = {{0, 1, 4}, {1, 3, 4}, {1, 2, 3}, {0, 4, 8}, {7, 6, 5}, {8, 7, 5}, {8, 5, 0}};
  for (const auto& t : kTriangles) ViewTriangle(v[t[0]][0], v[t[0]][1], v[t[1]][0], v[t[1]][1], v[t[2]][0], v[t[2]][1]);
}

void DrawCrosshairFor(const CrosshairSubject& subject, View* view) {
  if (!view || (subject.cameraMode != 3 && subject.cameraMode != 6)) return;
  const ViewCamera& cam = view->camera;
  const int w = cam.right - cam.left + 1, h = cam.bottom - cam.top + 1;
  if (w <= 0 || h <= 0) return;
  HudClipToView();
  // Camera edges are inclusive, hence the + 1 above: left 0 and right 639 make 640 pixels. A 640
  // by 480 view gives m = 480 and the centre (320, 240).
  const Reticle r{float(w < h ? w : h), w / 2, h / 2};
  switch (subject.vehicleKind) {
    case kObjectTank: DrawTank(r); break;
    case kObjectAsv: DrawAsv(r, subject); break;
    case kObjectHeli: DrawHeli(r); break;
    case kObjectPtBoat: DrawPtBoat(r, subject); break;
    case kObjectJet: DrawJet(r, subject); break;
    default: return;  // the jeep and anything else: no reticle
  }
  EndHudPrimitives();
}

bool ReadCrosshairSubject(LocalPlayer* player, CrosshairSubject* out) {
  // A true result doesn't promise a vehicle: out->vehicle stays null when the handle names no
  // object of the right kind. The tank and heli reticles are drawn even then, while the ASV, PT
  // boat and jet ones need it.
  if (!player || !player->camera || !out) return false;
  *out = CrosshairSubject{};
  out->vehicleKind = player->vehicleType;
  out->cameraMode = player->camera->mode;
  ScreenHost* host = g_screen.host;
  GameObject* object = host && host->objectByHandle && player->vehicle ? host->objectByHandle(player->vehicle) : nullptr;
  // Only a vehicle of the kind the player holds is read as one.
  if (object && object->type == std::uint32_t(out->vehicleKind) && object->type >= kObjectHeli &&
      object->type <= kObjectAsv)
    out->vehicle = static_cast<Vehicle*>(object);
  if (out->vehicle && out->vehicleKind == kObjectAsv) {
    out->gunPitch = AsvGunPitch(out->vehicle);
    out->asvMode = AsvModeByte(out->vehicle);
  } else if (out->vehicle && out->vehicleKind == kObjectPtBoat) {
    out->gunPitch = PtBoatGunPitch(out->vehicle);
  }
  return true;
}

void DrawCrosshair(LocalPlayer* player, View* view) {
  if (!player || !view || crosshairsHidden) return;
  CrosshairSubject subject;
  if (!ReadCrosshairSubject(player, &subject)) return;
  DrawCrosshairFor(subject, view);
}
