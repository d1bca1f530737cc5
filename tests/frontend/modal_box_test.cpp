// Panels and the modal prompt on a real menu display under the fixed clock, answered
// with injected input through the real pump. The test window's procedure plays the
// screen: it hands the box its mouse and key messages and its notifications, draws a
// frame (its background, then the open box) on every timer message, and notes the
// navigation codes it is given.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/app/scripted_run.h"
#include "game/core/screen/app_state.h"
#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/text_field.h"
#include "platform/system/files.h"
#include "platform/input/keys.h"
#include "platform/system/system.h"
#include "tests/frontend/widget_fixtures.h"

namespace {

using namespace widgettest;
using menutest::KeepShot;

constexpr std::uint32_t kScreen = 0x204080, kBlank = 0x5070A0, kBlankEdge = 0xD0D0D0;
// The button picture's six parts: OK, Yes, No, each normal and pressed.
constexpr std::uint32_t kOkUp = 0x10A010, kOkDown = 0x105010, kYesUp = 0xA01010, kYesDown = 0x501010,
                        kNoUp = 0x1010A0, kNoDown = 0x101050;

BmpPicture BlankPicture() {
  return menutest::Rgb(224, 176, [](int x, int y) -> std::uint32_t {
    if (x < 4 && y < 4) return menutest::kCyan;  // a keyed corner: the screen shows through
    return x < 2 || y < 2 || x > 221 || y > 173 ? kBlankEdge : kBlank;
  });
}

BmpPicture ButtonPicture() {
  return menutest::Rgb(93, 144, [](int x, int y) -> std::uint32_t {
    static constexpr std::uint32_t parts[6] = {kOkUp, kOkDown, kYesUp, kYesDown, kNoUp, kNoDown};
    if (y >= 48 && x >= 66) return menutest::kCyan;
    return parts[y / 24];
  });
}

ModalBox* g_box = nullptr;
std::vector<plat::LParam> g_codes;  // navigation codes the window was given
int g_frames = 0;
MenuDisplay* g_display = nullptr;

plat::LResult ScreenProc(plat::Window* w, std::uint32_t msg, plat::WParam wp, plat::LParam lp) {
  ModalBox* box = g_box && PanelIsOpen(*g_box) ? g_box : nullptr;
  switch (msg) {
    case plat::kMsgLButtonDown:
      if (box) PanelMouseDown(*box, wp, lp);
      return 0;
    case plat::kMsgLButtonUp:
      if (box) PanelMouseUp(*box, wp, lp);
      return 0;
    case plat::kMsgMouseMove:
      if (box) PanelMouseMove(*box, wp, lp);
      return 0;
    case plat::kMsgKeyDown:
      if (box) ModalBoxKeyDown(*box, wp, lp);
      return 0;
    case plat::kMsgKeyUp:
      if (box) ModalBoxKeyUp(*box, wp, lp);
      return 0;
    case kMsgPanelNotify:
      return box ? ModalBoxOnEvent(*box, wp, lp) : 0;
    case kMsgChangeScreen:
      g_codes.push_back(lp);
      return 0;
    case plat::kMsgTimer: {
      plat::Surface* back = g_display->backBuffer;
      SurfaceFill(back, RgbOfGdiColor(kScreen), nullptr, 0);
      if (box) PanelPresentAt(*box, nullptr);
      g_display->primary->Flip();
      ++g_frames;
      return 0;
    }
    default:
      return plat::DefaultWindowProc(w, msg, wp, lp);
  }
}

// What happens at a pass of the prompt's loop.
struct Input {
  int pass;
  std::function<void()> act;
};
std::vector<Input> g_inputs;
int g_pass = 0;

void TestFrameHook() {
  plat::StepFixedClock();
  for (const Input& input : g_inputs)
    if (input.pass == g_pass) input.act();
  ++g_pass;
}

class PromptTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    menutest::WritePicture(folder_, "Data/UIArt/UIfont1.BMP", FontPicture());
    menutest::WritePicture(folder_, "Data/UIArt/VX2_Blank.BMP", BlankPicture());
    menutest::WritePicture(folder_, "Data/UIArt/VX2_Button.BMP", ButtonPicture());
    saved_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(folder_.str()));
    plat::WindowSetProc(window_, ScreenProc);
    plat::WindowSetTimer(window_, 1, 20);
    g_display = display_.get();
    box_ = ModalBoxCreate(window_, display_.get(), &sounds_);
    g_box = box_.get();
    g_codes.clear();
    g_inputs.clear();
    g_pass = 0;
    g_frames = 0;
    SetModalFrameHook(TestFrameHook);
  }
  void TearDown() override {
    SetModalFrameHook(nullptr);
    g_box = nullptr;
    box_.reset();
    plat::SetCurrentFolder(saved_);
    WidgetTest::TearDown();
  }
  static void At(int pass, std::function<void()> act) { g_inputs.push_back({pass, std::move(act)}); }
  static void Tap(int pass, std::uint8_t key) {
    At(pass, [key] { plat::InjectKeyCode(key, true); });
    At(pass + 1, [key] { plat::InjectKeyCode(key, false); });
  }
  static void Click(int pass, int x, int y) {
    At(pass, [x, y] { plat::InjectMouseButton(1, true, x, y); });
    At(pass + 1, [x, y] { plat::InjectMouseButton(1, false, x, y); });
  }
  // The window's frame at a pass, kept for the checks after the prompt.
  void FrameAt(int pass, plat::Frame& out) {
    At(pass, [this, &out] { ASSERT_TRUE(plat::WindowLastFrame(window_, out)); });
  }
  static std::uint32_t Pixel(const plat::Frame& f, int x, int y) { return f.pixels[std::size_t(y) * f.width + x]; }

  std::unique_ptr<ModalBox> box_;
  std::string saved_;
};

