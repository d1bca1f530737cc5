/*
 * Plays a looping text roll. The constructor reads the text into text_ and hands it to scroller_,
 * which keeps only a pointer, so the buffer has to outlive the scroller's use of it. Each timer
 * message asks the scroller for a step once the typed field has finished, starts typing the new
 * line, and then draws the frame. Mouse and key releases go to the modal box first and leave the
 * screen only when the box does not take them.
 */
#include "game/frontend/screens/credits/credits_screen.h"

#include <cstring>

#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu_music.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/ui_data.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/text_field.h"
#include "platform/input/keys.h"

namespace {

// Row 29, where finished lines enter, is drawn at 12 * 29 = 348, exactly one row above the typed
// line at 360.
constexpr int kTextX = 12, kTypedY = 360, kRowHeight = 12;
constexpr int kCreditsGameTrack = 18;
constexpr long kTypingVoice = -4000;
constexpr std::uint32_t kPausePeriodMs = 5, kTypingPeriodMs = 33;

std::unique_ptr<TextField> MakeField(const ScreenContext& context) {
  auto field = TextFieldCreate(kMenuFontPath, context.display, context.sound, kMenuGlyphWidth, kMenuGlyphHeight,
                               kMenuSheetOffset);
  if (!field) return nullptr;
  TextFieldSetPos(*field, kTextX, kTypedY);
  TextFieldSetCaretFrames(*field, 0, 19, 8, 8, 7);
  TextFieldSetVoice(*field, kTypingVoice);
  return field;
}

}  // namespace

CreditsScreen::CreditsScreen(const ScreenContext& context) : context_(context) {
  background_ = LoadScreenBackground(context_.display, "UIS4_A0.bmp");
  typing_ = MakeField(context_);
  if (typing_) TextFieldSetText(*typing_, " ");
  lines_ = MakeField(context_);
  box_ = ModalBoxCreate(context_.window, context_.display, context_.sound);
  cursor_ = CreateScreenCursor(context_.display);
  ready = 1;
  // The extra byte holds the closing zero ReadUiTextFile writes at buffer[size] when the file
  // fills the whole buffer.
  text_ = std::make_unique<char[]>(kTextBytes + 1);
  std::memset(text_.get(), 0, kTextBytes + 1);
  if (!ReadUiTextFile("credits.dat", text_.get(), kTextBytes)) std::strcpy(text_.get(), "Error Loading Text");
  // SetText only swaps the pointer. Reset must follow, because it works out the read position,
  // behind a marker if there is one.
  scroller_.SetText(text_.get());
  scroller_.Reset();
  if (typing_) TextFieldSetText(*typing_, scroller_.typing().c_str());
  MenuMusicPlay(context_.ui ? context_.ui->cdTrackAsv : -1, kCreditsGameTrack);
}

CreditsScreen::~CreditsScreen() {
  TextFieldFree(std::move(typing_));
  TextFieldFree(std::move(lines_));
  box_.reset();
  MenuCursorFree(std::move(cursor_));
}

// With a history depth of 1 there is no earlier screen to go back to, so the program quits.
void CreditsScreen::Leave() { PostCode(context_.window, g_ScreenHistory.depth >= 2 ? kCodeBack : kCodeQuit); }

void CreditsScreen::TypeLine() {
  if (!typing_) return;
  TextFieldSetPos(*typing_, kTextX, kTypedY);
  TextFieldSetCaretFrames(*typing_, 0, 19, 8, 8, 7);
  TextFieldSetText(*typing_, scroller_.typing().c_str());
  TextFieldStartTypeInTimed(*typing_, 0, 1, kPausePeriodMs, kTypingPeriodMs);
}

std::uint32_t CreditsScreen::OnLButtonUp(WParam w, LParam l) {
  if (!ToOpenBox(BoxInput::kMouseUp, w, l)) Leave();
  return 0;
}

std::uint32_t CreditsScreen::OnKeyUp(WParam key, LParam l) {
  if (!ToOpenBox(BoxInput::kKeyUp, key, l)) Leave();
  return 0;
}

std::uint32_t CreditsScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  return 0;
}

std::uint32_t CreditsScreen::OnSysKeyDown(WParam key, LParam) {
  if (key == plat::kKeyF4) PostCode(context_.window, kCodeQuit);
  return 0;
}

std::uint32_t CreditsScreen::OnTimer(WParam, LParam) {
  // A new line once the one being typed is fully shown.
  if (!typing_ || !typing_->typing) {
    // Without a typed field nothing paces the text, and the scroller steps on every timer message.
    if (scroller_.Step()) TypeLine();
  }
  return Draw(0, 0);
}

std::uint32_t CreditsScreen::Draw(WParam, LParam) {
  MenuDisplay* display = context_.display;
  if (!active_ || !display || !display->backBuffer || !display->primary) return 0;
  // While the last flip is still under way the frame is skipped instead of waited for; a later
  // timer message draws again.
  if (display->primary->GetFlipStatus() != kResultOk) return 0;
  if (background_) {
    const plat::SurfaceRect whole{0, 0, 640, 480};
    SurfaceBltFast(display->backBuffer, 0, 0, background_.get(), &whole);
  }
  if (lines_) {
    for (int row = 0; row < CreditsScroller::kRows; ++row) {
      const char* line = scroller_.RowLine(row);
      if (!line) continue;
      // One field serves all rows, so text and position are set anew before each draw.
      TextFieldSetText(*lines_, line);
      TextFieldSetPos(*lines_, kTextX, kRowHeight * row);
      TextFieldDraw(*lines_);
    }
  }
  if (typing_) TextFieldDraw(*typing_);
  if (BoxOpen()) PanelPresentAt(*box_, display->backBuffer);
  MenuCursorDraw(cursor_.get());
  FlipMenuDisplay(display);
  return 0;
}
