#include "game/frontend/screens/controls/controls_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/core/data/ui_record.h"
#include "game/core/input/joystick.h"
#include "game/core/screen/app_state.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/controls/control_assignment.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/string_table.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/text_field.h"
#include "game/frontend/widgets/tooltip.h"
#include "platform/input/keys.h"
#include "platform/system/files.h"

namespace {

constexpr const char* kBackgroundPicture = "UIS2_D0.bmp";
constexpr const char* kPartsPicture = "UIS2_DPRTS.bmp";
constexpr const char* kPagePictures[3] = {"UIS2_D0a.bmp", "UIS2_D0c.bmp", "UIS2_D0b.bmp"};
constexpr const char* kTipSections[4] = {"UI_CONTROLS_SETUP", "UI_KEYBOARD", "UI_MOUSE", "UI_JOYSTICK"};
constexpr plat::SurfaceRect kListRect{153, 0, 297, 24};
constexpr plat::SurfaceRect kEntryRect{177, 128, 453, 253};
constexpr int kRowHeight = 12, kFirstRow = 23;
constexpr int kSlideSteps = 10;
constexpr std::uint32_t kEntryBoxColor = 0x7F0000;
constexpr const char* kDiscardChanges = "Discard Changes?";
constexpr const char* kOverWrite = "OverWrite Current\nConfiguration?";

// A nested timer call (a prompt box's loop runs the frame) returns at once.
bool s_inTimer = false;

bool Inside(int x, int y, int l, int t, int r, int b) { return x >= l && x <= r && y >= t && y <= b; }

int PagePanelIdOf(int device) { return device == 0 ? kPanelKeys : device == 1 ? kPanelMouse : kPanelJoystick; }

void Fill(plat::Surface* target, int l, int t, int r, int b, std::uint32_t value) {
  if (!target || r <= l || b <= t) return;
  const plat::SurfaceRect rect{std::max(l, 0), std::max(t, 0), std::min(r, target->width()),
                               std::min(b, target->height())};
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  const Result result = plat::RetryWhileDrawing(
      [&] { return target->Blt(&rect, nullptr, nullptr, plat::kBltColorFill | plat::kBltWait, value); });
  if (result == plat::kSurfaceLost) target->Restore();
}

std::string Bounded(const char* text, std::size_t size) {
  std::size_t n = 0;
  while (n < size && text[n]) ++n;
  return std::string(text, n);
}

}  // namespace

// --- Construction and destruction -----------------------------------------------------

