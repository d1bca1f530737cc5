// A screen module for the run tests: it exports the whole interface, opens a hidden
// (message-only) game window and accepts every call, so that the real program starts
// headless. It tells the console which panel pictures are shown ("runscreen: message
// <texture>"), and it plays keys into the game window: the environment variable
// TARVEX_RUN_KEYS lists them ("E,ESC,Q"); once a panel picture has been shown, one key
// (press and release) is posted every TARVEX_RUN_KEY_GAP screen updates (default 20).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "interface/module_info.h"
#include "interface/screen_exports.h"
#include "interface/screen_host.h"
#include "interface/world_settings.h"
#include "platform/input/keys.h"
#include "platform/display/window.h"
#include "screen/core/module/module_info.h"

namespace {

struct FakeView {
  int id = 0;
};

ScreenHost* s_host = nullptr;
// The views the game holds; the module frees the rest when it is destroyed, as a real
// module does.
std::vector<std::unique_ptr<FakeView>> s_views;
plat::Window* s_window = nullptr;
FakeView s_baseView;
float s_fade = 0.0f;
std::vector<std::uint8_t> s_keys;
std::size_t s_nextKey = 0;
int s_keyGap = 20;
int s_untilKey = -1;  // updates until the next key; -1 before the first panel picture
// Only its address matters: TextureAdd hands it out as the handle for every texture.
int s_texture;

// Gives the stubs their result for any return type: a null pointer, 0 or 0.0f. For void the branch
// is dropped at compile time, because T{} could not be returned there.
template <class T>
T Zero() {
  if constexpr (!std::is_void_v<T>) return T{};
}

const ModuleDescription kDescription{
    "Run test screen", "The run tests", "RT1.0", "(c) the run tests", "Accepts every call, draws nothing", 1,
    {100, 100, 1}, nullptr};

// The host's hook sees each message first, and a result of 0 means it has dealt with the message.
// Any other result, or a missing host or hook, passes the message on to the default handling.
plat::LResult WindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  if (s_host && s_host->windowHook && s_host->windowHook(window, message, wParam, lParam) == 0) return 0;
  return plat::DefaultWindowProc(window, message, wParam, lParam);
}

// Rebuilds the key list from the environment and rewinds playback, so each successful ScreenInit
// plays it from the start. "E,ESC,Q" gives three entries: the code of E, the escape key and the
// code of Q. Lower-case letters become upper case; empty names and longer ones other than ESC are
// skipped.
void ReadKeys() {
  s_keys.clear();
  s_nextKey = 0;
  s_untilKey = -1;
  // Zero, a negative number or text that is no number gives 20; an unset variable leaves the gap
  // as it is.
  if (const char* gap = std::getenv("TARVEX_RUN_KEY_GAP")) s_keyGap = std::atoi(gap) > 0 ? std::atoi(gap) : 20;
  const char* list = std::getenv("TARVEX_RUN_KEYS");
  if (!list) return;
  std::string text = list;
  std::size_t at = 0;
  // The position may equal the length, as after a trailing comma: that yields one empty name, and
  // the step past the end then stops the loop.
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    const std::string name = text.substr(at, comma - at);
    if (name == "ESC")
      s_keys.push_back(plat::kKeyEscape);
    else if (name.size() == 1)
      s_keys.push_back(std::uint8_t(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 32 : name[0]));
    at = comma + 1;
  }
}

// Called once per screen update. It does nothing before the first panel picture, after the last
// key or without a window.
void PostNextKey() {
  if (s_untilKey < 0 || s_nextKey >= s_keys.size() || !s_window) return;
  // With a gap of 20, twenty calls count down to 0 and the next one posts the key. That call also
  // leaves the counter at -1, the "not started" value, so it must be set again below or playback
  // would halt.
  if (s_untilKey-- > 0) return;
  const std::uint8_t key = s_keys[s_nextKey++];
  plat::PostWindowMessage(s_window, plat::kMsgKeyDown, key, 1);
  plat::PostWindowMessage(s_window, plat::kMsgKeyUp, key, plat::LParam(0xC0000001u));
  s_untilKey = s_keyGap;
}

}  // namespace

Result ScreenInit(ScreenHost* host) {
  // Refused before anything is stored, so a rejected host leaves the module's state untouched.
  if (!host || !host->worldSettings || host->worldSettings->interfaceVersion != 1) return kResultAccessDenied;
  // TARVEX_RUN_SCREEN_FAILS: the screen cannot be opened, as on a machine without one.
  if (std::getenv("TARVEX_RUN_SCREEN_FAILS")) return kResultScreenOpenFailed;
  // Set before the window is created, so that WindowProc can already pass messages to the host's
  // hook.
  s_host = host;
  plat::WindowDesc desc;
  desc.title = "Tarvex II";
  desc.flags = plat::kWindowHidden;
  desc.proc = WindowProc;
  s_window = plat::WindowCreate(desc);
  if (!s_window) return kResultWindowFailed;
  host->window = s_window;
  // The base view is a static object outside s_views, so neither ViewRelease nor ScreenDestroy
  // frees it.
  host->baseView = reinterpret_cast<View*>(&s_baseView);
  host->displayMode = 4;
  host->screenWidth = 640;
  host->screenHeight = 480;
  ReadKeys();
  host->print("runscreen: ScreenInit");
  return kResultOk;
}

// The host pointer is cleared last: the print needs it, and so does WindowProc for any message
// that arrives while the window is being destroyed.
void ScreenDestroy() {
  if (s_host) s_host->print("runscreen: ScreenDestroy");
  plat::WindowDestroy(s_window);
  s_window = nullptr;
  s_views.clear();
  s_host = nullptr;
}

