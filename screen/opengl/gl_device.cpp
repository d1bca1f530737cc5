// The OpenGL module's drawing device: every board call of the screen-module core in
// its OpenGL form. Screen, buffers, clip window and depth go to the display; colour
// and alpha combine become the vertex colour (the products the board forms from its
// constant and iterated colours are formed here) times the texture under
// GL_MODULATE; chroma keys become the alpha test on the texture's alpha; alpha-
// controlled lighting draws a second time over the texels of the alpha bit; triangles,
// lines and polygons are drawn in immediate mode at their screen pixels, with the
// vertex's 1/w as the clip w so that textures are mapped in perspective. Texture
// memory has no OpenGL form: the texture store's objects are bound instead.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>

#include "interface/screen_host.h"
#include "platform/display/window.h"
#include "screen/core/module/device.h"
#include "screen/opengl/gl_device.h"
#include "screen/opengl/gl_display.h"
#include "screen/opengl/gl_textures.h"

namespace {

// A colour (or alpha) term: the texture or not, times a product formed per vertex.
enum Factor { kFactorOne, kFactorZero, kFactorConstant, kFactorIterated, kFactorOneMinusLocalAlpha };
struct Term {
  bool texture = false;
  Factor factor = kFactorIterated;
  Factor local = kFactorIterated;  // for kFactorOneMinusLocalAlpha, and a second product
  bool product = false;            // factor times local (both CPU terms)
};

struct DeviceGlState {
  Term colour;
  Term alpha;
  std::uint32_t constant = 0xFFFFFFFF;  // 0xAARRGGBB
  bool depthOn = false;
  bool blend = false;
  bool chroma = false;
  bool itrgb = false;  // alpha-controlled lighting: texels of the alpha bit take the constant colour
  DeviceErrorCallback errorCallback = nullptr;
};
DeviceGlState s_dev;

GLenum CompareToGl(int function) { return GLenum(GL_NEVER + std::clamp(function, 0, 7)); }

// The board's blend factors; 2 and 6 name the other side's colour.
GLenum BlendToGl(int b, bool source) {
  switch (b) {
    case 0: return GL_ZERO;
    case 1: return GL_SRC_ALPHA;
    case 2: return source ? GL_DST_COLOR : GL_SRC_COLOR;
    case 3: return GL_DST_ALPHA;
    case 4: return GL_ONE;
    case 5: return GL_ONE_MINUS_SRC_ALPHA;
    case 6: return source ? GL_ONE_MINUS_DST_COLOR : GL_ONE_MINUS_SRC_COLOR;
    case 7: return GL_ONE_MINUS_DST_ALPHA;
    default: return GL_ONE;
  }
}

Factor LocalFactor(int local) { return local == kDevCombineLocalConstant ? kFactorConstant : kFactorIterated; }

Term CombineTerm(int function, int factor, int local, int other) {
  Term t;
  if (function == 0) {  // zero
    t.factor = kFactorZero;
    return t;
  }
  if (function == kDevCombineFuncLocal) {
    t.factor = LocalFactor(local);
    return t;
  }
  // Scale other: other times the factor.
  Factor otherFactor = kFactorOne;
  if (other == kDevCombineOtherTexture) t.texture = true;
  else otherFactor = other == kDevCombineOtherConstant ? kFactorConstant : kFactorIterated;
  Factor scale = kFactorOne;
  switch (factor) {
    case kDevCombineFactorZero: scale = kFactorZero; break;
    case kDevCombineFactorLocal: scale = LocalFactor(local); break;
    case kDevCombineFactorOneMinusLocalAlpha: scale = kFactorOneMinusLocalAlpha; break;
    default: scale = kFactorOne; break;
  }
  t.factor = otherFactor;
  t.local = scale;
  t.product = true;
  return t;
}

float Channel(std::uint32_t c, int shift) { return float((c >> shift) & 0xFF) / 255.0f; }

float FactorValue(Factor f, float constant, float iterated, float constAlpha, float iterAlpha, bool localConstant) {
  switch (f) {
    case kFactorOne: return 1.0f;
    case kFactorZero: return 0.0f;
    case kFactorConstant: return constant;
    case kFactorIterated: return iterated;
    case kFactorOneMinusLocalAlpha: return 1.0f - (localConstant ? constAlpha : iterAlpha);
  }
  return 1.0f;
}

float TermValue(const Term& t, float constant, float iterated, float constAlpha, float iterAlpha) {
  const bool localConstant = t.local == kFactorConstant;
  float v = FactorValue(t.factor, constant, iterated, constAlpha, iterAlpha, localConstant);
  if (t.product) v *= FactorValue(t.local, constant, iterated, constAlpha, iterAlpha, localConstant);
  return std::clamp(v, 0.0f, 1.0f);
}

const GlTexture* CurrentTexture() {
  return g_gl.host ? reinterpret_cast<const GlTexture*>(g_gl.host->currentTexture) : nullptr;
}

// Texture coordinates of the board span 0..256 along the longer side of the texture.
void TexScale(float& su, float& sv) {
  su = sv = 1.0f / 256.0f;
  const GlTexture* t = CurrentTexture();
  if (!t || t->width <= 0 || t->height <= 0) return;
  const float longer = float(std::max(t->width, t->height));
  su = longer / (256.0f * float(t->width));
  sv = longer / (256.0f * float(t->height));
}

bool Textured() { return s_dev.colour.texture || s_dev.alpha.texture || s_dev.chroma; }

// The texture stage: colour is texture times the vertex colour (or the vertex colour
// alone); alpha is what blending and the colour key need: the texture's key alpha
// for a keyed draw, times the vertex alpha when it blends.
// The combine stage last set here. A repeat of the same stage makes no calls: the
// driver checks its whole state again after any stage call, even of the same value,
// and text draws hundreds of small triangles with one stage. Other drawing of the
// module sets only the texture switch and the plain environment mode (never the
// combine terms), so those two are asked of OpenGL itself rather than remembered.
struct TextureStage {
  bool textured = false;
  bool colourTexture = false;
  int alphaForm = 0;  // 0 vertex alpha, 1 texture alpha, 2 texture times vertex alpha
  bool operator==(const TextureStage&) const = default;
};
TextureStage s_stage;
bool s_stageSet = false;

bool StageStillSet(const TextureStage& want) {
  if (!s_stageSet || !(want == s_stage)) return false;
  if (!want.textured) return glIsEnabled(GL_TEXTURE_2D) == GL_FALSE;
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  return glIsEnabled(GL_TEXTURE_2D) == GL_TRUE && mode == GL_COMBINE;
}

// `bitPass`: the texels of the alpha bit again, picked by the alpha test on the texture's alpha.
void BeginDraw(GLenum mode, bool bitPass = false) {
  TextureStage want;
  want.textured = Textured();
  if (want.textured) {
    want.colourTexture = s_dev.colour.texture;
    const bool textureAlpha = s_dev.alpha.texture || s_dev.chroma || bitPass;
    want.alphaForm = !textureAlpha ? 0 : !s_dev.blend ? 1 : 2;
  }
  if (StageStillSet(want)) {
    glBegin(mode);
    return;
  }
  s_stage = want;
  s_stageSet = true;
  if (!want.textured) {
    glDisable(GL_TEXTURE_2D);
    glBegin(mode);
    return;
  }
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  if (want.colourTexture) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
  } else {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
  }
  if (want.alphaForm == 0) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR);
  } else if (want.alphaForm == 1) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
  } else {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
  }
  glBegin(mode);
}

