/*
 * Shows the counters of the last game and turns a click into a navigation code for the shell. The
 * timer drives everything: each tick runs Draw, which paints the back buffer, reads the roster
 * afresh through StatsRows and flips. A click in one of the areas only records action_ and sets
 * leaving_; Draw then waits until the panel has stopped sliding and calls Act, which posts the
 * code. The keyboard shortcuts skip that wait and post at once. While the modal box is open it
 * gets the mouse and the plain keys instead of the screen.
 */
#include "game/frontend/screens/statistics/stats_screen.h"

#include <cstdio>
#include <string>

#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/screens/statistics/stats_list.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/ui_data.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/text_field.h"
#include "game/frontend/widgets/tooltip.h"
#include "platform/input/keys.h"

namespace {

constexpr int kStateAfterStats = 3;
constexpr int kCodeCredits = 115;

// The four click areas in the order they are tested: left and top inside, right and
// bottom outside.
struct Area {
  int left, top, right, bottom;
};
// The order must match StatsScreen::Action, because ActionAt casts the index straight to it: index
// 0 is kQuit, index 3 is kCredits.
constexpr Area kAreas[4] = {{371, 411, 466, 468}, {477, 411, 573, 468}, {596, 404, 640, 480}, {46, 410, 223, 466}};

// The team bar of the parts picture.
constexpr plat::SurfaceRect kTeamBar{91, 279, 140, 295};

// What the screen tells a developer only.
void DebugOutput(const char* text) { std::fputs(text, stderr); }

}  // namespace

StatsScreen::StatsScreen(const ScreenContext& context) : context_(context) {
  panel_ = ImageButtonCreatePlaced((std::string(kUiArtFolder) + "Uis7_A0a.bmp").c_str(), context_.display, 0, 0, 636,
                                   473, 642, 0, 0, 0, 20, 5, 0);
  // Every picture may be missing; the drawing code tests each pointer and goes on with what is
  // there.
  if (panel_) {
    panel_->hoverEnabled = 0;
    ImageButtonSetAlwaysIn(*panel_, 1);
  }
  background_ = LoadScreenBackground(context_.display, "UIS4_A0.bmp");
  parts_ = LoadScreenPicture(context_.display, "Uis2_Dprts.bmp");
  if (!parts_) DebugOutput("Big no on the bg BMP loading.");
  box_ = ModalBoxCreate(context_.window, context_.display, context_.sound);
  text_ = TextFieldCreate(kMenuFontPath, context_.display, context_.sound, kMenuGlyphWidth, kMenuGlyphHeight,
                          kMenuSheetOffset);
  LoadSectionTooltips("UI_STATS", tips_, context_.display);
  cursor_ = CreateScreenCursor(context_.display);
  if (context_.sound) typingSound_ = context_.sound->SoundCreate("Typing");
  // Set last, since FrontEndTick does not run a screen whose ready is 0.
  ready = 1;
}

// The sound is deleted through the manager that made it, so the sound manager must outlive the
// screen.
StatsScreen::~StatsScreen() {
  ImageButtonFree(std::move(panel_));
  box_.reset();
  TextFieldFree(std::move(text_));
  MenuCursorFree(std::move(cursor_));
  if (typingSound_ && context_.sound) context_.sound->SoundDeleteAlt(typingSound_);
  FreeTooltips(tips_);
}

// Half-open bounds: at y 411 an x of 477 gives kNewPlayers, while 573 is already outside and gives
// kNone.
StatsScreen::Action StatsScreen::ActionAt(int x, int y) {
  for (int i = 0; i < 4; ++i)
    if (x >= kAreas[i].left && x < kAreas[i].right && y >= kAreas[i].top && y < kAreas[i].bottom) return Action(i);
  return kNone;
}

// Without a panel this is false, so a chosen action runs at the next Draw instead of waiting for
// ever.
bool StatsScreen::PanelSlides() const { return panel_ && (panel_->state == 1 || panel_->state == 3); }

std::uint32_t StatsScreen::OnLButtonDown(WParam w, LParam l) {
  ResetTooltips(tips_);
  if (BoxOpen()) PanelMouseDown(*box_, w, l);
  return 0;
}

std::uint32_t StatsScreen::OnLButtonUp(WParam w, LParam l) {
  if (BoxOpen()) {
    PanelMouseUp(*box_, w, l);
    return 0;
  }
  // The first choice stands; clicks made while the panel slides back are dropped.
  if (leaving_) return 0;
  const Action hit = ActionAt(MouseX(l), MouseY(l));
  if (hit == kNone) return 0;
  // Quit asks first; only yes leaves.
  if (hit == kQuit && (!box_ || ModalPromptBox(*box_, "Quit?", true) != kModalYes)) return 0;
  action_ = hit;
  // Ends the hold set in the constructor so that the panel can slide back; Draw watches for the
  // end of that movement.
  if (panel_) ImageButtonSetAlwaysIn(*panel_, 0);
  leaving_ = true;
  return 0;
}

