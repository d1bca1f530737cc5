// Shared pieces of the joystick and force-feedback tests: a fixture with an empty
// command registry and database, captured console lines, recording button
// commands, frames of a chosen length, and force feedback through recording devices.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/joystick.h"
#include "game/players/participant_input.h"
#include "platform/input/haptic.h"
#include "platform/input/joystick.h"

namespace joytest {

inline std::vector<std::string> g_lines;
inline std::vector<std::string> g_calls;  // "name|args" of the recording commands

inline void Capture(const char* text, void*) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  g_lines.push_back(t);
}

inline Result Record(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  g_calls.push_back(std::string(name) + "|" + args);
  return kResultOk;
}

class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeCommandRegistry();
    DbInit();
    DbFreeAll();
    g_lines.clear();
    g_calls.clear();
    SetConsoleOutputHook(Capture, nullptr);
    g_worldSettings.frameRealTimeMs = 100000;
    g_worldSettings.gameTimeMs = 50000;
    g_worldSettings.frameSeconds = 0.0f;
    for (const char* n : {"+fire", "-fire", "+hat", "-hat"}) ASSERT_EQ(RegisterCommand(n, Record, 0, &tag_), kResultOk);
  }
  void TearDown() override {
    JoystickShutdown();
    plat::SetHapticFactory(nullptr);
    SetConsoleOutputHook(nullptr, nullptr);
    FreeCommandRegistry();
    DbFreeAll();
  }

  // One frame of `ms` milliseconds: the clocks move on, then every joystick is polled.
  static void Frame(std::uint32_t ms = 0) {
    g_worldSettings.frameRealTimeMs += ms;
    g_worldSettings.gameTimeMs += ms;
    g_worldSettings.frameMs = ms;
    g_worldSettings.frameSeconds = float(ms) / 1000.0f;
    PollAllJoysticks();
  }
  static void Frames(int count, std::uint32_t ms) {
    for (int i = 0; i < count; ++i) Frame(ms);
  }
  static void Run(const char* line) { ASSERT_EQ(ExecuteCommandLine(line), kResultOk) << line; }

  // Binds outputs 0, 1, 2 and 5 of joystick object k (0-based) as a player entering a
  // vehicle does.
  static void BindPlayer(int k, ParticipantInput& input) {
    Joystick* j = g_joysticks[k];
    JoystickBindAxis(j, kOutputX, &input.x, 1);
    JoystickBindAxis(j, kOutputY, &input.y, 0);
    JoystickBindAxis(j, kOutputThrottle, &input.throttle, 0);
    JoystickBindAxis(j, kOutputRudder, &input.rudder, 0);
  }

  static int Count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const auto& x : v) n += x == s;
    return n;
  }

  const char tag_ = 0;
};

}  // namespace joytest
