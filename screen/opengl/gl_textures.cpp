#include "screen/opengl/gl_textures.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "interface/screen_host.h"
#include "interface/world_settings.h"
#include "screen/opengl/gl_display.h"
#include "screen/opengl/gl_images.h"

namespace {

ListHead s_textures;
int s_storeOn = 0;
int s_forceConversion = 0;

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = std::tolower(static_cast<unsigned char>(*a));
    const int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

bool SameLetter(int a, int b) { return std::tolower(a & 0xFF) == std::tolower(b & 0xFF); }

void SchemeLetters(std::uint8_t& wanted, std::uint8_t& base) {
  wanted = base = 'D';
  if (g_gl.host && g_gl.host->worldSettings) {
    wanted = g_gl.host->worldSettings->world.scheme;
    base = g_gl.host->worldSettings->world.default_scheme;
  }
}

// Takes the texture object and level-0 description of a fresh upload.
// The texture's rewritten picture into its texture object (level 0 and mipmaps).
void UploadRewritten(GlTexture* t) {
  if (t->rewritten.empty() || !t->glTexture) return;
  const int width = t->rewrittenWidth, height = t->rewrittenHeight;
  std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
  for (std::size_t i = 0; i < t->rewritten.size(); ++i) {
    const std::uint16_t v = t->rewritten[i];
    rgba[4 * i] = std::uint8_t(((v >> 11) & 31) * 255 / 31);
    rgba[4 * i + 1] = std::uint8_t(((v >> 5) & 63) * 255 / 63);
    rgba[4 * i + 2] = std::uint8_t((v & 31) * 255 / 31);
    rgba[4 * i + 3] = 255;
  }
  glBindTexture(GL_TEXTURE_2D, t->glTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  if (g_gl.host) g_gl.host->currentTexture = nullptr;  // the next selection binds again
  t->width = width;
  t->height = height;
  t->hasAlpha = 0;
  t->alphaBit = 0;
}

void TakeUpload(GlTexture* t, const GlTexture& scratch) {
  if (t->glTexture && t->glTexture != scratch.glTexture) {
    const GLuint old = t->glTexture;
    glDeleteTextures(1, &old);
  }
  t->glTexture = scratch.glTexture;
  t->width = scratch.width;
  t->height = scratch.height;
  t->components = scratch.components;
  t->hasAlpha = scratch.hasAlpha;
  t->decoded = scratch.decoded;
  t->alphaBit = scratch.alphaBit;
  UploadRewritten(t);
}

// Pictures without an alpha channel carry the board's colour key in theirs: black
// texels are the ones a chroma-keyed draw leaves out (the alpha test on alpha 0).
std::uint8_t KeyAlpha(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return (r | g | b) ? 255 : 0; }

// Alpha levels of a picture whose alpha is the board's alpha bit (see GlTexture):
// the texels without the bit keep the least alpha a 4-bit channel holds, so that a
// filtered texel has the bit where at least half of what it mixes has it, as on the
// board, and the key wherever it mixes only black.
constexpr std::uint8_t kBitAlphaPlain = 17;
constexpr std::uint8_t kBitAlphaSet = 255;

// A 32-bit (or 16-bit) picture whose alpha holds only 0 and 255 carries the board's
// alpha bit rather than a translucency: the board keys such a picture by its colour
// (black is transparent, whatever the bit) and lights the texels that have the bit
// by the constant colour. Its alpha becomes the key and the bit together; pictures
// of graded alpha keep theirs, which their blended draws need.
bool KeyAlphaBitPicture(std::vector<std::uint8_t>& bgra) {
  for (std::size_t i = 3; i < bgra.size(); i += 4)
    if (bgra[i] != 0 && bgra[i] != 255) return false;
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    const bool black = (bgra[i] | bgra[i + 1] | bgra[i + 2]) == 0;
    bgra[i + 3] = black ? 0 : bgra[i + 3] ? kBitAlphaSet : kBitAlphaPlain;
  }
  return true;
}

GlTexture* Next(const GlTexture* t) { return ListHead::NextOwner<GlTexture>(&t->node); }

}  // namespace

