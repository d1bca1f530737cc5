// A screen module for tests: every export of the interface, recording its calls.
// Compile definitions make the variants the tests need:
//   FIXTURE_NAME, FIXTURE_VERSION, FIXTURE_SCORE  its module record
//   FIXTURE_AVAILABILITY            its availability byte (100 unless given)
//   FIXTURE_OMIT_VIEW_SET_FAR       lacks one bound export
//   FIXTURE_OMIT_RENDER_PERCENTAGE  lacks only the export the game does not bind
//   FIXTURE_OMIT_INFO               lacks GetScreenDLLInfo
//   FIXTURE_INFO_REFUSES            fills nothing on the size query
//   FIXTURE_INFO_DAMAGED            a record whose version points outside it
// ScreenInit answers the result code in the environment variable
// TARVEX_FIXTURE_INIT_RESULT when it is set (hex), else 0.
#include <cstdlib>
#include <type_traits>

#include "interface/module_info.h"
#include "interface/screen_exports.h"
#include "interface/world_settings.h"
#include "screen/core/module/module_info.h"
#include "tests/modules/fixture_state.h"

#ifndef FIXTURE_NAME
// Used as a string literal in kDescription and in the ScreenInit message, so a value given by the
// build must carry its own quotes.
#define FIXTURE_NAME "Fixture"
#endif
#ifndef FIXTURE_VERSION
#define FIXTURE_VERSION "FX1.0"
#endif
#ifndef FIXTURE_SCORE
#define FIXTURE_SCORE 100
#endif
#ifndef FIXTURE_AVAILABILITY
// Becomes the second number of the rating in kDescription, between the fixed 100 and the score.
#define FIXTURE_AVAILABILITY 100
#endif

namespace {

// The one record that the exports below write to. It lives in the module's own data, so a pointer
// to it is good only while the module stays loaded.
FixtureState s_state;

// Counts the call and answers a value-initialised T: null for a pointer, 0 for a number. For a
// void export the return statement is dropped at compile time.
template <class T>
T Stub() {
  ++s_state.stubCalls;
  if constexpr (!std::is_void_v<T>) return T{};
}

// Marked maybe_unused because the variants that omit or refuse the info export never read it. The
// last member is the probe function; it is null here, so the rating can only come from the three
// numbers above it.
[[maybe_unused]] const ModuleDescription kDescription{
    FIXTURE_NAME, "Test fixture of the screen binding", FIXTURE_VERSION, "(c) 2026 the test suite",
    "Records its calls",
    1,
    {100, FIXTURE_AVAILABILITY, FIXTURE_SCORE},
    nullptr};

}  // namespace

// C linkage keeps the name unmangled, so the tests can look it up as plain "FixtureGetState", and
// default visibility exports it even from a build that hides symbols. It hands out the live
// record, not a copy: counts that rise later show through the same pointer.
extern "C" __attribute__((visibility("default"))) FixtureState* FixtureGetState() { return &s_state; }

// The call, the host pointer and the snapshot are recorded before any check, so a refused or
// forced start leaves its traces too. On both early returns the host's display fields keep what
// the game put there.
Result ScreenInit(ScreenHost* host) {
  ++s_state.initCalls;
  s_state.host = host;
  // Must come before the writes below: the tests compare this copy, with screenWidth still 0,
  // against the live block, where it has become 640.
  s_state.hostAtInit = *host;
  // Tested ahead of the forced result, so with settings of version 2 the answer is
  // kResultAccessDenied whatever the environment variable holds.
  if (!host->worldSettings || host->worldSettings->interfaceVersion != 1) return kResultAccessDenied;
  // Read in base 16 without needing a prefix: "80004005" becomes 0x80004005. Text that holds no
  // hex digits reads as 0.
  if (const char* forced = std::getenv("TARVEX_FIXTURE_INIT_RESULT"))
    return Result(std::strtoul(forced, nullptr, 16));
  // Calls back into the game through the host table. The record starts at 0xFFFFFFFF, so a start
  // that returned earlier can be told from one that printed.
  s_state.printResult = host->print("fixture %s: ScreenInit\n", FIXTURE_NAME);
  host->displayMode = 4;
  host->screenWidth = 640;
  host->screenHeight = 480;
  host->redrawRequested = 1;
  return kResultOk;
}

// The game frees the module right after ScreenDestroy, so the call is also marked in
// the host block, which outlives it.
void ScreenDestroy() {
  ++s_state.destroyCalls;
  // The host is null when ScreenInit never ran in this module; then there is no block to mark and
  // only the counter changes.
  if (s_state.host) s_state.host->swapPending = -1;
}

Result ScreenUpdate() {
  ++s_state.updateCalls;
  return kResultOk;
}

// Written out because Stub would answer null. Every call gives the same non-null pointer, which
// serves only as a token: there is no View behind it, so it must not be dereferenced.
View* ViewCreate(int, int, int, int, int) {
  ++s_state.stubCalls;
  static int view;
  return reinterpret_cast<View*>(&view);
}

#ifndef FIXTURE_OMIT_VIEW_SET_FAR
// Kept apart from the stub list so that a definition can remove it; starting a module without it
// answers kResultNotImplemented.
void ViewSetFar(View*, float) { ++s_state.stubCalls; }
#endif

#ifndef FIXTURE_OMIT_RENDER_PERCENTAGE
Result SetRenderPercentage(float) { return Stub<Result>(); }
#endif