ControlsScreen::ControlsScreen(const ScreenContext& context) : context_(context) {
  MenuDisplay* display = context_.display;
  UiData* ui = context_.ui;
  cursor_ = CreateScreenCursor(display);
  presetName_ = ui ? Bounded(ui->controlPresetName, sizeof ui->controlPresetName) : std::string();
  if (presetName_.empty()) {
    presetName_ = "default";
    if (ui) std::snprintf(ui->controlPresetName, sizeof ui->controlPresetName, "%s", "default");
  }
  for (int n = 1; n <= 4; ++n) CaptureJoystick(n, true);
  if (context_.sound) {
    buttonSound_ = context_.sound->SoundCreate("Button");
    outAmmoSound_ = context_.sound->SoundCreate("OutAmmo");
  }
  tipField_ = TextFieldCreate(kMenuFontPath, display, nullptr, 7, 9, 89);
  labelField_ = TextFieldCreate(kMenuFontPath, display, nullptr, kMenuGlyphWidth, kMenuGlyphHeight, kMenuSheetOffset);
  editField_ = TextFieldCreate(kMenuFontPath, display, context_.sound, kMenuGlyphWidth, kMenuGlyphHeight,
                               kMenuSheetOffset);
  box_ = ModalBoxCreate(context_.window, display, context_.sound);
  TextLineTableLoad(&lines_);
  lines_.field = tipField_.get();

  composed_ = LoadScreenPicture(display, kBackgroundPicture);
  clean_ = LoadScreenPicture(display, kBackgroundPicture);
  page_ = LoadScreenPicture(display, kPagePictures[0]);
  parts_ = LoadScreenPicture(display, kPartsPicture);
  if (!composed_ || !clean_) ConsolePrintf("Big no on the bg BMP loading.");
  if (display && display->directDraw) {
    display->palette = LoadUiPalette(display->directDraw.get(), (std::string(kUiArtFolder) + kPartsPicture).c_str());
    if (display->palette && display->primary) display->primary->SetPalette(display->palette);
  }
  state_.window = context_.window;
  state_.display = display;
  state_.promptBox = box_.get();
  state_.surfaces[2] = composed_.get();
  state_.surfaces[3] = clean_.get();
  state_.surfaces[4] = page_.get();
  state_.surfaces[5] = parts_.get();
  LayoutMatchColors(&state_, display ? display->primary.get() : nullptr);

  state_.currentPlayer = 1;
  LoadButtonLayout(&state_);
  // Every panel is drawn in the first frame.
  for (TreeNode* n = LayoutFirstPanel(&state_); n; n = n->next) static_cast<LayoutPanel*>(n)->state |= kStatePanelDirty;
  bindings_ = std::make_unique<PresetBindingSet>();
  state_.bindings = bindings_.get();
  state_.presetChanged = 0;
  if (!ControlsLoadPreset()) {
    presetName_ = "default";
    ControlsLoadPreset();
  }
  state_.presetChanged = 0;

  if (LayoutFirstPanel(&state_)) {
    // Only the current device's page is shown (and takes clicks).
    for (int id : {kPanelMouse, kPanelJoystick})
      if (LayoutPanel* page = LayoutFindPanel(LayoutFirstPanel(&state_), id)) page->flags &= ~kLayoutEnabled;
    if (LayoutRecord* keyboard = state_.ids[kRecordKeyboard]) {
      requestedDevice_ = 0;
      SwitchControlsPage(0);
      if (LayoutPanel* devices = LayoutPanelOf(keyboard)) devices->selectedItem = keyboard;
      keyboard->state |= kStateSelected;
      LayoutMarkDirty(keyboard);
    }
    for (int id : {kPanelKeys, kPanelJoystick, kPanelMouse})
      if (LayoutPanel* page = LayoutFindPanel(LayoutFirstPanel(&state_), id)) {
        LayoutSetSlideSteps(page, kSlideSteps);
        page->x = 97;
        page->y = 480;
      }
    transition_ = 1;
    if (LayoutRecord* first = state_.ids[kPresetFirstSlot]) {
      if (LayoutPanel* functions = LayoutPanelOf(first)) functions->selectedItem = first;
      first->state |= kStateSelected;
      LayoutMarkDirty(first);
    }
  }
  for (int i : {0, 3, 2, 1}) LoadSectionTooltips(kTipSections[i], tips_[std::size_t(i)], display);
  timer_ = context_.window && plat::WindowSetTimer(context_.window, kControlsTimerId, kControlsTimerMs);
  if (!timer_) ConsolePrintf("No timer.");
  ready = 1;
}

ControlsScreen::~ControlsScreen() {
  if (timer_) plat::WindowKillTimer(context_.window, kControlsTimerId);
  // Messages posted for this screen (the capture's assignments) never reach the next.
  DropWaitingScreenMessages();
  if (context_.ui) {
    const std::string stored = Bounded(context_.ui->controlPresetName, sizeof context_.ui->controlPresetName);
    ControlsApplyPreset(stored.c_str());
  }
  state_.bindings = nullptr;
  state_.promptBox = nullptr;
  FreeButtonLayout(&state_);
  for (auto*& s : state_.surfaces) s = nullptr;
  bindings_.reset();
  box_.reset();
  TextFieldFree(std::move(tipField_));
  TextFieldFree(std::move(labelField_));
  TextFieldFree(std::move(editField_));
  MenuCursorFree(std::move(cursor_));
  if (context_.sound) {
    if (buttonSound_) context_.sound->SoundDelete(buttonSound_);
    if (outAmmoSound_) context_.sound->SoundDelete(outAmmoSound_);
  }
  for (ListHead& tips : tips_) FreeTooltips(tips);
}

// --- Helpers ------------------------------------------------------------------------

LayoutRecord* ControlsScreen::RecordOf(LParam l) const {
  const auto* wanted = reinterpret_cast<const LayoutRecord*>(static_cast<std::uintptr_t>(l));
  if (!wanted) return nullptr;
  // Only a record of this screen's layout is followed.
  for (LayoutRecord* r : state_.ids)
    if (r == wanted) return r;
  return nullptr;
}

LayoutPanel* ControlsScreen::PagePanelOf(int device) {
  return LayoutFindPanel(LayoutFirstPanel(&state_), PagePanelIdOf(device));
}