int TextureStoreOn() { return s_storeOn; }

int SchemeLetterIndex(const char* name) {
  if (!name) return -1;
  const std::size_t n = std::strlen(name);
  if (n < 2) return -1;
  const char digit = name[n - 1];
  if (digit < '1' || digit > '9') return -1;
  if (!std::isalpha(static_cast<unsigned char>(name[n - 2]))) return -1;
  return int(n - 2);
}

GlTexture* GlTextureFind(const char* name) {
  if (!name) return nullptr;
  for (ListNode* n = s_textures.first(); n->next; n = n->next) {
    GlTexture* t = n->Owner<GlTexture>();
    if (SameNameIgnoringCase(t->name, name)) return t;
  }
  return nullptr;
}

Result GlTextureAdd(const char* name, GlTexture** out, std::uint16_t flags) {
  if (out) *out = nullptr;
  if (!name) return kResultBadArgument;
  if (GlTexture* found = GlTextureFind(name)) {
    ++found->references;
    if (out) *out = found;
    return kResultOk;
  }
  const std::size_t length = std::strlen(name);
  void* block = std::calloc(1, sizeof(GlTexture) + length + 1);
  if (!block) return kResultOutOfMemory;
  auto* t = new (block) GlTexture;
  t->node.owner = t;
  t->name = static_cast<char*>(block) + sizeof(GlTexture);
  std::memcpy(t->name, name, length + 1);
  const Result r = LoadGlTexture(t);
  if (r != kResultOk) {
    ReleaseGlTexture(*t);
    t->~GlTexture();
    std::free(block);
    GlPrint("Warning: Can't load texture \"%s\"\n", name);
    return r;
  }
  t->flags = flags;
  s_textures.AddHead(&t->node);
  ++t->references;
  if (out) *out = t;
  return kResultOk;
}

int GlTextureRelease(GlTexture* t, int freeFlag) {
  if (!t) return 0;
  if (t->references < 1) return t->references;
  if (--t->references > 0) return t->references;
  // Without the free flag a texture nobody holds stays loaded and findable.
  if (freeFlag) GlTextureFree(t);
  return 0;
}

int GlTextureReleaseName(const char* name, int freeFlag) { return GlTextureRelease(GlTextureFind(name), freeFlag); }

void GlTextureFree(GlTexture* t) {
  if (!t) return;
  ListNodeUnlink(&t->node);
  ReleaseGlTexture(*t);
  if (g_gl.host && g_gl.host->currentTexture == reinterpret_cast<Texture*>(t)) g_gl.host->currentTexture = nullptr;
  t->~GlTexture();
  std::free(t);
}

int GlTextureFreeAll() {
  while (GlTexture* t = s_textures.FirstOwner<GlTexture>()) GlTextureFree(t);
  return 0;
}

Result GlTextureSelect(GlTexture* t) {
  glBindTexture(GL_TEXTURE_2D, t ? t->glTexture : 0);
  if (g_gl.host) g_gl.host->currentTexture = reinterpret_cast<Texture*>(t);
  return kResultOk;
}

const char* GlTextureGetName(GlTexture* t) { return t ? t->name : nullptr; }
GlTexture* GlTextureGetFirst() { return s_textures.FirstOwner<GlTexture>(); }
GlTexture* GlTextureGetNext(GlTexture* t) { return t ? Next(t) : nullptr; }
GlTexture* GlTextureGetPrevious(GlTexture* t) {
  if (!t || !t->node.prev || !t->node.prev->prev) return nullptr;
  return t->node.prev->Owner<GlTexture>();
}
int GlTextureConvert(int force) {
  s_forceConversion = force;
  return force;
}

bool GlTextureWrite565(GlTexture* t, const std::uint16_t* texels, int width, int height) {
  if (!t || !texels || width < 1 || height < 1) return false;
  bool known = false;
  for (GlTexture* s = GlTextureGetFirst(); s && !known; s = GlTextureGetNext(s)) known = s == t;
  if (!known) return false;
  t->rewritten.assign(texels, texels + std::size_t(width) * std::size_t(height));
  t->rewrittenWidth = width;
  t->rewrittenHeight = height;
  // Without a context the picture goes up with the texture object when the screen opens.
  if (t->glTexture) UploadRewritten(t);
  return true;
}