void Emit(const DeviceVertex& v, float su, float sv, float offset) {
  const float cr = Channel(s_dev.constant, 16), cg = Channel(s_dev.constant, 8), cb = Channel(s_dev.constant, 0);
  const float ca = Channel(s_dev.constant, 24);
  const float ir = std::clamp(v.r / 255.0f, 0.0f, 1.0f), ig = std::clamp(v.g / 255.0f, 0.0f, 1.0f);
  const float ib = std::clamp(v.b / 255.0f, 0.0f, 1.0f), ia = std::clamp(v.a / 255.0f, 0.0f, 1.0f);
  glColor4f(TermValue(s_dev.colour, cr, ir, ca, ia), TermValue(s_dev.colour, cg, ig, ca, ia),
            TermValue(s_dev.colour, cb, ib, ca, ia), TermValue(s_dev.alpha, ca, ia, ca, ia));
  const float oow = v.oow > 1e-12f ? v.oow : 1e-12f;
  const float w = 1.0f / oow;
  if (Textured()) glTexCoord4f(v.tmu[0].sow * su, v.tmu[0].tow * sv, 0.0f, v.tmu[0].oow > 0.0f ? v.tmu[0].oow : oow);
  // Depth grows with w: nearer vertices (1/w up to 2) have the lower depth.
  const float zNdc = 1.0f - 2.0f * std::min(oow * 0.5f, 1.0f);
  glVertex4f((v.x + offset) * w, (v.y + offset) * w, -zNdc * w, w);
}

