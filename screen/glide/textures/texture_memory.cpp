// The texel units' memory: one block allocator per unit over the address range the
// board reports, blocks handed to textures when they are drawn and taken back from
// the least recently used texture when memory runs out, the download of the texels,
// and the selection of a texture as the board's source with the unit's modes,
// palette and NCC tables, each sent only when it changes. Selection, downloads and
// cache clears go to unit 0.
#include "interface/screen_exports.h"
#include "screen/core/module/module_state.h"
#include "screen/glide/textures/texture_heap.h"
#include "screen/glide/textures/glide_textures.h"

namespace {

constexpr std::uint32_t kReserveBoundaries[] = {0x200000, 0x400000};

bool UnitInUse(int unit) { return unit >= 0 && unit < g_textureStore.units && g_textureStore.tmu[unit].heap; }

void ResetState(TmuState& s) {
  TmuHeap* heap = s.heap;
  s = TmuState{};
  s.heap = heap;
}

// Every texture forgets its block on the unit (the heap holding them is gone).
void ForgetBlocks(int unit) {
  for (ListNode* n = g_textureStore.textures.first(); n->next; n = n->next) n->Owner<Texture>()->blocks[unit] = nullptr;
}

}  // namespace

void TmuInit(int unit) {
  if (unit < 0 || unit > 1) return;
  const ScreenDevice& dev = Device();
  TmuState& s = g_textureStore.tmu[unit];
  TmuHeapDestroy(s.heap);
  ForgetBlocks(unit);
  // The smallest texture: one RGB 5:6:5 texel.
  const std::uint32_t granularity = dev.TexCalcMemRequired(8, 8, 3, kFormatRgb565);
  s.heap = TmuHeapCreate(dev.TexMinAddress(unit), dev.TexMaxAddress(unit), granularity);
  if (!s.heap) return;
  // No texture may lie across a 2 MB boundary: the granule right behind the first
  // 2 MB (and 4 MB) is kept out of use.
  for (std::uint32_t boundary : kReserveBoundaries) TmuReserveBoundary(s.heap, boundary);
}

int SetupTmus(const DeviceHardware& hardware) {
  int units = 1;
  if (hardware.boardCount > 0 &&
      (hardware.boards[0].type == kDevBoardVoodoo || hardware.boards[0].type == kDevBoardSst96))
    units = hardware.boards[0].texelUnits;
  if (units < 1) units = 1;
  if (units > 2) units = 2;
  DestroyTmus();
  g_textureStore.units = units;
  for (int i = 0; i < units; ++i) {
    TmuInit(i);
    ResetState(g_textureStore.tmu[i]);
  }
  return units;
}

void DestroyTmus() {
  for (int unit = 0; unit < 2; ++unit) {
    TmuState& s = g_textureStore.tmu[unit];
    TmuHeapDestroy(s.heap);
    s = TmuState{};
    ForgetBlocks(unit);
  }
  g_textureStore.units = 0;
}

void ForgetTmuTables(const PaletteRecord* palette, const NccRecord* ncc) {
  for (TmuState& s : g_textureStore.tmu) {
    if (palette && s.palette == palette) s.palette = nullptr;
    if (ncc && s.nccSlot0 == ncc) s.nccSlot0 = nullptr;
    if (ncc && s.nccSlot1 == ncc) s.nccSlot1 = nullptr;
  }
}

void DownloadTexture(Texture* texture, int unit) {
  if (!texture || !UnitInUse(unit)) return;
  TmuState& s = g_textureStore.tmu[unit];
  if (TmuBlock* block = texture->blocks[unit]) {
    TmuTouch(s.heap, block);
    return;
  }
  TmuBlock* block = TmuAlloc(s.heap, texture->texelBytes, texture, true);
  while (!block) {
    // Take back the least recently used block, sparing the unit's current texture
    // when it is the oldest.
    TmuBlock* victim = TmuLeastRecent(s.heap);
    if (victim && victim->owner && victim->owner == s.current) victim = TmuNextRecent(victim);
    if (!victim) {
      // Nothing left to take: the texture does not fit even into an empty unit.
      ModulePrint("ERROR: Texture \"%s\" (%u bytes) does not fit into texture memory.\n", texture->name,
                  texture->texelBytes);
      return;
    }
    if (Texture* owner = victim->owner) owner->blocks[unit] = nullptr;
    TmuFree(s.heap, victim);
    block = TmuAlloc(s.heap, texture->texelBytes, texture, true);
  }
  texture->blocks[unit] = block;
  const DeviceTexInfo info = texture->Info();
  Device().TexDownloadMipMap(unit, block->start, kDevEvenOddBoth, &info);
}