void ControlsScreen::Play(Sound* sound) {
  if (sound && context_.sound && MenuSoundsOn()) context_.sound->PlaySoundAt(sound);
}

void ControlsScreen::ResetAllTooltips() {
  for (ListHead& tips : tips_) ResetTooltips(tips);
}

int ControlsScreen::Ask(const char* text, bool yesNo) {
  lastPrompt_ = text ? text : "";
  if (!box_) return 0;
  redraw_ = true;
  const int answer = ModalPromptBox(*box_, text, yesNo);
  redraw_ = true;
  return answer;
}

int ControlsScreen::AskFormatted(const char* format, const std::string& name, bool yesNo, int string) {
  char shownFormat[256];
  const char* f = string ? GetString(string, shownFormat, sizeof shownFormat, format) : format;
  if (!f) f = format;
  // The format is ours or the language file's; only one "%s" of it is filled.
  std::string text;
  const char* at = std::strstr(f, "%s");
  if (at)
    text = std::string(f, std::size_t(at - f)) + name + (at + 2);
  else
    text = f;
  return Ask(text.c_str(), yesNo);
}

bool ControlsScreen::MayLeave() {
  if (!state_.presetChanged) return true;
  if (Ask(kDiscardChanges, true) != kModalYes) return false;
  state_.presetChanged = 0;
  return true;
}

std::string ControlsScreen::PresetPath(const std::string& name) const {
  return std::string(GetConfigFolder()) + name + ".vfg";
}

void ControlsScreen::ApplyLayoutPairFlags(PresetBindingSet* set) {
  for (TreeNode* n = ListFirst(set); n; n = NodeNextOf(n)) {
    auto* b = static_cast<PresetBinding*>(NodeData(n));
    if (b->code >= 0 && b->code < kLayoutIds)
      if (const LayoutRecord* control = state_.ids[std::size_t(b->code)]) b->pairFlags = control->pairFlags;
  }
}

// --- Modes, pages, players --------------------------------------------------------------

void ControlsScreen::SetControlsMode(int mode, const plat::SurfaceRect* rect) {
  if (!cursor_) cursor_ = CreateScreenCursor(context_.display);
  mode_ = mode;
  if (mode == 0)
    modeRect_ = {0, 0, 639, 479};
  else if (mode == 1)
    modeRect_ = rect ? *rect : kListRect;
  else if (mode == 2)
    modeRect_ = rect ? *rect : kEntryRect;
  redraw_ = true;
}

void ControlsScreen::SwitchControlsPage(int device) {
  if (device < 0 || device > 5) return;
  if (LayoutPanel* old = PagePanelOf(state_.currentDevice)) {
    old->flags &= ~kLayoutEnabled;
    LayoutMarkDirty(old);
  }
  auto picture = LoadScreenPicture(context_.display, kPagePictures[device < 2 ? device : 2]);
  if (picture) {
    page_ = std::move(picture);
    state_.surfaces[4] = page_.get();
  }
  state_.currentDevice = device;
  state_.pageShown = -1;  // the page panel takes the new picture at its next draw
  if (LayoutPanel* now = PagePanelOf(device)) {
    now->flags |= kLayoutEnabled;
    LayoutMarkDirty(now);
  }
  RefreshControlMarks(&state_, state_.currentDevice, state_.currentVehicle, state_.currentPlayer);
}

int ControlsScreen::StepPageTransition() {
  if (transition_ == 0) return 0;
  LayoutPanel* page = PagePanelOf(state_.currentDevice);
  switch (transition_) {
    case 1:
      if (!page || LayoutSlide(page, 2, 0)) transition_ = 2;
      break;
    case 2:
      SwitchControlsPage(requestedDevice_);
      transition_ = 3;
      break;
    default:
      if (!page || LayoutSlide(page, 1, 1)) transition_ = 0;
      break;
  }
  if ((page = PagePanelOf(state_.currentDevice))) page->state |= kStatePanelDirty;
  return 1;
}

void ControlsScreen::SlideAllPages() {
  for (int id : {kPanelKeys, kPanelMouse, kPanelJoystick})
    if (LayoutPanel* page = LayoutFindPanel(LayoutFirstPanel(&state_), id)) LayoutSetSlideSteps(page, kSlideSteps);
  transition_ = 1;
}

// --- Joystick capture --------------------------------------------------------------------

