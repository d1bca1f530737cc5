#include "game/core/input/joystick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/core/input/key_bindings.h"
#include "platform/display/window.h"
#include "tests/core/input/joystick_test_util.h"

namespace {

using joytest::g_calls;
using joytest::g_lines;
using joytest::JoystickTest;

TEST_F(JoystickTest, WithoutADeviceFourObjectsExistAndKeysSteer) {
  ASSERT_EQ(JoystickInit(), kResultOk);
  ASSERT_EQ(g_joystickCount, 4);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(g_joysticks[i], nullptr);
    EXPECT_EQ(g_joysticks[i]->device, nullptr);
    for (int a = 0; a < 6; ++a) EXPECT_EQ(g_joysticks[i]->axisMap[a], a);
  }
  EXPECT_EQ(g_joysticks[4], nullptr);
  EXPECT_NE(FindCommand("jbind"), nullptr);
  EXPECT_NE(FindCommand("-rudder_right"), nullptr);

  // Each axis key drives its output; the fixed keys at once, the throttle keys ramp
  // over a second. Released, a fixed key gives the stick part again (always 0 here)
  // and a ramped value stays.
  const struct {
    const char* key;
    float ParticipantInput::*field;
    float held;
    float released;
  } keys[] = {
      {"left", &ParticipantInput::x, -1.0f, 0.0f},
      {"right", &ParticipantInput::x, 1.0f, 0.0f},
      {"up", &ParticipantInput::y, -1.0f, 0.0f},
      {"down", &ParticipantInput::y, 1.0f, 0.0f},
      {"throttle_forward", &ParticipantInput::throttle, -1.0f, 0.0f},
      {"throttle_reverse", &ParticipantInput::throttle, 1.0f, 0.0f},
      {"throttle_up", &ParticipantInput::throttle, 1.0f, 1.0f},
      {"throttle_down", &ParticipantInput::throttle, -1.0f, -1.0f},
      {"rudder_left", &ParticipantInput::rudder, 1.0f, 0.0f},
      {"rudder_right", &ParticipantInput::rudder, -1.0f, 0.0f},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    ParticipantInput input, other;
    BindPlayer(2, input);
    BindPlayer(1, other);
    Run(("+" + std::string(k.key) + " 3").c_str());
    Frames(20, 100);  // long enough for a ramp from the last row's +-1 to the other end
    EXPECT_FLOAT_EQ(input.*k.field, k.held);
    Run(("-" + std::string(k.key) + " 3").c_str());
    Frame(100);
    EXPECT_FLOAT_EQ(input.*k.field, k.released);
    EXPECT_EQ(other.x + other.y + other.throttle + other.rudder, 0.0f);  // joystick 2 untouched
    JoystickUnbindAxes(g_joysticks[1]);
    JoystickUnbindAxes(g_joysticks[2]);
  }

  // Both fixed keys of one output give 0; a key for a joystick that is not 1..4 does nothing.
  ParticipantInput input;
  BindPlayer(0, input);
  Run("+left 1; +right 1");
  Frame(16);
  EXPECT_EQ(input.x, 0.0f);
  Run("-right 1; +right 5; +right x");
  Frame(16);
  EXPECT_EQ(input.x, -1.0f);
  JoystickUnbindAxes(g_joysticks[0]);
  EXPECT_EQ(input.x, 0.0f);
}

TEST_F(JoystickTest, ThrottleKeysRampAndHold) {
  ASSERT_EQ(JoystickInit(), kResultOk);
  ParticipantInput input;
  BindPlayer(0, input);
  Run("+throttle_up 1");
  Frames(5, 100);
  EXPECT_NEAR(input.throttle, 0.5f, 1e-5);
  Frames(5, 100);
  EXPECT_NEAR(input.throttle, 1.0f, 1e-5);
  Run("-throttle_up 1");
  Frames(20, 100);
  EXPECT_NEAR(input.throttle, 1.0f, 1e-5);  // stays until the stick or the mouse moves

  // Both throttle keys of joystick 2: target 0; one released: 0 for 500 ms more, then
  // towards +1.0 at one per second.
  ParticipantInput second;
  BindPlayer(1, second);
  Run("+throttle_up 2; +throttle_down 2");
  Frames(3, 100);
  EXPECT_EQ(second.throttle, 0.0f);
  Run("-throttle_down 2");
  Frames(4, 100);
  EXPECT_EQ(second.throttle, 0.0f);
  Frame(100);  // 500 ms after the last frame with both keys
  EXPECT_NEAR(second.throttle, 0.1f, 1e-5);
  Frames(9, 100);
  EXPECT_NEAR(second.throttle, 1.0f, 1e-5);
}

