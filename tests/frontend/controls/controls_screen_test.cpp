// The controls set-up screen on a real window and menu display with the sample data's
// layout and pictures: the window hands every message to the screen as the shell does,
// and its prompts are answered by a frame hook (yes, no, or OK). Key capture, Alt+F4,
// pages and players, leaving with changes, and the presets: list, delete, save, the
// name entry and a save that cannot be written.
#include "game/frontend/screens/controls/controls_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/core/data/data_files.h"
#include "game/core/data/ui_record.h"
#include "game/core/screen/app_state.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/front_end.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/text_field.h"
#include "platform/input/keys.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/system/system.h"
#include "tests/frontend/menu_fixtures.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

ControlsScreen* g_screen = nullptr;
std::vector<int> g_codes;       // navigation codes posted
std::vector<std::string> g_asked;  // every prompt's text, in order
plat::WParam g_answerKey = 'Y';    // the key that answers the prompts (Esc: OK boxes)
plat::Window* g_window = nullptr;
bool g_answerPending = false;      // the answering key is on its way

plat::LResult Proc(plat::Window* w, std::uint32_t msg, plat::WParam wp, plat::LParam lp) {
  ControlsScreen* s = g_screen;
  if (s) switch (msg) {
      case plat::kMsgKeyDown: return s->OnKeyDown(wp, lp);
      case plat::kMsgKeyUp: {
        const std::uint32_t answer = s->OnKeyUp(wp, lp);
        g_answerPending = false;
        return answer;
      }
      case plat::kMsgChar: return s->OnChar(wp, lp);
      case plat::kMsgSysKeyDown: return s->OnSysKeyDown(wp, lp);
      case plat::kMsgSysKeyUp: return s->OnSysKeyUp(wp, lp);
      case plat::kMsgTimer: return s->OnTimer(wp, lp);
      case kMsgModalResult1: return s->OnModalResult1(wp, lp);
      case kMsgModalResult2: return s->OnModalResult2(wp, lp);
      case kMsgModalResult3: return s->OnModalResult3(wp, lp);
      case kMsgChangeScreen: g_codes.push_back(int(lp)); return 0;
      default: break;
    }
  return plat::DefaultWindowProc(w, msg, wp, lp);
}

// Answers a prompt once it is open: notes its text and posts the answering key.
void AnswerPrompt() {
  if (!g_screen || !g_screen->promptBox() || !PanelIsOpen(*g_screen->promptBox())) return;
  if (g_answerPending) return;
  g_asked.push_back("#" + g_screen->lastPrompt());
  g_answerPending = true;
  plat::PostWindowMessage(g_window, plat::kMsgKeyUp, g_answerKey, 0);
}

class ControlsScreenTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    plat::SetFixedClock(10, 1000);
    folder_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
    InitConfigFolder();
    savedUi_ = g_pUiData;
    g_pUiData = &ui_;
    std::snprintf(ui_.playerNames[0], sizeof ui_.playerNames[0], "ABE");
    std::snprintf(ui_.playerNames[1], sizeof ui_.playerNames[1], "BEA");
    plat::WindowDesc desc;
    desc.proc = Proc;
    window_ = g_window = plat::WindowCreate(desc);
    ASSERT_NE(window_, nullptr);
    display_ = MenuDisplayCreate(window_);
    ASSERT_EQ(MenuDisplaySetMode(display_.get(), 640, 480, 16), kResultOk);
    g_codes.clear();
    g_asked.clear();
    g_answerKey = 'Y';
    g_answerPending = false;
    SetModalFrameHook(AnswerPrompt);
    g_controlsPending = 0;
    testsupport::CaptureConsole();
  }
  void TearDown() override {
    Close();
    testsupport::StopCapturingConsole();
    SetModalFrameHook(nullptr);
    MenuDisplayRelease(display_.get());
    plat::WindowDestroy(window_);
    plat::PumpWindowMessages();
    g_window = nullptr;
    g_pUiData = savedUi_;
    g_controlsPending = 1;
    plat::SetCurrentFolder(folder_);
    plat::SetFixedClock(0);
    TempHomeTest::TearDown();
  }
  void Open() {
    screen_ = std::make_unique<ControlsScreen>(ScreenContext{window_, display_.get(), &sounds_, &ui_, nullptr});
    g_screen = screen_.get();
    Settle();
  }
  void Close() {
    g_screen = nullptr;
    screen_.reset();
  }
  void Pump() {
    plat::Message m;
    for (int guard = 0; guard < 2000 && plat::PeekWindowMessage(m); ++guard) plat::DispatchWindowMessage(m);
  }
  // Frames until the page has slid in and every message is handled.
  void Settle() {
    for (int i = 0; i < 40 && (screen_->transition() != 0 || i < 2); ++i) {
      screen_->OnTimer(kControlsTimerId, 0);
      Pump();
    }
  }
  // With TARVEX_TEST_SHOTS set, the screen's next frame is kept there.
  void KeepShot(const char* name) {
    if (!std::getenv("TARVEX_TEST_SHOTS")) return;
    for (int i = 0; i < 3; ++i) screen_->OnTimer(kControlsTimerId, 0);
    plat::Frame frame;
    if (plat::WindowLastFrame(window_, frame)) menutest::KeepShot(frame, name);
  }
  void Key(plat::WParam key, unsigned scan = 0, bool system = false) {
    const plat::LParam bits = plat::LParam((scan << 16) | 1u | (system ? plat::kKeyBitAlt : 0u));
    if (system) {
      screen_->OnSysKeyDown(key, bits);
      screen_->OnSysKeyUp(key, bits | plat::LParam(plat::kKeyBitWasDown | plat::kKeyBitReleased));
    } else {
      screen_->OnKeyDown(key, bits);
      screen_->OnKeyUp(key, bits | plat::LParam(plat::kKeyBitWasDown | plat::kKeyBitReleased));
    }
    Pump();
  }
  void Activate(int id) {
    LayoutRecord* r = screen_->state().ids[std::size_t(id)];
    ASSERT_NE(r, nullptr) << id;
    screen_->OnModalResult1(kLayoutActivate, plat::LParam(reinterpret_cast<std::uintptr_t>(r)));
    Pump();
  }
  // The bindings of the screen's set as (player, slot, device, code).
  std::vector<std::array<int, 4>> Bindings() {
    std::vector<std::array<int, 4>> out;
    for (TreeNode* n = ListFirst(screen_->state().bindings); n; n = NodeNextOf(n)) {
      auto* b = static_cast<PresetBinding*>(NodeData(n));
      out.push_back({b->player, b->slot, b->device, b->code});
    }
    return out;
  }
  bool Bound(int player, int slot, int device, int code) {
    for (const auto& b : Bindings())
      if (b == std::array<int, 4>{player, slot, device, code}) return true;
    return false;
  }
  void WritePreset(const std::string& name, const std::string& rows = "") {
    home_.Write("CONFIG/" + name + ".vfg", "VFG= 001\r\n" + rows + "0, 0, 0, 0, 0, 0 \r\n");
  }
  bool PresetExists(const std::string& name) { return std::filesystem::exists(home_.path() / "CONFIG" / (name + ".vfg")); }

  std::string folder_;
  plat::Window* window_ = nullptr;
  std::unique_ptr<MenuDisplay> display_;
  UiData ui_;
  UiData* savedUi_ = nullptr;
  SoundManager sounds_;
  std::unique_ptr<ControlsScreen> screen_;
};

constexpr int kA = 182, kW = 162, kF4 = 127, kTankForward = 20;

