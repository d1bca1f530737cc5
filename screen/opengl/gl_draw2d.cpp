/*
 * Draws flat shapes in screen pixels with immediate-mode OpenGL, placed by the view in g_glView
 * and the HUD and map values in g_glHud. Some functions open and close their own glBegin batch,
 * while DrawLineGl, HudLine, HudTriangle, MapOverlayLine, IconLine and DrawScreenRectGl only emit
 * vertices and need a batch already open. HUD shapes therefore run from a begin call through their
 * vertices to HudEnd. GL state set by one call stays for the next, so the order of calls matters.
 * The text colour and its stack are kept apart, in file-local variables.
 */
#include "screen/opengl/gl_draw2d.h"

#include <GL/gl.h>

#include <cmath>

#include "screen/opengl/gl_display.h"
#include "screen/opengl/gl_textures.h"

GlViewArea g_glView;
GlHudState g_glHud;

namespace {

std::uint32_t s_textColor = 0x00FFFFFF;
std::uint32_t s_textStack[kTextColorStackDepth];
int s_textDepth = 0;

// The cast keeps the low byte, so 0x123456 splits into 0x12, 0x34 and 0x56, and anything above the
// red byte is dropped.
GLubyte Red(std::uint32_t c) { return GLubyte(c >> 16); }
GLubyte Green(std::uint32_t c) { return GLubyte(c >> 8); }
GLubyte Blue(std::uint32_t c) { return GLubyte(c); }

// Stores edges, not a size: a view at x 100 that is 640 wide gives left 100 and right 740.
void ResetLineClip() {
  g_glHud.lineClip[0] = g_glView.originX;
  g_glHud.lineClip[1] = g_glView.originY;
  g_glHud.lineClip[2] = g_glView.originX + g_glView.width;
  g_glHud.lineClip[3] = g_glView.originY + g_glView.height;
}

void BlendOn() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Scales first and then moves, so the origin is in screen pixels: 100 at scale 0.5 with origin 20
// lands on 70.
void MapVertex(float x, float y) {
  glVertex2f(x * g_glHud.mapScale + g_glHud.mapOriginX, y * g_glHud.mapScale + g_glHud.mapOriginY);
}

}  // namespace

int DrawBackdropGl(GlTexture* texture, int textureWidth, int textureHeight, int isStatic) {
  glEnable(GL_TEXTURE_2D);
  // Leaves before the depth test is touched, but texturing has already been switched on for the
  // caller.
  if (isStatic && g_gl.redrawCounter < 1) return 1;
  GlTextureSelect(texture);
  // One texel covers one pixel: a 640 wide view over a 1024 wide texture ends at s = 0.625. A size
  // of zero or less takes the whole texture instead of dividing by it.
  const float s1 = textureWidth > 0 ? g_glView.width / float(textureWidth) : 1.0f;
  const float t1 = textureHeight > 0 ? g_glView.height / float(textureHeight) : 1.0f;
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // With the depth test off GL writes no depth either, so the backdrop cannot hide what is drawn
  // after it.
  glDisable(GL_DEPTH_TEST);
  const float x0 = g_glView.originX, y0 = g_glView.originY;
  const float x1 = x0 + g_glView.width, y1 = y0 + g_glView.height;
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(x0, y0);
  glTexCoord2f(0.0f, t1);
  glVertex2f(x0, y1);
  glTexCoord2f(s1, t1);
  glVertex2f(x1, y1);
  glTexCoord2f(s1, 0.0f);
  glVertex2f(x1, y0);
  glEnd();
  glEnable(GL_DEPTH_TEST);
  return 0;
}

// Belongs inside the caller's GL_LINES batch; colour may change between vertices there, so each
// line can have its own.
void DrawLineGl(std::uint32_t colour, float x0, float y0, float x1, float y1) {
  glColor3ub(Red(colour), Green(colour), Blue(colour));
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
}

// Sky triangles show whichever way they wind, and neither test nor change the depth buffer.
// EndSkyObjects must follow to bring culling and depth back.
void BeginSkyObjects() {
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glColor4ub(255, 255, 255, 128);
}

void EndSkyObjects() {
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  // Blending stays on after the sky, unlike after HudEnd or IconEnd.
  BlendOn();
}