#ifndef FIXTURE_OMIT_INFO
// Each variant counts the call first, then refuses, damages or fills the record.
Result GetScreenDLLInfo(ModuleInfo* info, std::uint32_t* size) {
  ++s_state.infoCalls;
#if defined(FIXTURE_INFO_REFUSES)
  (void)info;
  (void)size;
  // Answers success but leaves *size alone, so a caller that asked with size 0 still has 0
  // afterwards.
  return kResultOk;
#elif defined(FIXTURE_INFO_DAMAGED)
  Result r = FillModuleInfo(info, size, kDescription);
  // Only a filled record is altered. The size query answers kResultRecordTooSmall, possibly with a
  // null info, and passes through unchanged. The new pointer lies 64 bytes before the record.
  if (r == kResultOk) info->version = reinterpret_cast<const char*>(info) - 64;
  return r;
#else
  return FillModuleInfo(info, size, kDescription);
#endif
}
#endif

// Every other export does nothing and answers zero.
#define FIXTURE_STUB(ret, name, params) \
  ret name params { return Stub<ret>(); }
// The parameter list is passed in its own parentheses, so its commas do not split the macro
// arguments. All stubs share stubCalls, which therefore tells how many calls came but not to which
// export.
FIXTURE_STUB(Result, ScreenDrawFront, (int front))
FIXTURE_STUB(Result, ScreenShot, (const char* path))
FIXTURE_STUB(Result, ScreenOnOff, (int on))
FIXTURE_STUB(Texture*, TextureFind, (const char* name))
FIXTURE_STUB(Result, TextureAdd, (const char* name, Texture** out, std::uint16_t flags))
FIXTURE_STUB(int, TextureRelease, (Texture* texture, int freeBlock))
FIXTURE_STUB(int, TextureReleaseName, (const char* name, int freeBlock))
FIXTURE_STUB(void, TextureFree, (Texture* texture))
FIXTURE_STUB(int, TextureFreeAll, ())
FIXTURE_STUB(void, TextureCacheClear, ())
FIXTURE_STUB(Result, TextureSelect, (Texture* texture))
FIXTURE_STUB(Result, TextureUpdateSelect, (Texture* texture))
FIXTURE_STUB(int, TextureConvert, (int value))
FIXTURE_STUB(const char*, TextureGetName, (Texture* texture))
FIXTURE_STUB(Texture*, TextureGetFirst, ())
FIXTURE_STUB(Texture*, TextureGetNext, (Texture* texture))
FIXTURE_STUB(Texture*, TextureGetPrevious, (Texture* texture))
FIXTURE_STUB(void, ViewSetRect, (View* view, const int rect[4]))
FIXTURE_STUB(void, ViewSetAngleOfView, (View* view, float degrees))
FIXTURE_STUB(void, ViewRelease, (View* view))
FIXTURE_STUB(ViewCamera*, ViewGetMVView, (View* view))
FIXTURE_STUB(void, ViewUpdate, ())
FIXTURE_STUB(View*, ViewOn, (View* view, int on))
FIXTURE_STUB(Result, ViewSetNULL, (View* view))
FIXTURE_STUB(Result, ViewSetBackdrop, (View* view, const char* texture, int texWidth, int texHeight, int staticBackdrop))
FIXTURE_STUB(Result, ViewSetMessage, (View* view, const char* texture, int texWidth, int texHeight, int staticBackdrop))
FIXTURE_STUB(Result, ViewSetWorld, (View* view))
FIXTURE_STUB(Result, ViewSetText, (View* view, int bufferBytes, int lines, int charWidth, int charHeight, TextInputLine* input, int panel, std::uint32_t colour))
FIXTURE_STUB(Result, ViewSetRequester, (View* view, const char* text))
FIXTURE_STUB(Result, ViewSendText, (View* view, const char* text))
FIXTURE_STUB(Result, ViewSetStage, (View* view, StageCallback callback, void* user, std::uint32_t clearColour))
FIXTURE_STUB(Result, ViewSetData, (View* view, const char* command, void* value))
FIXTURE_STUB(Result, ViewGetData, (View* view, void* a, void* b))
FIXTURE_STUB(Result, RModelAdd, (const char* name, int* index))
FIXTURE_STUB(void, RModelRelease, (int index))
FIXTURE_STUB(int, RModelFind, (const char* name))
FIXTURE_STUB(const char*, RModelName, (int index))
FIXTURE_STUB(int, RModelGetFirst, ())
FIXTURE_STUB(int, RModelNext, (int index))
FIXTURE_STUB(float, RModelRadius, (ModelHandle model))
FIXTURE_STUB(float, RModelRadiusSquared, (ModelHandle model))
FIXTURE_STUB(const ModelBox*, RModelMVBOX, (ModelHandle model))
FIXTURE_STUB(const ModelBox*, RModelMultiMVBOX, (ModelHandle model, int* count))
FIXTURE_STUB(ModelBox*, RModelWorldBox, (ModelHandle model, const float matrix[12], ModelBox* out))
FIXTURE_STUB(int, RModelPyroPointList, (ModelHandle model, int surfaceKind, int count, float* points, float* normals))
FIXTURE_STUB(Result, RenderMapOpen, (MapData* map))
FIXTURE_STUB(void, RenderMapClose, ())
FIXTURE_STUB(std::uint32_t, GetPlayerColorValue, (int index))
FIXTURE_STUB(int, GetPlayerColorEntry, (int index))
FIXTURE_STUB(Result, SetPlayerColorEntry, (int index, int entry))
FIXTURE_STUB(std::uint32_t, GetTeamColorValue, (int index))
FIXTURE_STUB(int, GetTeamColorEntry, (int index))
FIXTURE_STUB(Result, SetTeamColorEntry, (int index, int entry))
FIXTURE_STUB(float, GetFadeLevel, ())
FIXTURE_STUB(void, SetFadeLevel, (float level))