TEST_F(ControlsScreenTest, APressedKeyIsAssignedOnceWhenLetGo) {
  WritePreset("mine");
  std::snprintf(ui_.controlPresetName, sizeof ui_.controlPresetName, "mine");
  Open();
  ASSERT_EQ(screen_->state().currentDevice, 0);
  // Held: the repeats press nothing more, and nothing is bound until the release.
  const plat::LParam down = plat::LParam((0x1Eu << 16) | 1u);
  for (int i = 0; i < 3; ++i) screen_->OnKeyDown(plat::kKeyA, i ? down | plat::LParam(plat::kKeyBitWasDown) : down);
  Pump();
  EXPECT_TRUE(screen_->state().ids[kA]->state & kStatePressed);
  EXPECT_TRUE(Bindings().empty());
  screen_->OnKeyUp(plat::kKeyA, down | plat::LParam(plat::kKeyBitWasDown | plat::kKeyBitReleased));
  Pump();
  EXPECT_FALSE(screen_->state().ids[kA]->state & kStatePressed);
  EXPECT_EQ(Bindings(), (std::vector<std::array<int, 4>>{{1, kTankForward, 0, kA}}));
  EXPECT_EQ(screen_->state().presetChanged, 1);
  KeepShot("controls_a_assigned.bmp");

  // Alt+F4 is captured as F4 and closes nothing.
  EXPECT_EQ(screen_->OnSysKeyDown(plat::kKeyF4, plat::LParam(plat::kKeyBitAlt)), 1u);
  EXPECT_EQ(screen_->OnSysKeyUp(plat::kKeyF4, plat::LParam(plat::kKeyBitAlt | plat::kKeyBitWasDown)), 1u);
  Pump();
  EXPECT_TRUE(Bound(1, kTankForward, 0, kF4));
  EXPECT_TRUE(plat::WindowExists(window_));
  EXPECT_TRUE(g_codes.empty());

  // On the mouse page a key assigns nothing: its button lies on the keyboard page.
  Activate(kRecordMouse);
  Settle();
  ASSERT_EQ(screen_->state().currentDevice, 1);
  KeepShot("controls_mouse.bmp");
  Key(plat::WParam('W'), 0x11);
  EXPECT_FALSE(Bound(1, kTankForward, 0, kW));
  EXPECT_FALSE(Bound(1, kTankForward, 1, kW));
}

TEST_F(ControlsScreenTest, PlayersCycleAndLeavingWithChangesAsks) {
  ui_.localPlayerCountLess1 = 1;
  home_.Write("CONFIG/two.vfg", "VFG= 001\r\n1, 0, 0, 0, 182, 0\r\n2, 0, 1, 0, 162, 0\r\n0, 0, 0, 0, 0, 0 \r\n");
  std::snprintf(ui_.controlPresetName, sizeof ui_.controlPresetName, "two");
  Open();
  LayoutRecord* a = screen_->state().ids[kA];
  LayoutRecord* w = screen_->state().ids[kW];
  LayoutPanel* keys = LayoutPanelOf(a);
  // Every player's keys are marked on the keyboard page, each with its own bit.
  EXPECT_TRUE(a->state & PlayerBit(1));
  EXPECT_TRUE(w->state & PlayerBit(2));
  std::vector<int> players{screen_->state().currentPlayer};
  for (int step = 0; step < 2; ++step) {
    Activate(kRecordNextPlayer);
    EXPECT_EQ(screen_->transition(), 1);
    // The page slides out and in again.
    bool leftHome = false;
    for (int i = 0; i < 40 && screen_->transition() != 0; ++i) {
      screen_->OnTimer(kControlsTimerId, 0);
      leftHome = leftHome || keys->y != keys->homeY;
    }
    EXPECT_TRUE(leftHome);
    EXPECT_EQ(keys->y, keys->homeY);
    players.push_back(screen_->state().currentPlayer);
  }
  EXPECT_EQ(players, (std::vector<int>{1, 2, 1}));

  // Escape with changes: "Discard Changes?"; no keeps the screen, yes leaves.
  Key(plat::WParam('D'), 0x20);
  ASSERT_EQ(screen_->state().presetChanged, 1);
  g_answerKey = 'N';
  Key(plat::kKeyEscape, 0x01);
  EXPECT_EQ(g_asked, (std::vector<std::string>{"#Discard Changes?"}));
  EXPECT_TRUE(g_codes.empty());
  g_answerKey = 'Y';
  Key(plat::kKeyEscape, 0x01);
  EXPECT_EQ(g_codes, (std::vector<int>{kCodeBack}));
  EXPECT_EQ(screen_->state().presetChanged, 0);
}

