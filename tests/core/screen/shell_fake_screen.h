// A recording stand-in for the screen-module exports that the panels, the fade and
// the preloading call: views are numbered from 1 in creation order.
#pragma once

#include <string>
#include <vector>

#include "game/core/screen/screen_binding.h"

namespace shelltest {

// Each created view is a heap record whose address goes out as an opaque View*, so the code under
// test hands it back and later calls write into that record. Calls are logged in static members
// shared by the whole test program, so Bind empties them before it fills the function table and
// Unbind empties them again. A released view only gets a mark and stays listed, which lets Live
// filter by it.
struct FakeView {
  int id;
  int x, y, w, h, z;
  std::string texture{};
  bool released = false;
  bool on = false;  // a new view is off until switched on, as in the modules
};

struct FakeScreen {
  static inline std::vector<FakeView*> views;
  static inline std::vector<float> fadeLevels;
  static inline std::vector<std::string> models, textures;
  static inline Result setTextResult = kResultOk;
  static inline int updates = 0;

  static FakeView* Of(View* v) { return reinterpret_cast<FakeView*>(v); }
  static View* Create(int x, int y, int w, int h, int z) {
    // The id is taken before the push, so the first view gets 1; as released views stay listed, no
    // id repeats until Clear.
    views.push_back(new FakeView{int(views.size()) + 1, x, y, w, h, z});
    return reinterpret_cast<View*>(views.back());
  }
  static void Release(View* v) { Of(v)->released = true; }
  static View* On(View* v, int on) {
    if (v) Of(v)->on = on != 0;
    return v;
  }
  static Result SetMessage(View* v, const char* texture, int, int, int) {
    Of(v)->texture = texture;
    return kResultOk;
  }
  // Records nothing; a test sets setTextResult to a failure to drive the caller's cleanup path.
  static Result SetText(View*, int, int, int, int, TextInputLine*, int, std::uint32_t) { return setTextResult; }
  static Result SendText(View* v, const char* text) {
    // The prefix tells a text box from a picture in the same field.
    Of(v)->texture = std::string("text:") + text;
    return kResultOk;
  }
  static void SetFade(float level) { fadeLevels.push_back(level); }
  static Result Update() {
    ++updates;
    return kResultOk;
  }
  static Result ModelAdd(const char* name, int* index) {
    // The name "missing" gives index 0 with an ok result, whereas TexAdd reports it through the
    // result itself.
    models.push_back(name);
    *index = std::string(name) == "missing" ? 0 : 1;
    return kResultOk;
  }
  static Result TexAdd(const char* name, Texture** out, std::uint16_t) {
    textures.push_back(name);
    *out = nullptr;
    return std::string(name) == "missing" ? kResultFail : kResultOk;
  }

  // Binds the fakes; Unbind clears the table again.
  static void Bind() {
    Clear();
    g_screenApi = ScreenApi{};
    g_screenApi.ViewCreate = Create;
    g_screenApi.ViewRelease = Release;
    g_screenApi.ViewOn = On;
    g_screenApi.ViewSetMessage = SetMessage;
    g_screenApi.ViewSetText = SetText;
    g_screenApi.ViewSendText = SendText;
    g_screenApi.SetFadeLevel = SetFade;
    g_screenApi.ScreenUpdate = Update;
    g_screenApi.RModelAdd = ModelAdd;
    g_screenApi.TextureAdd = TexAdd;
  }
  static void Unbind() {
    g_screenApi = ScreenApi{};
    Clear();
  }
  static void Clear() {
    // Pointers still held to these views dangle from here on, so panels must be hidden before
    // Unbind.
    for (FakeView* v : views) delete v;
    views.clear();
    fadeLevels.clear();
    models.clear();
    textures.clear();
    setTextResult = kResultOk;
    updates = 0;
  }
  // The views not released yet.
  static std::vector<FakeView*> Live() {
    std::vector<FakeView*> live;
    for (FakeView* v : views)
      if (!v->released) live.push_back(v);
    return live;
  }
};

}  // namespace shelltest
