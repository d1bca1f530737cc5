// What the gfx_glide module supplies to the screen-module core, in one place: the
// board's device over plat::Glide and the board texture store (screen/glide/textures/);
// everything else is the core's own behaviour: its meshes and part drawer, its world
// frame, the backdrop and message screens as textured quads, its stats line and its
// console commands.
#include "screen/core/module/back_end.h"
#include "screen/glide/device_glide.h"
#include "screen/glide/textures/glide_textures.h"

namespace {

const ScreenBackEnd kGlideBackEnd = {
    &GlideDevice(),
    // Texture store
    InitTextureStore,
    ReleaseTextureStore,
    SetTextureFilter,
    SetMipMapMode,
    ReloadSchemeTextures,
    GlideTextureWrite565,
    // Models
    CoreConvertModelParts,
    CoreFreeModelParts,
    CoreDrawPart,
    CoreBeginObjectPass,
    CoreEndObjectPass,
    CoreMapTexCoordScale,
    // Contents
    CoreDrawWorldFrame,
    CoreFillWorldSky,
    CoreViewSetMessage,
    true,
    CoreDrawBackdrop,
    CoreFormatStats,
    kCoreStatsGlyphWidth,
    kCoreStatsGlyphHeight,
    // Console commands
    CoreRegisterCommands,
    CoreUnregisterCommands,
};

[[maybe_unused]] const bool s_installed = InstallBackEnd(&kGlideBackEnd);

}  // namespace