void DrawSkyObjectGl(GlTexture* texture, std::uint32_t tint, float transparency, const GlSkyCorner* corners,
                     int triangles) {
  if (!corners || triangles <= 0) return;
  GlTextureSelect(texture);
  glEnable(GL_TEXTURE_2D);
  BlendOn();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Transparency 0.25 rounds to 64 and gives alpha 191. The clamp comes before the narrowing to a
  // byte, where -1 would otherwise wrap to 255.
  long alpha = 255 - std::lround(double(transparency) * 255.0);
  if (alpha < 0) alpha = 0;
  if (alpha > 255) alpha = 255;
  glColor4ub(Red(tint), Green(tint), Blue(tint), GLubyte(alpha));
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < triangles * 3; ++i) {
    glTexCoord2f(corners[i].s, corners[i].t);
    glVertex2f(corners[i].x, corners[i].y);
  }
  glEnd();
}

// Blending and colour are set before glBegin because GL refuses glEnable and glBlendFunc inside a
// batch. The batch stays open for HudLine until HudEnd.
void HudLinesBegin(int highlight) {
  ResetLineClip();
  GlTextureSelect(nullptr);
  BlendOn();
  const std::uint32_t c = highlight ? 0xFF00FF : g_glHud.crosshairColor;
  glColor4ub(Red(c), Green(c), Blue(c), 128);
  glBegin(GL_LINES);
}

void HudLine(float x0, float y0, float x1, float y1) {
  glVertex2f(x0 + g_glHud.originX, y0 + g_glHud.originY);
  glVertex2f(x1 + g_glHud.originX, y1 + g_glHud.originY);
}

void HudTrianglesBegin() {
  ResetLineClip();
  GlTextureSelect(nullptr);
  BlendOn();
  const std::uint32_t c = g_glHud.crosshairBraceColor;
  glColor4ub(Red(c), Green(c), Blue(c), 128);
  glBegin(GL_TRIANGLES);
}

void HudTriangle(float x0, float y0, float x1, float y1, float x2, float y2) {
  glVertex2f(x0 + g_glHud.originX, y0 + g_glHud.originY);
  glVertex2f(x1 + g_glHud.originX, y1 + g_glHud.originY);
  glVertex2f(x2 + g_glHud.originX, y2 + g_glHud.originY);
}

// glEnd has to come first, since the state change after it is not allowed inside an open batch.
void HudEnd() {
  glEnd();
  glDisable(GL_BLEND);
  GlTextureSelect(nullptr);
}

// Leaves an opaque black GL_LINES batch open. IconEnd has no glEnd; HudEnd does.
void IconOutlineBegin() {
  ResetLineClip();
  GlTextureSelect(nullptr);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glColor3ub(0, 0, 0);
  glBegin(GL_LINES);
}

// Sets state only and opens no batch, because IconFilledTriangle wraps each triangle in its own.
// The colour holds for all triangles until something changes it.
void IconFillColor(std::uint32_t colour) {
  ResetLineClip();
  GlTextureSelect(nullptr);
  BlendOn();
  glDisable(GL_ALPHA_TEST);
  glColor4ub(Red(colour), Green(colour), Blue(colour), 128);
}

void IconFilledTriangle(float x0, float y0, float x1, float y1, float x2, float y2) {
  glBegin(GL_TRIANGLES);
  HudTriangle(x0, y0, x1, y1, x2, y2);
  glEnd();
}

void IconEnd() {
  glDisable(GL_BLEND);
  GlTextureSelect(nullptr);
}

// Alpha 0.5 shows as half transparent only while blending is on, which the caller decides along
// with the open GL_LINES batch.
void MapOverlayLine(float x0, float y0, float x1, float y1) {
  glColor4f(g_glHud.iconColor[0], g_glHud.iconColor[1], g_glHud.iconColor[2], 0.5f);
  MapVertex(x0, y0);
  MapVertex(x1, y1);
}

void IconLine(float x0, float y0, float x1, float y1) {
  glColor4f(g_glHud.iconColor[0], g_glHud.iconColor[1], g_glHud.iconColor[2], 1.0f);
  MapVertex(x0, y0);
  MapVertex(x1, y1);
}

void DrawPanelRectGl(int x, int y, int w, int h, std::uint32_t fill, std::uint32_t line) {
  BlendOn();
  GlTextureSelect(nullptr);
  glColor4ub(Red(fill), Green(fill), Blue(fill), 128);
  glRecti(x, y, x + w, y + h);
  // The border is drawn after the fill and without blending, so it covers the fill's edge in full
  // colour. Blending is left off on return.
  glDisable(GL_BLEND);
  glColor3ub(Red(line), Green(line), Blue(line));
  glBegin(GL_LINE_LOOP);
  glVertex2i(x, y);
  glVertex2i(x + w, y);
  glVertex2i(x + w, y + h);
  glVertex2i(x, y + h);
  glEnd();
}

