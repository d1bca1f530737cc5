// Shared pieces of the console tests: a fixture that starts from an empty registry,
// captures every printed line and records handler calls in order, and a recording
// stand-in for the screen module's view exports.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/screen/screen_binding.h"

namespace consoletest {

// Every printed text, split into its lines (the final line feed ends the last one).
inline std::vector<std::string> g_lines;
// "name|args" of every recorded handler call, in order.
inline std::vector<std::string> g_calls;
// Results the recording handler answers, by command name.
inline std::vector<std::pair<std::string, Result>> g_answers;

inline void CaptureOutput(const char* text, void*) {
  std::string t = text;
  std::size_t start = 0;
  while (start < t.size()) {
    std::size_t lf = t.find('\n', start);
    if (lf == std::string::npos) lf = t.size();
    g_lines.push_back(t.substr(start, lf - start));
    start = lf + 1;
  }
}

inline Result Record(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  g_calls.push_back(std::string(name) + "|" + args);
  for (const auto& [n, r] : g_answers)
    if (n == name) return r;
  return kResultOk;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeCommandRegistry();
    g_lines.clear();
    g_calls.clear();
    g_answers.clear();
    SetConsoleOutputHook(CaptureOutput, nullptr);
  }
  void TearDown() override {
    SetConsoleOutputHook(nullptr, nullptr);
    FreeCommandRegistry();
  }
  // Registers recording commands under a tag of the test.
  void Register(std::initializer_list<const char*> names) {
    for (const char* n : names) ASSERT_EQ(RegisterCommand(n, Record, 0, &tag_), kResultOk) << n;
  }
  const char tag_ = 0;
};

// A recording stand-in for the screen module's view exports.
struct FakeScreen {
  struct Call {
    std::string what;  // export name
    int view = 0;      // 1 for the fake's view, 0 for null
    std::string text;  // text or command argument
    std::vector<int> numbers;
  };
  static inline std::vector<Call> calls;
  static inline bool failCreate = false;
  static inline Result setTextResult = kResultOk;
  static inline char viewStorage;
  static View* TheView() { return reinterpret_cast<View*>(&viewStorage); }
  static int Id(View* v) { return v == TheView() ? 1 : 0; }

  static View* Create(int x, int y, int w, int h, int z) {
    calls.push_back({"ViewCreate", 0, "", {x, y, w, h, z}});
    return failCreate ? nullptr : TheView();
  }
  static View* On(View* v, int on) {
    calls.push_back({"ViewOn", Id(v), "", {on}});
    return v;
  }
  static void SetRect(View* v, const int r[4]) { calls.push_back({"ViewSetRect", Id(v), "", {r[0], r[1], r[2], r[3]}}); }
  static Result SetData(View* v, const char* command, void*) {
    calls.push_back({"ViewSetData", Id(v), command, {}});
    return kResultOk;
  }
  static Result SetText(View* v, int bytes, int lines, int cw, int ch, TextInputLine* input, int panel,
                        std::uint32_t colour) {
    calls.push_back({"ViewSetText", Id(v), input ? "input" : "", {bytes, lines, cw, ch, panel, int(colour)}});
    return setTextResult;
  }
  static Result SendText(View* v, const char* text) {
    calls.push_back({"ViewSendText", Id(v), text, {}});
    return kResultOk;
  }

  // Points the game's export table at the fake; Uninstall clears it again.
  static void Install() {
    calls.clear();
    failCreate = false;
    setTextResult = kResultOk;
    g_screenApi = ScreenApi{};
    g_screenApi.ViewCreate = Create;
    g_screenApi.ViewOn = On;
    g_screenApi.ViewSetRect = SetRect;
    g_screenApi.ViewSetData = SetData;
    g_screenApi.ViewSetText = SetText;
    g_screenApi.ViewSendText = SendText;
  }
  static void Uninstall() { g_screenApi = ScreenApi{}; }
};

}  // namespace consoletest