TEST_F(JoystickTest, JbindChecksItsArgumentsAndBindsButtons) {
  ASSERT_EQ(JoystickInit(), kResultOk);
  const struct {
    const char* line;
    const char* printed;  // null: nothing
  } cases[] = {
      {"jbind", "    jbind <joystick number> <command>"},
      {"jbind 1", "    jbind <joystick number> <command>"},
      {"jbind 5 1 +fire", "ERROR: Joystick number must be from 1 to 4."},
      {"jbind 0 1 +fire", "ERROR: Joystick number must be from 1 to 4."},
      {"jbind x 1 +fire", "ERROR: Joystick number must be from 1 to 4."},
      {"jbind 1 33 +fire", "ERROR: Buttons numbers must range from 1 to 32."},
      {"jbind 1 0 +fire", "ERROR: Buttons numbers must range from 1 to 32."},
      {"jbind 1 3 \"+fire 1 2\"", nullptr},
      {"jbind 4 32 +hat", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    g_lines.clear();
    Run(c.line);
    if (c.printed) {
      ASSERT_EQ(g_lines.size(), 1u);
      EXPECT_EQ(g_lines[0], c.printed);
    } else {
      EXPECT_TRUE(g_lines.empty());
    }
  }
  ASSERT_NE(g_joysticks[0]->buttons[2], nullptr);
  EXPECT_NE(g_joysticks[3]->buttons[31], nullptr);
  EXPECT_EQ(g_joysticks[0]->buttons[0], nullptr);  // the refused lines bound nothing
  char text[64] = "";
  CommandListText(g_joysticks[0]->buttons[2], text, sizeof text);
  EXPECT_STREQ(text, "+fire 1 2");
  Run("jbind 1 3");
  EXPECT_EQ(g_joysticks[0]->buttons[2], nullptr);

  // A new set of objects starts without bindings; the commands stay.
  JoystickShutdown();
  EXPECT_EQ(g_joystickCount, 0);
  EXPECT_NE(FindCommand("+left"), nullptr);
  ASSERT_EQ(JoystickInit(), kResultOk);
  EXPECT_EQ(g_joysticks[3]->buttons[31], nullptr);
}

class VirtualStickTest : public JoystickTest {
 protected:
  void SetUp() override {
    JoystickTest::SetUp();
    stick_ = std::make_unique<plat::VirtualJoystick>(6, 32, 1, "Test stick");
    ASSERT_TRUE(stick_->Attached());
    ASSERT_EQ(JoystickInit(), kResultOk);
    ASSERT_EQ(g_joystickCount, 4);
    j_ = g_joysticks[0];
    ASSERT_NE(j_->device, nullptr);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(g_joysticks[i]->device, nullptr);
    BindPlayer(0, input_);
    Mouse(320, 240);
  }
  void TearDown() override {
    JoystickTest::TearDown();
    stick_.reset();
  }
  // Moves the cursor (pixels of the 640 x 480 screen) and reads it as a frame does.
  static void Mouse(int x, int y) {
    plat::SetCursorPos(x, y);
    PollMouse();
  }
  void Centre() {
    for (int a = 0; a < 6; ++a) stick_->SetAxis(a, 0);
  }
  std::unique_ptr<plat::VirtualJoystick> stick_;
  Joystick* j_ = nullptr;
  ParticipantInput input_;
};

TEST_F(VirtualStickTest, AxesWriteTheBoundFloatsThroughMapAndSigns) {
  EXPECT_EQ(j_->capabilities.axes, 6);
  EXPECT_EQ(j_->ranges[0].min, -32768);
  EXPECT_EQ(j_->ranges[0].max, 32767);

  const std::uint8_t identity[6] = {0, 1, 2, 3, 4, 5};
  const std::uint8_t swapped[6] = {5, 1, 0xFF, 3, 4, 2};
  const struct {
    const char* name;
    const std::uint8_t* map;
    int axis;
    std::int16_t value;
    float x, y, throttle, rudder;
  } cases[] = {
      // The players bind x normal and y, throttle, rudder reversed.
      {"X right", identity, 0, 32767, 1.0f, 0, 0, 0},
      {"X left", identity, 0, -32768, -1.0f, 0, 0, 0},
      {"inside the dead zone", identity, 0, 3000, 0, 0, 0, 0},
      {"Y forward", identity, 1, -32768, 0, 1.0f, 0, 0},
      {"Z up", identity, 2, 32767, 0, 0, -1.0f, 0},
      {"Rz is the rudder", identity, 5, 32767, 0, 0, 0, -1.0f},
      // A source axis keeps the calibration its own output was bound with (Rz and Z
      // reversed), and the sign tables turn Rz on output 0 and Z on output 5 again.
      {"x from Rz", swapped, 5, 32767, 1.0f, 0, 0, 0},
      {"rudder from Z", swapped, 2, 32767, 0, 0, 0, 1.0f},
      {"unmapped throttle ignores its stick", swapped, 0, 32767, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JoystickSetAxisMap(j_, c.map);
    Centre();
    stick_->SetAxis(c.axis, c.value);
    Frame(16);
    EXPECT_NEAR(input_.x, c.x, 1e-4);
    EXPECT_NEAR(input_.y, c.y, 1e-4);
    EXPECT_NEAR(input_.throttle, c.throttle, 1e-4);
    EXPECT_NEAR(input_.rudder, c.rudder, 1e-4);
  }

  // Scales multiply the stick value; 0 means 1.0.
  JoystickSetAxisMap(j_, nullptr);
  Centre();
  stick_->SetAxis(0, 32767);
  JoystickSetAxisScale(j_, kOutputX, 0.5f);
  Frame(16);
  EXPECT_NEAR(input_.x, 0.5f, 1e-4);
  JoystickSetAxisScale(j_, kOutputX, 0.0f);
  Frame(16);
  EXPECT_NEAR(input_.x, 1.0f, 1e-4);

  // A range of 0..65535 is calibrated to -1..+1.
  ASSERT_EQ(j_->device->SetRange(0, 0, 65535), kResultOk);
  j_->ranges[0].min = 0;
  j_->ranges[0].max = 65535;
  JoystickBindAxis(j_, kOutputX, &input_.x, 1);
  stick_->SetAxis(0, -32768);
  Frame(16);
  EXPECT_NEAR(input_.x, -1.0f, 1e-6);
  stick_->SetAxis(0, 32767);
  Frame(16);
  EXPECT_NEAR(input_.x, 1.0f, 1e-6);
}

TEST_F(VirtualStickTest, AKeyValueStaysUntilTheStickMoves) {
  Run("+throttle_up 1");
  Frames(10, 100);
  Run("-throttle_up 1");
  Frame(100);
  EXPECT_NEAR(input_.throttle, 1.0f, 1e-5);
  stick_->SetAxis(2, 4500);  // inside the dead zone still, and less than 0.05 moved
  Frame(100);
  EXPECT_NEAR(input_.throttle, 1.0f, 1e-5);
  stick_->SetAxis(2, -16384);  // a real move: the stick takes over
  Frame(100);
  EXPECT_NEAR(input_.throttle, 0.4444f, 1e-3);
  EXPECT_EQ(j_->outputs[kOutputThrottle].flags & kAxisKeyInForce, 0u);
}

TEST_F(VirtualStickTest, ButtonsAndTheHatRunTheirCommands) {
  Run("jbind 1 3 \"+fire 1 2\"; jbind 1 29 +hat; jbind 1 30 \"+fire 1 3\"");
  stick_->SetButton(2, true);
  Frame(16);
  Frame(16);  // held: no repeat
  stick_->SetButton(2, false);
  Frame(16);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"+fire|1 2", "-fire|1 2"}));

  // North presses button 29; north-east presses none; east presses 30.
  g_calls.clear();
  const struct {
    unsigned hat;
    std::vector<std::string> calls;
  } hats[] = {
      {plat::VirtualJoystick::kHatUp, {"+hat|"}},
      {plat::VirtualJoystick::kHatUp | plat::VirtualJoystick::kHatRight, {"-hat|"}},
      {plat::VirtualJoystick::kHatRight, {"+fire|1 3"}},
      {0, {"-fire|1 3"}},
  };
  for (const auto& h : hats) {
    SCOPED_TRACE(h.hat);
    g_calls.clear();
    stick_->SetHat(0, h.hat);
    Frame(16);
    EXPECT_EQ(g_calls, h.calls);
  }

  // An unbound button is only remembered.
  g_calls.clear();
  stick_->SetButton(7, true);
  Frame(16);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(j_->previousButtons[7], plat::kButtonPressed);
}