void DrawPanelPieceGl(float x, float y, float w, float h, std::uint32_t fill, std::uint32_t line, float offsetX,
                      float offsetY, float scale) {
  // Sizes are divided by the scale, so 100 at scale 0.5 becomes 200 pixels, and zero must be
  // refused. The offsets are added after the division and are plain pixels.
  if (scale == 0.0f) return;
  const int px = int(std::lround(x / scale + g_glView.originX + offsetX));
  const int py = int(std::lround(y / scale + g_glView.originY + offsetY));
  const int pw = int(std::lround(w / scale));
  const int ph = int(std::lround(h / scale));
  DrawPanelRectGl(px, py, pw, ph, fill, line);
}

void DrawTexturedQuadGl(float x, float y, float w, float h, float u, float v, float du, float dv, float scale) {
  if (scale == 0.0f) return;
  const float x0 = x / scale + g_glView.originX, y0 = y / scale + g_glView.originY;
  const float x1 = (x + w) / scale + g_glView.originX, y1 = (y + h) / scale + g_glView.originY;
  // Texture positions are given in texels of a 256 unit side: u 64 with du 32 runs from 0.25 to
  // 0.375.
  const float s0 = u / 256.0f, s1 = (u + du) / 256.0f, t0 = v / 256.0f, t1 = (v + dv) / 256.0f;
  glColor3ub(255, 255, 255);
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0);
  glVertex2f(x0, y0);
  glTexCoord2f(s0, t1);
  glVertex2f(x0, y1);
  glTexCoord2f(s1, t1);
  glVertex2f(x1, y1);
  glTexCoord2f(s1, t0);
  glVertex2f(x1, y0);
  glEnd();
}

void DrawScreenRectGl(float x, float y, float w, float h, float s, float t, float ds, float dt) {
  // Compared before the view origin is added, as x and y are relative to the view. A 16 wide
  // rectangle is dropped at x -17 but kept at -16; one partly outside is sent whole, not cut.
  if (x < -w || y < -h || x > g_glView.width || y > g_glView.height) return;
  const float x0 = g_glView.originX + x, y0 = g_glView.originY + y;
  glTexCoord2f(s, t);
  glVertex2f(x0, y0);
  glTexCoord2f(s, t + dt);
  glVertex2f(x0, y0 + h);
  glTexCoord2f(s + ds, t + dt);
  glVertex2f(x0 + w, y0 + h);
  glTexCoord2f(s + ds, t);
  glVertex2f(x0 + w, y0);
}

void DrawScreenRectTexelGl(float x, float y, float w, float h, float u, float v, float du, float dv) {
  DrawScreenRectGl(x, y, w, h, u / 256.0f, v / 256.0f, du / 256.0f, dv / 256.0f);
}

std::uint32_t CurrentTextColor() { return s_textColor; }

void SetTextColorGl(std::uint32_t colour) {
  s_textColor = colour;
  glColor4ub(Red(colour), Green(colour), Blue(colour), GLubyte(colour >> 24));
}

// With eight colours saved, a further push is dropped and the stack stays as it is.
void PushTextColor() {
  if (s_textDepth < kTextColorStackDepth) s_textStack[s_textDepth++] = s_textColor;
}

void PopTextColor() {
  if (s_textDepth == 0) return;
  const std::uint32_t popped = s_textStack[--s_textDepth];
  // The GL colour is set again only when the restored one differs from the current one.
  if (popped != s_textColor) SetTextColorGl(popped);
}

int TextColorDepth() { return s_textDepth; }

// Changes only the stored values; GL's own current colour stays until the next SetTextColorGl.
void ResetTextColors() {
  s_textColor = 0x00FFFFFF;
  s_textDepth = 0;
}

int FadeAlpha(float level, int linear) {
  const double l = level;
  // The curve darkens faster at first: level 0.5 gives 0.75 and alpha 191, where linear gives 128.
  double a = linear ? l : 2.0 * l - l * l;
  if (a < 0.0) a = 0.0;
  if (a > 1.0) a = 1.0;
  return int(std::lround(a * 255.0));
}

void DrawFadeOverlayGl(int x0, int y0, int x1, int y1, float level, int linear) {
  // The quad passes at any depth and writes none, so it covers the whole picture without
  // disturbing the depth buffer. Afterwards fixed values are set, not the ones found on entry.
  glDepthFunc(GL_ALWAYS);
  GlTextureSelect(nullptr);
  BlendOn();
  glDepthMask(GL_FALSE);
  glColor4ub(0, 0, 0, GLubyte(FadeAlpha(level, linear)));
  glBegin(GL_QUADS);
  glVertex2i(x0, y0);
  glVertex2i(x0, y1);
  glVertex2i(x1, y1);
  glVertex2i(x1, y0);
  glEnd();
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}