TEST_F(ControlsScreenTest, TheListDeletesOnlyWhatMayGo) {
  for (int i = 0; i < 16; ++i) WritePreset("user" + std::to_string(10 + i));
  WritePreset("Default");  // a built-in's name in another case is listed once
  std::snprintf(ui_.controlPresetName, sizeof ui_.controlPresetName, "user12");
  Open();
  Activate(kRecordPresetList);
  ASSERT_EQ(screen_->mode(), 1);
  ASSERT_EQ(screen_->presetList().size(), 20u);
  EXPECT_EQ(screen_->presetList()[0], "default");
  EXPECT_EQ(screen_->presetList()[4], "user10");
  EXPECT_EQ(screen_->modeRect().bottom - screen_->modeRect().top, 263);
  EXPECT_EQ(screen_->listCursor(), 6);  // on the preset in use
  KeepShot("controls_list.bmp");

  struct Case {
    int entry;
    const char* asked;
    bool gone;
  } cases[] = {
      {3, "#Cannot delete\n\"blank\".", false},
      {6, "#\"user12\"\nis in use.", false},
      {7, "#Delete\n\"user13\" ?", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    Activate(kRecordPresetList);
    ASSERT_EQ(screen_->mode(), 1);
    const std::string name = screen_->presetList()[std::size_t(c.entry)];
    while (screen_->listCursor() > c.entry) Key(plat::kKeyUp);
    while (screen_->listCursor() < c.entry) Key(plat::kKeyDown);
    g_asked.clear();
    g_answerKey = c.gone ? 'Y' : plat::kKeyEscape;
    Key(plat::kKeyDelete, 0x53);
    EXPECT_EQ(screen_->mode(), 0);
    EXPECT_EQ(g_asked, (std::vector<std::string>{c.asked}));
    if (name != "blank") EXPECT_EQ(PresetExists(name), !c.gone);
  }
}

TEST_F(ControlsScreenTest, SavingWritesThePresetAndTheScript) {
  Open();
  Activate(kTankForward);
  Key(plat::WParam('W'), 0x11);
  ASSERT_TRUE(Bound(1, kTankForward, 0, kW));
  // Button 260 refuses a built-in's name.
  g_answerKey = plat::kKeyEscape;
  Activate(kRecordSave);
  EXPECT_EQ(g_asked, (std::vector<std::string>{"#Cannot save\n\"default\"."}));
  // The name entry: characters a file name must not hold are not taken.
  Activate(kRecordNameEntry);
  ASSERT_EQ(screen_->mode(), 2);
  for (int i = 0; i < 10; ++i) screen_->OnChar(8, 0);
  for (char c : std::string("MY/KEYS.")) screen_->OnChar(plat::WParam(c), 0);
  EXPECT_EQ(screen_->editField()->text, "MYKEYS");
  KeepShot("controls_entry.bmp");
  Key(plat::kKeyReturn, 0x1C);
  EXPECT_EQ(screen_->mode(), 0);
  EXPECT_EQ(screen_->presetName(), "MYKEYS");
  EXPECT_STREQ(ui_.controlPresetName, "MYKEYS");
  EXPECT_EQ(screen_->state().presetChanged, 0);
  EXPECT_EQ(g_controlsPending, 1);
  const std::string vfg = home_.Read("CONFIG/MYKEYS.vfg");
  EXPECT_EQ(vfg.rfind("VFG= 001\r\n", 0), 0u) << vfg;
  EXPECT_NE(vfg.find("1, 0, 0, 0, 162, 0\r\n"), std::string::npos) << vfg;
  EXPECT_NE(home_.Read("CONFIG/CONTROLS.CFG").find("TANK.FORWARD = KEY.W\r\n"), std::string::npos);

  // Saving again over the file asks first; through the entry a built-in's name is
  // refused with its own text.
  g_asked.clear();
  g_answerKey = 'N';
  Activate(kRecordSave);
  EXPECT_EQ(g_asked, (std::vector<std::string>{"#OverWrite Current\nConfiguration?"}));
  g_asked.clear();
  g_answerKey = plat::kKeyEscape;
  Activate(kRecordNameEntry);
  for (int i = 0; i < 10; ++i) screen_->OnChar(8, 0);
  for (char c : std::string("blank")) screen_->OnChar(plat::WParam(c), 0);
  Key(plat::kKeyReturn, 0x1C);
  EXPECT_EQ(g_asked, (std::vector<std::string>{"#Can't OverWrite\nDefaults."}));
  EXPECT_EQ(screen_->presetName(), "MYKEYS");  // the stored name comes back

  // Leaving applies the stored preset again: its script waits for the next game.
  std::filesystem::remove(home_.path() / "CONFIG" / "CONTROLS.CFG");
  g_controlsPending = 0;
  Close();
  EXPECT_EQ(g_controlsPending, 1);
  EXPECT_NE(home_.Read("CONFIG/CONTROLS.CFG").find("TANK.FORWARD = KEY.W\r\n"), std::string::npos);
}

// The list and the name entry by the mouse: a row chosen, the name strip starts the
// entry, its list corner goes back to the list, a click elsewhere closes.
TEST_F(ControlsScreenTest, TheListAndTheEntryFollowTheMouse) {
  WritePreset("other", "1, 0, 0, 0, 182, 0\r\n");
  Open();
  auto click = [&](int x, int y) {
    const plat::LParam at = plat::LParam(x | (y << 16));
    screen_->OnMouseMove(0, at);
    screen_->OnLButtonDown(0, at);
    screen_->OnLButtonUp(0, at);
    Pump();
  };
  Activate(kRecordPresetList);
  ASSERT_EQ(screen_->presetList().size(), 5u);
  screen_->OnMouseMove(0, plat::LParam(200 | ((23 + 12 * 2 + 3) << 16)));
  EXPECT_EQ(screen_->listCursor(), 2);
  click(200, 10);  // the name strip
  EXPECT_EQ(screen_->mode(), 2);
  click(280, 10);  // the entry's list corner: cancelled, the list again
  EXPECT_EQ(screen_->mode(), 1);
  click(200, 23 + 12 * 4 + 3);  // "other"
  EXPECT_EQ(screen_->mode(), 0);
  EXPECT_EQ(screen_->presetName(), "other");
  EXPECT_EQ(Bindings(), (std::vector<std::array<int, 4>>{{1, kTankForward, 0, kA}}));
  Activate(kRecordPresetList);
  click(600, 400);  // outside: closed, nothing chosen
  EXPECT_EQ(screen_->mode(), 0);
  EXPECT_EQ(screen_->presetName(), "other");
}

// A save that cannot be written says so and keeps the changes to be saved.
TEST_F(ControlsScreenTest, ASaveThatCannotBeWrittenIsReported) {
  WritePreset("mine");
  std::snprintf(ui_.controlPresetName, sizeof ui_.controlPresetName, "mine");
  Open();
  Key(plat::WParam('W'), 0x11);
  ASSERT_EQ(screen_->state().presetChanged, 1);
  // The preset's file is a folder: it cannot be written.
  std::filesystem::remove(home_.path() / "CONFIG" / "mine.vfg");
  std::filesystem::create_directories(home_.path() / "CONFIG" / "mine.vfg" / "in");
  g_answerKey = plat::kKeyEscape;
  EXPECT_EQ(screen_->ControlsSavePreset(), 0);
  EXPECT_EQ(g_asked, (std::vector<std::string>{"#Can't save\n\"mine\"."}));
  EXPECT_EQ(screen_->state().presetChanged, 1);
  EXPECT_EQ(g_controlsPending, 0);
  EXPECT_TRUE(testsupport::ConsoleText().find("ERROR: The control preset") != std::string::npos)
      << testsupport::ConsoleText();
}

// Choosing another preset with unsaved changes asks; no keeps the bindings and the name.
TEST_F(ControlsScreenTest, ChoosingAPresetWithChangesAsksFirst) {
  WritePreset("mine");
  WritePreset("other", "1, 0, 0, 0, 182, 0\r\n");
  std::snprintf(ui_.controlPresetName, sizeof ui_.controlPresetName, "mine");
  Open();
  Key(plat::WParam('W'), 0x11);
  for (plat::WParam answer : {plat::WParam('N'), plat::WParam('Y')}) {
    Activate(kRecordPresetList);
    const auto& list = screen_->presetList();
    const int other = int(std::find(list.begin(), list.end(), "other") - list.begin());
    while (screen_->listCursor() > other) Key(plat::kKeyUp);
    while (screen_->listCursor() < other) Key(plat::kKeyDown);
    g_asked.clear();
    g_answerKey = answer;
    Key(plat::kKeyReturn, 0x1C);
    EXPECT_EQ(g_asked, (std::vector<std::string>{"#Discard Changes?"}));
    EXPECT_EQ(screen_->mode(), 0);
    if (answer == 'N') {
      EXPECT_EQ(screen_->presetName(), "mine");
      EXPECT_TRUE(Bound(1, kTankForward, 0, kW));
    } else {
      EXPECT_EQ(screen_->presetName(), "other");
      EXPECT_STREQ(ui_.controlPresetName, "other");
      EXPECT_EQ(Bindings(), (std::vector<std::array<int, 4>>{{1, kTankForward, 0, kA}}));
    }
  }
}

}  // namespace