void ControlsScreen::CaptureJoystick(int n, bool primeOnly) {
  if (n < 1 || n > 4) return;
  Joystick* stick = n <= kJoystickSlots ? g_joysticks[n - 1] : nullptr;
  plat::Joystick* device = stick ? stick->device.get() : nullptr;
  joysticks_[std::size_t(n - 1)] = device;
  if (!device) return;
  std::int32_t min[6], max[6];
  for (int a = 0; a < 6; ++a)
    if (device->GetRange(a, min[a], max[a]) != kResultOk) min[a] = -32768, max[a] = 32767;
  plat::JoystickState state;
  bool read = JoystickSetActive(stick, 0) == kResultOk;
  if (read) {
    device->Poll();
    Result r = device->ReadState(state);
    if (r == plat::kResultInputLost && JoystickSetActive(stick, 1) == kResultOk) r = device->ReadState(state);
    read = r == kResultOk;
  }
  // What cannot be read is taken as let go: every axis and the hat centred.
  if (!read) state = NeutralJoystickState(min, max);
  const std::vector<int> released = JoystickCaptureStep(captured_[std::size_t(n - 1)], state, min, max);
  if (primeOnly) return;
  for (int code : released)
    if (LayoutRecord* control = state_.ids[std::size_t(code)]) ReleaseControl(control);
}

// A captured control let go: assigned as if it had been clicked.
void ControlsScreen::ReleaseControl(LayoutRecord* control) {
  control->state &= ~kStatePressed;
  LayoutMarkDirty(control);
  const plat::LParam l = plat::LParam(reinterpret_cast<std::uintptr_t>(control));
  plat::PostWindowMessage(context_.window, kMsgModalResult1, kLayoutActivate, l);
  plat::PostWindowMessage(context_.window, kMsgModalResult3, kLayoutNotice, l);
  Play(outAmmoSound_);
}

// --- Key capture ----------------------------------------------------------------------

void ControlsScreen::CaptureKeyDown(WParam key, LParam l) {
  if (std::uint32_t(l) & plat::kKeyBitWasDown) return;  // auto-repeat
  const int code = ControlsKeyCode(key, l);
  if (!code) return;
  if (LayoutRecord* control = state_.ids[std::size_t(code)]) {
    control->state |= kStatePressed;
    LayoutMarkDirty(control);
  }
}

void ControlsScreen::CaptureKeyUp(WParam key, LParam l) {
  if (key == plat::kKeyEscape) {
    if (MayLeave()) PostCode(context_.window, kCodeBack);
  } else if (key == plat::kKeyF1 + 11) {
    if (MayLeave()) PostCode(context_.window, kCodeStartGame);
  }
  const int code = ControlsKeyCode(key, l);
  if (!code) return;
  if (LayoutRecord* control = state_.ids[std::size_t(code)]) ReleaseControl(control);
}

// --- Events ---------------------------------------------------------------------------

std::uint32_t ControlsScreen::OnLButtonDown(WParam w, LParam l) {
  ResetAllTooltips();
  redraw_ = true;
  if (ToOpenBox(BoxInput::kMouseDown, w, l)) return 0;
  if (mode_ == 0) {
    LayoutPress(LayoutFirstPanel(&state_), MouseX(l), MouseY(l));
  } else if (mode_ == 1) {
    const int row = ListRowAt(MouseX(l), MouseY(l));
    if (row >= 0) listCursor_ = row;
  }
  return 0;
}

std::uint32_t ControlsScreen::OnMouseMove(WParam w, LParam l) {
  ResetAllTooltips();
  if (ToOpenBox(BoxInput::kMouseMove, w, l)) {
    redraw_ = true;
    return 0;
  }
  if (mode_ == 0) {
    if (lineShown_) {
      lineShown_ = false;
      redraw_ = true;
    }
    LayoutTrack(LayoutFirstPanel(&state_), MouseX(l), MouseY(l));
  } else if (mode_ == 1) {
    const int row = ListRowAt(MouseX(l), MouseY(l));
    if (row >= 0 && row != listCursor_) {
      listCursor_ = row;
      redraw_ = true;
    }
  }
  return 0;
}

std::uint32_t ControlsScreen::OnLButtonUp(WParam w, LParam l) {
  ResetAllTooltips();
  redraw_ = true;
  if (ToOpenBox(BoxInput::kMouseUp, w, l)) return 0;
  if (mode_ == 0)
    LayoutRelease(LayoutFirstPanel(&state_), MouseX(l), MouseY(l));
  else if (mode_ == 1)
    ListMouseUp(MouseX(l), MouseY(l));
  else if (mode_ == 2)
    EntryMouseUp(MouseX(l), MouseY(l));
  return 0;
}