// Y, N and Esc in a two-button prompt; a one-button prompt takes neither Y nor N, only
// its OK (or Esc).
TEST_F(PromptTest, KeysAndButtonsAnswer) {
  struct Case {
    const char* name;
    bool twoButtons;
    std::function<void()> input;
    std::int32_t answer;
  };
  const Case cases[] = {
      {"Y", true, [] { Tap(10, plat::kKeyA + 'Y' - 'A'); }, kModalYes},
      {"N", true, [] { Tap(10, plat::kKeyA + 'N' - 'A'); }, kModalNo},
      {"Esc", true, [] { Tap(10, plat::kKeyEscape); }, 0},
      {"the Yes button", true, [] { Click(10, 208 + 60, 152 + 148); }, kModalYes},
      {"the No button", true, [] { Click(10, 208 + 150, 152 + 148); }, kModalNo},
      {"Y and N, then OK", false,
       [] {
         Tap(10, plat::kKeyA + 'Y' - 'A');
         Tap(20, plat::kKeyA + 'N' - 'A');
         Click(40, 208 + 100, 152 + 148);
       },
       kModalOk},
      {"Y and N, then Esc", false,
       [] {
         Tap(10, plat::kKeyA + 'Y' - 'A');
         Tap(20, plat::kKeyA + 'N' - 'A');
         Tap(40, plat::kKeyEscape);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_inputs.clear();
    g_pass = 0;
    c.input();
    EXPECT_EQ(ModalPromptBox(*box_, "Sure?", c.twoButtons), c.answer);
    EXPECT_FALSE(PanelIsOpen(*box_));
    if (c.twoButtons) continue;
    EXPECT_GT(g_pass, 40) << "a one-button prompt ended before its OK";
    Pump();
  }
}

// Three of four lines show, centred at y 90, 102 and 114 of the box, over the screen
// behind it; the buttons show their normal pictures.
TEST_F(PromptTest, ShowsThreeLinesAndTheButtonsOverTheScreen) {
  plat::Frame frame;
  FrameAt(30, frame);
  Tap(31, plat::kKeyEscape);
  EXPECT_EQ(ModalPromptBox(*box_, "AAAA\nBBBBBB\nCC\nDDDD", true), 0);
  ASSERT_EQ(frame.width, 640);
  KeepShot(frame, "modal_prompt.bmp");
  const int bx = 208, by = 152;
  EXPECT_EQ(Pixel(frame, 5, 5), Shown(kScreen));
  EXPECT_EQ(Pixel(frame, bx + 1, by + 1), Shown(kScreen)) << "the keyed corner hides the screen";
  EXPECT_EQ(Pixel(frame, bx + 20, by + 20), Shown(kBlank));
  EXPECT_EQ(Pixel(frame, bx + 10, by + 10), Shown(kBlank));
  // Line i starts at (224 - length x 9) / 2.
  const struct { int length, y; } lines[] = {{4, 90}, {6, 102}, {2, 114}};
  for (const auto& line : lines) {
    const int x = bx + (224 - line.length * 9) / 2;
    EXPECT_EQ(Pixel(frame, x + 1, by + line.y + 1), Shown(kGlyph)) << "line at " << line.y;
    EXPECT_EQ(Pixel(frame, x + line.length * 9 + 1, by + line.y + 1), Shown(kBlank)) << "line at " << line.y;
    EXPECT_EQ(Pixel(frame, x - 8, by + line.y + 1), Shown(kBlank)) << "line at " << line.y;
  }
  for (int x = bx + 2; x < bx + 222; ++x) ASSERT_NE(Pixel(frame, x, by + 127), Shown(kGlyph)) << "a fourth line at " << x;
  EXPECT_EQ(Pixel(frame, bx + 33, by + 137), Shown(kYesUp));
  EXPECT_EQ(Pixel(frame, bx + 128 + 64, by + 136 + 22), Shown(kNoUp));
  EXPECT_EQ(Pixel(frame, bx + 110, by + 140), Shown(kBlank)) << "between the buttons";
}

TEST_F(PromptTest, OneButtonPromptShowsOk) {
  plat::Frame frame;
  FrameAt(30, frame);
  Tap(31, plat::kKeyEscape);
  EXPECT_EQ(ModalPromptBox(*box_, "Done.", false), 0);
  EXPECT_EQ(Pixel(frame, 208 + 66, 152 + 137), Shown(kOkUp));
  EXPECT_EQ(Pixel(frame, 208 + 64, 152 + 137), Shown(kBlank));
  EXPECT_EQ(Pixel(frame, 208 + 40, 152 + 140), Shown(kBlank)) << "no Yes button";
}

// Pressed inside, released outside: no answer, and the button is drawn unpressed again.
TEST_F(PromptTest, ReleaseOutsideGivesNoAnswerAndRepaintsTheButton) {
  plat::Frame pressed, released;
  At(10, [] { plat::InjectMouseButton(1, true, 208 + 60, 152 + 148); });
  FrameAt(30, pressed);
  At(31, [] { plat::InjectMouseButton(1, false, 100, 100); });
  FrameAt(50, released);
  Tap(51, plat::kKeyEscape);
  EXPECT_EQ(ModalPromptBox(*box_, "Sure?", true), 0);
  EXPECT_EQ(Pixel(pressed, 208 + 60, 152 + 148), Shown(kYesDown));
  EXPECT_EQ(Pixel(released, 208 + 60, 152 + 148), Shown(kYesUp));
  EXPECT_GT(g_pass, 51);
}

// Alt+F4 and the system menu do nothing while the prompt runs.
TEST_F(PromptTest, SystemKeysAndCommandsAreDropped) {
  At(10, [] { plat::InjectKeyCode(plat::kKeyF4, true, plat::kInjectLeftAlt); });
  At(11, [] { plat::InjectKeyCode(plat::kKeyF4, false, plat::kInjectLeftAlt); });
  At(12, [this] { plat::PostWindowMessage(window_, plat::kMsgSysCommand, plat::kSysCommandClose, 0); });
  Tap(30, plat::kKeyA + 'Y' - 'A');
  EXPECT_EQ(ModalPromptBox(*box_, "Sure?", true), kModalYes);
  EXPECT_TRUE(plat::WindowExists(window_));
  Pump();
  EXPECT_TRUE(plat::WindowExists(window_));
}

// A navigation code posted while the prompt runs reaches the window only once it has
// closed, codes in the order they came.
TEST_F(PromptTest, NavigationCodesWaitForTheAnswer) {
  std::vector<plat::LParam> duringPrompt;
  At(5, [this] { plat::PostWindowMessage(window_, kMsgChangeScreen, 0, 42); });
  At(6, [this] { plat::PostWindowMessage(window_, kMsgChangeScreen, 0, 43); });
  At(20, [&] { duringPrompt = g_codes; });
  Tap(21, plat::kKeyA + 'N' - 'A');
  EXPECT_EQ(ModalPromptBox(*box_, "Sure?", true), kModalNo);
  EXPECT_TRUE(duringPrompt.empty());
  EXPECT_TRUE(g_codes.empty());
  Pump();
  EXPECT_EQ(g_codes, (std::vector<plat::LParam>{42, 43}));
}

// A prompt asked for from inside the running one answers 0 at once and leaves it open.
TEST_F(PromptTest, APromptInsideThePromptIsRefused) {
  std::int32_t inner = -1;
  bool stillOpen = false;
  At(5, [&] {
    inner = ModalPromptBox(*box_, "Again?", false);
    stillOpen = PanelIsOpen(*box_) && PanelFirstChild(*box_) != nullptr;
  });
  Tap(10, plat::kKeyA + 'Y' - 'A');
  EXPECT_EQ(ModalPromptBox(*box_, "Sure?", true), kModalYes);
  EXPECT_EQ(inner, 0);
  EXPECT_TRUE(stillOpen);
}

// The layer's quit (the close button's, a stop signal's) closes the prompt with 0 and
// stays pending for the program's own loop.
TEST_F(PromptTest, QuitClosesThePromptAndStaysPending) {
  At(10, [] { plat::InjectQuit(); });
  EXPECT_EQ(ModalPromptBox(*box_, "Sure?", true), 0);
  EXPECT_FALSE(PanelIsOpen(*box_));
  EXPECT_LT(g_pass, 20);
  bool quit = false;
  plat::Message m;
  while (!quit && plat::PeekWindowMessage(m)) quit = m.message == plat::kMsgQuit;
  EXPECT_TRUE(quit);
}

// A run script answers a prompt and takes its screenshot; its "quit" closes one with 0
// and the program's quit flag stays set.
TEST_F(PromptTest, RunScriptsAnswerPrompts) {
  struct Case {
    const char* script;
    std::int32_t answer;
    bool quits;
  } const cases[] = {
      {"f20 shot prompt.bmp\nf22 key Y tap\n", kModalYes, false},
      {"f20 mouse 350 300\nf21 mouse 350 300 left down\nf22 mouse 350 300 left up\n", kModalNo, false},
      {"f20 quit\n", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    SetModalFrameHook(nullptr);
    const std::string script = folder_.Write("run.txt", c.script);
    plat::SetEnv("TARVEX_FRAME_MS", "5");
    plat::SetEnv("TARVEX_RUN_SCRIPT", script);
    ScriptedRunConfigure();  // the prompt's frames are the run's
    ScriptedRunLoad();
    const std::int32_t answer = ModalPromptBox(*box_, "Leave the game?", true);
    const bool quits = g_quitFlag != 0;
    g_quitFlag = 0;
    ScriptedRunShutdown();
    plat::UnsetEnv("TARVEX_RUN_SCRIPT");
    plat::UnsetEnv("TARVEX_FRAME_MS");
    plat::SetFixedClock(5, 1000);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(quits, c.quits);
    Pump();
  }
  std::string why;
  const auto shot = plat::LoadBitmapFile(folder_.str() + "/prompt.bmp", 0, 0, &why);
  ASSERT_TRUE(shot) << why;
  ASSERT_EQ(shot->width, 640);
  KeepShot(plat::Frame{shot->width, shot->height, shot->pixels}, "prompt_run_script.bmp");
  EXPECT_EQ(shot->pixels[std::size_t(5) * 640 + 5], Shown(kScreen));
  EXPECT_EQ(shot->pixels[std::size_t(152 + 20) * 640 + 208 + 20], Shown(kBlank));
  EXPECT_EQ(shot->pixels[std::size_t(152 + 137) * 640 + 208 + 33], Shown(kYesUp));
}

// The sample data set's box, buttons and font, as the menus show them.
TEST_F(PromptTest, TheSamplePicturesMakeAPrompt) {
  ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
  box_ = ModalBoxCreate(window_, display_.get(), &sounds_);
  g_box = box_.get();
  plat::Frame frame;
  FrameAt(30, frame);
  Tap(31, plat::kKeyA + 'Y' - 'A');
  EXPECT_EQ(ModalPromptBox(*box_, "Do you really want\nto leave the game?", true), kModalYes);
  ASSERT_EQ(frame.width, 640);
  KeepShot(frame, "modal_prompt_sample.bmp");
  EXPECT_EQ(Pixel(frame, 208, 152), Shown(kScreen)) << "the keyed corner";
  EXPECT_NE(Pixel(frame, 208 + 20, 152 + 20), Shown(kScreen));
  int glyphs = 0;  // the text's light pixels on the first line
  for (int x = 208; x < 432; ++x) glyphs += Pixel(frame, x, 152 + 94) == Shown(0xF0F0F0);
  EXPECT_GT(glyphs, 10);
  EXPECT_NE(Pixel(frame, 208 + 33, 152 + 140), Pixel(frame, 208 + 110, 152 + 140)) << "the Yes button";
}

// Panels on their own: the notifications of a press and a release inside, in order,
// and the bevel's colours.
TEST_F(PromptTest, PanelNotifiesInOrderAndDrawsItsBevel) {
  std::vector<std::pair<std::uint32_t, plat::LParam>> seen;
  plat::WindowSetProc(window_, [](plat::Window* w, std::uint32_t msg, plat::WParam wp, plat::LParam lp) -> plat::LResult {
    if (msg == kMsgPanelNotify) g_codes.push_back(plat::LParam(wp));
    return plat::DefaultWindowProc(w, msg, wp, lp);
  });
  Panel root(window_, display_.get(), &sounds_);
  ASSERT_EQ(PanelSetup(root, 100, 50, 80, 40, 0, 0, nullptr, nullptr), kResultOk);
  Panel* button = PanelAddChild(root, 10, 10, 30, 20, kPanelButton, 6, nullptr, root.surface);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->rect.left, 10);
  EXPECT_EQ(button->x, 0);
  PanelPresent(root, nullptr);
  plat::Surface* s = root.surface;
  auto rgb = [&](std::uint32_t gdi) { return s->RgbOf(s->PixelValueOf(RgbOfGdiColor(gdi))); };
  EXPECT_EQ(s->GetPixelRgb(0, 0), rgb(kPanelLightColor));
  EXPECT_EQ(s->GetPixelRgb(79 - 1, 39 - 1), rgb(kPanelDarkColor));
  EXPECT_EQ(s->GetPixelRgb(5, 5), rgb(kPanelFaceColor));
  EXPECT_EQ(s->GetPixelRgb(11, 11), rgb(kPanelLightColor));  // the button's inner frame
  // Press and release at 100 + 15, 50 + 15: inside the button and the root.
  const plat::LParam point = Point(115, 65);
  PanelMouseDown(root, 0, point);
  EXPECT_EQ(s->GetPixelRgb(11, 11), rgb(kPanelFaceColor)) << "pressed and hot: the inner frame takes the face";
  PanelMouseUp(root, 0, point);
  const std::vector<plat::LParam> events = {
      1 + 0x10000, 1 + 0x20000,                             // root: down
      1 + 0x10000, 1 + 0x20000,                             // button: down
      1 + 0x10000, 1 + 0x00000, 1 + 0x30000,                // root: up
      1 + 0x10000, 1 + 0x00000, 1 + 0x30000,                // button: up
  };
  EXPECT_EQ(g_codes, events);
  EXPECT_EQ(s->GetPixelRgb(11, 11), rgb(kPanelLightColor));
  PanelRelease(root);
  EXPECT_FALSE(PanelIsOpen(root));
  EXPECT_EQ(PanelFirstChild(root), nullptr);
}

}  // namespace