void SelectTexture(Texture* texture, int unit) {
  if (!texture || !UnitInUse(unit)) return;
  TmuState& s = g_textureStore.tmu[unit];
  if (s.current == texture || !TextureInStore(texture)) return;
  DownloadTexture(texture, unit);
  TmuBlock* block = texture->blocks[unit];
  if (!block) return;  // reported by the download; the source stays as it was
  const ScreenDevice& dev = Device();
  const DeviceTexInfo info = texture->Info();
  dev.TexSource(unit, block->start, kDevEvenOddBoth, &info);
  if (texture->clampFlags != s.lastClamp) {
    s.lastClamp = texture->clampFlags;
    dev.TexClampMode(unit, (texture->clampFlags & 1) ? kDevClampClamp : kDevClampWrap,
                     (texture->clampFlags & 2) ? kDevClampClamp : kDevClampWrap);
  }
  if (texture->filterFlags != s.lastFilter) {
    s.lastFilter = texture->filterFlags;
    dev.TexFilterMode(unit, (texture->filterFlags & 1) ? kDevFilterPoint : kDevFilterBilinear,
                      (texture->filterFlags & 2) ? kDevFilterPoint : kDevFilterBilinear);
  }
  if (g_textureStore.mipmapMode != s.lastMipmap) {
    s.lastMipmap = g_textureStore.mipmapMode;
    dev.TexMipMapMode(unit, g_textureStore.mipmapMode, false);
  }
  s.current = texture;
  if (texture->palette && texture->palette != s.palette) {
    dev.TexDownloadTable(unit, kDevTablePalette, texture->palette->entries);
    s.palette = texture->palette;
  }
  if (NccRecord* ncc = texture->ncc) {
    if (ncc == s.nccSlot0) {
      if (s.nccCurrent != 0) dev.TexNCCTable(unit, kDevTableNcc0);
      s.nccCurrent = 0;
    } else if (ncc == s.nccSlot1) {
      if (s.nccCurrent != 1) dev.TexNCCTable(unit, kDevTableNcc1);
      s.nccCurrent = 1;
    } else {
      s.nccCurrent = 1 - s.nccCurrent;
      dev.TexDownloadTable(unit, s.nccCurrent ? kDevTableNcc1 : kDevTableNcc0, ncc->table);
      (s.nccCurrent ? s.nccSlot1 : s.nccSlot0) = ncc;
      dev.TexNCCTable(unit, s.nccCurrent ? kDevTableNcc1 : kDevTableNcc0);
    }
  }
}

void FreeTextureBlock(Texture* texture, int unit) {
  if (!texture || !UnitInUse(unit)) return;
  TmuState& s = g_textureStore.tmu[unit];
  if (s.current == texture) s.current = nullptr;
  TmuFree(s.heap, texture->blocks[unit]);
  texture->blocks[unit] = nullptr;
}

void ClearTmuCache(int unit) {
  if (!UnitInUse(unit)) return;
  TmuState& s = g_textureStore.tmu[unit];
  ResetState(s);
  for (ListNode* n = g_textureStore.textures.first(); n->next; n = n->next) {
    Texture* t = n->Owner<Texture>();
    TmuFree(s.heap, t->blocks[unit]);
    t->blocks[unit] = nullptr;
  }
}

void SetMipMapMode(int on) {
  Device().TexMipMapMode(0, on ? kDevMipMapNearestDither : kDevMipMapNearest, false);
}

// ---- Exports --------------------------------------------------------------------------

Result TextureSelect(Texture* texture) {
  SelectTexture(texture, 0);
  if (g_screen.host && TextureInStore(texture)) g_screen.host->currentTexture = texture;
  return kResultOk;
}

Result TextureUpdateSelect(Texture* texture) {
  if (!TextureInStore(texture)) return kResultOk;
  FreeTextureBlock(texture, 0);
  SelectTexture(texture, 0);
  return kResultOk;
}

void TextureCacheClear() { ClearTmuCache(0); }
