// The options screen on the real front-end window and menu display, with the sample
// pictures: the tabs and the sliding panels, the back corner, the Controls tab, the
// hot spots of the pages and the fields they set, the own-CD track choices on discs of
// 3 and 12 tracks, and the choice of screen module with its restart question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/registry.h"
#include "game/app/app.h"
#include "game/core/data/data_files.h"
#include "game/core/data/ui_record.h"
#include "game/core/sound/cd_audio.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/front_end.h"
#include "game/frontend/screens/options/options_screen.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/widgets/drop_list.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/list_box.h"
#include "game/frontend/widgets/modal_box.h"
#include "platform/display/window.h"
#include "platform/input/keys.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "tests/core/sound/cd_test_util.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using Codes = std::vector<int>;
using namespace options;

plat::LResult GameProc(plat::Window* w, std::uint32_t msg, plat::WParam wp, plat::LParam lp) {
  return plat::DefaultWindowProc(w, msg, wp, lp);
}

plat::LParam At(int x, int y) { return plat::LParam(x | (y << 16)); }
int TabX(int page) { return 96 + 90 * page + 45; }

// The answer the restart question gets: the key pressed on its first pass.
plat::WParam g_answerKey = 0;
plat::Window* g_window = nullptr;
int g_questions = 0;
void Answer() {
  if (g_answerKey == 0) return;
  ++g_questions;
  plat::PostWindowMessage(g_window, plat::kMsgKeyUp, g_answerKey, 0);
  g_answerKey = 0;
}

class OptionsScreenTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    plat::SetFixedClock(100, 1000);
    folder_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
    InitConfigFolder();
    savedUi_ = g_pUiData;
    g_pUiData = &ui_;
    ui_.videosOn = 0;
    savedCd_ = g_cdAudio;
    g_cdAudio = nullptr;
    g_pageCurrent = g_pagePrevious = kPageLocal;
    g_moduleIndex = 0;
    plat::WindowDesc desc;
    desc.proc = GameProc;
    window_ = plat::WindowCreate(desc);
    ASSERT_NE(window_, nullptr);
    g_window = window_;
    plat::WindowActivate(window_);
    g_ScreenHistory.Reset();
    g_quitFlag = 0;
    g_exitLaunch = 0;
    SetModalFrameHook(Answer);
    testsupport::CaptureConsole();
    ASSERT_EQ(FrontEndStart(window_, &sounds_, nullptr), kResultOk);
    EnterFrontEnd(101, 0);
    Taken();
  }
  void TearDown() override {
    testsupport::StopCapturingConsole();
    SetModalFrameHook(nullptr);
    LeaveFrontEnd();
    FrontEndStop();
    disc_.reset();
    g_cdAudio = savedCd_;
    plat::WindowDestroy(window_);
    plat::PumpWindowMessages();
    g_pUiData = savedUi_;
    g_menusActive = 0;
    g_quitFlag = 0;
    g_exitLaunch = 0;
    g_pageCurrent = g_pagePrevious = kPageLocal;
    plat::SetCurrentFolder(folder_);
    plat::SetFixedClock(0);
    TempHomeTest::TearDown();
  }
  // The options opened from the main menu, drawn until nothing slides.
  OptionsScreen* Open() {
    PostScreenCode(111);
    Taken();
    auto* screen = dynamic_cast<OptionsScreen*>(FrontEndCurrentScreen());
    if (screen) Settle();
    return screen;
  }
  OptionsScreen* Screen() const { return dynamic_cast<OptionsScreen*>(FrontEndCurrentScreen()); }
  // One frame of the menus: the clock moves on a step.
  void Frame() {
    plat::StepFixedClock();
    FrontEndTick();
  }
  void Settle() {
    for (int i = 0; i < 40; ++i) {
      Frame();
      OptionsScreen* s = Screen();
      if (!s || (!s->sliding() && !s->switching() && !s->leaving())) return;
    }
  }
  void Click(int x, int y) {
    OptionsScreen* s = Screen();
    ASSERT_NE(s, nullptr);
    s->OnLButtonDown(0, At(x, y));
    s->OnLButtonUp(0, At(x, y));
  }
  // The navigation codes waiting, taken without being acted on.
  Codes Posted() {
    Codes codes;
    plat::Message m;
    std::vector<plat::Message> other;
    while (plat::PeekWindowMessage(m)) {
      if (m.message == kMsgChangeScreen) codes.push_back(int(m.lParam));
      else other.push_back(m);
    }
    for (const plat::Message& o : other) plat::PostWindowMessage(window_, o.message, o.wParam, o.lParam);
    return codes;
  }
  Codes Taken() {
    Codes codes;
    plat::Message m;
    for (int guard = 0; guard < 200 && plat::PeekWindowMessage(m); ++guard) {
      if (m.message == kMsgChangeScreen) codes.push_back(int(m.lParam));
      plat::DispatchWindowMessage(m);
    }
    return codes;
  }
  // A disc of `tracks` tracks in the drive.
  void Disc(int tracks, const std::string& identity = "TESTDISC") {
    cdtest::WriteDisc(discs_, "disc", cdtest::Tracks(tracks, 1), identity);
    disc_ = std::make_unique<cdtest::PlayerFixture>(std::vector<std::string>{discs_.str() + "/disc"});
    g_cdAudio = disc_->player;
    ASSERT_EQ(CdAudioOpen(g_cdAudio, 0), 0u);
  }
  std::vector<int> Choices() {
    std::vector<int> out;
    for (int i = 0; i < 7; ++i) out.push_back(*TrackChoice(ui_, i));
    return out;
  }

  std::string folder_;
  plat::Window* window_ = nullptr;
  UiData ui_;
  UiData* savedUi_ = nullptr;
  CdAudioPlayer* savedCd_ = nullptr;
  SoundManager sounds_;
  testsupport::TempFolder discs_;
  std::unique_ptr<cdtest::PlayerFixture> disc_;
};

