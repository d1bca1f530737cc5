// The controls set-up screen: for each local player, which key, mouse control or
// joystick control drives each function of each vehicle, on the button layout of
// "data\BtnData.dat" over its background picture. A function is chosen on the
// function panel; a control by clicking its picture on the current device's page or by
// pressing it (keys from the keyboard; buttons, the hat's four directions and the axis
// halves from the current player's joystick, polled on a 100 ms timer). The screen
// always edits one named preset (a ".vfg" file of the configuration folder): it loads,
// saves, lists, names and deletes presets, and on leaving applies the stored preset
// again, so that the controls script runs before the next game.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/list.h"
#include "game/frontend/control_presets.h"
#include "game/frontend/controls/button_layout.h"
#include "game/frontend/screens/box_screen.h"
#include "game/frontend/screens/screen_factory.h"
#include "platform/display/surface.h"
#include "platform/input/joystick.h"

struct MenuCursor;
struct Sound;
struct TextField;

// The built-in presets: listed first, loaded like the others, never written or deleted.
inline constexpr const char* kBuiltInPresets[4] = {"default", "default2", "4joypads", "blank"};
inline constexpr std::size_t kPresetNameMax = 31;  // characters of a preset name
inline constexpr int kPresetEntryChars = 16;       // characters the name entry takes
inline constexpr int kControlsTimerId = 5;
inline constexpr std::uint32_t kControlsTimerMs = 100;

// The control code a key message captures: the key's code made specific (Shift by the
// scan code 0x36 for the right one, Control and Alt by the extended-key bit), then the
// first row of the controls' key table with that code. 0 for a key with no row (those
// can still be clicked).
int ControlsKeyCode(plat::WParam key, plat::LParam lParam);

// True for a name a preset may have: letters, digits, blanks, '-' and '_', 1 to 31 of
// them (it becomes a file name).
bool PresetNameIsValid(const char* name);
bool IsBuiltInPreset(const char* name);

// What a joystick's capture remembers between polls: six axis values, the hat and the
// first twelve buttons.
struct JoystickCaptureState {
  std::int32_t axes[6] = {};
  std::uint32_t hat = plat::kPovCentred;
  std::uint8_t buttons[12] = {};
};
// The neutral state of a joystick: every axis at its centre, the hat centred, no button.
plat::JoystickState NeutralJoystickState(const std::int32_t min[6], const std::int32_t max[6]);
// One capture step: walks the joystick codes 232..259 (buttons 1..12, hat up, right,
// down, left, then the negative and positive halves of the six axes) comparing `now`
// with the stored state, which it updates. The codes that became inactive (released),
// in that order. An axis half is active beyond (max - min) / 16 of its centre; only the
// hat's four exact directions count.
std::vector<int> JoystickCaptureStep(JoystickCaptureState& stored, const plat::JoystickState& now,
                                     const std::int32_t min[6], const std::int32_t max[6]);

// The preset names the list shows for the file names found: the built-ins first, then
// the others in the order given without the built-ins and without names met before (in
// any case). A file name needs five characters (".vfg" and one); a name that is too
// long or not a valid preset name is left out with a "Warning: " line.
std::vector<std::string> PresetListNames(const std::vector<std::string>& files);

class ControlsScreen : public BoxScreen {
 public:
  explicit ControlsScreen(const ScreenContext& context);
  ~ControlsScreen() override;

