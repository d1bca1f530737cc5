// The OpenGL module's immediate-mode 2D drawing: backdrops, the line window's lines,
// sky objects, the HUD, reticle and radar-icon primitives, map-screen panels, glyph
// and tally rectangles, the text colour stack and the fade and tint quad.
//
// Everything draws in screen pixels under the 2D projection of the display (origin
// top left, y down). The screen-module core keeps the values read here up to date:
// the view being drawn, the HUD origin, the icon colour and the map scale and origin.
#pragma once

#include <cstdint>

struct GlTexture;

// The view being drawn: its pixel origin and size.
struct GlViewArea {
  float originX = 0.0f;
  float originY = 0.0f;
  float width = 640.0f;
  float height = 480.0f;
};

// The core's HUD values: the HUD origin, the current icon colour (0..1), the map
// scale (map size in pixels / 640) with the map origin, and the 2D line clip box
// (left, top, right, bottom) that every HUD begin resets to the view.
struct GlHudState {
  float originX = 0.0f;
  float originY = 0.0f;
  float iconColor[3] = {1.0f, 1.0f, 1.0f};
  float mapScale = 1.0f;
  float mapOriginX = 0.0f;
  float mapOriginY = 0.0f;
  float lineClip[4] = {0.0f, 0.0f, 640.0f, 480.0f};
  std::uint32_t crosshairColor = 0x00FF00;       // xhair_color, 0x00RRGGBB
  std::uint32_t crosshairBraceColor = 0x00FF00;  // xhair_brace_color
};

extern GlViewArea g_glView;
extern GlHudState g_glHud;

// One corner of a sky object's triangle: projected screen x, y and texture s, t.
struct GlSkyCorner {
  float x, y, s, t;
};

// 0 drawn, 1 nothing drawn (a static backdrop after its redraw frames).
int DrawBackdropGl(GlTexture* texture, int textureWidth, int textureHeight, int isStatic);
void DrawLineGl(std::uint32_t colour, float x0, float y0, float x1, float y1);

void BeginSkyObjects();
void EndSkyObjects();
// Triangles of a sky object, three corners each in drawing order, under the tint
// 0x00RRGGBB and the transparency (0 opaque, 1 invisible).
void DrawSkyObjectGl(GlTexture* texture, std::uint32_t tint, float transparency, const GlSkyCorner* corners,
                     int triangles);

void HudLinesBegin(int highlight);
void HudLine(float x0, float y0, float x1, float y1);
void HudTrianglesBegin();
void HudTriangle(float x0, float y0, float x1, float y1, float x2, float y2);
void HudEnd();
void IconOutlineBegin();
void IconFillColor(std::uint32_t colour);
void IconFilledTriangle(float x0, float y0, float x1, float y1, float x2, float y2);
void IconEnd();
void MapOverlayLine(float x0, float y0, float x1, float y1);
void IconLine(float x0, float y0, float x1, float y1);

void DrawPanelRectGl(int x, int y, int w, int h, std::uint32_t fill, std::uint32_t line);
void DrawPanelPieceGl(float x, float y, float w, float h, std::uint32_t fill, std::uint32_t line, float offsetX,
                      float offsetY, float scale);
void DrawTexturedQuadGl(float x, float y, float w, float h, float u, float v, float du, float dv, float scale);
// Inside the caller's GL_QUADS; nothing for a rectangle wholly outside the view.
void DrawScreenRectGl(float x, float y, float w, float h, float s, float t, float ds, float dt);
void DrawScreenRectTexelGl(float x, float y, float w, float h, float u, float v, float du, float dv);

// The text colour (0xAARRGGBB) and its 8-deep stack.
inline constexpr int kTextColorStackDepth = 8;
std::uint32_t CurrentTextColor();
void SetTextColorGl(std::uint32_t colour);
void PushTextColor();
void PopTextColor();
int TextColorDepth();
void ResetTextColors();

// The fade quad from (x0, y0) to (x1, y1): alpha = level (linear) or 2 l - l^2.
void DrawFadeOverlayGl(int x0, int y0, int x1, int y1, float level, int linear);
// The alpha byte the fade quad is drawn with.
int FadeAlpha(float level, int linear);