std::uint32_t ControlsScreen::OnKeyDown(WParam key, LParam l) {
  ResetAllTooltips();
  redraw_ = true;
  if (ToOpenBox(BoxInput::kKeyDown, key, l)) return 0;
  if (mode_ == 0) CaptureKeyDown(key, l);
  return 0;
}

std::uint32_t ControlsScreen::OnKeyUp(WParam key, LParam l) {
  ResetAllTooltips();
  redraw_ = true;
  if (ToOpenBox(BoxInput::kKeyUp, key, l)) return 0;
  if (mode_ == 0)
    CaptureKeyUp(key, l);
  else if (mode_ == 1)
    ListKeyUp(key);
  else if (mode_ == 2)
    EntryKeyUp(key);
  return 0;
}

std::uint32_t ControlsScreen::OnSysKeyDown(WParam key, LParam l) {
  OnKeyDown(key, l);
  return 1;
}

std::uint32_t ControlsScreen::OnSysKeyUp(WParam key, LParam l) {
  OnKeyUp(key, l);
  return 1;
}

std::uint32_t ControlsScreen::OnChar(WParam character, LParam l) {
  ResetAllTooltips();
  redraw_ = true;
  if (mode_ != 2 || !editField_) return 0;
  // A preset's name becomes a file name: only letters, digits, blanks, '-' and '_'.
  const auto c = static_cast<unsigned char>(character & 0xFF);
  const bool control = c == 8;
  if (!control && !std::isalnum(c) && c != ' ' && c != '-' && c != '_') return 0;
  TextFieldChar(*editField_, character, l);
  return 0;
}

std::uint32_t ControlsScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  redraw_ = true;
  return 0;
}

std::uint32_t ControlsScreen::OnModalResult1(WParam w, LParam l) {
  if ((w & 0xFFFF) == 1) {
    if (!BoxOpen()) return 0;
    if ((w >> 16) == 1) {
      PanelSetState(*box_, 2, true);
      redraw_ = true;
    }
    ToOpenBox(BoxInput::kModalResult, w, l);
    return 0;
  }
  LayoutRecord* record = RecordOf(l);
  if (!record) return 0;
  LayoutPanel* panel = LayoutPanelOf(record);
  const int panelId = panel ? panel->id : 0;
  switch (w >> 16) {
    case 0: Activate(record); break;
    case 1: LayoutDrawRecord(&state_, record); break;
    case 2:
      if (panelId >= 1 && panelId <= 7) Play(outAmmoSound_);
      break;
    case 3:
      if (panelId == kPanelDevices) Play(buttonSound_);
      break;
    default: break;
  }
  return 0;
}

std::uint32_t ControlsScreen::OnModalResult2(WParam, LParam) { return 0; }

std::uint32_t ControlsScreen::OnModalResult3(WParam w, LParam l) {
  LayoutRecord* control = RecordOf(l);
  if (!control) return 0;
  ControlsOnAssign(&state_, w, control);
  redraw_ = true;
  return 0;
}

void ControlsScreen::Activate(LayoutRecord* record) {
  LayoutPanel* panel = LayoutPanelOf(record);
  if (!panel) return;
  const int id = record->id;
  switch (panel->id) {
    case kPanelTop:
      if (id == kRecordBack && MayLeave()) PostCode(context_.window, kCodeBack);
      break;
    case kPanelDevices: {
      if (id != kRecordKeyboard && id != kRecordMouse && id != kRecordJoystick) break;
      requestedDevice_ = id == kRecordKeyboard ? 0 : id == kRecordMouse ? 1 : state_.currentPlayer - 1 + 2;
      if (LayoutPanel* page = PagePanelOf(state_.currentDevice)) LayoutSetSlideSteps(page, kSlideSteps);
      transition_ = 1;
      break;
    }
    case kPanelPlayers:
      if (id == kRecordPreviousPlayer || id == kRecordNextPlayer) {
        int players = context_.ui ? context_.ui->localPlayerCountLess1 + 1 : 1;
        players = std::clamp(players, 1, 4);
        int player = state_.currentPlayer + (id == kRecordNextPlayer ? 1 : -1);
        if (player > players) player = 1;
        if (player < 1) player = players;
        state_.currentPlayer = player;
        requestedDevice_ = state_.currentDevice >= 2 ? player - 1 + 2 : state_.currentDevice;
        SlideAllPages();
      } else if (id == kRecordPresetList) {
        OpenPresetList();
      } else if (id == kRecordNameEntry) {
        StartNameEntry();
      } else if (id == kRecordSave) {
        SaveButton();
      }
      break;
    case kPanelFunctions:
      if (id >= kPresetFirstSlot && id <= kPresetLastSlot) {
        state_.currentVehicle = (id - kPresetFirstSlot) / kPresetFunctions;
        if (state_.currentVehicle != marksVehicle_) {
          marksVehicle_ = state_.currentVehicle;
          RefreshControlMarks(&state_, state_.currentDevice, state_.currentVehicle, state_.currentPlayer);
        }
      }
      break;
    default: break;
  }
}