// The tabs: a page switch slides the old panel out and the new one in; clicks on the
// strip during a switch, and on the current page's tab, change nothing; the screen
// reopens on the page last shown.
TEST_F(OptionsScreenTest, TabsSwitchPagesOneAtATime) {
  OptionsScreen* s = Open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->button(PanelOf(kPageLocal))->x, 0);  // slid in
  EXPECT_EQ(s->button(kButtonTabs)->y, 0);
  Click(TabX(kPageLocal), 30);  // the current page
  EXPECT_FALSE(s->switching());
  Click(TabX(kPageEffects), 30);
  EXPECT_TRUE(s->switching());
  EXPECT_EQ(g_pageCurrent, kPageEffects);
  Click(TabX(kPageVideo), 30);  // during the switch
  EXPECT_EQ(g_pageCurrent, kPageEffects);
  EXPECT_EQ(g_pagePrevious, kPageLocal);
  Settle();
  EXPECT_EQ(s->button(PanelOf(kPageEffects))->x, 0);
  EXPECT_EQ(s->button(PanelOf(kPageLocal))->x, -638);
  EXPECT_EQ(s->button(PanelOf(kPageVideo))->x, -638);
  // The last tab's right part still counts for it.
  Click(634, 30);
  EXPECT_EQ(g_pageCurrent, kPageVideo);
  Settle();
  EXPECT_EQ(Posted(), Codes{});
  // Back and in again: the Video page.
  PostScreenCode(kCodeBack);
  Taken();
  s = Open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->button(PanelOf(kPageVideo))->x, 0);
  EXPECT_EQ(s->button(PanelOf(kPageLocal))->x, -638);
}

// The Controls tab slides the page out, posts the controls screen's code and keeps the
// page it came from as the one to reopen on.
TEST_F(OptionsScreenTest, TheControlsTabPostsTheControlsScreen) {
  g_pageCurrent = kPageVehicle;
  OptionsScreen* s = Open();
  ASSERT_NE(s, nullptr);
  Click(TabX(kPageControls), 30);
  EXPECT_EQ(g_pageCurrent, kPageControls);
  Codes posted;
  for (int i = 0; i < 40 && posted.empty(); ++i) {
    Frame();
    posted = Posted();
  }
  EXPECT_EQ(posted, Codes{kCodeControls});
  EXPECT_EQ(g_pageCurrent, kPageVehicle);
  EXPECT_EQ(s->button(PanelOf(kPageControls))->alwaysIn, 0);  // its panel never slides in
}