// Alpha-controlled lighting. On the board a texel whose alpha bit is set takes the
// constant colour as its local colour in place of the iterated one. A picture whose
// alpha is that bit has texture alpha 1 where it is set and 1/15 (0 for the key)
// elsewhere, so an opaque draw of the iterated colour times the texture is drawn
// twice: every texel by the iterated colour, then those of alpha 0.5 and more (the
// bit of a filtered texel) again with the constant colour in the iterated one's
// place, at the same depth.
bool SplitsLighting() {
  const Term& c = s_dev.colour;
  if (!s_dev.itrgb || s_dev.blend || !c.texture) return false;
  if (c.factor != kFactorIterated && !(c.product && c.local == kFactorIterated)) return false;
  const GlTexture* t = CurrentTexture();
  return t && t->alphaBit;
}

Factor LitByConstant(Factor f) { return f == kFactorIterated ? kFactorConstant : f; }

GLenum DepthFunctionAtOwnDepth(GLenum function) {
  if (function == GL_LESS) return GL_LEQUAL;
  if (function == GL_GREATER) return GL_GEQUAL;
  return function;
}

// One primitive: `emit` gives its vertices between glBegin and glEnd.
template <class Emitter>
void DrawPrimitive(GLenum mode, Emitter emit) {
  BeginDraw(mode);
  emit();
  glEnd();
  if (!SplitsLighting()) return;
  const Term iterated = s_dev.colour;
  s_dev.colour.factor = LitByConstant(iterated.factor);
  s_dev.colour.local = LitByConstant(iterated.local);
  GLint depthFunction = GL_LESS;
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
  glDepthFunc(DepthFunctionAtOwnDepth(GLenum(depthFunction)));
  glAlphaFunc(GL_GEQUAL, 0.5f);
  glEnable(GL_ALPHA_TEST);
  BeginDraw(mode, true);
  emit();
  glEnd();
  s_dev.colour = iterated;
  glDepthFunc(GLenum(depthFunction));
  glAlphaFunc(GL_GREATER, 0.0f);
  if (!s_dev.chroma) glDisable(GL_ALPHA_TEST);
}

void Triangle(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c) {
  if (!a || !b || !c) return;
  float su, sv;
  TexScale(su, sv);
  DrawPrimitive(GL_TRIANGLES, [&] {
    Emit(*a, su, sv, 0.0f);
    Emit(*b, su, sv, 0.0f);
    Emit(*c, su, sv, 0.0f);
  });
}

void Line(const DeviceVertex* a, const DeviceVertex* b) {
  if (!a || !b) return;
  float su, sv;
  TexScale(su, sv);
  DrawPrimitive(GL_LINES, [&] {
    Emit(*a, su, sv, 0.5f);
    Emit(*b, su, sv, 0.5f);
  });
}

void Point(const DeviceVertex* v) {
  if (!v) return;
  float su, sv;
  TexScale(su, sv);
  DrawPrimitive(GL_POINTS, [&] { Emit(*v, su, sv, 0.5f); });
}

void Polygon(int count, const int ilist[], const DeviceVertex vlist[]) {
  if (count < 3 || !ilist || !vlist) return;
  float su, sv;
  TexScale(su, sv);
  DrawPrimitive(GL_TRIANGLE_FAN, [&] {
    for (int i = 0; i < count; ++i) Emit(vlist[ilist[i]], su, sv, 0.0f);
  });
}

bool ResolutionSize(int resolution, int& width, int& height) {
  switch (resolution) {
    case kDevRes320x200: width = 320, height = 200; return true;
    case kDevRes320x240: width = 320, height = 240; return true;
    case kDevRes512x384: width = 512, height = 384; return true;
    case kDevRes640x400: width = 640, height = 400; return true;
    case kDevRes640x480: width = 640, height = 480; return true;
    case kDevRes800x600: width = 800, height = 600; return true;
    case kDevRes960x720: width = 960, height = 720; return true;
    default: return false;
  }
}

bool WinOpen(plat::Window* window, int resolution, int, int, int, int, int) {
  if (g_gl.screenOpen) return true;
  if (g_gl.hostOf) g_gl.host = g_gl.hostOf();
  int width = 0, height = 0;
  if (!window || !ResolutionSize(resolution, width, height)) return false;
  g_gl.frameWindow = window;
  g_gl.requestedWidth = width;
  g_gl.requestedHeight = height;
  if (!InitOpenGL()) return false;
  // The drawing window is what the player sees: the game window only carries the
  // messages (the drawing window hands it every one).
  if (g_gl.drawWindow != window) plat::WindowShow(window, false);
  InitGlState(g_gl.clientWidth, g_gl.clientHeight);
  PrintGlStrings();
  s_dev = DeviceGlState{};
  s_stageSet = false;
  if (g_gl.texturesLost) {
    g_gl.texturesLost = 0;
    ReuploadAllTextures();
  }
  TouchWholeScreen();
  g_gl.screenOpen = 1;
  plat::WindowShow(g_gl.drawWindow, true);
  plat::WindowActivate(g_gl.drawWindow);
  return true;
}

