// The OpenGL 2D drawing: fades, backdrops, glyph rectangles in the view, the text
// colour stack, panels and the HUD lines, read back from a headless context.
#include <GL/gl.h>

#include "tests/opengl/gl_test_support.h"

namespace gltest {
namespace {

class GlDrawTest : public GlScreenTest {
 protected:
  GlTexture* White() {
    WriteGraphic("White.tga", Tga(Solid(8, 8, 0xFFFFFFFF), 24));
    GlTexture* t = nullptr;
    EXPECT_EQ(GlTextureAdd("White", &t, 0), kResultOk);
    return t;
  }
};

TEST_F(GlDrawTest, FadeAlphaLinearAndCurved) {
  EXPECT_EQ(FadeAlpha(0.5f, 0), 191);
  EXPECT_EQ(FadeAlpha(0.5f, 1), 128);
  EXPECT_EQ(FadeAlpha(1.0f, 0), 255);
  EXPECT_EQ(FadeAlpha(0.0f, 1), 0);

  // Over white, the fade darkens by its alpha.
  ClearTo(1, 1, 1);
  DrawFadeOverlayGl(0, 0, 320, 480, 0.5f, 0);
  DrawFadeOverlayGl(320, 0, 640, 480, 0.5f, 1);
  const std::uint32_t curved = PixelAt(100, 100) & 0xFF, linear = PixelAt(500, 100) & 0xFF;
  EXPECT_NEAR(int(curved), 255 - 191, 2);
  EXPECT_NEAR(int(linear), 255 - 128, 2);
  GLboolean blend = GL_TRUE;
  glGetBooleanv(GL_BLEND, &blend);
  EXPECT_FALSE(blend);
}

TEST_F(GlDrawTest, ScreenUpdateFadesTheWholeScreenOverTheViews) {
  static float fade = 0.0f;
  g_gl.hooks.fadeLevel = [] { return fade; };
  g_gl.hooks.drawViews = [] {
    // One view in the top-left corner leaves its scissor box behind.
    ClearTo(1, 1, 1);
    SetViewScissor(0, 0, 100, 100);
    g_gl.host->swapPending = 1;
  };
  fade = 0.5f;
  ASSERT_EQ(GlScreenUpdate(), kResultOk);
  EXPECT_EQ(host_.swapPending, 0);
  // Under the offscreen driver the drawing stays readable after the swap.
  EXPECT_NEAR(int(PixelAt(50, 50) & 0xFF), 127, 2);
  EXPECT_NEAR(int(PixelAt(400, 300) & 0xFF), 127, 2);

  fade = 1.0f;  // black, no view drawn
  ASSERT_EQ(GlScreenUpdate(), kResultOk);
  EXPECT_EQ(PixelAt(50, 50), 0u);
  EXPECT_EQ(PixelAt(400, 300), 0u);

  fade = 0.01f;  // no fade quad
  ASSERT_EQ(GlScreenUpdate(), kResultOk);
  EXPECT_EQ(PixelAt(400, 300), 0xFFFFFFu);
}

TEST_F(GlDrawTest, BackdropIsOneTexelAPixelFromTheTopLeft) {
  Picture p = Solid(64, 64, 0xFF0000FF);
  for (int x = 0; x < 64; ++x) p.at(x, 0) = 0xFFFF0000;  // top row red
  for (int y = 0; y < 64; ++y) p.at(0, y) = 0xFF00FF00;  // left column green
  WriteGraphic("Back.tga", Tga(p, 24));
  GlTexture* t = nullptr;
  ASSERT_EQ(GlTextureAdd("Back", &t, 0), kResultOk);
  ClearTo(0, 0, 0);
  g_glView = GlViewArea{100, 50, 32, 32};
  g_gl.redrawCounter = 3;
  EXPECT_EQ(DrawBackdropGl(t, 64, 64, 1), 0);
  EXPECT_EQ(PixelAt(100, 51), 0x00FF00u);
  EXPECT_EQ(PixelAt(110, 50), 0xFF0000u);
  EXPECT_EQ(PixelAt(110, 60), 0x0000FFu);
  EXPECT_EQ(PixelAt(140, 60), 0u);  // outside the view's 32 x 32

  // A static backdrop after its redraw frames: nothing drawn, no swap asked.
  ClearTo(0, 0, 0);
  g_gl.redrawCounter = 0;
  EXPECT_EQ(DrawBackdropGl(t, 64, 64, 1), 1);
  EXPECT_EQ(PixelAt(110, 60), 0u);
  EXPECT_EQ(DrawBackdropGl(t, 64, 64, 0), 0);
  EXPECT_EQ(PixelAt(110, 60), 0x0000FFu);
}

TEST_F(GlDrawTest, GlyphRectanglesSitInTheViewAndOutsideOnesAreDropped) {
  GlTexture* white = White();
  ClearTo(0, 0, 0);
  g_glView = GlViewArea{200, 100, 100, 100};
  GlTextureSelect(white);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor3ub(255, 255, 0);
  glBegin(GL_QUADS);
  DrawScreenRectGl(0, 0, 8, 8, 0, 0, 1, 1);              // the view's top-left corner
  DrawScreenRectGl(-9, 20, 8, 8, 0, 0, 1, 1);            // wholly left of the view
  DrawScreenRectTexelGl(50, 50, 4, 4, 128, 0, 64, 64);   // texel units
  glEnd();
  EXPECT_EQ(PixelAt(200, 100), 0xFFFF00u);
  EXPECT_EQ(PixelAt(207, 107), 0xFFFF00u);
  EXPECT_EQ(PixelAt(208, 100), 0u);
  EXPECT_EQ(PixelAt(195, 124), 0u);
  EXPECT_EQ(PixelAt(251, 151), 0xFFFF00u);
}

TEST_F(GlDrawTest, TextColourStackHoldsEight) {
  EXPECT_EQ(CurrentTextColor(), 0x00FFFFFFu);
  for (int i = 0; i < 9; ++i) {
    SetTextColorGl(0xFF000000u | std::uint32_t(i));
    PushTextColor();
  }
  EXPECT_EQ(TextColorDepth(), 8);
  SetTextColorGl(0xFF123456u);
  PopTextColor();
  EXPECT_EQ(CurrentTextColor(), 0xFF000007u);  // the ninth push was ignored
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[2], 7.0f / 255.0f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
  for (int i = 0; i < 10; ++i) PopTextColor();  // below empty: nothing
  EXPECT_EQ(TextColorDepth(), 0);
  EXPECT_EQ(CurrentTextColor(), 0xFF000000u);
}

TEST_F(GlDrawTest, PanelsAndHudLines) {
  ClearTo(0, 0, 0);
  DrawPanelRectGl(10, 10, 40, 20, 0xFF0000, 0x00FF00);
  EXPECT_NEAR(int(PixelAt(30, 20) >> 16), 128, 2);  // fill at alpha 128 over black
  EXPECT_EQ(PixelAt(30, 10), 0x00FF00u);               // outline

  g_glView = GlViewArea{100, 100, 200, 200};
  DrawPanelPieceGl(20, 20, 40, 40, 0x0000FF, 0xFFFFFF, 5, 5, 2.0f);
  EXPECT_NEAR(int(PixelAt(120, 120) & 0xFF), 128, 2);  // (20/2 + 100 + 5) .. + 20
  EXPECT_EQ(PixelAt(104, 120), 0u);

  g_glHud.originX = 300;
  g_glHud.originY = 300;
  g_glHud.crosshairColor = 0x00FF00;
  HudLinesBegin(1);  // highlighted: magenta
  HudLine(0.5f, 10.5f, 40.5f, 10.5f);
  HudEnd();
  EXPECT_NEAR(int(PixelAt(320, 310) >> 16), 128, 2);
  EXPECT_NEAR(int(PixelAt(320, 310) & 0xFF), 128, 2);
  EXPECT_EQ(g_glHud.lineClip[0], 100.0f);  // the begin reset the clip box to the view
  EXPECT_EQ(g_glHud.lineClip[3], 300.0f);
  EXPECT_FALSE(Printed("ERROR: GL!"));
  CheckGlError();
  EXPECT_FALSE(Printed("ERROR: GL!"));
}

TEST_F(GlDrawTest, SkyObjectDrawsEveryTriangleTinted) {
  GlTexture* white = White();
  ClearTo(0, 0, 0);
  BeginSkyObjects();
  const GlSkyCorner corners[6] = {{10, 10, 0, 0},  {10, 50, 0, 1},  {50, 10, 1, 0},
                                  {100, 10, 0, 0}, {100, 50, 0, 1}, {140, 10, 1, 0}};
  DrawSkyObjectGl(white, 0xFF8000, 0.0f, corners, 2);
  EndSkyObjects();
  EXPECT_EQ(PixelAt(15, 15), 0xFF8000u);
  EXPECT_EQ(PixelAt(105, 15), 0xFF8000u);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

}  // namespace
}  // namespace gltest
