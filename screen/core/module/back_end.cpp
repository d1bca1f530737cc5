// The back-end table the module installed, its check, and the device it names.
#include "screen/core/module/back_end.h"

#include <cstdio>
#include <cstring>

#include "screen/core/module/device.h"

namespace {

const ScreenBackEnd kNoBackEnd{};
// Never null, so BackEnd() works before any installation. It is initialised at compile time, so a
// back end that installs its table from a namespace-scope constant cannot have it overwritten by
// later start-up code.
const ScreenBackEnd* s_backEnd = &kNoBackEnd;

}  // namespace

// Keeps only the pointer, so the table must outlive its use. Null brings back the empty table and
// returns false.
bool InstallBackEnd(const ScreenBackEnd* table) {
  s_backEnd = table ? table : &kNoBackEnd;
  return table != nullptr;
}

const ScreenBackEnd& BackEnd() { return *s_backEnd; }

// Valid only once a table with a device is installed.
const ScreenDevice& Device() { return *s_backEnd->device; }

// The device comes first because its entries are read next. backdropLoadsTexture,
// vertexDepthInAlpha, partialFrames and BeginFrameViews are not checked, as false or null is a
// valid choice there.
const char* BackEndMissingEntry(const ScreenBackEnd& t) {
  if (!t.device) return "device";
  // The device is a table of operations only: every entry is a pointer.
  static_assert(sizeof(ScreenDevice) % sizeof(void (*)()) == 0, "the device holds operations only");
  constexpr std::size_t kDeviceEntries = sizeof(ScreenDevice) / sizeof(void (*)());
  void (*entries[kDeviceEntries])();
  std::memcpy(entries, t.device, sizeof entries);
  for (std::size_t i = 0; i < kDeviceEntries; ++i)
    if (!entries[i]) {
      // Static so that the name outlives the call; the next missing device entry overwrites it.
      // Numbers start at 0.
      static char name[32];
      std::snprintf(name, sizeof name, "device entry %zu", i);
      return name;
    }
// Also catches a glyph size of 0.
#define TARVEX_BACK_END_ENTRY(field) \
  if (!t.field) return #field;
  TARVEX_BACK_END_ENTRY(InitTextureStore)
  TARVEX_BACK_END_ENTRY(ReleaseTextureStore)
  TARVEX_BACK_END_ENTRY(SetTextureFilter)
  TARVEX_BACK_END_ENTRY(SetMipMapMode)
  TARVEX_BACK_END_ENTRY(ReloadSchemeTextures)
  TARVEX_BACK_END_ENTRY(TextureWrite565)
  TARVEX_BACK_END_ENTRY(ConvertModelParts)
  TARVEX_BACK_END_ENTRY(FreeModelParts)
  TARVEX_BACK_END_ENTRY(DrawPart)
  TARVEX_BACK_END_ENTRY(BeginObjectPass)
  TARVEX_BACK_END_ENTRY(EndObjectPass)
  TARVEX_BACK_END_ENTRY(MapTexCoordScale)
  TARVEX_BACK_END_ENTRY(DrawWorldFrame)
  TARVEX_BACK_END_ENTRY(FillWorldSky)
  TARVEX_BACK_END_ENTRY(ViewSetMessage)
  TARVEX_BACK_END_ENTRY(DrawBackdrop)
  TARVEX_BACK_END_ENTRY(FormatStats)
  TARVEX_BACK_END_ENTRY(statsGlyphWidth)
  TARVEX_BACK_END_ENTRY(statsGlyphHeight)
  TARVEX_BACK_END_ENTRY(RegisterModuleCommands)
  TARVEX_BACK_END_ENTRY(UnregisterModuleCommands)
#undef TARVEX_BACK_END_ENTRY
  return nullptr;
}