void ReleaseGlTexture(GlTexture& t) {
  if (t.glTexture) {
    const GLuint name = t.glTexture;
    glDeleteTextures(1, &name);
    t.glTexture = 0;
  }
  t.loadedScheme = 0;
  t.variantLoaded = 0;
  t.decoded.reset();
}

Result UploadImage(GlImage& image, GlTexture& rec) {
  GLuint name = 0;
  glGenTextures(1, &name);
  rec.glTexture = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  rec.hasAlpha = 0;
  rec.alphaBit = 0;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
  GLint glu = 0;
  bool known = true;
  switch (image.format) {
    case kGlImagePalette8: {
      std::vector<std::uint8_t> rgba(count * 4);
      for (std::size_t i = 0; i < count && i < image.pixels.size(); ++i) {
        const std::uint32_t c = image.palette[image.pixels[i]];
        rgba[4 * i] = std::uint8_t(c >> 16);
        rgba[4 * i + 1] = std::uint8_t(c >> 8);
        rgba[4 * i + 2] = std::uint8_t(c);
        rgba[4 * i + 3] = KeyAlpha(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
      }
      glu = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                              rgba.data());
      break;
    }
    case kGlImageTgt:
    case kGlImageBgra32:
      if (image.pixels.size() < count * 4) {
        known = false;
        break;
      }
      if (image.format == kGlImageBgra32 && KeyAlphaBitPicture(image.pixels)) rec.alphaBit = 1;
      for (std::size_t i = 0; i < count; ++i) std::swap(image.pixels[4 * i], image.pixels[4 * i + 2]);
      glu = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA4, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                              image.pixels.data());
      if (image.format == kGlImageTgt) rec.hasAlpha = 1;
      else CheckGlError();
      break;
    case kGlImageRgb24: {
      if (image.pixels.size() < count * 3) {
        known = false;
        break;
      }
      std::vector<std::uint8_t> rgba(count * 4);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &image.pixels[3 * i];
        rgba[4 * i] = p[0];
        rgba[4 * i + 1] = p[1];
        rgba[4 * i + 2] = p[2];
        rgba[4 * i + 3] = KeyAlpha(p[0], p[1], p[2]);
      }
      glu = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                              rgba.data());
      break;
    }
    default:
      known = false;
      break;
  }
  if (!known || glu != 0) {
    // The generated name goes too: a failed picture leaves no texture object behind.
    glDeleteTextures(1, &name);
    rec.glTexture = 0;
    rec.hasAlpha = 0;
    rec.alphaBit = 0;
    GlPrint("ERROR: Building mip maps!\n");
    if (known) GlPrint("%s\n", reinterpret_cast<const char*>(gluErrorString(GLenum(glu))));
    return kResultFail;
  }
  GLint value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
  rec.width = value;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
  rec.height = value;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
  rec.components = value;
  return kResultOk;
}

// Texture objects need the context, which lives with the drawing window.
static bool HaveContext() { return g_gl.drawWindow != nullptr; }

Result UploadTexture(const char* name, GlTexture& rec) {
  GlImage image;
  ScreenHost* host = g_gl.host;
  const Result r = LoadGlImageFile(host ? host->fileService : nullptr, host ? host->graphicsFolder : "Graphics",
                                   name, image, host ? host->print : nullptr);
  if (r != kResultOk) return r;
  if (!HaveContext()) {
    // No screen yet: the picture is known good and its texture object is made when
    // the screen opens, with every other texture of the store.
    rec.glTexture = 0;
    rec.width = image.width;
    rec.height = image.height;
    rec.hasAlpha = image.format == kGlImageTgt ? 1 : 0;
    rec.decoded = std::make_shared<GlImage>(std::move(image));
    g_gl.texturesLost = 1;
    return kResultOk;
  }
  return UploadImage(image, rec);
}