// The updates are the clock of the key playback; no key is posted without them.
Result ScreenUpdate() {
  PostNextKey();
  // Frames run back to back; a short rest keeps the shared test machine responsive.
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  return kResultOk;
}

View* ViewCreate(int, int, int, int, int) {
  s_views.push_back(std::make_unique<FakeView>());
  return reinterpret_cast<View*>(s_views.back().get());
}
// Finds the view by address. A pointer that is not in the list, such as the base view or null, is
// ignored. The loop ends right after the erase, which invalidates the iterator.
void ViewRelease(View* view) {
  for (auto it = s_views.begin(); it != s_views.end(); ++it) {
    if (reinterpret_cast<View*>(it->get()) != view) continue;
    s_views.erase(it);
    return;
  }
}

Result ViewSetMessage(View*, const char* texture, int, int, int) {
  if (s_host) s_host->print("runscreen: message %s", texture ? texture : "(null)");
  // Only the first panel picture starts the countdown; later ones leave a running one alone, so
  // frequent messages cannot delay the keys.
  if (s_untilKey < 0) s_untilKey = s_keyGap;
  return kResultOk;
}

// Every model name succeeds with the same index, 1, so callers cannot tell models apart by it.
Result RModelAdd(const char*, int* index) {
  if (index) *index = 1;
  return kResultOk;
}

Result TextureAdd(const char*, Texture** out, std::uint16_t) {
  if (out) *out = reinterpret_cast<Texture*>(&s_texture);
  return kResultOk;
}

// The level is kept so that the game reads back what it last set.
void SetFadeLevel(float level) { s_fade = level; }
float GetFadeLevel() { return s_fade; }

Result GetScreenDLLInfo(ModuleInfo* info, std::uint32_t* size) { return FillModuleInfo(info, size, kDescription); }

// Defines one exported function that ignores its unnamed parameters and returns the zero value of
// its type.
#define RUN_STUB(ret, name, params) \
  ret name params { return Zero<ret>(); }
// These calls keep no state: TextureFind, for example, returns null even for a name TextureAdd has
// accepted, and walks over textures end at once because the first one is null.
RUN_STUB(Result, ScreenDrawFront, (int))
RUN_STUB(Result, ScreenShot, (const char*))
RUN_STUB(Result, ScreenOnOff, (int))
RUN_STUB(Texture*, TextureFind, (const char*))
RUN_STUB(int, TextureRelease, (Texture*, int))
RUN_STUB(int, TextureReleaseName, (const char*, int))
RUN_STUB(void, TextureFree, (Texture*))
RUN_STUB(int, TextureFreeAll, ())
RUN_STUB(void, TextureCacheClear, ())
RUN_STUB(Result, TextureSelect, (Texture*))
RUN_STUB(Result, TextureUpdateSelect, (Texture*))
RUN_STUB(int, TextureConvert, (int))
RUN_STUB(const char*, TextureGetName, (Texture*))
RUN_STUB(Texture*, TextureGetFirst, ())
RUN_STUB(Texture*, TextureGetNext, (Texture*))
RUN_STUB(Texture*, TextureGetPrevious, (Texture*))
RUN_STUB(void, ViewSetRect, (View*, const int[4]))
RUN_STUB(void, ViewSetAngleOfView, (View*, float))
RUN_STUB(void, ViewSetFar, (View*, float))
RUN_STUB(ViewCamera*, ViewGetMVView, (View*))
RUN_STUB(void, ViewUpdate, ())
RUN_STUB(View*, ViewOn, (View*, int))
RUN_STUB(Result, ViewSetNULL, (View*))
RUN_STUB(Result, ViewSetBackdrop, (View*, const char*, int, int, int))
RUN_STUB(Result, ViewSetWorld, (View*))
RUN_STUB(Result, ViewSetText, (View*, int, int, int, int, TextInputLine*, int, std::uint32_t))
RUN_STUB(Result, ViewSetRequester, (View*, const char*))
RUN_STUB(Result, ViewSendText, (View*, const char*))
RUN_STUB(Result, ViewSetStage, (View*, StageCallback, void*, std::uint32_t))
RUN_STUB(Result, ViewSetData, (View*, const char*, void*))
RUN_STUB(Result, ViewGetData, (View*, void*, void*))
RUN_STUB(void, RModelRelease, (int))
RUN_STUB(int, RModelFind, (const char*))
RUN_STUB(const char*, RModelName, (int))
RUN_STUB(int, RModelGetFirst, ())
RUN_STUB(int, RModelNext, (int))
RUN_STUB(float, RModelRadius, (ModelHandle))
RUN_STUB(float, RModelRadiusSquared, (ModelHandle))
RUN_STUB(const ModelBox*, RModelMVBOX, (ModelHandle))
RUN_STUB(const ModelBox*, RModelMultiMVBOX, (ModelHandle, int*))
RUN_STUB(ModelBox*, RModelWorldBox, (ModelHandle, const float[12], ModelBox*))
RUN_STUB(int, RModelPyroPointList, (ModelHandle, int, int, float*, float*))
RUN_STUB(Result, RenderMapOpen, (MapData*))
RUN_STUB(void, RenderMapClose, ())
RUN_STUB(std::uint32_t, GetPlayerColorValue, (int))
RUN_STUB(int, GetPlayerColorEntry, (int))
RUN_STUB(Result, SetPlayerColorEntry, (int, int))
RUN_STUB(std::uint32_t, GetTeamColorValue, (int))
RUN_STUB(int, GetTeamColorEntry, (int))
RUN_STUB(Result, SetTeamColorEntry, (int, int))
RUN_STUB(Result, SetRenderPercentage, (float))
