/*
 * Lets up to four local players enter names and choose how many play, then leaves by posting a
 * code. n_ is the player count less one and row_ the row being typed in; both steer what is drawn,
 * checked and stored, and row_ must stay within 0 to n_. A press changes the count or row and
 * marks the spot it hit; the release clears the marks and runs a route. The routes check the typed
 * names and load the first player's file of choices, in an order that decides which values win.
 */
#include "game/frontend/screens/name_screen.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/core/console/console_output.h"
#include "game/core/data/ui_record.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu_music.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/string_table.h"
#include "game/frontend/ui_data.h"
#include "game/frontend/widgets/glyph_field.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/tooltip.h"
#include "game/net/connection/net_connection.h"
#include "platform/input/keys.h"

namespace {

constexpr const char* kGlyphPicture = "UIS1_Type.bmp";
constexpr int kCellWidth = 22, kCellHeight = 32;
constexpr plat::SurfaceRect kFieldRects[4] = {
    {321, 69, 430, 101}, {321, 114, 430, 146}, {321, 157, 430, 189}, {321, 203, 430, 235}};
constexpr plat::SurfaceRect kCaretFrame{69, 97, 72, 127};
constexpr int kCaretFrames = 8;
constexpr std::uint32_t kCaretMs = 75;
constexpr int kPlateX = 308, kPlateY = 106, kPlateStep = 45, kPlateWidth = 136, kPlateHeight = 133;
constexpr int kLobbyState = 3;

// The save of the choices when the screen opens: the first of a run goes through a
// message, so that its failure can be asked about once the screen runs.
bool s_savedOnce = false;

}  // namespace

