// Panels, the progress bar, text boxes, prompts and their key listener, and the fade.
#include <gtest/gtest.h>

#include "game/core/console/console_commands.h"
#include "game/core/input/key_bindings.h"
#include "game/core/screen/panels.h"
#include "platform/input/keys.h"
#include "platform/display/window.h"
#include "tests/core/screen/shell_fake_screen.h"

using shelltest::FakeScreen;

namespace {

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeScreen::Bind();
    panel_ = LoadingPanel{};
  }
  void TearDown() override {
    PanelHide(&panel_);
    DeleteAllPrompts();
    FakeScreen::Unbind();
  }
  LoadingPanel panel_;
};

TEST_F(PanelTest, ShowPutsTheKindsPictureInTheMiddle) {
  ASSERT_EQ(PanelShow(&panel_, kPanelQuit, 0, 25000), 1);
  ASSERT_EQ(FakeScreen::Live().size(), 1u);
  const auto* v = FakeScreen::Live()[0];
  EXPECT_EQ(v->texture, "VX2_QRC");
  EXPECT_EQ((std::vector<int>{v->x, v->y, v->w, v->h, v->z}), (std::vector<int>{192, 112, 256, 256, 25000}));
  EXPECT_EQ(panel_.kind, kPanelQuit);
  EXPECT_EQ(panel_.barZ, 25001);
  EXPECT_TRUE(v->on) << "a picture left switched off is never drawn";

  // Kind 0 has no picture: the panel is hidden and nothing is shown.
  EXPECT_EQ(PanelShow(&panel_, kPanelNone, 0, 10), 0);
  EXPECT_TRUE(FakeScreen::Live().empty());
  EXPECT_EQ(panel_.kind, kPanelNone);
  EXPECT_EQ(PanelShow(&panel_, 9, 0, 10), 0);
  EXPECT_EQ(PanelTexture(-1), nullptr);
}