Result UploadTextureChecked(const char* name, GlTexture& rec) {
  rec.glTexture = 0;
  Result r = UploadTexture(name, rec);
  if (r == kResultOk && rec.glTexture == 0 && HaveContext()) r = kResultFail;
  if (r != kResultOk) ReleaseGlTexture(rec);
  return r;
}

Result LoadGlTexture(GlTexture* t) {
  std::uint8_t wanted, base;
  SchemeLetters(wanted, base);
  if (t->loadedScheme != wanted) {
    bool done = false;
    const int at = SchemeLetterIndex(t->name);
    if (at >= 0 && SameLetter(t->name[at], base)) {
      const char kept = t->name[at];
      t->name[at] = char(wanted);
      GlTexture scratch;
      const Result r = UploadTextureChecked(t->name, scratch);
      t->name[at] = kept;
      if (r == kResultOk) {
        TakeUpload(t, scratch);
        t->loadedScheme = wanted;
        t->variantLoaded = 1;
        done = true;
      }
    }
    if (!done && t->loadedScheme != base) {
      GlTexture scratch;
      const Result r = UploadTextureChecked(t->name, scratch);
      if (r != kResultOk) {
        ReleaseGlTexture(*t);
        return r;
      }
      TakeUpload(t, scratch);
      t->loadedScheme = base;
      t->variantLoaded = 0;
    }
  }
  if (t->glTexture == 0 && (HaveContext() || t->loadedScheme == 0)) return kResultFail;
  t->selectedScheme = wanted;
  return kResultOk;
}

Result TextureStoreStart() {
  if (s_storeOn || !s_textures.empty()) TextureStoreShutdown();
  s_textures.Clear();
  if (g_gl.host) g_gl.host->currentTexture = nullptr;
  s_storeOn = 1;
  ReloadAllTextures();
  return kResultOk;
}

void TextureStoreShutdown() {
  GlTextureFreeAll();
  s_storeOn = 0;
}

void ReloadAllTextures() {
  if (!s_storeOn) return;
  for (GlTexture* t = GlTextureGetFirst(); t; t = Next(t)) LoadGlTexture(t);
}

void DeleteAllGlTextures() {
  if (!s_storeOn) return;
  for (GlTexture* t = GlTextureGetFirst(); t; t = Next(t)) {
    if (t->glTexture) {
      const GLuint name = t->glTexture;
      glDeleteTextures(1, &name);
    }
    t->glTexture = 0;
  }
}

void ReuploadAllTextures() {
  if (!s_storeOn) return;
  for (GlTexture* t = GlTextureGetFirst(); t; t = Next(t)) {
    // The picture that was showing comes back: the scheme variant when that was
    // loaded, so that the texture keeps agreeing with its loadedScheme letter.
    GlTexture scratch;
    Result r;
    if (t->decoded && HaveContext()) {
      // Read before there was a context: that picture is the one to upload.
      const std::shared_ptr<GlImage> image = std::move(t->decoded);
      r = UploadImage(*image, scratch);
      if (r == kResultOk && scratch.glTexture == 0) r = kResultFail;
      if (r != kResultOk) ReleaseGlTexture(scratch);
    } else {
      const int at = t->variantLoaded ? SchemeLetterIndex(t->name) : -1;
      const char kept = at >= 0 ? t->name[at] : 0;
      if (at >= 0) t->name[at] = char(t->loadedScheme);
      r = UploadTextureChecked(t->name, scratch);
      if (at >= 0) t->name[at] = kept;
    }
    t->glTexture = 0;  // the old object went with the old context
    if (r == kResultOk) {
      TakeUpload(t, scratch);
    } else {
      ReleaseGlTexture(*t);  // drawn untextured; the next map's reload tries again
    }
  }
}

void SelectTextureFiltered(GlTexture* t, int minFilter, int magFilter) {
  GlTextureSelect(t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

int TextureWidth(const GlTexture* t) { return t ? t->width : 1; }
int TextureHeight(const GlTexture* t) { return t ? t->height : 1; }
