// Texture records: lookup by name, reference counts, shared palettes and NCC tables,
// and the texture exports the game and the module's drawers call.
#include <cstring>
#include <new>
#include <strings.h>

#include "common/bytes.h"
#include "interface/screen_exports.h"
#include "screen/core/module/module_state.h"
#include "screen/glide/textures/texture_heap.h"
#include "screen/glide/textures/glide_textures.h"

TextureStore g_textureStore;

namespace {

// Set while the module unloads: the host block may be gone by then.
bool s_unloading = false;

// Names match regardless of case, so two spellings share one record. No reference is added;
// callers that hand the texture out do that themselves.
Texture* Find(const char* name) {
  for (ListNode* n = g_textureStore.textures.first(); n->next; n = n->next) {
    Texture* t = n->Owner<Texture>();
    if (strcasecmp(t->name, name) == 0) return t;
  }
  return nullptr;
}

void ReleasePalette(PaletteRecord* p) {
  if (!p || --p->references > 0) return;
  // Units remember their palette by address. Without this, a later record at the same address
  // would pass for the one already downloaded, and SelectTexture would skip sending it.
  ForgetTmuTables(p, nullptr);
  ListNodeUnlink(&p->link);
  delete p;
}

void ReleaseNcc(NccRecord* n) {
  if (!n || --n->references > 0) return;
  // Both NCC slots are matched by address as well, so they must forget the record before it is
  // deleted.
  ForgetTmuTables(nullptr, n);
  ListNodeUnlink(&n->link);
  delete n;
}

// The shared record whose entries equal `entries`, with one reference more; a new
// one at the list's head when none does (null when out of memory).
template <class Record, std::size_t N>
Record* Share(ListHead& list, const std::uint32_t (&entries)[N], std::uint32_t (Record::*field)[N]) {
  for (ListNode* n = list.first(); n->next; n = n->next) {
    Record* r = n->Owner<Record>();
    // Sharing goes by content, so textures with equal tables get the same record and switching
    // between them needs no new download.
    if (std::memcmp(r->*field, entries, sizeof entries) == 0) {
      ++r->references;
      return r;
    }
  }
  Record* r = new (std::nothrow) Record;
  if (!r) return nullptr;
  r->link = ListNode{};
  r->link.owner = r;
  std::memcpy(r->*field, entries, sizeof entries);
  r->references = 1;
  list.AddHead(&r->link);
  return r;
}

void FreeRecord(Texture* t) {
  // TextureDestroy unlinks the texture and frees what it holds but leaves the struct, which must
  // outlive that call.
  TextureDestroy(t);
  delete t;
}

}  // namespace

TextureStore::~TextureStore() {
  // Set first, so that TextureDestroy leaves g_screen.host alone during the teardown.
  s_unloading = true;
  ClearTextureStore();
}

// ---- Store -------------------------------------------------------------------------

Result InitTextureStore() {
  DeviceHardware hardware;
  if (!Device().SstQueryHardware(&hardware)) return kResultFail;
  SetupTmus(hardware);
  return kResultOk;
}

void ClearTextureStore() {
  while (Texture* t = g_textureStore.textures.FirstOwner<Texture>()) FreeRecord(t);
  // Textures release their records; whatever is left (none, unless a record lost
  // count) goes too.
  while (PaletteRecord* p = g_textureStore.palettes.FirstOwner<PaletteRecord>()) {
    ListNodeUnlink(&p->link);
    delete p;
  }
  while (NccRecord* n = g_textureStore.nccTables.FirstOwner<NccRecord>()) {
    ListNodeUnlink(&n->link);
    delete n;
  }
  // This comes last because destroying a texture gives its blocks back through the heaps, which
  // must still exist. It also sets the unit count to 0, so SetupTmus has to run before textures
  // can be selected again.
  DestroyTmus();
}

void ReleaseTextureStore() { ClearTextureStore(); }

// ---- Records -------------------------------------------------------------------------