// --- The frame ------------------------------------------------------------------------

std::uint32_t ControlsScreen::OnTimer(WParam id, LParam) {
  if (s_inTimer) return 0;
  s_inTimer = true;
  if (BoxOpen()) {
    if (cursor_) redraw_ = true;
    Draw(0, 0);
    s_inTimer = false;
    return 0;
  }
  if (cursor_ || mode_ == 1 || mode_ == 2) redraw_ = true;
  if (id != 0 && state_.currentDevice >= 2) CaptureJoystick(state_.currentPlayer, false);
  if (StepPageTransition()) redraw_ = true;
  if (LayoutRedrawPanels(&state_, composed_.get(), clean_.get())) redraw_ = true;
  if (id != 0) redraw_ = true;
  Draw(0, 0);
  s_inTimer = false;
  return 0;
}

std::uint32_t ControlsScreen::Draw(WParam, LParam) {
  if (redraw_) {
    redraw_ = false;
    frames_ = 2;
  }
  MenuDisplay* display = context_.display;
  if (!active_ || frames_ == 0 || !display || !display->backBuffer) return 0;
  plat::Surface* back = display->backBuffer;
  if (composed_) SurfaceBltFast(back, 0, 0, composed_.get(), nullptr);
  if (TextField* label = labelField_.get()) {
    auto text = [&](int x, int y, const std::string& s) {
      TextFieldSetPos(*label, x, y);
      TextFieldSetText(*label, s.c_str());
      TextFieldDraw(*label, back);
    };
    const int player = state_.currentPlayer;
    const std::string name =
        context_.ui && player >= 1 && player <= 4
            ? Bounded(context_.ui->playerNames[player - 1], sizeof context_.ui->playerNames[player - 1])
            : std::string();
    text(35, 7, name + " ");
    char number[8];
    std::snprintf(number, sizeof number, "%1d", player);
    text(94, 7, number);
    if (mode_ == 0 || mode_ == 1) text(168, 7, presetName_);
    if (mode_ == 1) {
      const int L = modeRect_.left, T = modeRect_.top, R = modeRect_.right, B = modeRect_.bottom;
      const std::uint32_t* c = state_.colors;
      Fill(back, L - 1, T + 19, R + 1, B + 1, c[0]);
      Fill(back, L - 1, T + 20, L, B + 1, c[14]);
      Fill(back, L - 1, B, R, B + 1, c[14]);
      Fill(back, L, T + 20, R, B, c[15]);
      const int i = listCursor_;
      if (i >= 0 && i < int(names_.size()))
        Fill(back, L, T + kFirstRow + kRowHeight * i, R, T + kFirstRow + kRowHeight * (i + 1), c[16]);
      for (std::size_t e = 0; e < names_.size(); ++e) text(L + 3, T + kFirstRow + kRowHeight * int(e), names_[e]);
    }
  }
  if (mode_ == 2 && editField_) TextFieldDraw(*editField_, back);
  if (!BoxOpen()) {
    DrawTooltips(tips_[0]);
    const int d = state_.currentDevice;
    DrawTooltips(tips_[std::size_t(d == 0 ? 1 : d == 1 ? 2 : 3)]);
  } else {
    PanelPresentAt(*box_, back);
  }
  MenuCursorDraw(cursor_.get());
  if (!display->primary) return 0;
  for (;;) {
    const Result r = display->primary->Flip();
    if (r == plat::kSurfaceStillDrawing) continue;
    if (r == plat::kSurfaceLost) {
      display->primary->Restore();
      --frames_;
    } else if (r == kResultOk) {
      --frames_;
    }
    break;
  }
  return 0;
}

// --- Presets ----------------------------------------------------------------------------