// The back corner slides everything out and then goes back once, however often it is
// clicked; Esc goes back at once, during the slide too.
TEST_F(OptionsScreenTest, TheBackCornerWaitsForThePanels) {
  OptionsScreen* s = Open();
  ASSERT_NE(s, nullptr);
  Click(600, 440);
  EXPECT_TRUE(s->leaving());
  Frame();
  EXPECT_EQ(Posted(), Codes{});
  Click(600, 440);
  Codes posted;
  for (int i = 0; i < 40; ++i) {
    Frame();
    for (int c : Posted()) posted.push_back(c);
  }
  EXPECT_EQ(posted, Codes{kCodeBack});
  EXPECT_EQ(s->button(PanelOf(kPageLocal))->x, -638);

  // Esc during the slide out: back at once, and the slide's own back is not waited for.
  PostScreenCode(kCodeBack);
  Taken();
  s = Open();
  ASSERT_NE(s, nullptr);
  Click(600, 440);
  Frame();
  EXPECT_TRUE(s->sliding());
  s->OnKeyUp(plat::kKeyEscape, 0);
  EXPECT_EQ(Posted(), Codes{kCodeBack});
  s->OnKeyUp(plat::kKeyF1 + 11, 0);
  EXPECT_EQ(Posted(), Codes{kCodeStartGame});
  s->OnSysKeyDown(plat::kKeyF4, 0);
  EXPECT_EQ(Posted(), Codes{kCodeQuit});
}

// The Local page's hot spots: switches, the colour arrows round the table, the
// computer opponent, and the slider track that is a hot spot of no action.
TEST_F(OptionsScreenTest, TheLocalPageSetsItsFields) {
  ui_.firstColorIndex = 19;
  ui_.turretsOn = 100;
  ui_.godMode = 50;
  ui_.computerOpponent = 1;
  ui_.computerSkill = 50;
  ASSERT_NE(Open(), nullptr);
  Click(80, 120);  // turrets
  EXPECT_EQ(ui_.turretsOn, 0);
  Click(80, 120);
  EXPECT_EQ(ui_.turretsOn, 100);
  Click(530, 220);  // god mode: below 100 becomes 100
  EXPECT_EQ(ui_.godMode, 100);
  Click(140, 410);  // colour forward from 19
  EXPECT_EQ(ui_.firstColorIndex, 0);
  EXPECT_EQ(ui_.localPlayerColorIndex[3], 3);
  EXPECT_EQ(ui_.localPlayerColorValue[0], kColorTable[0]);
  Click(35, 410);
  Click(35, 410);  // back twice: 18
  EXPECT_EQ(ui_.firstColorIndex, 18);
  EXPECT_EQ((std::vector<int>(ui_.localPlayerColorIndex, ui_.localPlayerColorIndex + 4)),
            (std::vector<int>{18, 19, 0, 1}));
  EXPECT_EQ(ui_.localPlayerColorValue[2], kColorTable[0]);
  Click(330, 120);  // computer opponent: 1 becomes 0
  EXPECT_EQ(ui_.computerOpponent, 0);
  // The skill slider's track: the slider sets the value, the hot spot nothing.
  const UiData before = ui_;
  Click(380, 160);
  EXPECT_EQ(ui_.computerSkill, 99);
  EXPECT_EQ(ui_.turretsOn, before.turretsOn);
  EXPECT_EQ(ui_.firstColorIndex, before.firstColorIndex);
}