namespace {

plat::LResult GameProc(plat::Window* w, std::uint32_t msg, plat::WParam wp, plat::LParam lp) {
  return plat::DefaultWindowProc(w, msg, wp, lp);
}

// Through the menus' shell: Alt+F4 on the controls screen binds F4 and neither closes
// the window nor quits.
TEST(ControlsScreenShellTest, AltF4IsCapturedNotAQuit) {
  testsupport::TempFolder home;
  plat::SetEnv("TARVEX_HOME", home.str());
  const std::string folder = plat::CurrentFolder();
  ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
  InitConfigFolder();
  plat::SetFixedClock(10, 1000);
  UiData ui;
  ui.videosOn = 0;
  UiData* saved = g_pUiData;
  g_pUiData = &ui;
  plat::WindowDesc desc;
  desc.proc = GameProc;
  plat::Window* window = plat::WindowCreate(desc);
  ASSERT_NE(window, nullptr);
  SoundManager sounds;
  testsupport::CaptureConsole();
  ASSERT_EQ(FrontEndStart(window, &sounds, nullptr), kResultOk);
  EnterFrontEnd(110, 0);
  std::vector<int> codes;
  auto take = [&] {
    plat::Message m;
    for (int guard = 0; guard < 500 && plat::PeekWindowMessage(m); ++guard) {
      if (m.message == kMsgChangeScreen) codes.push_back(int(m.lParam));
      plat::DispatchWindowMessage(m);
    }
  };
  take();
  auto* screen = dynamic_cast<ControlsScreen*>(FrontEndCurrentScreen());
  ASSERT_NE(screen, nullptr);
  codes.clear();
  const plat::LParam alt = plat::LParam(plat::kKeyBitAlt | (0x3Eu << 16) | 1u);
  plat::SendWindowMessage(window, plat::kMsgSysKeyDown, plat::kKeyF4, alt);
  plat::SendWindowMessage(window, plat::kMsgSysKeyUp, plat::kKeyF4, alt | plat::LParam(plat::kKeyBitWasDown));
  take();
  EXPECT_TRUE(plat::WindowExists(window));
  EXPECT_EQ(FrontEndCurrentScreen(), screen);
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(g_quitFlag, 0);
  bool bound = false;
  for (TreeNode* n = ListFirst(screen->state().bindings); n; n = NodeNextOf(n)) {
    const auto* b = static_cast<PresetBinding*>(NodeData(n));
    bound = bound || (b->player == 1 && b->slot == kTankForward && b->device == 0 && b->code == kF4);
  }
  EXPECT_TRUE(bound);
  testsupport::StopCapturingConsole();
  LeaveFrontEnd();
  FrontEndStop();
  plat::WindowDestroy(window);
  plat::PumpWindowMessages();
  g_pUiData = saved;
  g_menusActive = 0;
  plat::SetCurrentFolder(folder);
  plat::SetFixedClock(0);
  plat::UnsetEnv("TARVEX_HOME");
}

}  // namespace