void SetTextureImage(Texture* texture, const std::uint8_t* image) {
  // The image must really hold the 1056 header bytes and the texel count it states. Blocks on the
  // units are not touched: DownloadTexture sends nothing for a texture that already has a block,
  // so new texels reach the board only after FreeTextureBlock, as in TextureUpdateSelect.
  if (!texture || !image) return;
  TextureImageHeader h;
  // Images come from the file routes, which checked them; their bytes are all there.
  if (ReadTextureImage(image, kTextureImageHeaderBytes + LoadU32(image + kTextureImageTexelCountOffset), &h) !=
      TextureImageFault::kNone)
    return;
  // The copy is complete before the old texels go, so a refused image or a failed allocation
  // leaves the texture as it was.
  std::uint8_t* texels = new (std::nothrow) std::uint8_t[h.texelBytes];
  if (!texels) return;
  std::memcpy(texels, image + kTextureImageHeaderBytes, h.texelBytes);
  delete[] texture->texels;
  texture->texels = texels;
  texture->texelBytes = h.texelBytes;
  texture->width = std::uint16_t(h.width);
  texture->height = std::uint16_t(h.height);
  texture->smallLod = h.smallLod;
  texture->largeLod = h.largeLod;
  texture->format = h.format;
  texture->aspect = AspectCode(texture->width, texture->height);
  // The old records are released before the new one is looked up. If this texture was the last
  // user, even an equal table gets a new record and is downloaded again.
  ReleasePalette(texture->palette);
  ReleaseNcc(texture->ncc);
  texture->palette = nullptr;
  texture->ncc = nullptr;
  if (FormatUsesNcc(h.format)) {
    // Only the first 112 / 4 = 28 words of the header's table are NCC data. The array's length
    // must equal that of NccRecord::table, or Share does not compile.
    std::uint32_t table[kNccTableBytes / 4];
    std::memcpy(table, h.table, sizeof table);
    texture->ncc = Share(g_textureStore.nccTables, table, &NccRecord::table);
  } else if (FormatUsesPalette(h.format)) {
    texture->palette = Share(g_textureStore.palettes, h.table, &PaletteRecord::entries);
  }
}

Texture* CreateTexture(const char* name, const std::uint8_t* image) {
  if (!name || !image) return nullptr;
  if (Texture* t = Find(name)) {
    ++t->references;
    // An existing texture takes the new image for all its holders, unlike in TextureAdd, which
    // keeps the loaded one.
    SetTextureImage(t, image);
    return t;
  }
  const std::size_t length = std::strlen(name);
  // SetTextureImage frees the old texels and releases the old tables, so those pointers must start
  // out null.
  Texture* t = new (std::nothrow) Texture{};
  char* copy = new (std::nothrow) char[length + 1];
  if (!t || !copy) {
    delete t;
    delete[] copy;
    return nullptr;
  }
  std::memcpy(copy, name, length + 1);
  t->link.owner = t;
  t->store = &g_textureStore;
  t->name = copy;
  t->references = 1;
  SetTextureImage(t, image);
  // SetTextureImage reports nothing, so missing texels are the sign that it failed. It then
  // stopped before taking a palette or NCC table, and only the name and the struct need freeing.
  if (!t->texels) {
    delete[] copy;
    delete t;
    return nullptr;
  }
  // Only a complete texture enters the store, at the head, so TextureGetFirst gives the newest.
  g_textureStore.textures.AddHead(&t->link);
  return t;
}

void TextureDestroy(Texture* texture) {
  if (!texture) return;
  for (int unit = 0; unit < g_textureStore.units; ++unit) FreeTextureBlock(texture, unit);
  // The loop covers only the units in use; this clears both pointers whatever the count.
  texture->blocks[0] = texture->blocks[1] = nullptr;
  ReleasePalette(texture->palette);
  ReleaseNcc(texture->ncc);
  texture->palette = nullptr;
  texture->ncc = nullptr;
  delete[] texture->texels;
  delete[] texture->name;
  texture->texels = nullptr;
  texture->name = nullptr;
  ListNodeUnlink(&texture->link);
  if (!s_unloading && g_screen.host && g_screen.host->currentTexture == texture)
    g_screen.host->currentTexture = nullptr;
}

// Only addresses are compared and the argument is never dereferenced, so a pointer to a deleted
// texture can be passed. It gives false unless a newer texture has the same address. The cost
// grows with the number of textures.
bool TextureInStore(const Texture* texture) {
  if (!texture) return false;
  for (ListNode* n = g_textureStore.textures.first(); n->next; n = n->next)
    if (n->Owner<Texture>() == texture) return true;
  return false;
}

// These four getters check only for null, so any other pointer must be to a live texture.
std::uint8_t* TextureTexels(Texture* texture) { return texture ? texture->texels : nullptr; }
int TextureFormat(Texture* texture) { return texture ? texture->format : 255; }
int TextureWidth(Texture* texture) { return texture ? texture->width : 1; }
int TextureHeight(Texture* texture) { return texture ? texture->height : 1; }