int ControlsScreen::ControlsLoadPreset() {
  if (state_.presetChanged) {
    if (Ask(kDiscardChanges, true) != kModalYes) return 0;
    state_.presetChanged = 0;
  }
  if (!PresetNameIsValid(presetName_.c_str())) return 0;
  const std::string path = FindConfigFile((presetName_ + ".vfg").c_str());
  auto set = std::make_unique<PresetBindingSet>();
  bool headerOnly = false;
  if (!PresetRead(path, set.get(), &headerOnly)) return 0;
  if (headerOnly) return 1;
  ApplyLayoutPairFlags(set.get());
  bindings_ = std::move(set);
  state_.bindings = bindings_.get();
  return 1;
}

int ControlsScreen::ControlsSavePreset() {
  if (IsBuiltInPreset(presetName_.c_str())) {
    Ask("Can't OverWrite\nDefaults.", false);
    return 0;
  }
  const std::string folder = GetConfigFolder();
  const std::string path = PresetPath(presetName_);
  const std::string text = bindings_ ? PresetText(*bindings_) : std::string();
  bool written = PresetNameIsValid(presetName_.c_str()) && plat::CreateFolderPath(folder) &&
                 plat::WriteFileAtomic(path, text.data(), text.size());
  if (!written) ConsolePrintf("ERROR: The control preset \"%s\" could not be written.", path.c_str());
  if (written && bindings_) written = WriteControlsScript(*bindings_) != 0;
  if (!written) {
    // Nothing is lost: the changes stay on the screen, still to be saved.
    AskFormatted("Can't save\n\"%s\".", presetName_, false);
    return 0;
  }
  state_.presetChanged = 0;
  g_controlsPending = 1;
  return 1;
}

void ControlsScreen::SaveAndStore() {
  UiData* ui = context_.ui;
  if (ControlsSavePreset()) {
    if (ui) std::snprintf(ui->controlPresetName, sizeof ui->controlPresetName, "%s", presetName_.c_str());
  } else if (ui) {
    presetName_ = Bounded(ui->controlPresetName, sizeof ui->controlPresetName);
  }
}

void ControlsScreen::SaveButton() {
  if (IsBuiltInPreset(presetName_.c_str())) {
    AskFormatted("Cannot save\n\"%s\".", presetName_, false);
    return;
  }
  if (plat::FileExists(PresetPath(presetName_)) && Ask(kOverWrite, true) != kModalYes) return;
  SaveAndStore();
}

void ControlsScreen::OpenPresetList() {
  std::vector<std::string> files;
  for (const std::string& folder : {std::string(GetConfigFolder()), GetInstalledConfigFolder()}) {
    const std::vector<std::string> found = plat::ListFolder(folder, "*.vfg");
    files.insert(files.end(), found.begin(), found.end());
  }
  names_ = PresetListNames(files);
  listCursor_ = int(names_.size()) - 1;
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i].size() == presetName_.size() &&
        std::equal(names_[i].begin(), names_[i].end(), presetName_.begin(),
                   [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); })) {
      listCursor_ = int(i);
      break;
    }
  const plat::SurfaceRect rect{kListRect.left, kListRect.top, kListRect.right,
                               kListRect.top + kFirstRow + kRowHeight * int(names_.size())};
  SetControlsMode(1, &rect);
}

void ControlsScreen::ClosePresetList() {
  names_.clear();
  listCursor_ = 0;
}

int ControlsScreen::ListRowAt(int x, int y) const {
  const int L = modeRect_.left, T = modeRect_.top, R = modeRect_.right;
  if (x < L || x > R || y < T + kFirstRow) return -1;
  const int row = (y - T - kFirstRow) / kRowHeight;
  return row < int(names_.size()) ? row : -1;
}

void ControlsScreen::ChooseListEntry(int index) {
  if (index < 0 || index >= int(names_.size())) return;
  UiData* ui = context_.ui;
  const std::string before = presetName_;
  presetName_ = names_[std::size_t(index)].substr(0, kPresetNameMax);
  if (ControlsLoadPreset()) {
    if (ui) std::snprintf(ui->controlPresetName, sizeof ui->controlPresetName, "%s", presetName_.c_str());
  } else {
    presetName_ = ui ? Bounded(ui->controlPresetName, sizeof ui->controlPresetName) : before;
  }
  RefreshControlMarks(&state_, state_.currentDevice, state_.currentVehicle, state_.currentPlayer);
  ClosePresetList();
  SetControlsMode(0, nullptr);
  Play(outAmmoSound_);
}

