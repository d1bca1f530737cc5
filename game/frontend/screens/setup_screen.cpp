/*
 * Runs the main menu as a table of 26 sliding picture buttons, of which the gear and six tabs
 * carry navigation codes. The constructor builds the buttons and then links each tab to the panels
 * it brings in. Input goes first to the prompt box while that is open, and only then to the
 * buttons or the back corner. Timer 0 redraws the whole frame, and some handlers draw at once when
 * the cursor has to change. Leaving the screen is done by posting a code to the window, not by
 * calling the next screen.
 */
#include "game/frontend/screens/setup_screen.h"

#include <string>

#include "game/core/data/ui_record.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/tooltip.h"
#include "platform/input/keys.h"

namespace {

// One row per button: its size, where its slide starts and ends, the slide and delay values, and
// the code it posts. Code 0 marks a picture that leads nowhere.
struct ButtonSpec {
  const char* bitmap;
  int width, height, fromX, fromY, toX, toY, slide, delay, code;
};

// Index order; the tabs are 1..6, the gear 0, its highlight 25.
constexpr ButtonSpec kButtonSpecs[SetupScreen::kButtons] = {
    {"Uis2_AGear.bmp", 93, 63, 0, 2, 0, 2, 0, 0, 111},
    {"Uis2_B1a.bmp", 544, 63, 586, 3, 96, 3, 20, 0, 209},
    {"Uis2_B2a.bmp", 544, 63, 586, 69, 96, 69, 20, 0, 207},
    {"Uis2_B3a.bmp", 544, 63, 586, 135, 96, 135, 20, 0, 208},
    {"Uis2_B4a.bmp", 544, 63, 586, 201, 96, 201, 20, 0, 106},
    {"Uis2_B5a.bmp", 544, 63, 586, 267, 96, 267, 20, 0, 105},
    {"Uis2_B6a.bmp", 544, 63, 586, 333, 96, 333, 20, 0, 502},
    {"Uis2_B0b.bmp", 568, 405, 7, 480, 7, 69, 20, 20, 0},
    {"Uis2_B1b.bmp", 348, 411, 235, 480, 235, 69, 20, 20, 0},
    {"Uis2_B2b.bmp", 197, 292, -197, 69, 0, 69, 20, 20, 0},
    {"Uis2_B2c.bmp", 371, 345, 0, 480, 0, 135, 20, 25, 0},
    {"Uis2_B2d.bmp", 210, 345, 374, 480, 374, 135, 15, 35, 0},
    {"Uis2_B3b.bmp", 411, 132, 172, -132, 172, 0, 20, 10, 0},
    {"Uis2_B3c.bmp", 230, 271, -230, 69, 0, 69, 20, 20, 0},
    {"Uis2_B3d.bmp", 360, 279, 0, 480, 0, 201, 10, 25, 0},
    {"Uis2_B3e.bmp", 220, 279, 363, 480, 363, 201, 20, 15, 0},
    {"Uis2_B4b.bmp", 298, 198, 117, -198, 117, 0, 15, 33, 0},
    {"Uis2_B4c.bmp", 189, 330, -189, 69, 0, 69, 20, 22, 0},
    {"Uis2_B4d.bmp", 353, 213, 0, 480, 0, 267, 20, 15, 0},
    {"Uis2_B5b.bmp", 248, 263, 364, -264, 364, 0, 20, 33, 0},
    {"Uis2_B5c.bmp", 220, 264, 141, -264, 141, 0, 24, 22, 0},
    {"Uis2_B5d.bmp", 171, 72, 278, -72, 278, 0, 5, 54, 0},
    {"Uis2_B6b.bmp", 437, 330, 146, -330, 146, 0, 20, 20, 0},
    {"Uis2_B2e.bmp", 514, 65, 96, -65, 96, 0, 10, 20, 0},
    {"Uis2_ABack.bmp", 54, 81, 586, 399, 586, 399, 20, 0, 0},
    {"Uis2_AGearhlt.bmp", 93, 63, 0, -64, 0, -64, 0, 3, 0},
};

// The panels each tab brings in (-1: none).
constexpr int kLinks[7][4] = {
    {-1, -1, -1, -1}, {8, -1, -1, -1}, {9, 10, 11, 23}, {12, 13, 14, 15}, {16, 17, 18, -1}, {19, 20, 21, -1}, {22, -1, -1, -1},
};

// The release and draw loops stop at 24, which leaves out the gear's highlight; Draw copies that
// one by hand.
constexpr int kLeaveTab = 6, kGearHighlight = 25, kLastDrawn = 24;
constexpr int kBackLeft = 587, kBackRight = 639, kBackTop = 404, kBackBottom = 479;

}  // namespace