// The other pages' switches, and their sliders storing into their fields.
TEST_F(OptionsScreenTest, TheOtherPagesSetTheirFields) {
  struct Case {
    int page, x, y;
    std::int32_t UiData::*field;
    std::int32_t before, after;
  } cases[] = {
      {kPageVehicle, 100, 150, &UiData::crosshairs, 100, 0},
      {kPageVehicle, 450, 150, &UiData::centerTurret, 0, 100},
      {kPageVehicle, 100, 260, &UiData::jetMode, 0, 100},
      {kPageVehicle, 450, 260, &UiData::heliMode, 100, 0},
      {kPageEffects, 450, 100, &UiData::shadowDetail, 40, 100},
      {kPageEffects, 450, 220, &UiData::lineOfSightDetail, 100, 0},
      {kPageEffects, 200, 450, &UiData::autoDetail, 100, 0},
      {kPageEffects, 67, 160, &UiData::pyroDetail, 50, 0},
      {kPageEffects, 159, 270, &UiData::fogDetail, 50, 100},
      {kPageEffects, 113, 390, &UiData::objectDetail, 10, 50},
      {kPageEffects, 515, 390, &UiData::terrainDetail, 10, 100},
      {kPageSound, 479, 260, &UiData::soundVolume, 20, 100},
      {kPageVideo, 100, 300, &UiData::videosOn, 0, 100},
      {kPageVideo, 447, 235, &UiData::viewSize, 100, 0},
  };
  for (int page : {kPageVehicle, kPageEffects, kPageSound, kPageVideo}) {
    for (const Case& c : cases)
      if (c.page == page) ui_.*c.field = c.before;
    g_pageCurrent = page;
    ASSERT_NE(Open(), nullptr);
    for (const Case& c : cases) {
      if (c.page != page) continue;
      SCOPED_TRACE(testing::Message() << "page " << c.page << " at " << c.x << ", " << c.y);
      Click(c.x, c.y);
      EXPECT_EQ(ui_.*c.field, c.after);
    }
    PostScreenCode(kCodeBack);
    Taken();
  }
}

// The own-CD track choices: without a disc or with the own CD off the arrows do
// nothing and every choice reads -1; on 12 tracks the choices wrap round 1..12; the
// first drawing on 3 tracks fills in 1, 2, 3, 3, 3, 3, 3.
TEST_F(OptionsScreenTest, TrackChoicesFollowTheDisc) {
  g_pageCurrent = kPageSound;
  ui_.cdOwnDisc = 1;
  ui_.cdTrackTank = 5;
  OptionsScreen* s = Open();  // no CD player at all
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->TrackCount(), 0);
  Click(66, 120);  // tank up
  EXPECT_EQ(Choices(), std::vector<int>(7, -1));
  PostScreenCode(kCodeBack);
  Taken();

  Disc(12);
  ui_.cdOwnDisc = 0;
  s = Open();
  EXPECT_EQ(s->TrackCount(), 12);
  Click(66, 120);
  EXPECT_EQ(Choices(), std::vector<int>(7, -1));
  Click(200, 420);  // the own CD on
  EXPECT_EQ(ui_.cdOwnDisc, 1);
  ui_.musicLevel = 0;  // no previews
  Click(66, 120);      // tank up from -1: 0 wraps to 12
  EXPECT_EQ(ui_.cdTrackTank, 12);
  Click(66, 120);
  EXPECT_EQ(ui_.cdTrackTank, 1);
  Click(66, 160);  // down from 1: 12
  EXPECT_EQ(ui_.cdTrackTank, 12);
  Click(356, 360);  // the menus' track down from -1: 12
  EXPECT_EQ(ui_.cdTrackBunker, 12);
  PostScreenCode(kCodeBack);
  Taken();

  disc_.reset();
  Disc(3, "THREE");
  for (int i = 0; i < 7; ++i) *TrackChoice(ui_, i) = -1;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Choices(), (std::vector<int>{1, 2, 3, 3, 3, 3, 3}));
  EXPECT_EQ(Screen()->cdIdentity(), "THREE");
}