void WinClose() {
  if (!g_gl.screenOpen) return;
  // The texture objects go with the context; the store keeps their records.
  DeleteAllGlTextures();
  g_gl.texturesLost = 1;
  ShutdownOpenGL();
  g_gl.screenOpen = 0;
}

void BufferClear(std::uint32_t colour, std::uint32_t alpha, std::uint16_t depth) {
  glClearColor(Channel(colour, 16), Channel(colour, 8), Channel(colour, 0), float(alpha & 0xFF) / 255.0f);
  glClearDepth(double(depth) / 65535.0);
  // The board clears its depth buffer whatever its write mask; GL only with writes on.
  GLboolean writes = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthMask(writes);
}

void ClipWindow(std::uint32_t minX, std::uint32_t minY, std::uint32_t maxX, std::uint32_t maxY) {
  SetViewScissor(int(minX), int(minY), int(maxX), int(maxY));
}

bool LfbReadRegion(int buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                   std::uint32_t strideBytes, void* destination) {
  // The depth buffer is never read: what the board learns from it (sky objects
  // hidden behind the scene) counts as visible here.
  if (buffer == kDevBufferAux || !destination || !g_gl.screenOpen) return false;
  const int sw = g_gl.clientWidth, sh = g_gl.clientHeight;
  if (width == 0 || height == 0 || x >= std::uint32_t(sw) || y >= std::uint32_t(sh) || width > std::uint32_t(sw) - x ||
      height > std::uint32_t(sh) - y || strideBytes < width * 2)
    return false;
  if (buffer == kDevBufferFront && !g_gl.drawFront && g_gl.shownWidth == sw && g_gl.shownHeight == sh) {
    // The front buffer of a double-buffered window cannot be read back reliably (a
    // compositor owns it): what is shown is the picture the last present kept.
    auto* out = static_cast<std::uint8_t*>(destination);
    for (std::uint32_t row = 0; row < height; ++row)
      if (!GlReadShownRow(int(x), int(y + row), int(width),
                          out + std::size_t(row) * strideBytes))
        return false;
    return true;
  }
  if (buffer != kDevBufferFront) GlRestoreDrawnPicture();
  GLint readBuffer = GL_BACK;
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  glReadBuffer(buffer == kDevBufferFront ? GL_FRONT : GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 2);
  auto* out = static_cast<std::uint8_t*>(destination);
  for (std::uint32_t row = 0; row < height; ++row)
    glReadPixels(GLint(x), GLint(std::uint32_t(sh) - 1 - (y + row)), GLsizei(width), 1, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                 out + std::size_t(row) * strideBytes);
  glReadBuffer(GLenum(readBuffer));
  return true;
}

void DepthBufferMode(int mode) {
  s_dev.depthOn = mode != 0;
  if (s_dev.depthOn) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
}
void DepthBufferFunction(int function) { glDepthFunc(CompareToGl(function)); }
void DepthMask(bool on) { glDepthMask(on ? GL_TRUE : GL_FALSE); }
void DepthBiasLevel(int level) {
  if (level == 0) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    return;
  }
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0.0f, float(level));
}
void CullMode(int mode) {
  if (mode == kDevCullOff) {
    glDisable(GL_CULL_FACE);
    return;
  }
  // The board's positive triangles (clockwise on the y-down screen) are clockwise in
  // GL's window too once the 2D projection has turned y over: GL's back faces under
  // GL_CCW. Culling the board's negative ones therefore culls GL's front faces.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(mode == kDevCullNegative ? GL_FRONT : GL_BACK);
}

