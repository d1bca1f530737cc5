// What the gfx_soft module supplies to the screen-module core, in one place: its
// back-end table (the software device, its texture store and message pictures
// started and stopped with the core's store, its backdrop that clears the view, its
// stats line, its own console command table, the map's texture coordinates kept in
// the map's units), the core's services handed to the software pieces and its module
// information.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "common/math/view_camera.h"
#include "interface/world_settings.h"

#include "common/version.h"
#include "interface/screen_exports.h"
#include "screen/core/module/back_end.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/draw/contents.h"
#include "screen/core/draw/draw_state.h"
#include "screen/core/module/module_commands.h"
#include "screen/core/module/module_info.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/object_draw.h"
#include "screen/core/world/render_models.h"
#include "screen/core/draw/text.h"
#include "screen/core/module/views.h"
#include "screen/soft/message_picture.h"
#include "screen/soft/module/soft_device.h"
#include "screen/soft/overlay.h"
#include "screen/soft/palette_tables.h"
#include "screen/soft/rasteriser.h"
#include "screen/soft/soft_commands.h"
#include "screen/soft/soft_module.h"
#include "screen/soft/texture_store.h"

namespace {

void ConnectCore() {
  g_softHost = g_screen.host;
  SoftCoreHooks& h = g_softCore;
  h.redrawCountdown = [] { return g_screen.redrawFrames; };
  h.currentGlyphTexture = [] { return FontTexture(); };
  h.selectTextColor = [](int kind, int index) { SetTextColor(kind, index); };
  h.setTextStyle = [](int on) { SetTextShadow(on); };
  h.drawFront = [](int front) { ScreenDrawFront(front); };
  // The core reopens the screen when the host's mode differs from the one in use.
  h.setDisplayMode = [](int mode) {
    if (g_screen.host) g_screen.host->displayMode = mode;
  };
  h.firstModel = [] { return RModelGetFirst(); };
  h.nextModel = [](int index) {
    const int next = RModelNext(index);
    return next > 0 ? next : -1;
  };
  h.modelName = [](int index) { return RModelName(index); };
  h.crosshairs = CrosshairsCommand;
  h.stats = StatsCommand;
  h.tally = TallyCommand;
  h.twoMon = TwoMonCommand;
  InstallOverlayHooks();
}

// A full-view picture shown 1:1 through the message-picture cache.
class MessageContent : public ViewContent {
 public:
  int Kind() const override { return kContentBackdrop; }
  int Draw(View* view) override { return DrawMessageContent(&picture, view->camera.left, view->camera.top); }
  Result SetData(View*, const char*, void*) override { return kResultFail; }
  Result GetData(View*, void*, void*) override { return kResultFail; }

