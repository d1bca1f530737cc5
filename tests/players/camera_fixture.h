// What the camera tests share: a recording stand-in for the screen module's views
// (each with a real view camera record), the console captured, a fixed clock, and a
// fresh command registry with "joycam" and a "help" that records what it was asked.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/terrain.h"
#include "common/math/view_camera.h"
#include "game/app/app.h"
#include "game/core/console/console_commands.h"
#include "game/core/input/joystick.h"
#include "game/core/screen/screen_binding.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/cameras/camera_list.h"
#include "game/players/cameras/joy_cam.h"
#include "interface/console_command.h"
#include "platform/system/clock.h"
#include "tests/support/program/console_capture.h"

namespace cameratest {

// Its address is passed around as a View*, so the code under test holds it without knowing the
// type. Tests read from it what that code asked for.
struct FakeView {
  ViewCamera camera{};
  int x = 0, y = 0, w = 0, h = 0, z = 0;
  bool on = false, released = false, world = false, text = false;
  std::vector<std::string> data;  // ViewSetData commands in order
  std::vector<std::string> sent;  // ViewSendText texts
  StageCallback stage = nullptr;
  void* stageUser = nullptr;
  // Elements 0 to 2 hold "S", 3 holds "B" and 4 holds "A".
  float light[5] = {};            // the last "S" (three floats), "B" and "A"
  std::vector<std::array<int, 4>> rects;  // ViewSetRect rectangles in order
  int nulls = 0;                  // ViewSetNULL calls
};

// Everything is static because the screen table takes plain function pointers, which cannot carry
// an object. Bind resets the state and installs the functions.
struct FakeScreen {
  // Held by pointer, so that addresses given out as View* stay valid when the vector grows.
  static inline std::vector<std::unique_ptr<FakeView>> views;
  // Set by a test to make Create return null; stageResult likewise makes SetStage fail with the
  // chosen result.
  static inline bool failCreate = false;
  static inline Result stageResult = kResultOk;
  static inline std::vector<std::string> helpAsked;

  // Valid only for pointers that came from Create.
  static FakeView* Of(View* v) { return reinterpret_cast<FakeView*>(v); }
  static View* Create(int x, int y, int w, int h, int z) {
    if (failCreate) return nullptr;
    auto view = std::make_unique<FakeView>();
    view->x = x;
    view->y = y;
    view->w = w;
    view->h = h;
    view->z = z;
    ViewCameraInit(&view->camera, 0.001f, 0.001f, 1000.0f, x, y, w, h);
    views.push_back(std::move(view));
    return reinterpret_cast<View*>(views.back().get());
  }
  // Only marks the view. The object lives on until the views are cleared, so a test can still
  // examine it after its release.
  static void Release(View* v) { Of(v)->released = true; }
  static View* On(View* v, int on) {
    if (v) Of(v)->on = on != 0;
    return v;
  }
  static ViewCamera* MvView(View* v) { return v ? &Of(v)->camera : nullptr; }
  static Result SetWorld(View* v) {
    Of(v)->world = true;
    return kResultOk;
  }
  static Result SetText(View* v, int, int, int, int, TextInputLine*, int, std::uint32_t) {
    Of(v)->text = true;
    return kResultOk;
  }
  static Result SendText(View* v, const char* text) {
    Of(v)->sent.push_back(text);
    return kResultOk;
  }
  // Every command is recorded, but only the first letter selects where the value goes. A null
  // value leaves the light unchanged.
  static Result SetData(View* v, const char* command, void* value) {
    FakeView* f = Of(v);
    f->data.push_back(command);
    const auto* p = static_cast<const float*>(value);
    if (command[0] == 'S' && p) {
      for (int j = 0; j < 3; ++j) f->light[j] = p[j];
    } else if (command[0] == 'B' && p) {
      f->light[3] = p[0];
    } else if (command[0] == 'A' && p) {
      f->light[4] = p[0];
    }
    return kResultOk;
  }
  // A null view is refused before the chosen failure is considered, and a failing call leaves the
  // previous stage in place.
  static Result SetStage(View* v, StageCallback callback, void* user, std::uint32_t) {
    if (!v) return kResultBadArgument;
    if (stageResult != kResultOk) return stageResult;
    Of(v)->stage = callback;
    Of(v)->stageUser = user;
    return kResultOk;
  }
  // The rectangle in virtual units; the camera record's in the host screen's pixels.
  static void SetRect(View* v, const int rect[4]) {
    Of(v)->rects.push_back({rect[0], rect[1], rect[2], rect[3]});
    // Falls back to 640 x 480 while the host has no screen size, so the scaling then changes
    // nothing.
    const int w = g_screenHost.screenWidth > 0 ? g_screenHost.screenWidth : 640;
    const int h = g_screenHost.screenHeight > 0 ? g_screenHost.screenHeight : 480;
    // Elements 0 and 2 scale with the width, 1 and 3 with the height. On a screen 1280 wide, 320
    // becomes 320 * 1280 / 640 = 640.
    const std::int32_t pixels[4] = {rect[0] * w / 640, rect[1] * h / 480, rect[2] * w / 640, rect[3] * h / 480};
    ViewCameraSetRect(&Of(v)->camera, pixels);
  }
  // Also forgets the stage callback and its user pointer, so a test can see that the view no
  // longer refers to its former owner.
  static Result SetNull(View* v) {
    Of(v)->nulls += 1;
    Of(v)->stage = nullptr;
    Of(v)->stageUser = nullptr;
    return kResultOk;
  }
  static Result RModelAdd(const char*, int* index) {
    *index = 1;
    return kResultOk;
  }
  // Records only the arguments, which shows what another command asked the help for.
  static Result Help(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
    helpAsked.push_back(args);
    return kResultOk;
  }

