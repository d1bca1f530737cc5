// The screen module's exports: their signatures, the order in which the game looks
// them up, and the table of bound pointers through which every part of the game calls
// the module.
//
// Every screen module exports the same 62 functions with C linkage. The game binds the
// first 61 of the list below (a missing one refuses the module); the 62nd,
// SetRenderPercentage, is exported but never bound nor called by the game. A module
// includes interface/screen_exports.h, which declares these functions with exactly
// these types, so that a definition with another signature does not compile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/result.h"
#include "interface/model.h"

struct View;     // a view of the module; opaque to the game
struct Texture;  // a texture of the module; opaque to the game
struct ViewCamera;
struct ModelBox;
struct MapData;
struct ScreenHost;
struct ModuleInfo;
struct TextInputLine;

// The stage content's scene callback: the first model instance of the scene to draw
// this frame (a chain through ModelInstance::next), or null.
using StageCallback = ModelInstance* (*)(void* user, View* view, ViewCamera* camera);

// X (result type, export name, parameter list), in lookup order.
#define TARVEX_SCREEN_EXPORTS(X)                                                                     \
  X(Result, ScreenInit, (ScreenHost * host))                                                         \
  X(void, ScreenDestroy, ())                                                                         \
  X(Result, ScreenUpdate, ())                                                                        \
  X(Result, ScreenDrawFront, (int front))                                                            \
  X(Result, ScreenShot, (const char* path))                                                          \
  X(Result, ScreenOnOff, (int on))                                                                   \
  X(Texture*, TextureFind, (const char* name))                                                       \
  X(Result, TextureAdd, (const char* name, Texture** out, std::uint16_t flags))                      \
  X(int, TextureRelease, (Texture * texture, int freeBlock))                                         \
  X(int, TextureReleaseName, (const char* name, int freeBlock))                                      \
  X(void, TextureFree, (Texture * texture))                                                          \
  X(int, TextureFreeAll, ())                                                                         \
  X(void, TextureCacheClear, ())                                                                     \
  X(Result, TextureSelect, (Texture * texture))                                                      \
  X(Result, TextureUpdateSelect, (Texture * texture))                                                \
  X(int, TextureConvert, (int value))                                                                \
  X(const char*, TextureGetName, (Texture * texture))                                                \
  X(Texture*, TextureGetFirst, ())                                                                   \
  X(Texture*, TextureGetNext, (Texture * texture))                                                   \
  X(Texture*, TextureGetPrevious, (Texture * texture))                                               \
  X(View*, ViewCreate, (int x, int y, int w, int h, int z))                                          \
  X(void, ViewSetRect, (View * view, const int rect[4]))                                             \
  X(void, ViewSetAngleOfView, (View * view, float degrees))                                          \
  X(void, ViewSetFar, (View * view, float far))                                                      \
  X(void, ViewRelease, (View * view))                                                                \
  X(ViewCamera*, ViewGetMVView, (View * view))                                                       \
  X(void, ViewUpdate, ())                                                                            \
  X(View*, ViewOn, (View * view, int on))                                                            \
  X(Result, ViewSetNULL, (View * view))                                                              \
  X(Result, ViewSetBackdrop,                                                                         \
    (View * view, const char* texture, int texWidth, int texHeight, int staticBackdrop))             \
  X(Result, ViewSetMessage,                                                                          \
    (View * view, const char* texture, int texWidth, int texHeight, int staticBackdrop))             \
  X(Result, ViewSetWorld, (View * view))                                                             \
  X(Result, ViewSetText,                                                                             \
    (View * view, int bufferBytes, int lines, int charWidth, int charHeight, TextInputLine* input,   \
     int panel, std::uint32_t colour))                                                               \
  X(Result, ViewSetRequester, (View * view, const char* text))                                       \
  X(Result, ViewSendText, (View * view, const char* text))                                           \
  X(Result, ViewSetStage, (View * view, StageCallback callback, void* user, std::uint32_t clearColour)) \
  X(Result, ViewSetData, (View * view, const char* command, void* value))                            \
  X(Result, ViewGetData, (View * view, void* a, void* b))                                            \
  X(Result, RModelAdd, (const char* name, int* index))                                               \
  X(void, RModelRelease, (int index))                                                                \
  X(int, RModelFind, (const char* name))                                                             \
  X(const char*, RModelName, (int index))                                                            \
  X(int, RModelGetFirst, ())                                                                         \
  X(int, RModelNext, (int index))                                                                    \
  X(float, RModelRadius, (ModelHandle model))                                                        \
  X(float, RModelRadiusSquared, (ModelHandle model))                                                 \
  X(const ModelBox*, RModelMVBOX, (ModelHandle model))                                               \
  X(const ModelBox*, RModelMultiMVBOX, (ModelHandle model, int* count))                              \
  X(ModelBox*, RModelWorldBox, (ModelHandle model, const float matrix[12], ModelBox* out))           \
  X(int, RModelPyroPointList,                                                                        \
    (ModelHandle model, int surfaceKind, int count, float* points, float* normals))                  \
  X(Result, RenderMapOpen, (MapData * map))                                                          \
  X(void, RenderMapClose, ())                                                                        \
  X(std::uint32_t, GetPlayerColorValue, (int index))                                                 \
  X(int, GetPlayerColorEntry, (int index))                                                           \
  X(Result, SetPlayerColorEntry, (int index, int entry))                                             \
  X(std::uint32_t, GetTeamColorValue, (int index))                                                   \
  X(int, GetTeamColorEntry, (int index))                                                             \
  X(Result, SetTeamColorEntry, (int index, int entry))                                               \
  X(float, GetFadeLevel, ())                                                                         \
  X(void, SetFadeLevel, (float level))                                                               \
  X(Result, GetScreenDLLInfo, (ModuleInfo * info, std::uint32_t * size))                             \
  X(Result, SetRenderPercentage, (float percent))

// The export names in lookup order; the game binds the first kBoundScreenExportCount.
inline constexpr const char* kScreenExportNames[] = {
#define TARVEX_EXPORT_NAME(ret, name, params) #name,
    TARVEX_SCREEN_EXPORTS(TARVEX_EXPORT_NAME)
#undef TARVEX_EXPORT_NAME
};
inline constexpr std::size_t kScreenExportCount = sizeof kScreenExportNames / sizeof kScreenExportNames[0];
inline constexpr std::size_t kBoundScreenExportCount = 61;
static_assert(kScreenExportCount == 62);

// One pointer per export, named after it; null while no module is bound.
struct ScreenApi {
#define TARVEX_EXPORT_POINTER(ret, name, params) ret(*name) params = nullptr;
  TARVEX_SCREEN_EXPORTS(TARVEX_EXPORT_POINTER)
#undef TARVEX_EXPORT_POINTER
};