  MessagePicture picture;
};

Result InitTextureStore() {
  ConnectCore();
  InitMessagePictureCache();
  TextureStoreStart();
  return kResultOk;
}

void ReleaseTextureStore() {
  TextureStoreShutdown();
  DestroyMessagePictureCache();
}

// Pictures are always sampled at their nearest texel.
void SetTextureFilter(Texture*, int, int) {}
void SetMipMapMode(int) {}
// A texture loads the world scheme's picture when it is next selected.
void ReloadSchemeTextures() {}
bool TextureWrite565(Texture* texture, const std::uint16_t* texels, int width, int height) {
  return SoftTextureWrite565(texture, texels, width, height);
}

Result RegisterModuleCommands() { return RegisterSoftCommands(); }

Result UnregisterModuleCommands() {
  if (!g_softHost || !g_softHost->unregisterCommands) return kResultFail;
  UnregisterSoftCommands();
  return kResultOk;
}

Result ShowMessagePicture(View* view, const char* name, int, int, int redraw) {
  if (!view) return kResultBadArgument;
  auto* content = new (std::nothrow) MessageContent();
  if (!content) return kResultOutOfMemory;
  const int width = view->camera.right - view->camera.left + 1;
  const int height = view->camera.bottom - view->camera.top + 1;
  if (LoadMessagePicture(&content->picture, name, width, height, redraw) != 0) {
    delete content;
    return kResultFalse;
  }
  ViewAttachContent(view, content);
  return kResultOk;
}

// The backdrop loads no texture: it clears the view's rectangle to palette index 0
// (a static one only while the screen is being redrawn or a panel lies over it).
int DrawBackdrop(BackdropContent* content, View* view) {
  if (content->Kept()) return kDrawNothingNew;
  const ViewCamera& cam = view->camera;
  ClearRect(cam.left, cam.top, cam.right - cam.left + 1, cam.bottom - cam.top + 1);
  return 0;
}

// The sky behind a world view: the dithered gradient from the zenith's blue down to
// the world's fog colour at the horizon over the whole view, below the clouds and
// above them alike (the cloud box and the sea are drawn over it). The gradient is
// built again when the fog colour or the display palette changes.
void FillWorldSky(const ViewCamera& camera, bool, std::uint32_t) {
  constexpr int kZenith[3] = {60, 96, 170};
  static bool built = false;
  static std::uint32_t builtHorizon = 0;
  static plat::PaletteEntries builtPalette{};
  const std::uint32_t horizon = g_screen.world ? g_screen.world->world.fog_color & 0xFFFFFF : 0;
  if (g_display.palette) {
    const plat::PaletteEntries& palette = g_display.palette->entries();
    if (!built || horizon != builtHorizon || std::memcmp(palette.data(), builtPalette.data(), sizeof palette) != 0) {
      BuildSkyGradient(kZenith[0], kZenith[1], kZenith[2], horizon);
      built = true;
      builtHorizon = horizon;
      builtPalette = palette;
    }
  }
  SkyGradientView sky;
  for (int i = 0; i < 12; ++i) sky.matrix[i] = camera.frame.matrix[i];
  sky.kx = camera.kx;
  sky.ky = camera.ky;
  sky.left = camera.left, sky.top = camera.top, sky.right = camera.right, sky.bottom = camera.bottom;
  DrawSkyGradient(sky);
}

// The stats line, in 8 x 8 glyphs.
void FormatStats(char* line, std::size_t size, double fps, double averageFps, int triangles, int trianglesPerSecond) {
  std::snprintf(line, size, "           fps:%5.1f afps: %5.1f tri:%8d, tps:%7d", fps, averageFps, triangles,
                trianglesPerSecond);
}

// Each part is drawn by the core in its owner's colour (the team's or the marked
// player's colour entry, as the palette index of that entry).
bool DrawPartInOwnerColour(const PartDrawContext& context, const Mat34&) {
  const int number = context.colour ? context.colour->number : 0;
  SoftObjectColour(true, ColorEntryIndexTable[unsigned(number) % std::size(ColorEntryIndexTable)]);
  return false;
}
void BeginSoftObjectPass(int, int) { SoftObjectColour(true, CurrentColorIndex); }
void EndSoftObjectPass(int) { SoftObjectColour(false); }

// The map's texture coordinates stay in the map's own units when a map opens; the
// terrain drawing scales them to the device's texel units as it draws.
float MapTexCoordScale() { return 1.0f; }

const ScreenBackEnd kSoftBackEnd = {
    &SoftDevice(),
    // Texture store
    InitTextureStore,
    ReleaseTextureStore,
    SetTextureFilter,
    SetMipMapMode,
    ReloadSchemeTextures,
    TextureWrite565,
    // Models: the core's meshes and part drawer
    CoreConvertModelParts,
    CoreFreeModelParts,
    DrawPartInOwnerColour,
    BeginSoftObjectPass,
    EndSoftObjectPass,
    MapTexCoordScale,
    // Contents
    CoreDrawWorldFrame,
    FillWorldSky,
    ShowMessagePicture,
    false,
    DrawBackdrop,
    FormatStats,
    8,
    8,
    // Console commands
    RegisterModuleCommands,
    UnregisterModuleCommands,
    // Vertices: the depth in a
    true,
};

[[maybe_unused]] const bool s_installed = InstallBackEnd(&kSoftBackEnd);

ModuleRating SoftRating() { return ModuleRating{100, 100, 100}; }

const ModuleDescription kSoftDescription{
    "Soft 3D",
    "Screen module by the Tarvex II developers",
    "QN16.1.1.0",
    "(c) 2026 Quendral Games",
    "Software only",
    1,
    {100, 100, 100},
    SoftRating,
};

}  // namespace

Result GetScreenDLLInfo(ModuleInfo* info, std::uint32_t* size) { return FillModuleInfo(info, size, kSoftDescription); }