  static void Bind() {
    views.clear();
    failCreate = false;
    stageResult = kResultOk;
    helpAsked.clear();
    // The whole table is reset first, so entries not assigned below keep their default instead of
    // a pointer from earlier use.
    g_screenApi = ScreenApi{};
    g_screenApi.ViewCreate = Create;
    g_screenApi.ViewRelease = Release;
    g_screenApi.ViewOn = On;
    g_screenApi.ViewGetMVView = MvView;
    g_screenApi.ViewSetWorld = SetWorld;
    g_screenApi.ViewSetText = SetText;
    g_screenApi.ViewSendText = SendText;
    g_screenApi.ViewSetData = SetData;
    g_screenApi.ViewSetStage = SetStage;
    g_screenApi.ViewSetRect = SetRect;
    g_screenApi.ViewSetNULL = SetNull;
    g_screenApi.RModelAdd = RModelAdd;
  }
};

// The listeners the sound engine has now.
inline std::size_t ListenerCount() { return SoundManager::Current()->listeners.Count(); }

// Puts the global state that cameras touch into a known condition before each test and undoes it
// afterwards.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to precede Bind, which overwrites the table.
    savedApi_ = g_screenApi;
    FakeScreen::Bind();
    // Starts from an empty registry, so that the two commands registered next are the fixture's
    // own.
    FreeCommandRegistry();
    ASSERT_EQ(RegisterCommand("help", FakeScreen::Help, 0, &tag_), kResultOk);
    ASSERT_EQ(JoyCamRegister(), kResultOk);
    std::snprintf(g_screenModulePath, sizeof g_screenModulePath, "%s", "/games/tarvex/Data/DLL/gfx_opengl.dll");
    plat::SetFixedClock(10, 100000);
    JoyCamResetPose();
    TerrainSetMap(nullptr);
    // Starts after the registrations, so the capture covers the test itself.
    testsupport::CaptureConsole();
  }
  void TearDown() override {
    JoyCamShutdown();
    JoyCamResetPose();
    JoystickShutdown();
    TerrainSetMap(nullptr);
    testsupport::StopCapturingConsole();
    FreeCommandRegistry();
    plat::SetFixedClock(0);
    g_screenModulePath[0] = 0;
    g_screenApi = savedApi_;
    // Destroys the views last, once the camera code has been shut down and no longer needs their
    // addresses.
    FakeScreen::views.clear();
  }
  // Runs a "joycam" line; the console lines it printed.
  std::vector<std::string> JoyCamLine(const std::string& args) {
    // Drops earlier output, so the result holds only what this command prints.
    testsupport::ClearConsoleLines();
    ExecuteCommandLine(("joycam " + args).c_str());
    std::vector<std::string> lines = testsupport::ConsoleLines();
    // Trailing newlines are removed, so tests can compare with the bare text; a line of nothing
    // but newlines becomes an empty string.
    for (std::string& l : lines)
      while (!l.empty() && l.back() == '\n') l.pop_back();
    return lines;
  }

  ScreenApi savedApi_{};
  int tag_ = 0;
};

}  // namespace cameratest