void ColorCombine(int function, int factor, int local, int other, bool) {
  s_dev.colour = CombineTerm(function, factor, local, other);
}
void AlphaCombine(int function, int factor, int local, int other, bool) {
  s_dev.alpha = CombineTerm(function, factor, local, other);
}
void AlphaBlendFunction(int rgbSrc, int rgbDst, int, int) {
  s_dev.blend = !(rgbSrc == kDevBlendOne && rgbDst == kDevBlendZero);
  if (!s_dev.blend) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  glBlendFunc(BlendToGl(rgbSrc, true), BlendToGl(rgbDst, false));
}
void ConstantColorValue(std::uint32_t colour) { s_dev.constant = colour; }
void ChromakeyMode(int mode) {
  // Transparent texels are those of alpha 0: "tgt" pictures' own, black texels of
  // the others (the store keys them so).
  s_dev.chroma = mode == kDevChromaOn;
  if (s_dev.chroma) {
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_ALPHA_TEST);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
}
void ColorCombineFunction(int form) {
  Term t;
  switch (form) {
    case kDevColorFormConstant: t.factor = kFactorConstant; break;
    case kDevColorFormIterated: t.factor = kFactorIterated; break;
    case kDevColorFormTexture: t.texture = true, t.factor = kFactorOne; break;
    case kDevColorFormTextureTimesConstant: t.texture = true, t.factor = kFactorConstant; break;
    case kDevColorFormTextureTimesIterated: t.texture = true, t.factor = kFactorIterated; break;
    default: t.factor = kFactorZero; break;
  }
  s_dev.colour = t;
}
void AlphaSource(int source) {
  Term t;
  switch (source) {
    case 0: t.factor = kFactorConstant; break;
    case 1: t.factor = kFactorIterated; break;
    case 2: t.texture = true, t.factor = kFactorOne; break;
    default: t.texture = true, t.factor = kFactorIterated; break;
  }
  s_dev.alpha = t;
}

void TexClampMode(int, int sMode, int tMode) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, sMode == kDevClampClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, tMode == kDevClampClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}
void TexFilterMode(int, int minFilter, int magFilter) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  minFilter == kDevFilterPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter == kDevFilterPoint ? GL_NEAREST : GL_LINEAR);
}

const ScreenDevice kOpenGlDevice = {
    [] {},
    [] {},
    [](DeviceHardware* hw) {
      if (hw) *hw = DeviceHardware{1, {{kDevBoardVoodoo, 1}}};
      return true;
    },
    [](DeviceHardware* hw) {
      if (hw) *hw = DeviceHardware{1, {{kDevBoardVoodoo, 1}}};
      return true;
    },
    [](int) {},
    [](DeviceErrorCallback cb) { s_dev.errorCallback = cb; },
    WinOpen,
    WinClose,
    [] { return std::uint32_t(g_gl.screenOpen ? g_gl.clientWidth : 0); },
    [] { return std::uint32_t(g_gl.screenOpen ? g_gl.clientHeight : 0); },
    [](std::uint32_t) { return true; },
    [] { return std::uint32_t(0); },
    [](DeviceState* state) {
      if (state) std::memset(state->bytes, 0, sizeof state->bytes);
    },
    [](int, std::uint32_t) {},
    BufferClear,
    [](int) { GlPresentFrame(); },
    [] { return 0; },
    [](int buffer) { GlScreenDrawFront(buffer == kDevBufferFront); },
    ClipWindow,
    LfbReadRegion,
    [] { return true; },
    [] {},
    DepthBufferMode,
    DepthBufferFunction,
    DepthMask,
    DepthBiasLevel,
    CullMode,
    ColorCombine,
    AlphaCombine,
    AlphaBlendFunction,
    [](bool on) { s_dev.itrgb = on; },
    ConstantColorValue,
    [](int) {},
    ChromakeyMode,
    [](std::uint32_t) {},
    ColorCombineFunction,
    AlphaSource,
    [](int, int) {},
    // World fog has the module's own settings; the board's fog calls have no form here.
    [](int) {},
    [](const std::uint8_t*) {},
    [](std::uint32_t) {},
    [](std::uint8_t table[64], float, float) {
      if (table) std::memset(table, 0, 64);
    },
    TexClampMode,
    TexFilterMode,
    [](int, int, bool) {},
    [](int, float) {},
    [](int) { return std::uint32_t(0); },
    [](int) { return std::uint32_t(4u << 20); },
    [](int, int, int, int) { return std::uint32_t(0); },
    [](int, std::uint32_t, std::uint32_t, const DeviceTexInfo*) {},
    [](int, std::uint32_t, std::uint32_t, const DeviceTexInfo*) {},
    [](int, int, const void*) {},
    [](int, int) {},
    Triangle,
    Triangle,
    Line,
    Point,
    Polygon,
    Triangle,
    Triangle,
    // The board's texture files are not read here: the store loads pictures.
    [](const char*, DeviceTextureFile*) { return false; },
    [](const char*, DeviceTextureFile*) { return false; },
};

}  // namespace

const ScreenDevice& OpenGlDevice() { return kOpenGlDevice; }

void ResetGlDeviceState() {
  s_dev = DeviceGlState{};
  s_stageSet = false;
}