void StatsScreen::Act() {
  switch (action_) {
    case kQuit:
      FrontEndSetAppState(kStateAfterStats);
      PostCode(context_.window, kCodeQuit);
      break;
    case kNewPlayers:
      FrontEndSetAppState(kStateAfterStats);
      LoadUiConfig(nullptr, 0);
      PostCode(context_.window, kCodeNameScreen);
      break;
    case kBack: PostCode(context_.window, kCodeBack); break;
    case kCredits: PostCode(context_.window, kCodeCredits); break;
    case kNone: break;
  }
  // Draw keeps running until the posted code is handled. Clearing the action keeps those frames
  // from posting it again, while leaving_ stays set.
  action_ = kNone;
}

std::uint32_t StatsScreen::OnKeyDown(WParam key, LParam l) {
  ResetTooltips(tips_);
  if (BoxOpen()) ModalBoxKeyDown(*box_, key, l);
  return 0;
}

std::uint32_t StatsScreen::OnMouseMove(WParam w, LParam l) {
  ResetTooltips(tips_);
  if (BoxOpen()) PanelMouseMove(*box_, w, l);
  return 0;
}

std::uint32_t StatsScreen::OnKeyUp(WParam key, LParam l) {
  ResetTooltips(tips_);
  if (BoxOpen()) {
    ModalBoxKeyUp(*box_, key, l);
    return 0;
  }
  if (key == plat::kKeyEscape) PostCode(context_.window, kCodeBack);
  // The key eleven codes after F1 does the same as the kNewPlayers click, but without the slide.
  if (key == plat::kKeyF1 + 11) {
    FrontEndSetAppState(kStateAfterStats);
    LoadUiConfig(nullptr, 0);
    PostCode(context_.window, kCodeNameScreen);
  }
  return 0;
}

std::uint32_t StatsScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  return 0;
}

// Returns 0 even for F4, so FrontEndWindowProc still passes the key on to the default procedure.
std::uint32_t StatsScreen::OnSysKeyDown(WParam key, LParam) {
  if (key == plat::kKeyF4) {
    FrontEndSetAppState(kStateAfterStats);
    PostCode(context_.window, kCodeQuit);
  }
  return 0;
}

std::uint32_t StatsScreen::OnTimer(WParam, LParam) { return Draw(0, 0); }

// One text field serves all the text, so text and position are set anew before every draw.
void StatsScreen::Print(const char* text, int x, int y) {
  if (!text_) return;
  TextFieldSetText(*text_, text);
  TextFieldSetPos(*text_, x, y);
  TextFieldDraw(*text_);
}

void StatsScreen::DrawList() {
  for (int c = 0; c < kStatsColumns; ++c)
    for (int line = 0; line < 3; ++line) Print(kStatsHeadings[c][line], 75 + 92 * c, 10 + 13 * line);
  const std::vector<StatsRow> rows = StatsRows(g_playerRoster, !g_rosterLastGameNoTeams);
  MenuDisplay* display = context_.display;
  int row = 0;
  for (const StatsRow& r : rows) {
    // Row 19, the last one drawn, sits at y 62 + 17 * 19 = 385, above the click areas, which start
    // at 404. Further rows are left out.
    if (row >= 20) break;
    const int y = 62 + 17 * row;
    if (r.kind == StatsRow::kTeam && parts_ && display && display->backBuffer)
      SurfaceBltFast(display->backBuffer, 18, y - 3, parts_.get(), &kTeamBar);
    Print(r.label.c_str(), 22, y);
    for (int c = 0; c < kStatsColumns; ++c) {
      // The longest 32-bit value has 10 digits, so 16 characters are enough.
      char value[16];
      std::snprintf(value, sizeof value, "%2u", unsigned(r.values[c]));
      Print(value, 79 + 92 * c, y);
    }
    ++row;
  }
}

std::uint32_t StatsScreen::Draw(WParam, LParam) {
  MenuDisplay* display = context_.display;
  if (!active_ || !display || !display->backBuffer) return 0;
  if (panel_ && ImageButtonStepsToGo(*panel_) == 0) {
    if (SurfaceFill(display->backBuffer, 0x000000, nullptr, 0) != kResultOk) {
      // Leaves before the flip and before Act, so a pending action waits for a later frame.
      DebugOutput("Could not black out the background!\n");
      return 0;
    }
  } else if (background_) {
    SurfaceBltFast(display->backBuffer, 0, 0, background_.get(), nullptr);
  }
  // Updated before the state is read, so that sliding_ describes this frame and a released panel
  // can start moving before Act is considered.
  if (panel_) ImageButtonUpdate(*panel_);
  sliding_ = PanelSlides();
  if (leaving_ && !sliding_ && action_ != kNone) Act();
  // leaving_ keeps the list hidden after Act too, until the next screen takes over.
  if (!sliding_ && !leaving_) {
    DrawList();
    if (BoxOpen())
      PanelPresentAt(*box_, display->backBuffer);
    else
      DrawTooltips(tips_);
  } else if (BoxOpen()) {
    PanelPresentAt(*box_, display->backBuffer);
  }
  // Drawn last to lie on top of everything, the box included.
  MenuCursorDraw(cursor_.get());
  FlipMenuDisplay(display);
  return 0;
}
