// The options screen (code 111, from the main menu's gear): six tabs along the top
// choose a page (Local, Sound, Vehicle, Effects, Controls, Video) whose panel slides in
// from the left; the Controls tab opens the controls screen instead. The pages edit the
// live settings record at once; most settings reach the next game through its launch
// lines, the music choices act in the menus at once. The back corner slides the panels
// out and goes back; Esc goes back at once, F12 starts the game, Alt+F4 quits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/list.h"
#include "game/frontend/screens/box_screen.h"
#include "game/frontend/screens/screen_factory.h"
#include "game/frontend/widgets/slider.h"
#include "platform/display/surface.h"

struct DropList;
struct ImageButton;
struct ListBox;
struct MenuCursor;
struct Sound;
struct TextField;
struct UiData;

namespace options {

inline constexpr int kPageLocal = 0, kPageSound = 1, kPageVehicle = 2, kPageEffects = 3, kPageControls = 4,
                     kPageVideo = 5, kPages = 6;
inline constexpr int kCodeControls = 110;
// The buttons: the back corner, the emblem, the shutter, the tab strip, then the panel
// of page p at p + 4.
inline constexpr int kButtonBack = 0, kButtonEmblem = 1, kButtonShutter = 2, kButtonTabs = 3, kButtonFirstPanel = 4,
                     kButtons = 10;
inline constexpr int PanelOf(int page) { return page + kButtonFirstPanel; }
// The sliders: the Local page's computer skill, the Sound page's volume, the Effects
// page's pyrotechnic, fog, object and terrain details, the Video page's full resolution
// and view size.
inline constexpr int kSliderSkill = 0, kSliderVolume = 1, kSliderPyro = 2, kSliderFog = 3, kSliderObject = 4,
                     kSliderTerrain = 5, kSliderFullResolution = 6, kSliderViewSize = 7, kSliders = 8;

// The page last shown and the one before, program-wide so that the screen reopens on
// it (the Local page at program start); the list index of the module in use the last
// time a module matched.
extern int g_pageCurrent, g_pagePrevious, g_moduleIndex;

// The local players' colours (0x00BBGGRR), in the order the colour arrows step through.
inline constexpr int kColors = 20;
extern const std::uint32_t kColorTable[kColors];

// A switch field: below 100 becomes 100, anything else 0.
inline void Toggle(std::int32_t& field) { field = field < 100 ? 100 : 0; }
// Steps the first colour by -1 or +1 round 0..19 and gives the four local players the
// colours from it on.
void StepColor(UiData& ui, int step);
// A track choice stepped by +1 or -1 round 1..count.
std::int32_t StepTrack(std::int32_t choice, int step, int count);
// The seven track choices in page order: the six in-game situations, then the menus.
std::int32_t* TrackChoice(UiData& ui, int i);
// What the Sound page prints for choice i on a disc of `count` tracks (0: none): "VX"
// unless the own CD is on and there is a disc; a choice of none then first becomes its
// place in the order (1 to 7), at most the count.
std::string TrackChoiceText(UiData& ui, int i, int count);
// The settings field a slider stores into.
std::int32_t* SliderField(UiData& ui, int slider);
// A rectangle with right and bottom outside.
struct Spot {
  int left, top, right, bottom;
  bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
// The first spot of the table holding the point, or -1.
int FirstSpot(const Spot* spots, int count, int x, int y, int from = 0);

}  // namespace options

class OptionsScreen : public BoxScreen {
 public:
  explicit OptionsScreen(const ScreenContext& context);
  ~OptionsScreen() override;

  std::uint32_t OnLButtonDown(WParam, LParam) override;
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam active, LParam) override;
  std::uint32_t OnMouseMove(WParam, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  std::uint32_t OnTimer(WParam, LParam) override;
  std::uint32_t OnKeyUp(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

  // For tests.
  bool leaving() const { return leaving_; }
  bool switching() const { return switching_; }
  bool sliding() const { return sliding_; }
  const std::string& cdIdentity() const { return cdIdentity_; }
  ImageButton* button(int index) const { return buttons_[std::size_t(index)].get(); }
  const Slider& slider(int index) const { return sliders_[std::size_t(index)]; }
  ListBox* moduleList() const { return moduleList_.get(); }
  DropList* languageList() const { return languages_.get(); }
  int moduleCount() const { return moduleCount_; }
  // The CD's track count as the Sound page takes it: 1..98, else 0.
  int TrackCount() const;

 private:
  struct Module {
    std::string name, fileName;
  };

  void SlideIn(int button, bool in);
  ListHead& PageTips(int page);
  void StoreSliders(int page);
  void PagePress(WParam, LParam);
  void PageMove(WParam, LParam);
  void PageRelease(WParam, LParam);
  void PageDraw();
  void ReleaseLocal(int x, int y, WParam, LParam);
  void ReleaseSound(int x, int y, WParam, LParam);
  void ReleaseVehicle(int x, int y);
  void ReleaseEffects(int x, int y, WParam, LParam);
  void ReleaseVideo(int x, int y, WParam, LParam);
  void ModuleChosen();
  void DrawLocal();
  void DrawSound();
  void DrawVehicle();
  void DrawEffects();
  void DrawVideo();
  void DrawMark(int x, int y, int state);
  void Print(int x, int y, const char* text);
  void PreviewTrack(std::int32_t track);
  void ReadCdAgain();

  ScreenContext context_;
  UiData* ui_ = nullptr;
  std::string cdIdentity_;
  bool active_ = true, leaving_ = false, switching_ = false, sliding_ = false;
  std::unique_ptr<TextField> text_;
  std::unique_ptr<plat::Surface> background_, marks_, highlight_;
  std::unique_ptr<MenuCursor> cursor_;
  Sound* typing_ = nullptr;
  std::array<std::unique_ptr<ImageButton>, options::kButtons> buttons_;
  std::array<Slider, options::kSliders> sliders_{};
  std::unique_ptr<DropList> languages_;
  std::vector<Module> modules_;
  int moduleCount_ = 0;
  std::string nameAtOpening_;
  bool otherModule_ = false;
  std::unique_ptr<ListBox> moduleList_;
  std::array<ListHead, 5> tips_;
};