void ControlsScreen::DeleteListEntry(int index) {
  if (index < 0 || index >= int(names_.size())) return;
  const std::string name = names_[std::size_t(index)];
  ClosePresetList();
  SetControlsMode(0, nullptr);
  const std::string current = presetName_;
  const bool inUse = name.size() == current.size() &&
                     std::equal(name.begin(), name.end(), current.begin(), [](char a, char b) {
                       return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
                     });
  if (IsBuiltInPreset(name.c_str())) {
    AskFormatted("Cannot delete\n\"%s\".", name, false, 119);
  } else if (inUse) {
    AskFormatted("\"%s\"\nis in use.", name, false);
  } else if (AskFormatted("Delete\n\"%s\" ?", name, true) == kModalYes) {
    if (!plat::DeleteFile(PresetPath(name)))
      ConsolePrintf("ERROR: The control preset \"%s\" could not be deleted.", PresetPath(name).c_str());
  }
}

void ControlsScreen::ListKeyUp(WParam key) {
  switch (key) {
    case plat::kKeyReturn: ChooseListEntry(listCursor_); break;
    case plat::kKeyEscape:
      ClosePresetList();
      SetControlsMode(0, nullptr);
      break;
    case plat::kKeyUp:
      if (listCursor_ > 0) --listCursor_;
      break;
    case plat::kKeyDown:
      if (listCursor_ + 1 < int(names_.size())) ++listCursor_;
      break;
    case plat::kKeyDelete: DeleteListEntry(listCursor_); break;
    default: break;
  }
}

void ControlsScreen::ListMouseUp(int x, int y) {
  const int row = ListRowAt(x, y);
  const int L = modeRect_.left, T = modeRect_.top, R = modeRect_.right;
  if (row >= 0) {
    ChooseListEntry(row);
  } else if (Inside(x, y, L, T, R - 23, T + 20)) {
    ClosePresetList();
    SetControlsMode(0, nullptr);
    Play(outAmmoSound_);
    StartNameEntry();
  } else {
    ClosePresetList();
    SetControlsMode(0, nullptr);
  }
}

void ControlsScreen::StartNameEntry() {
  if (!editField_) return;
  TextField& f = *editField_;
  TextFieldSetPos(f, 168, 7);
  TextFieldSetMaxChars(f, kPresetEntryChars);
  TextFieldSetCaretFrames(f, 0, 19, 8, 8, 7);
  TextFieldSetBoxColor(f, kEntryBoxColor);
  TextFieldSetText(f, presetName_.substr(0, kPresetEntryChars).c_str());
  TextFieldSetEditable(f, 1);
  TextFieldSetActive(f, 1, int(f.text.size()));
  SetControlsMode(2, nullptr);
}

void ControlsScreen::CommitPresetName(bool accept) {
  if (accept && editField_) {
    char typed[kPresetNameMax + 1];
    TextFieldCopyText(*editField_, typed, sizeof typed);
    std::string name = typed;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!PresetNameIsValid(name.c_str())) {
      AskFormatted("Can't save\n\"%s\".", name, false);
    } else {
      presetName_ = name;
      if (!plat::FileExists(PresetPath(presetName_)) || Ask(kOverWrite, true) == kModalYes) SaveAndStore();
    }
  }
  if (editField_) {
    TextFieldSetActive(*editField_, 0, -1);
    TextFieldSetEditable(*editField_, 0);
  }
  SetControlsMode(0, nullptr);
}

void ControlsScreen::EntryKeyUp(WParam key) {
  if (key == plat::kKeyReturn)
    CommitPresetName(true);
  else if (key == plat::kKeyEscape)
    CommitPresetName(false);
}

void ControlsScreen::EntryMouseUp(int x, int y) {
  if (Inside(x, y, 297, 0, 388, 23)) {
    CommitPresetName(true);
    Play(outAmmoSound_);
  } else if (Inside(x, y, 270, 0, 295, 20)) {
    CommitPresetName(false);
    Play(outAmmoSound_);
    OpenPresetList();
  } else if (Inside(x, y, 153, 0, 275, 20)) {
    if (editField_) {
      TextField& f = *editField_;
      const int at = std::clamp((x - f.x + f.glyphWidth / 2) / std::max(f.glyphWidth, 1), 0, int(f.text.size()));
      f.caret = at;
    }
  } else {
    CommitPresetName(false);
  }
}