// What the Sound page prints for each choice: "VX" seven times without a disc or with
// the own CD off; on a 3-track disc the choices of none become 1, 2, 3, 3, 3, 3, 3.
TEST(OptionsTrackText, VxWithoutTheOwnCdElseTheChoices) {
  struct Case {
    int own, count;
    std::int32_t before[7];
    std::vector<std::string> shown;
    std::vector<int> after;
  } cases[] = {
      {1, 0, {-1, -1, -1, -1, -1, -1, -1}, std::vector<std::string>(7, "VX"), std::vector<int>(7, -1)},
      {0, 12, {5, -1, -1, -1, -1, -1, 2}, std::vector<std::string>(7, "VX"), {5, -1, -1, -1, -1, -1, 2}},
      {1, 3, {-1, -1, -1, -1, -1, -1, -1}, {" 1", " 2", " 3", " 3", " 3", " 3", " 3"}, {1, 2, 3, 3, 3, 3, 3}},
      {1, 12, {12, -1, 4, -1, -1, -1, -1}, {"12", " 2", " 4", " 4", " 5", " 6", " 7"}, {12, 2, 4, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    UiData ui;
    ui.cdOwnDisc = c.own;
    for (int i = 0; i < 7; ++i) *TrackChoice(ui, i) = c.before[i];
    std::vector<std::string> shown;
    std::vector<int> after;
    for (int i = 0; i < 7; ++i) shown.push_back(TrackChoiceText(ui, i, c.count));
    for (int i = 0; i < 7; ++i) after.push_back(*TrackChoice(ui, i));
    EXPECT_EQ(shown, c.shown) << "own " << c.own << " count " << c.count;
    EXPECT_EQ(after, c.after) << "own " << c.own << " count " << c.count;
  }
}

// Reading the CD again takes the disc now in the drive: its track count, its identity
// and its saved choices.
TEST_F(OptionsScreenTest, ReadingTheCdAgainTakesTheNewDisc) {
  const std::string saved = std::string(GetConfigFolder()) + "CD.CFG";
  ASSERT_TRUE(plat::CreateFolderPath(GetConfigFolder()));
  const std::string text = "FIRST|1|1|1|1|1|1|1\r\nSECOND|3|2|1|3|2|1|3\r\n";
  ASSERT_TRUE(plat::WriteFileAtomic(saved, text.data(), text.size()));
  Disc(12, "FIRST");
  g_pageCurrent = kPageSound;
  ui_.cdOwnDisc = 1;
  ui_.musicLevel = 0;
  OptionsScreen* s = Open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->cdIdentity(), "FIRST");
  EXPECT_EQ(Choices(), std::vector<int>(7, 1));
  // Another disc in the drive: nothing changes until the CD is read again.
  disc_.reset();
  Disc(3, "SECOND");
  EXPECT_EQ(s->cdIdentity(), "FIRST");
  Click(100, 100);
  EXPECT_EQ(s->cdIdentity(), "SECOND");
  EXPECT_EQ(s->TrackCount(), 3);
  EXPECT_EQ(Choices(), (std::vector<int>{3, 2, 1, 3, 2, 1, 3}));
  // The choices closed with are the new disc's, saved first.
  PostScreenCode(kCodeBack);
  Taken();
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(saved, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "SECOND|3|2|1|3|2|1|3\r\nFIRST|1|1|1|1|1|1|1\r\n");
}

// Music on and off, and the choices of a disc saved when the screen closes and read
// when it opens again.
TEST_F(OptionsScreenTest, MusicSwitchAndSavedChoices) {
  Disc(12, "MY-DISC");
  g_pageCurrent = kPageSound;
  ui_.cdOwnDisc = 1;
  ui_.musicLevel = 75;
  ASSERT_NE(Open(), nullptr);
  Click(430, 120);
  EXPECT_EQ(ui_.musicLevel, 0);
  Click(430, 120);
  EXPECT_EQ(ui_.musicLevel, 100);
  // With the music on, a choice stepped is heard from the start of its track.
  Click(66, 120);  // tank up from its first drawing's 1
  EXPECT_EQ(ui_.cdTrackTank, 2);
  EXPECT_EQ(disc_->Position(), plat::CdTmsf(2, 0, 0, 0));
  Click(66, 160);  // and down again
  EXPECT_EQ(ui_.cdTrackTank, 1);
  EXPECT_EQ(disc_->Position(), plat::CdTmsf(1, 0, 0, 0));
  ui_.musicLevel = 0;
  Click(106, 175);  // jeep up from its first drawing's 2
  EXPECT_EQ(ui_.cdTrackJeep, 3);
  PostScreenCode(kCodeBack);
  Taken();
  const std::string saved = std::string(GetConfigFolder()) + "CD.CFG";
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(saved, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).rfind("MY-DISC|1|3|3|4|5|6|7\r\n", 0), 0u);
  for (int i = 0; i < 7; ++i) *TrackChoice(ui_, i) = -1;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Choices(), (std::vector<int>{1, 3, 3, 4, 5, 6, 7}));
}