// Null, empty and overlong names all fail: "BOB1" passes, "BOB12" and "A B" do not.
bool PlayerNameValid(const char* name) {
  if (!name) return false;
  const std::size_t length = std::strlen(name);
  if (length < 1 || length > 4) return false;
  // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
  for (std::size_t i = 0; i < length; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

NameScreen::NameScreen(const ScreenContext& context) : context_(context) {
  UiData* ui = context_.ui;
  n_ = ui ? ui->localPlayerCountLess1 : 0;
  // A stored count out of range falls back to one player, since n_ indexes fields_ and the monitor
  // spots.
  if (n_ < 0 || n_ > 3) n_ = 0;
  ShowCursorForce(true);
  MenuMusicPlay(ui ? ui->cdTrackBunker : -1, kMenuGameTrack);
  cursor_ = CreateScreenCursor(context_.display);
  const std::string glyphPath = std::string(kUiArtFolder) + kGlyphPicture;
  for (int row = 0; row < 4; ++row) {
    fields_[std::size_t(row)] = GlyphFieldCreate();
    GlyphField& f = *fields_[std::size_t(row)];
    GlyphFieldSetup(f, kFieldRects[row], glyphPath.c_str(), context_.display, kCellWidth, kCellHeight);
    GlyphFieldSetCaretFrames(f, kCaretFrames, kCaretMs, kCaretFrame, 0);
    if (ui) {
      // One byte longer than the stored name and zeroed, so that the copy ends in a null even when
      // the name fills its whole array.
      char name[sizeof ui->playerNames[0] + 1] = {};
      std::memcpy(name, ui->playerNames[row], sizeof ui->playerNames[row]);
      GlyphFieldSetText(f, name);
    }
    f.caret = std::int32_t(f.text.size());
  }
  GlyphFieldSetActive(*fields_[0], 1);

  if (context_.sound) {
    buttonSound_ = context_.sound->SoundCreate("Button");
    upDownSound_ = context_.sound->SoundCreate("UpDown");
  }
  background_ = LoadScreenBackground(context_.display, "Uis2_a0.bmp");
  glyphs_ = LoadScreenPicture(context_.display, kGlyphPicture);
  auto load = [this](const char* file, const char* what) {
    auto surface = LoadScreenPicture(context_.display, file);
    if (!surface) ConsolePrintf("Big no on the %s BMP loading:  %s.  ", what, file);
    return surface;
  };
  left_ = load("UIS1_B1.bmp", "buttons");
  middle_ = load("UIS1_B2.bmp", "buttons");
  right_ = load("UIS1_B3.bmp", "buttons");
  monitors_ = load("Monitors.Bmp", "monitors");
  plate_ = load("NamePlate.Bmp", "name plate");

  // The spots hold bare pointers to pictures owned by the members, so they are built after the
  // loads. A picture that failed to load is null here, and Draw skips it.
  spots_[kMore] = HotSpot(208, 55, 75, 41, 79, 178, 75, 41, glyphs_.get());
  spots_[kFewer] = HotSpot(208, 207, 75, 41, 2, 178, 75, 41, glyphs_.get());
  spots_[kLeft] = HotSpot(195, 268, 67, 140, 0, 0, 67, 140, left_.get());
  spots_[kMiddle] = HotSpot(265, 268, 99, 140, 0, 0, 99, 140, middle_.get());
  spots_[kRight] = HotSpot(367, 268, 67, 140, 0, 0, 67, 140, right_.get());
  for (int frame = 0; frame < 4; ++frame)
    spots_[std::size_t(kMonitor0 + frame)] = HotSpot(194, 97, 106, 108, 0, 108 * frame, 106, 108, monitors_.get());
  for (int row = 0; row < 4; ++row) spots_[std::size_t(kRow0 + row)] = HotSpot(330, 70 + 44 * row, 88, 32, 0, 0, 0, 0, nullptr);
  spots_[kQuit] = HotSpot(565, 405, 54, 65, 0, 0, 0, 0, nullptr);
  PlacePlate();
  box_ = ModalBoxCreate(context_.window, context_.display, context_.sound);
  LoadSectionTooltips("UI_NAME", tips_, context_.display);
  ready = 1;

  if (FrontEndMenusRunning()) {
    if (!s_savedOnce) {
      s_savedOnce = true;
      // The zero message reaches OnModalResult1, which saves and prompts on failure. Later
      // openings save at once and ignore the result.
      plat::PostWindowMessage(context_.window, kMsgModalResult1, 0, 0);
    } else {
      SaveUiConfig();
    }
  }
  if (FrontEndAppState() == kLobbyState) NetDisconnect(context_.connection);
}

NameScreen::~NameScreen() {
  for (auto& f : fields_)
    if (f) GlyphFieldFree(*f);
  if (context_.sound) {
    if (buttonSound_) context_.sound->SoundDeleteAlt(buttonSound_);
    if (upDownSound_) context_.sound->SoundDeleteAlt(upDownSound_);
  }
  box_.reset();
  MenuCursorFree(std::move(cursor_));
  ShowCursorForce(false);
  FreeTooltips(tips_);
}

void NameScreen::Play(Sound* sound) {
  if (sound && context_.sound && MenuSoundsOn()) context_.sound->PlaySoundAt(sound);
}

void NameScreen::SetRow(int row) {
  GlyphFieldSetActive(*fields_[std::size_t(row_)], 0);
  row_ = row;
  GlyphFieldSetActive(*fields_[std::size_t(row_)], 1);
}

void NameScreen::PlacePlate() {
  spots_[kPlate] = HotSpot(kPlateX, kPlateY + kPlateStep * n_, kPlateWidth, kPlateHeight, 0, kPlateStep * n_,
                           kPlateWidth, kPlateHeight, plate_.get());
}

// The count wraps round: one more than four players gives one, one fewer than one gives four. A
// current row that is now covered hands over to the first.
void NameScreen::ChangeCount(int step) {
  Play(upDownSound_);
  n_ += step;
  if (n_ > 3) n_ = 0;
  if (n_ < 0) n_ = 3;
  PlacePlate();
  if (row_ > n_) SetRow(0);
}

void NameScreen::HideCursorAndRedraw() {
  if (cursor_) cursor_->visible = false;
  Draw(0, 0);
}

int NameScreen::Ask(int string, const char* text, bool yesNo) {
  if (!box_) return 0;
  char buffer[256];
  const char* shown = GetString(string, buffer, sizeof buffer, text);
  return ModalPromptBox(*box_, shown ? shown : text, yesNo);
}

void NameScreen::AskQuit() {
  if (Ask(114, "Quit?", true) == kModalYes) PostCode(context_.window, kCodeQuit);
}

const char* NameScreen::FirstName() const { return fields_[0]->text.c_str(); }

int NameScreen::ValidatePlayerNames() {
  UiData* ui = context_.ui;
  // The first bad row ends the check before anything is stored, so a failure leaves the record
  // untouched.
  for (int row = 0; row <= n_; ++row) {
    if (PlayerNameValid(fields_[std::size_t(row)]->text.c_str())) continue;
    SetRow(row);
    Ask(234, "Please Enter\na Valid Name.", false);
    return 0;
  }
  if (!ui) return 1;
  ui->localPlayerCountLess1 = n_;
  // Switched on for several local players but not off for one, which is why LeftRoute clears it
  // itself.
  if (n_ > 0) ui->multiplayer = 1;
  for (int row = 0; row < 4; ++row) {
    std::memset(ui->playerNames[row], 0, sizeof ui->playerNames[row]);
    // A covered row is stored empty, though its typed text stays in the field and shows again when
    // the count goes up.
    if (row <= n_)
      std::snprintf(ui->playerNames[row], sizeof ui->playerNames[row], "%s", fields_[std::size_t(row)]->text.c_str());
  }
  // With "BOB" first, "GameName" becomes "BOB's Game"; the test then fails, so a later change of
  // the first name does not rename the game.
  if (std::strcmp(ui->gameName, "GameName") == 0)
    std::snprintf(ui->gameName, sizeof ui->gameName, "%s's Game", ui->playerNames[0]);
  return 1;
}

void NameScreen::LeftRoute() {
  if (!ValidatePlayerNames()) return;
  UiData* ui = context_.ui;
  const std::string first = FirstName();
  const bool known = LoadUiConfig(first.c_str(), 1) != 0;
  if (!ui) return;
  if (!known) std::snprintf(ui->playerNames[0], sizeof ui->playerNames[0], "%s", first.c_str());
  // Set after the load, so that this route ends as single play with one local player whatever the
  // file held.
  ui->localPlayerCountLess1 = 0;
  ui->connectionKind = kConnectionKindSingle;
  ui->multiplayer = 0;
  HideCursorAndRedraw();
  PostCode(context_.window, known ? kCodeStartGame : 206);
}

void NameScreen::MiddleRoute() {
  if (!ValidatePlayerNames()) return;
  UiData* ui = context_.ui;
  const bool known = LoadUiConfig(FirstName(), 2) != 0;
  if (!ui) return;
  // With no file loaded, the count and the typed names are written to the record again from the
  // screen's own values.
  if (!known) {
    ui->localPlayerCountLess1 = n_;
    for (int row = 0; row < 4; ++row) {
      std::memset(ui->playerNames[row], 0, sizeof ui->playerNames[row]);
      if (row <= n_)
        std::snprintf(ui->playerNames[row], sizeof ui->playerNames[row], "%s", fields_[std::size_t(row)]->text.c_str());
    }
  }
  int code = 0;
  // The kind picks the next screen only for a player whose file was loaded: kind 303 then gives
  // 106, but without a file 206 is posted. A kind not listed gives 209 with several local players,
  // else 206.
  switch (ui->connectionKind) {
    case 301: code = 207; break;
    case 302: code = 208; break;
    case 303: code = 106; break;
    case 304: code = 105; break;
    case 305:
      code = kCodeQuit;
      FrontEndSetExitLaunch(2);
      break;
    default: code = ui->localPlayerCountLess1 > 0 ? 209 : 206; break;
  }
  ui->multiplayer = 1;
  HideCursorAndRedraw();
  PostCode(context_.window, known ? code : 206);
}

void NameScreen::RightRoute() {
  // Loads before the check, the reverse of the other two routes: ValidatePlayerNames then writes
  // the typed names and count over what the file held.
  LoadUiConfig(FirstName(), n_ == 0 ? 0 : 2);
  if (!ValidatePlayerNames()) return;
  HideCursorAndRedraw();
  PostCode(context_.window, 206);
}

std::uint32_t NameScreen::OnLButtonDown(WParam w, LParam l) {
  ResetTooltips(tips_);
  if (BoxOpen()) {
    PanelMouseDown(*box_, w, l);
    return 0;
  }
  bool acted = false;
  // ChangeCount moves n_, so a mark on the monitor stays with the spot of the previous count. The
  // release therefore clears all four monitor spots, not just the current one.
  if (spots_[kMore].Hit(l) || spots_[std::size_t(kMonitor0 + n_)].Hit(l)) {
    ChangeCount(+1);
    acted = true;
  } else if (spots_[kFewer].Hit(l)) {
    ChangeCount(-1);
    acted = true;
  } else if (spots_[kLeft].Hit(l) || spots_[kMiddle].Hit(l) || spots_[kRight].Hit(l)) {
    Play(buttonSound_);
    acted = true;
  } else {
    for (int row = 0; row < 4; ++row) {
      if (!spots_[std::size_t(kRow0 + row)].Hit(l)) continue;
      if (row <= n_ && row != row_) {
        SetRow(row);
        Play(upDownSound_);
        acted = true;
      }
      break;
    }
  }
  if (acted) Draw(0, 0);
  return 0;
}

std::uint32_t NameScreen::OnLButtonUp(WParam w, LParam l) {
  // Read before the marks are cleared below. The routes run after that redraw, so a prompt opens
  // over released buttons.
  const bool left = spots_[kLeft].IsHit(), middle = spots_[kMiddle].IsHit(), right = spots_[kRight].IsHit();
  for (auto& f : fields_) {
    GlyphFieldHover(*f, w, l);
    GlyphFieldClick(*f, w, l);
  }
  // Brings row_ into line with the field the click made active: with row_ 0 and field 2 now
  // active, field 0 is switched off and row_ becomes 2. If no used field is active, the one at
  // row_ is switched on again.
  bool anyActive = false;
  for (int row = 0; row <= n_; ++row)
    if (fields_[std::size_t(row)]->active) {
      if (row != row_) GlyphFieldSetActive(*fields_[std::size_t(row_)], 0), row_ = row;
      anyActive = true;
    }
  // A click on a row the plate covers makes no field active there.
  for (int row = n_ + 1; row < 4; ++row) GlyphFieldSetActive(*fields_[std::size_t(row)], 0);
  if (!anyActive) GlyphFieldSetActive(*fields_[std::size_t(row_)], 1);
  if (BoxOpen()) {
    PanelMouseUp(*box_, w, l);
    return 0;
  }
  bool pressed = false;
  for (int spot = kMore; spot < kRow0; ++spot) pressed = pressed || spots_[std::size_t(spot)].IsHit();
  if (pressed) {
    for (int spot = kMore; spot < kRow0; ++spot) spots_[std::size_t(spot)].Clear();
    Draw(0, 0);
  }
  if (left) LeftRoute();
  else if (middle) MiddleRoute();
  else if (right) RightRoute();
  // Quitting needs only the release inside its area; unlike the three buttons, it does not look at
  // where the press was.
  if (spots_[kQuit].Contains(MouseX(l), MouseY(l))) AskQuit();
  return 0;
}

std::uint32_t NameScreen::OnKeyDown(WParam key, LParam l) {
  ResetTooltips(tips_);
  lastKey_ = key;
  if (BoxOpen()) {
    ModalBoxKeyDown(*box_, key, l);
    return 0;
  }
  for (auto& f : fields_) GlyphFieldKey(*f, key);
  switch (key) {
    // With n_ = 2 the rows go 0, 1, 2 and back to 0.
    case plat::kKeyTab: SetRow(row_ < 3 && row_ < n_ ? row_ + 1 : 0); break;
    case plat::kKeyReturn:
      if (ValidatePlayerNames()) {
        HideCursorAndRedraw();
        PostCode(context_.window, 206);
      }
      break;
    case plat::kKeyPageUp:
    case plat::kKeyUp: {
      // Plays a click one pixel inside the arrow, packed as mouse messages are: x 209 in the low
      // 16 bits, y 56 above them. Both halves are needed, the press to change the count and the
      // release to clear the arrow's mark.
      const plat::LParam at = plat::LParam((spots_[kMore].x + 1) | ((spots_[kMore].y + 1) << 16));
      OnLButtonDown(0, at);
      OnLButtonUp(0, at);
      break;
    }
    case plat::kKeyPageUp + 1:
    case plat::kKeyDown: {
      const plat::LParam at = plat::LParam((spots_[kFewer].x + 1) | ((spots_[kFewer].y + 1) << 16));
      OnLButtonDown(0, at);
      OnLButtonUp(0, at);
      break;
    }
    default: break;
  }
  return 0;
}

std::uint32_t NameScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  return 0;
}

std::uint32_t NameScreen::OnMouseMove(WParam w, LParam l) {
  ResetTooltips(tips_);
  if (BoxOpen()) PanelMouseMove(*box_, w, l);
  return 0;
}

std::uint32_t NameScreen::Draw(WParam, LParam) {
  MenuDisplay* display = context_.display;
  if (!active_ || !display || !display->backBuffer) return 0;
  plat::Surface* back = display->backBuffer;
  if (background_) SurfaceBltFast(back, 0, 0, background_.get(), nullptr);
  // Done once, on the first frame that has both a palette and a primary surface; until then each
  // frame tries again.
  if (!paletteShown_ && display->palette && display->primary) {
    display->primary->SetPalette(display->palette);
    paletteShown_ = true;
  }
  auto show = [back](const HotSpot& s) {
    if (!s.picture) return;
    const plat::SurfaceRect part{s.pictureX, s.pictureY, s.pictureX + s.pictureWidth, s.pictureY + s.pictureHeight};
    SurfaceBltFast(back, s.x, s.y, s.picture, &part);
  };
  show(spots_[std::size_t(kMonitor0 + n_)]);
  for (int spot : {kLeft, kMiddle, kRight})
    if (spots_[std::size_t(spot)].IsHit()) show(spots_[std::size_t(spot)]);
  if (spots_[kMore].IsHit())
    show(spots_[kMore]);
  else if (spots_[kFewer].IsHit())
    show(spots_[kFewer]);
  show(spots_[kPlate]);
  for (int row = 0; row <= n_; ++row) GlyphFieldDraw(*fields_[std::size_t(row)], nullptr);
  if (BoxOpen())
    PanelPresentAt(*box_, back);
  else
    DrawTooltips(tips_);
  MenuCursorDraw(cursor_.get());
  FlipMenuDisplay(display);
  return 0;
}

std::uint32_t NameScreen::OnTimer(WParam, LParam) { return Draw(0, 0); }

std::uint32_t NameScreen::OnKeyUp(WParam key, LParam l) {
  if (BoxOpen()) {
    ModalBoxKeyUp(*box_, key, l);
    return 0;
  }
  // lastKey_ starts at 0, so the release alone of an Escape pressed before this screen opened does
  // not ask about quitting.
  if (key == plat::kKeyEscape && lastKey_ == plat::kKeyEscape) {
    AskQuit();
  } else if (key == plat::kKeyF1 + 11 && ValidatePlayerNames()) {
    HideCursorAndRedraw();
    PostCode(context_.window, kCodeStartGame);
  }
  return 0;
}

std::uint32_t NameScreen::OnModalResult1(WParam w, LParam l) {
  // The low word tells the senders apart: 0 is the constructor's request to save, 1 belongs to the
  // open box and does nothing without one.
  const unsigned low = unsigned(w & 0xFFFF);
  if (low == 1 && BoxOpen()) return ModalBoxOnEvent(*box_, w, l);
  if (low == 0 && !SaveUiConfig()) Ask(116, "Can't save\nConfiguration files.", false);
  return 0;
}

std::uint32_t NameScreen::OnSysKeyDown(WParam key, LParam) {
  if (key == plat::kKeyF4) PostCode(context_.window, kCodeQuit);
  return 0;
}