TEST_F(PanelTest, ProgressBarWidths) {
  struct Case {
    int total, current, width;
  };
  const Case cases[] = {{10, 5, 91},  {10, 10, 182}, {10, 12, 182}, {10, 0, 0},  {10, -3, 0},
                        {3, 1, 60},   {3, 2, 121},   {0, 5, 5},     {-1, 7, 7},  {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(PanelBarWidth(c.current, c.total), c.width) << c.total << " " << c.current;

  ASSERT_EQ(PanelShow(&panel_, kPanelLoading, 10, 1500), 1);
  EXPECT_EQ(PanelProgress(&panel_, 5), 1);
  EXPECT_EQ(PanelProgress(&panel_, 5), 0);  // the same width again
  ASSERT_EQ(FakeScreen::Live().size(), 2u);
  const auto* bar = FakeScreen::Live()[1];
  EXPECT_EQ(bar->texture, "bar");
  EXPECT_TRUE(bar->on);
  EXPECT_EQ((std::vector<int>{bar->x, bar->y, bar->w, bar->h, bar->z}), (std::vector<int>{229, 238, 91, 8, 1501}));
  EXPECT_EQ(PanelProgress(&panel_, 10), 1);
  EXPECT_EQ(FakeScreen::Live()[1]->w, 182);
  EXPECT_EQ(PanelProgress(&panel_, 0), 1);  // no bar at all
  EXPECT_EQ(FakeScreen::Live().size(), 1u);
  PanelHide(&panel_);
  EXPECT_TRUE(FakeScreen::Live().empty());
}

TEST_F(PanelTest, TextBoxGeometry) {
  struct Case {
    const char* text;
    int x, y, w, h;
  };
  const Case cases[] = {
      {"Connecting...", 263, 279, 112, 16},
      {"ab\ncdef", 299, 275, 40, 24},
      {"Cannot load\nthe map.", 271, 275, 96, 24},
      {"", 315, 279, 8, 16},
      {"one\n", 303, 275, 32, 24},  // a final line feed opens an empty last line
  };
  for (const Case& c : cases) {
    const PanelTextBox b = PanelTextBoxFor(c.text);
    EXPECT_EQ((std::vector<int>{b.x, b.y, b.width, b.height}), (std::vector<int>{c.x, c.y, c.w, c.h})) << c.text;
  }
  ASSERT_EQ(PanelShowText(&panel_, "Connecting...", 100), 1);
  ASSERT_EQ(FakeScreen::Live().size(), 2u);
  EXPECT_EQ(FakeScreen::Live()[0]->texture, "VX2_MSG");
  const auto* box = FakeScreen::Live()[1];
  EXPECT_EQ((std::vector<int>{box->x, box->y, box->w, box->h, box->z}), (std::vector<int>{263, 279, 112, 16, 101}));
  EXPECT_EQ(box->texture, "text:Connecting...");
  EXPECT_TRUE(FakeScreen::Live()[0]->on && box->on);

  // A text view that cannot be made hides everything again.
  FakeScreen::setTextResult = kResultFail;
  EXPECT_EQ(PanelShowText(&panel_, "x", 100), 0);
  EXPECT_TRUE(FakeScreen::Live().empty());
  EXPECT_EQ(panel_.kind, kPanelNone);
}

TEST_F(PanelTest, FadeSteps) {
  FadeTo(0.0f, 0);
  EXPECT_EQ(g_fade.current, 0.0f);
  FadeTo(1.0f, 500);
  int steps = 0;
  while (FadeStep(100) == 0) ++steps;
  EXPECT_EQ(steps + 1, 5);
  EXPECT_EQ(g_fade.current, 1.0f);
  const std::size_t calls = FakeScreen::fadeLevels.size();
  EXPECT_EQ(FadeStep(100), 1);  // at the target: no call to the module
  EXPECT_EQ(FakeScreen::fadeLevels.size(), calls);

  FadeTo(0.0f, 500);
  EXPECT_EQ(FadeStep(600), 1);  // clamps at the target
  EXPECT_EQ(FakeScreen::fadeLevels.back(), 0.0f);

  FadeTo(1.0f, 1000);
  EXPECT_EQ(FadeStep(250), 0);
  EXPECT_FLOAT_EQ(g_fade.current, 0.25f);
  FadeTo(0.0f, 0);  // clears at once
  EXPECT_EQ(g_fade.current, 0.0f);
  EXPECT_EQ(g_fade.target, 0.0f);
  EXPECT_EQ(FakeScreen::fadeLevels.back(), 0.0f);
  EXPECT_EQ(FadeStep(100), 1);
}

// The prompt's listener through the game window's key handling.
struct Answers {
  static inline std::vector<std::uint32_t> got;
  static inline int deleteAnswer = 1;
  static int Callback(std::uint32_t result, std::uint32_t user) {
    got.push_back(result * 100 + user);
    return deleteAnswer;
  }
};

int s_escRuns = 0;
Result CountEsc(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  ++s_escRuns;
  return kResultOk;
}

const PromptKey kKeys[] = {{plat::kKeyEscape, 2}, {'Q', 6}, {0, 0}};

void Key(std::uint8_t key, bool down) {
  GameWindowProc(nullptr, down ? plat::kMsgKeyDown : plat::kMsgKeyUp, key, down ? 1 : plat::LParam(0xC0000001u));
}

TEST_F(PanelTest, PromptTakesEveryKeyUntilAListedPress) {
  static const char tag = 0;
  ASSERT_EQ(RegisterCommand("countesc", CountEsc, 0, &tag), kResultOk);
  ASSERT_EQ(BindKey("ESC", "countesc"), kResultOk);
  Answers::got.clear();
  s_escRuns = 0;

  auto* prompt = new Prompt;
  ASSERT_EQ(PromptCreate(prompt, kPanelQuit, nullptr, kKeys, Answers::Callback, 7, 25000), kResultOk);
  EXPECT_EQ(PromptCount(), 1);
  EXPECT_EQ(FakeScreen::Live().size(), 1u);

  Key('X', true);  // not listed: taken, nothing answered
  Key('X', false);
  Key(plat::kKeyEscape, false);  // a release of a listed key is no answer
  EXPECT_TRUE(Answers::got.empty());
  EXPECT_EQ(PromptCount(), 1);

  Key(plat::kKeyEscape, true);  // answers 2 instead of running the binding
  EXPECT_EQ(Answers::got, (std::vector<std::uint32_t>{207}));
  EXPECT_EQ(s_escRuns, 0);
  EXPECT_EQ(PromptCount(), 0);
  EXPECT_TRUE(FakeScreen::Live().empty());

  Key(plat::kKeyEscape, true);  // no prompt: the binding runs
  EXPECT_EQ(s_escRuns, 1);
  Key(plat::kKeyEscape, false);

  // A callback that keeps the prompt: it stays listed, its panel hidden, and takes no
  // more keys.
  Answers::deleteAnswer = 0;
  auto* kept = new Prompt;
  ASSERT_EQ(PromptCreate(kept, kPanelQuit, "Sure?", kKeys, Answers::Callback, 0, 100), kResultOk);
  EXPECT_EQ(FakeScreen::Live().size(), 2u);  // text panel: picture and text box
  Key('Q', true);
  EXPECT_EQ(Answers::got.back(), 600u);
  EXPECT_EQ(PromptCount(), 1);
  EXPECT_TRUE(FakeScreen::Live().empty());
  Key(plat::kKeyEscape, true);
  EXPECT_EQ(s_escRuns, 2);
  DeleteAllPrompts();
  EXPECT_EQ(PromptCount(), 0);
  Answers::deleteAnswer = 1;
  UnbindAllKeys();
  UnregisterCommands(&tag);
}

}  // namespace