// The screen module list: the module the settings name is selected; choosing it again
// or answering no changes nothing; yes stores the module, asks for the restart and
// quits. A name that lists no module keeps the earlier selection and name.
TEST_F(OptionsScreenTest, AnotherScreenModuleAsksForARestart) {
  g_pageCurrent = kPageVideo;
  RegSetString("GfxDLL", "GFX_Soft");  // the file base name matches without case
  OptionsScreen* s = Open();
  ASSERT_NE(s, nullptr);
  ASSERT_GE(s->moduleCount(), 2);
  ListBox* list = s->moduleList();
  const int inUse = list->selected;
  ASSERT_GE(inUse, 1);
  const std::string soft = list->texts[std::size_t(inUse - 1)];
  EXPECT_STREQ(ui_.screenModuleName, soft.c_str());
  EXPECT_EQ(g_moduleIndex, inUse - 1);
  const int other = inUse == 1 ? 2 : 1;
  auto choose = [&](int row) {
    Click(110, 104);  // opens the list
    EXPECT_EQ(list->visible, 1);
    Frame();
    Click(200, 115 + 12 * (row - 1) + 6);
    EXPECT_EQ(list->visible, 0);
  };
  choose(inUse);  // the module in use
  EXPECT_EQ(g_questions, 0);
  g_answerKey = 'N';
  choose(other);
  EXPECT_EQ(g_questions, 1);
  EXPECT_EQ(list->selected, inUse);
  EXPECT_STREQ(ui_.screenModuleName, soft.c_str());
  EXPECT_STREQ(RegGetString("GfxDLL", ""), "GFX_Soft");
  EXPECT_EQ(g_exitLaunch, 0);
  EXPECT_EQ(Posted(), Codes{});

  g_answerKey = 'Y';
  choose(other);
  EXPECT_EQ(g_questions, 2);
  const std::string chosen = list->texts[std::size_t(other - 1)];
  EXPECT_STREQ(ui_.screenModuleName, chosen.c_str());
  EXPECT_STRNE(RegGetString("GfxDLL", ""), "GFX_Soft");
  EXPECT_EQ(g_exitLaunch, 1);
  EXPECT_EQ(Posted(), Codes{kCodeQuit});

  // A module the list does not hold: the earlier index and the name stay.
  PostScreenCode(kCodeBack);
  Taken();
  RegSetString("GfxDLL", "gfx_none");
  std::snprintf(ui_.screenModuleName, sizeof ui_.screenModuleName, "Earlier");
  s = Open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->moduleList()->selected, inUse);
  EXPECT_STREQ(ui_.screenModuleName, "Earlier");
}

// The Video page's language list: the name kept without its extension selects its
// file; a click on the drop button (pressed and let go where it is) opens the list, a
// click on a row chooses it, and the screen leaves the choice as the language name.
TEST_F(OptionsScreenTest, TheLanguageListChoosesTheLanguageName) {
  g_pageCurrent = kPageVideo;
  std::snprintf(ui_.languageName, sizeof ui_.languageName, "English");
  OptionsScreen* s = Open();
  ASSERT_NE(s, nullptr);
  DropList* list = s->languageList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items, (std::vector<std::string>{"Deutsch.lng", "English.lng"}));
  EXPECT_EQ(list->selected, 2);
  Click(356, 290);  // the drop button
  EXPECT_EQ(list->open, 1);
  const int rowHeight = list->field->glyphHeight + 5;
  Click(list->x + 20, list->y + rowHeight + rowHeight / 2);  // the first row
  EXPECT_EQ(list->open, 0);
  EXPECT_EQ(list->selected, 1);
  PostScreenCode(kCodeBack);
  Taken();
  EXPECT_STREQ(ui_.languageName, "Deutsch.lng");
}

// With a module other than the software one the full-resolution slider stays at 1: a
// drag moves the field only until the button is let go.
TEST_F(OptionsScreenTest, FullResolutionStaysOnWithAnotherModule) {
  g_pageCurrent = kPageVideo;
  RegSetString("GfxDLL", "gfx_opengl");
  ui_.fullResolution = 1;
  OptionsScreen* s = Open();
  ASSERT_NE(s, nullptr);
  s->OnLButtonDown(0, At(78, 234));
  EXPECT_EQ(ui_.fullResolution, 0);
  s->OnLButtonUp(0, At(78, 234));
  EXPECT_EQ(ui_.fullResolution, 1);
  EXPECT_EQ(s->slider(kSliderFullResolution).value, 1);
}

}  // namespace