void SetTextureFilter(Texture* texture, int minBilinear, int magBilinear) {
  if (!texture) return;
  // Bit 0 means point sampling for minification, bit 1 for magnification: bilinear minification
  // with point magnification gives 0 + 2 = 2. The board gets it at the next SelectTexture that
  // really changes the texture.
  texture->filterFlags = std::uint8_t((minBilinear ? 0 : 1) + (magBilinear ? 0 : 2));
}

void ReloadSchemeTextures() {
  for (ListNode* n = g_textureStore.textures.first(); n->next; n = n->next) {
    Texture* t = n->Owner<Texture>();
    char letter = 0;
    std::uint8_t* image = LoadTextureImage(t->name, t->schemeLetter, &letter);
    // Without an image the texture keeps its texels and its scheme letter.
    if (!image) continue;
    SetTextureImage(t, image);
    t->schemeLetter = letter;
    FreeTextureImage(image);
  }
}

// ---- Exports --------------------------------------------------------------------------

Result TextureAdd(const char* name, Texture** out, std::uint16_t) {
  // Cleared first, so every failure below leaves the caller with null.
  if (out) *out = nullptr;
  if (!name || !*name) return kResultFail;
  if (std::strlen(name) > std::size_t(kTextureNameMax)) {
    ModulePrint("ERROR: Texture name \"%.*s...\" is longer than %d characters.\n", kTextureNameMax, name,
                kTextureNameMax);
    return kResultFail;
  }
  if (Texture* t = Find(name)) {
    // A known name costs only a reference; no file is loaded.
    ++t->references;
    if (out) *out = t;
    return kResultOk;
  }
  char letter = 0;
  std::uint8_t* image = LoadTextureImage(name, 0, &letter);
  if (!image) return kResultFail;
  Texture* t = CreateTexture(name, image);
  // CreateTexture has copied the name and the texels, so the image can go whether it succeeded or
  // not.
  FreeTextureImage(image);
  if (!t) return kResultFail;
  t->schemeLetter = letter;
  if (out) *out = t;
  return kResultOk;
}

Texture* TextureFind(const char* name) {
  Texture* t = name ? Find(name) : nullptr;
  // The caller owns this reference and has to give it back with TextureRelease.
  if (t) ++t->references;
  return t;
}

int TextureRelease(Texture* texture, int freeBlock) {
  // Membership is tested before the count is touched, so a null or already deleted texture gives
  // 0.
  if (!TextureInStore(texture)) return 0;
  const int left = --texture->references;
  if (left <= 0) {
    FreeRecord(texture);
    return 0;
  }
  // This matters only while references remain, since the last release frees the blocks anyway. The
  // texture itself stays and is downloaded again when next selected.
  if (freeBlock) FreeTextureBlock(texture, 0);
  return left;
}

int TextureReleaseName(const char* name, int freeBlock) {
  Texture* t = TextureFind(name);
  return t ? TextureRelease(t, freeBlock) : 0;
}

void TextureFree(Texture* texture) {
  // The reference count is ignored, so every other holder's pointer is dead afterwards.
  if (TextureInStore(texture)) FreeRecord(texture);
}

int TextureFreeAll() {
  ClearTextureStore();
  DeviceHardware hardware;
  if (!Device().SstQueryHardware(&hardware)) return 0;
  // Clearing destroyed the heaps as well, so they are built anew here. The result is the unit
  // count, 1 or 2; 0 means the hardware query failed and no heaps exist.
  return SetupTmus(hardware);
}

int TextureConvert(int value) {
  g_textureStore.forceConversion = value;
  return value;
}

const char* TextureGetName(Texture* texture) { return TextureInStore(texture) ? texture->name : nullptr; }

Texture* TextureGetFirst() { return g_textureStore.textures.FirstOwner<Texture>(); }

Texture* TextureGetNext(Texture* texture) {
  // A texture no longer in the store gives null, so a walk that frees textures must fetch the next
  // one first.
  return TextureInStore(texture) ? ListHead::NextOwner<Texture>(&texture->link) : nullptr;
}

Texture* TextureGetPrevious(Texture* texture) {
  if (!TextureInStore(texture)) return nullptr;
  return texture->link.prev->Owner<Texture>();  // the head sentinel owns nothing
}
