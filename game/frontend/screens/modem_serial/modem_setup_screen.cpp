/*
 * Runs the dialling and answering of a modem game on top of the shared link set-up screen. A
 * click's release goes through Release to Dial or Answer, which draw one last frame without the
 * menu cursor, set busy_, bring up the system cursor, make the network call, and undo all this
 * before handing the result to Failed. Draw returns at once while busy_ is set, so that last frame
 * has to be drawn before the flag goes up.
 */
#include "game/frontend/screens/modem_serial/modem_setup_screen.h"

#include <string>

#include "game/core/console/console_output.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu/sprite_animator.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/text_field.h"
#include "platform/display/cursor.h"

namespace {

constexpr const char* kPartsPicture = "Uis2_Dprts.bmp";
constexpr int kLightSpots[2][2] = {{59, 37}, {60, 96}};
constexpr int kFieldX = 173, kFieldY = 152, kFieldStep = 17;

const LinkSetupScreen::Setup kModemSetup{
    kNetKindModem,
    "ModemGame",
    "UI_MOD_SETUP",
    kModemUnavailableText,
    {{{"Uis2_a4a1.bmp", 640, 240, 0, -240, 0, 0},
      {"Uis2_a4a2.bmp", 124, 413, -124, 66, 0, 66},
      {"Uis2_a4a3.bmp", 221, 237, 419, 480, 419, 243}}},
};

}  // namespace

bool ModemEnumCallback(const plat::NetSessionDesc* session, std::uint32_t* timeOut, std::uint32_t flags,
                       void* context) {
  return LinkEnumCallback(session, timeOut, flags, context);
}

ModemSetupScreen::ModemSetupScreen(const ScreenContext& context, std::unique_ptr<LinkCalls> calls)
    : LinkSetupScreen(context, kModemSetup, std::move(calls)) {
  // Line k sits at y = 152 + 17 * k, so the ten run from 152 to 305. A field that could not be
  // created stays null and is passed over here and in Draw.
  for (int k = 0; k < kFields; ++k) {
    auto& f = fields_[std::size_t(k)];
    f = TextFieldCreate(kMenuFontPath, context_.display, context_.sound, kMenuGlyphWidth, kMenuGlyphHeight,
                        kMenuSheetOffset);
    if (f) TextFieldSetPos(*f, kFieldX, kFieldY + kFieldStep * k);
  }
  const std::string parts = std::string(kUiArtFolder) + kPartsPicture;
  for (std::size_t i = 0; i < lights_.size(); ++i) {
    lights_[i] = std::make_unique<IndicatorLight>(context_.display, parts.c_str(), kLightSpots[i][0],
                                                  kLightSpots[i][1], 0, 0, 0);
    lights_[i]->SetPaused(true);
  }
  parts_ = LoadScreenPicture(context_.display, kPartsPicture);
  if (!parts_) ConsolePrintf("Big no on loading bitmap!");
  // Set last, and whatever became of the pictures: a missing parts picture is only logged.
  ready = 1;
}

ModemSetupScreen::~ModemSetupScreen() {
  for (auto& f : fields_) TextFieldFree(std::move(f));
  // Freeing the menu cursor showed the system cursor: it is hidden again, whatever its
  // count had come to.
  MenuCursorFree(std::move(cursor_));
  LowerCursorCountBelowZero();
}

void ModemSetupScreen::Release(int x, int y) {
  if (kBackArea.Holds(x, y))
    Leave(kCodeBack);
  else if (kDialArea.Holds(x, y))
    Dial();
  else if (kAnswerArea.Holds(x, y))
    Answer();
}

void ModemSetupScreen::HideMenuCursorAndDraw() {
  SetMenuCursorShown(false);
  Draw(0, 0);
}

void ModemSetupScreen::Dial() {
  HideMenuCursorAndDraw();
  busy_ = true;
  RaiseCursorCountToOne();
  const std::uint32_t r = ListSessions();
  LowerCursorCountBelowZero();
  // Cleared before Failed runs, so that Draw works again by the time the result is reported.
  busy_ = false;
  SetMenuCursorShown(true);
  Failed(r);
}

void ModemSetupScreen::Answer() {
  HideMenuCursorAndDraw();
  busy_ = true;
  RaiseCursorCountToOne();
  const std::uint32_t r = HostSession();
  // Only a hosted session posts the code that moves on; Failed below is handed the result either
  // way, kNetOk included.
  if (r == plat::kNetOk) {
    LowerCursorCountBelowZero();
    PostCode(context_.window, 108);
  }
  LowerCursorCountBelowZero();
  busy_ = false;
  SetMenuCursorShown(true);
  Failed(r);
}

std::uint32_t ModemSetupScreen::Draw(WParam, LParam) {
  // While a call runs the line's own dialogs have the screen: no frame is drawn.
  if (!active_ || busy_) return 0;
  bool allIn = false;
  if (!DrawBackAndPanels(allIn)) return 0;
  if (allIn)
    for (auto& light : lights_)
      if (light) light->Draw();
  // Asked once and kept, so that the cursor is drawn exactly once a frame: under the fields and
  // tips without a prompt, over everything with one.
  const bool prompt = BoxOpen();
  if (!prompt) MenuCursorDraw(cursor_.get());
  for (auto& f : fields_)
    if (f) TextFieldDraw(*f);
  DrawTipsOrPrompt();
  // Over an open prompt the cursor is drawn last, so that it shows on the prompt's OK.
  if (prompt) MenuCursorDraw(cursor_.get());
  Flip();
  return 0;
}