// Each index from 0 to 25 must appear exactly once: a missing one leaves a null slot, and the
// constructor dereferences the gear and tabs without a test.
const int SetupScreen::kCreationOrder[kButtons] = {7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                   20, 21, 22, 23, 24, 0,  25, 1,  2,  3,  4,  5,  6};

SetupScreen::SetupScreen(const ScreenContext& context) : context_(context) {
  if (context_.ui) context_.ui->hostingFlag = 0;
  box_ = ModalBoxCreate(context_.window, context_.display, context_.sound);
  int x = 0, y = 0;
  plat::GetCursorPos(x, y);
  // A cursor outside 0..637 by 0..477 is brought back into view. The new place, 600, 50, lies on
  // the first tab's starting position, which begins at 586, 3 and is 63 high.
  if (x < 0 || x > 637 || y < 0 || y > 477) plat::SetCursorPos(600, 50);
  background_ = LoadScreenBackground(context_.display, "UIS4_A0.bmp");
  cursor_ = CreateScreenCursor(context_.display);
  for (int index : kCreationOrder) {
    const ButtonSpec& b = kButtonSpecs[index];
    buttons_[std::size_t(index)] =
        ImageButtonCreatePlaced((std::string(kUiArtFolder) + b.bitmap).c_str(), context_.display, 0, 0, b.width,
                                b.height, b.fromX, b.fromY, b.toX, b.toY, b.slide, b.delay, b.code);
  }
  // Linking needs a second loop because it takes pointers to finished buttons. Tab 2, for example,
  // receives buttons 9, 10, 11 and 23, while an entry of -1 stays a null link. The gear gets the
  // sound but no panels.
  for (int tab = 0; tab <= kLeaveTab; ++tab) {
    if (context_.sound) ImageButtonSetSound(*buttons_[std::size_t(tab)], context_.sound, "Drop");
    if (tab == 0) continue;
    ImageButton* linked[4] = {};
    for (int i = 0; i < 4; ++i)
      if (kLinks[tab][i] >= 0) linked[i] = buttons_[std::size_t(kLinks[tab][i])].get();
    ImageButtonLink(*buttons_[std::size_t(tab)], linked[0], linked[1], linked[2], linked[3]);
  }
  LoadSectionTooltips("UI_SETUP", tips_, context_.display);
  ready = 1;
}

SetupScreen::~SetupScreen() {
  for (auto& b : buttons_) ImageButtonFree(std::move(b));
  MenuCursorFree(std::move(cursor_));
  box_.reset();
  FreeTooltips(tips_);
}

// Draw asks this before it updates the buttons, so the answer rests on where the previous frame
// left them. Zero steps to go counts as well as one.
bool SetupScreen::PanelEndsSlide() const {
  for (int index : {10, 15}) {
    const ImageButton* b = buttons_[std::size_t(index)].get();
    if (b && b->hovered && ImageButtonStepsToGo(*b) <= 1) return true;
  }
  return false;
}

// Draws at once so that the cursor vanishes without waiting for the next timer tick.
void SetupScreen::HideCursorAndRedraw() {
  if (cursor_) cursor_->visible = false;
  Draw(0, 0);
}

std::uint32_t SetupScreen::OnLButtonDown(WParam w, LParam l) {
  ResetTooltips(tips_);
  if (ToOpenBox(BoxInput::kMouseDown, w, l)) return 0;
  for (auto& b : buttons_)
    if (b) ImageButtonPress(*b, w, l);
  return 0;
}