  std::uint32_t OnLButtonDown(WParam, LParam) override;
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnChar(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam, LParam) override;
  std::uint32_t OnMouseMove(WParam, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  std::uint32_t OnTimer(WParam, LParam) override;
  std::uint32_t OnKeyUp(WParam, LParam) override;
  std::uint32_t OnModalResult1(WParam, LParam) override;
  std::uint32_t OnModalResult2(WParam, LParam) override;
  std::uint32_t OnModalResult3(WParam, LParam) override;
  // Keys with Alt held (and F10) are captured like the others: Alt+F4 binds F4. Both
  // answer 1 (handled: the system does not close the window).
  std::uint32_t OnSysKeyUp(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

  // Mode 0 normal (the whole screen), 1 the preset list, 2 the name entry; a null
  // rectangle gives the mode its own.
  void SetControlsMode(int mode, const plat::SurfaceRect* rect);
  void SwitchControlsPage(int device);
  // One step of a page change: 1 while it runs.
  int StepPageTransition();
  void CaptureJoystick(int n, bool primeOnly);

  // Presets.
  int ControlsLoadPreset();
  int ControlsSavePreset();
  void OpenPresetList();
  void ClosePresetList();
  void StartNameEntry();
  void CommitPresetName(bool accept);

  // For tests.
  ControlsScreenState& state() { return state_; }
  int mode() const { return mode_; }
  const plat::SurfaceRect& modeRect() const { return modeRect_; }
  const std::string& presetName() const { return presetName_; }
  void setPresetName(const std::string& name) { presetName_ = name; }
  const std::vector<std::string>& presetList() const { return names_; }
  int listCursor() const { return listCursor_; }
  int transition() const { return transition_; }
  int requestedDevice() const { return requestedDevice_; }
  TextField* editField() const { return editField_.get(); }
  ModalBox* promptBox() const { return box_.get(); }
  const std::string& lastPrompt() const { return lastPrompt_; }  // the text last asked

 private:
  LayoutRecord* RecordOf(LParam l) const;
  LayoutPanel* PagePanelOf(int device);
  void Play(Sound* sound);
  void ResetAllTooltips();
  int Ask(const char* text, bool yesNo);
  int AskFormatted(const char* format, const std::string& name, bool yesNo, int string = 0);
  // Back: "Discard Changes?" when the preset changed; true when the screen may go.
  bool MayLeave();
  void CaptureKeyDown(WParam key, LParam l);
  void CaptureKeyUp(WParam key, LParam l);
  void ReleaseControl(LayoutRecord* control);
  void Activate(LayoutRecord* record);
  void SlideAllPages();
  void SaveButton();
  void SaveAndStore();
  void ChooseListEntry(int index);
  void DeleteListEntry(int index);
  int ListRowAt(int x, int y) const;
  void ListKeyUp(WParam key);
  void EntryKeyUp(WParam key);
  void ListMouseUp(int x, int y);
  void EntryMouseUp(int x, int y);
  std::string PresetPath(const std::string& name) const;
  void ApplyLayoutPairFlags(PresetBindingSet* set);

  ScreenContext context_;
  ControlsScreenState state_;
  int mode_ = 0;
  plat::SurfaceRect modeRect_{0, 0, 639, 479};
  std::unique_ptr<plat::Surface> composed_, clean_, page_, parts_;
  int marksVehicle_ = 0;
  int requestedDevice_ = 0;
  std::array<plat::Joystick*, 4> joysticks_{};
  std::array<JoystickCaptureState, 4> captured_{};
  std::array<ListHead, 4> tips_;  // UI_CONTROLS_SETUP, UI_KEYBOARD, UI_MOUSE, UI_JOYSTICK
  std::unique_ptr<PresetBindingSet> bindings_;
  int transition_ = 0;
  std::string presetName_;
  std::vector<std::string> names_;  // the preset list (mode 1 only)
  int listCursor_ = 0;
  Sound* buttonSound_ = nullptr;
  Sound* outAmmoSound_ = nullptr;
  bool active_ = true;
  bool timer_ = false;
  std::unique_ptr<MenuCursor> cursor_;
  bool redraw_ = true;
  int frames_ = 0;  // frames still to draw (both buffers of a flipping display)
  std::unique_ptr<TextField> tipField_, labelField_, editField_;
  TextLineTable lines_;
  bool lineShown_ = false;
  std::string lastPrompt_;
};