TEST_F(VirtualStickTest, UnpluggingReleasesHeldButtonsOnceAndCentresTheAxes) {
  Run("jbind 1 1 \"+fire 1 1\"");
  stick_->SetButton(0, true);
  stick_->SetAxis(0, 32767);
  Frame(16);
  EXPECT_NEAR(input_.x, 1.0f, 1e-4);
  EXPECT_EQ(j_->acquired, 1u);
  stick_->Detach();
  Frames(3, 16);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"+fire|1 1", "-fire|1 1"}));
  EXPECT_NEAR(input_.x, 0.0f, 1e-4);
  EXPECT_EQ(j_->acquired, 0u);
  EXPECT_EQ(JoystickSetActive(j_, 1), plat::kResultUnplugged);
  EXPECT_EQ(JoystickSetActive(g_joysticks[1], 0), kResultFail);  // no device
}

TEST_F(VirtualStickTest, BindingMovesTargetsAndMouseSourcesLetTheStickLead) {
  // Rebinding an output zeroes the float it left and the one it takes.
  float other = 5.0f;
  input_.x = 3.0f;
  JoystickBindAxis(j_, kOutputX, &other, 1);
  EXPECT_EQ(input_.x, 0.0f);
  EXPECT_EQ(other, 0.0f);

  // With the mouse as a source the stick drives the output until the mouse moves;
  // then the mouse does until the stick moves again.
  JoystickSetAxisSource(j_, kOutputX, kAxisMouseX);
  EXPECT_EQ(j_->outputs[kOutputX].flags & (kAxisMouseX | kAxisStickNewer), kAxisMouseX | kAxisStickNewer);
  stick_->SetAxis(0, 32767);
  Frame(16);
  EXPECT_NEAR(other, 1.0f, 1e-4);
  Mouse(480, 240);
  Frame(16);
  EXPECT_NEAR(other, 0.5f, 1e-4);
  Mouse(490, 240);  // less than 0.05: the mouse still drives it
  Frame(16);
  EXPECT_NEAR(other, 0.53125f, 1e-4);
  stick_->SetAxis(0, 0);
  Frame(16);
  EXPECT_NEAR(other, 0.0f, 1e-4);

  // The mouse y on output y changes sign and takes the mouse scale.
  JoystickSetAxisSource(j_, kOutputY, kAxisMouseY);
  JoystickSetMouseAxisScale(j_, kOutputY, 2.0f);
  Mouse(490, 360);
  Frame(16);
  EXPECT_NEAR(input_.y, -1.0f, 1e-4);
  // A held key overrides the mouse.
  Run("+down 1");
  Frame(16);
  EXPECT_EQ(input_.y, 1.0f);
  Run("-down 1");
  Frame(16);
  EXPECT_NEAR(input_.y, -1.0f, 1e-4);

  JoystickSetAxisSource(j_, kOutputX, 0);
  EXPECT_EQ(j_->outputs[kOutputX].flags & (kAxisMouseX | kAxisMouseY | kAxisStickNewer), 0u);

  // A map entry beyond the six axes reads no axis.
  stick_->SetAxis(0, 32767);
  const std::uint8_t bad[6] = {9, 1, 2, 3, 4, 5};
  JoystickSetAxisMap(j_, bad);
  Frame(16);
  EXPECT_EQ(other, 0.0f);
}

}  // namespace