std::uint32_t SetupScreen::OnLButtonUp(WParam w, LParam l) {
  if (ToOpenBox(BoxInput::kMouseUp, w, l)) return 0;
  const int x = MouseX(l), y = MouseY(l);
  // The corner is tested here because its picture, button 24, has code 0 and so posts nothing
  // itself. Both edges are inclusive.
  if (x >= kBackLeft && x <= kBackRight && y >= kBackTop && y <= kBackBottom) {
    PostCode(context_.window, kCodeBack);
    HideCursorAndRedraw();
  }
  // A click on a tab or the gear hides the cursor until the next screen; one on a
  // panel, which leads nowhere, keeps it.
  bool leads = false;
  // There is no early exit once a leading button is found, because each button up to 24 must be
  // told of the release.
  for (int i = 0; i <= kLastDrawn; ++i) {
    ImageButton* b = buttons_[std::size_t(i)].get();
    if (b && ImageButtonClick(*b, w, l) && ImageButtonClicked(*b) && b->code != 0) leads = true;
  }
  if (leads) HideCursorAndRedraw();
  ImageButton* leave = buttons_[kLeaveTab].get();
  if (leave && ImageButtonClicked(*leave)) {
    // The loop above has just hidden the cursor, and the player needs it to answer the question.
    if (cursor_) cursor_->visible = true;
    Draw(0, 0);
    // The mark is taken off before asking, since a tab marked as clicked goes on to post its code.
    // After any answer but yes it stays off and the menu carries on.
    ImageButtonSetClicked(*leave, 0);
    // Only a yes leaves: the tab then posts its code once it has slid back, and the
    // lobby client starts when the program ends.
    if (box_ && ModalPromptBox(*box_, kLobbyQuestion, true) == kModalYes) {
      ImageButtonSetClicked(*leave, 1);
      FrontEndSetExitLaunch(2);
      if (context_.ui) context_.ui->connectionKind = 305;
    }
  }
  return 0;
}

std::uint32_t SetupScreen::OnKeyDown(WParam key, LParam l) {
  ResetTooltips(tips_);
  // A key the box takes is not remembered. If Esc closes the box on its press, the release reaches
  // the screen but does not also leave the menu.
  if (!ToOpenBox(BoxInput::kKeyDown, key, l)) pressedHere_.Down(key);
  return 0;
}

std::uint32_t SetupScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  return 0;
}

std::uint32_t SetupScreen::OnMouseMove(WParam w, LParam l) {
  ResetTooltips(tips_);
  if (ToOpenBox(BoxInput::kMouseMove, w, l)) return 0;
  const int x = MouseX(l), y = MouseY(l);
  // While the box is open this line is not reached, so the highlight keeps its last state.
  gearHover_ = x >= 0 && x <= 93 && y >= 0 && y <= 63;
  return 0;
}

std::uint32_t SetupScreen::Draw(WParam, LParam) {
  MenuDisplay* display = context_.display;
  if (!active_ || !display || !display->backBuffer) return 0;
  if (!PanelEndsSlide() && background_)
    SurfaceBltFast(display->backBuffer, 0, 0, background_.get(), nullptr);
  else
    SurfaceFill(display->backBuffer, 0x000000, nullptr, 0);
  // Buttons are drawn in index order, so panels cover the tabs where they overlap. The highlight,
  // the box or tooltips, and last the cursor follow on top.
  for (int i = 0; i <= kLastDrawn; ++i)
    if (buttons_[std::size_t(i)]) ImageButtonUpdate(*buttons_[std::size_t(i)]);
  ImageButton* highlight = buttons_[kGearHighlight].get();
  if (gearHover_ && highlight && highlight->bitmap) {
    const plat::SurfaceRect part{0, 0, 93, 63};
    // The table parks the highlight above the screen at y -64, so its picture is copied to the
    // gear's own place, 0, 2.
    SurfaceBltFast(display->backBuffer, 0, 2, highlight->bitmap.get(), &part);
  }
  if (BoxOpen())
    PanelPresentAt(*box_, display->backBuffer);
  else
    DrawTooltips(tips_);
  MenuCursorDraw(cursor_.get());
  FlipMenuDisplay(display);
  return 0;
}

std::uint32_t SetupScreen::OnTimer(WParam id, LParam) {
  if (id == 0) Draw(0, 0);
  return 0;
}

std::uint32_t SetupScreen::OnKeyUp(WParam key, LParam l) {
  ResetTooltips(tips_);
  if (ToOpenBox(BoxInput::kKeyUp, key, l)) return 0;
  if (!pressedHere_.Up(key)) return 0;
  if (key == plat::kKeyEscape) PostCode(context_.window, kCodeBack);
  if (key == plat::kKeyF1 + 11) PostCode(context_.window, kCodeStartGame);
  return 0;
}

std::uint32_t SetupScreen::OnSysKeyUp(WParam key, LParam l) { return BoxOpen() ? OnKeyUp(key, l) : 0; }

std::uint32_t SetupScreen::OnSysKeyDown(WParam key, LParam l) {
  // With the box open, Alt+F4 goes to the box as an ordinary key and does not quit.
  if (BoxOpen()) return OnKeyDown(key, l);
  if (key == plat::kKeyF4) PostCode(context_.window, kCodeQuit);
  return 0;
}
