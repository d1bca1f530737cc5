// What the gfx_opengl module supplies to the screen-module core, in one place: its
// back-end table (the OpenGL device, the texture store, the models' vertex lists, the
// part drawer and world frame of gl_world_frame.cpp, the backdrop and message screens
// as the core draws them, its own console commands), its module record, the Texture
// export family over the OpenGL texture store and the device's way to the host block.
#include <GL/gl.h>

#include "interface/screen_exports.h"
#include "screen/core/module/back_end.h"
#include "screen/core/module/device.h"
#include "screen/core/module/module_info.h"
#include "screen/core/module/module_state.h"
#include "screen/opengl/gl_device.h"
#include "screen/opengl/gl_display.h"
#include "screen/opengl/gl_textures.h"
#include "screen/opengl/module/gl_world_frame.h"

namespace {

GlTexture* Gl(Texture* t) { return reinterpret_cast<GlTexture*>(t); }
Texture* Tex(GlTexture* t) { return reinterpret_cast<Texture*>(t); }

ModuleRating ProbeOpenGl() { return ModuleRating{90, 100, 10000}; }

const ModuleDescription kOpenGlModule = {
    "OpenGL",
    "Tarvex II OpenGL screen module by the Tarvex II developers",
    "QN16.1.1.0",
    "(c) 1998 Quendral",
    "Requires full OpenGL ICD.  'MINIGL' NOT SUFFICIENT!",
    1,
    ModuleRating{0, 0, 0},
    ProbeOpenGl,
};

}  // namespace

Result GetScreenDLLInfo(ModuleInfo* info, std::uint32_t* size) { return FillModuleInfo(info, size, kOpenGlModule); }

Texture* TextureFind(const char* name) { return Tex(GlTextureFind(name)); }
Result TextureAdd(const char* name, Texture** out, std::uint16_t flags) {
  GlTexture* t = nullptr;
  const Result r = GlTextureAdd(name, &t, flags);
  if (out) *out = Tex(t);
  return r;
}
int TextureRelease(Texture* texture, int freeBlock) { return GlTextureRelease(Gl(texture), freeBlock); }
int TextureReleaseName(const char* name, int freeBlock) { return GlTextureReleaseName(name, freeBlock); }
void TextureFree(Texture* texture) { GlTextureFree(Gl(texture)); }
int TextureFreeAll() { return GlTextureFreeAll(); }
void TextureCacheClear() {}
Result TextureSelect(Texture* texture) { return GlTextureSelect(Gl(texture)); }
Result TextureUpdateSelect(Texture* texture) { return GlTextureSelect(Gl(texture)); }
int TextureConvert(int value) { return GlTextureConvert(value); }
const char* TextureGetName(Texture* texture) { return GlTextureGetName(Gl(texture)); }
Texture* TextureGetFirst() { return Tex(GlTextureGetFirst()); }
Texture* TextureGetNext(Texture* texture) { return Tex(GlTextureGetNext(Gl(texture))); }
Texture* TextureGetPrevious(Texture* texture) { return Tex(GlTextureGetPrevious(Gl(texture))); }

// ---- What the core asks of the module's texture store --------------------------------

namespace {

Result InitTextureStore() {
  g_gl.host = g_screen.host;
  return TextureStoreStart();
}
void ReleaseTextureStore() { TextureStoreShutdown(); }

void SetTextureFilter(Texture* texture, int minFilter, int magFilter) {
  // Point sampling reads level 0 only (the glyphs); bilinear keeps the mipmaps.
  SelectTextureFiltered(Gl(texture), minFilter == kDevFilterPoint ? GL_NEAREST : GL_LINEAR_MIPMAP_NEAREST,
                        magFilter == kDevFilterPoint ? GL_NEAREST : GL_LINEAR);
}

// Mipmaps are built when a texture is loaded; there is no per-frame mode.
void SetMipMapMode(int) {}
// A texture loads the world scheme's picture when it is next selected.
void ReloadSchemeTextures() {}
bool TextureWrite565(Texture* texture, const std::uint16_t* texels, int width, int height) {
  return GlTextureWrite565(Gl(texture), texels, width, height);
}

const ScreenBackEnd kOpenGlBackEnd = {
    &OpenGlDevice(),
    // Texture store
    InitTextureStore,
    ReleaseTextureStore,
    SetTextureFilter,
    SetMipMapMode,
    ReloadSchemeTextures,
    TextureWrite565,
    // Models
    GlConvertModelParts,
    GlFreeModelParts,
    GlDrawPart,
    GlBeginObjectPass,
    GlEndObjectPass,
    CoreMapTexCoordScale,
    // Contents
    GlDrawWorldFrame,
    CoreFillWorldSky,
    CoreViewSetMessage,
    true,
    CoreDrawBackdrop,
    CoreFormatStats,
    kCoreStatsGlyphWidth,
    kCoreStatsGlyphHeight,
    // Console commands
    GlRegisterCommands,
    GlUnregisterCommands,
    false,  // depths as OpenGL takes them
    true,   // the present keeps the picture and copies only what was drawn
    GlBeginFrame,
};

// The device finds the host block when the core opens the screen; the core finds the
// table when the module is loaded.
[[maybe_unused]] const bool s_linked = [] {
  g_gl.hostOf = [] { return g_screen.host; };
  // The module's window carries the context from the start: one window for the
  // module's whole life, whatever the screen's openings and closings.
  g_screen.mainWindowGl = true;
  g_screen.mainWindowGlAttributes.colorBits = 16;
  g_screen.mainWindowGlAttributes.depthBits = kGlDepthBits;
  g_screen.mainWindowGlAttributes.doubleBuffer = true;
  g_screen.mainWindowGlFallbackDepth = kGlDepthBitsFallback;
  return InstallBackEnd(&kOpenGlBackEnd);
}();

}  // namespace
