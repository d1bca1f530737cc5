// The options screen itself: what it builds and frees, the sliding panels, the tabs,
// the back corner, the keys and the frame. The pages are options_pages.cpp.
#include "game/frontend/screens/options/options_screen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ascii.h"
#include "common/registry.h"
#include "common/screen_modules.h"
#include "game/core/console/console_output.h"
#include "game/core/data/ui_record.h"
#include "game/core/sound/cd_audio.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu_music.h"
#include "game/frontend/screens/options/cd_music_settings.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/widgets/drop_list.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/list_box.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/text_field.h"
#include "game/frontend/widgets/tooltip.h"
#include "platform/input/keys.h"
#include "platform/system/files.h"

namespace options {

// These outlive the screen object, so opening the options again shows the page last used.
// g_pagePrevious is the page whose panel is sliding out during a switch, and g_moduleIndex is the
// position in modules_ of the module in use.
int g_pageCurrent = kPageLocal, g_pagePrevious = kPageLocal, g_moduleIndex = 0;

}  // namespace options

using namespace options;

namespace {

// A picture with its two resting places, between which it slides. Entries that do not move have
// equal ends and a slide of 0.
struct ButtonSpec {
  const char* bitmap;
  int width, height, fromX, fromY, toX, toY, slide, delay;
};

// In button order, as the entries are reached by button number and, for the panels, through
// PanelOf. Panels start at x -638 with a width of 636, wholly off the left edge, and rest at (0,
// 69). The third entry goes the other way, from x 584 to 654, beyond the right edge.
constexpr ButtonSpec kButtonSpecs[kButtons] = {
    {"Uis2_ABack.bmp", 54, 81, 586, 399, 586, 399, 0, 3},     {"Uis2_AOps.bmp", 93, 63, 0, 2, 0, 2, 0, 3},
    {"Uis2_OpT.bmp", 56, 397, 584, 0, 654, 0, 20, 25},        {"Uis2_OpA0.bmp", 539, 64, 96, -70, 96, 0, 20, 40},
    {"Uis2_OpA1.bmp", 636, 407, -638, 69, 0, 69, 20, 40},     {"Uis2_OpB1.bmp", 636, 407, -638, 69, 0, 69, 20, 40},
    {"Uis2_OpC1.bmp", 636, 407, -638, 69, 0, 69, 20, 40},     {"Uis2_OpD1.bmp", 636, 407, -638, 69, 0, 69, 20, 40},
    {"Uis2_OpD1.bmp", 636, 407, -638, 69, 0, 69, 20, 40},     {"Uis2_OpE1.bmp", 636, 407, -638, 69, 0, 69, 20, 40},
};

// Five sections for six pages, since the controls page has no tooltips here; PageTips maps a page
// number to its place.
constexpr const char* kTipSections[5] = {"UI_LOCAL_OPS", "UI_SOUND_OPS", "UI_VEHICLE_OPS", "UI_EFFECTS_OPS",
                                         "UI_VIDEO_OPS"};

// The back corner and the tab strip, both ends inside.
constexpr int kBackLeft = 587, kBackRight = 639, kBackTop = 404, kBackBottom = 479;
constexpr int kTabsLeft = 97, kTabsRight = 635, kTabsTop = 1, kTabsBottom = 65;
// A tab's page is the distance from the origin divided by the width: x 97 gives 1 / 90 = 0 and x
// 635 gives 539 / 90 = 5, so the strip covers exactly the pages 0 to 5.
constexpr int kTabWidth = 90, kTabsOrigin = 96;

// The sliders' tracks and ranges, in slider order.
struct SliderSpec {
  // The same rectangles stand in the hot spot tables of the pages, so moving a track means
  // changing both places.
  plat::SurfaceRect track;
  int minimum, maximum;
};
// The full resolution slider has the range 0 to 1 and so works as a switch with two positions; the
// others run from 0 to 100.
constexpr SliderSpec kSliderSpecs[kSliders] = {
    {{289, 155, 381, 169}, 0, 100}, {{387, 254, 479, 268}, 0, 100}, {{67, 152, 159, 166}, 0, 100},
    {{67, 267, 159, 281}, 0, 100},  {{67, 381, 159, 395}, 0, 100},  {{423, 386, 515, 400}, 0, 100},
    {{77, 227, 169, 241}, 0, 1},    {{447, 230, 539, 244}, 0, 100},
};

}  // namespace

// Ties a slider to its setting in both directions: the constructor reads the starting value
// through it and StoreSliders writes back through it. A number not listed falls to the view size.
std::int32_t* options::SliderField(UiData& ui, int slider) {
  switch (slider) {
    case kSliderSkill: return &ui.computerSkill;
    case kSliderVolume: return &ui.soundVolume;
    case kSliderPyro: return &ui.pyroDetail;
    case kSliderFog: return &ui.fogDetail;
    case kSliderObject: return &ui.objectDetail;
    case kSliderTerrain: return &ui.terrainDetail;
    case kSliderFullResolution: return &ui.fullResolution;
    default: return &ui.viewSize;
  }
}

// Builds everything the frames need, in an order that matters in places: the disc's choices and
// the module name go into the record before they are used, and the sliders take their values from
// the record. A picture that fails to load is reported on the console and the screen goes on
// without it.
OptionsScreen::OptionsScreen(const ScreenContext& context) : context_(context), ui_(context.ui) {
  static UiData s_spare;  // a screen made without a record edits this one
  if (!ui_) ui_ = &s_spare;
  UiData& ui = *ui_;
  // The page is left over from the last visit. The controls page is a screen of its own and has
  // nothing to draw here, so it is replaced by the local page, as is a number out of range.
  if (g_pageCurrent < 0 || g_pageCurrent >= kPages || g_pageCurrent == kPageControls) g_pageCurrent = kPageLocal;

  // The disc in the CD drive and its track choices. The drive is opened to ask, also
  // when the menu music has not opened it.
  char identity[kCdIdentityChars + 1] = {};
  if (g_cdAudio) {
    if (g_cdAudio->deviceId == 0) CdAudioOpen(g_cdAudio, -1);
    std::uint32_t length = sizeof identity;
    // A failed query leaves an empty identity, the same as having no CD device; the settings file
    // then gets no entry for this disc on saving.
    if (CdAudioMediaIdentity(g_cdAudio, identity, &length) != 0) identity[0] = 0;
  }
  cdIdentity_ = identity;
  CdMusicSettingsLoad(cdIdentity_, ui);

  sliding_ = true;
  WaitCursorBegin();

  // The language files, in folder order, and their list.
  std::vector<std::string> languageFiles = plat::ListFolder(kUiArtFolder, "*.lng");
  languages_ = DropListCreate(context_.display, context_.sound, kMenuFontPath, 383, 285, 18);
  for (const std::string& name : languageFiles)
    if (!name.empty() && name[0] != '.') DropListAdd(*languages_, name.c_str());
  TextFieldSetBoxColor(*languages_->field, 25345);
  DropListSetMarkerFrames(*languages_, 0, 19, 8, 8, 7);
  DropListSetPictures(*languages_, {246, 32, 254, 38}, {247, 38, 254, 44});
  DropListSetArea(*languages_, {346, 281, 367, 298});
  {
    char name[sizeof ui.languageName + 1] = {};
    std::memcpy(name, ui.languageName, sizeof ui.languageName);
    // The name may be stored without the files' extension ("English").
    int found = DropListFind(*languages_, name);
    if (found < 0) found = DropListFind(*languages_, (std::string(name) + ".lng").c_str());
    // The search counts from 0 and the selection from 1, so index 2 becomes row 3. If neither
    // spelling is found, the first row is selected.
    DropListSelect(*languages_, found >= 0 ? found + 1 : 1);
  }

  // The screen modules; the one the settings name is the one in use.
  moduleList_ = ListBoxCreate(context_.display, context_.sound, kMenuFontPath, 140, 115, 20, 1);
  // Stays hidden until its hot spot on the video page is clicked.
  ListBoxSetVisible(*moduleList_, 0);
  {
    ListHead list;
    ListScreenModules(list);
    const char* registered = RegGetString("GfxDLL", nullptr);
    const std::string wanted = registered ? registered : "";
    for (ScreenModuleEntry* e = list.FirstOwner<ScreenModuleEntry>(); e; e = ListHead::NextOwner<ScreenModuleEntry>(&e->node)) {
      // A module that gives no name of its own is listed under its file name.
      Module m{e->info && e->info->name ? e->info->name : e->fileName, e->fileName};
      ListBoxAdd(*moduleList_, m.name.c_str());
      // The registry holds a file name, so that is what is compared, while the record gets the
      // name for display.
      if (!wanted.empty() && EqualsIgnoringCase(wanted, m.fileName)) {
        std::snprintf(ui.screenModuleName, sizeof ui.screenModuleName, "%s", m.name.c_str());
        // Taken before the module is appended, so the size is the index it is about to get: 2 for
        // the third one.
        g_moduleIndex = int(modules_.size());
      }
      modules_.push_back(std::move(m));
    }
    // The entries can go now, as modules_ and the list box have what the screen needs from them.
    ClearScreenModuleList(list);
  }
  moduleCount_ = int(modules_.size());
  ListBoxSelect(*moduleList_, g_moduleIndex);
  {
    char name[sizeof ui.screenModuleName + 1] = {};
    std::memcpy(name, ui.screenModuleName, sizeof ui.screenModuleName);
    // Copied after the loop, which may have replaced the name with that of the registered module.
    // ModuleChosen compares with this copy and restores from it.
    nameAtOpening_ = name;
  }
  // With a module other than this one the full resolution slider is held at 1, here at the start
  // and again after each release on the video page.
  otherModule_ = !EqualsIgnoringCase(nameAtOpening_, "Soft 3D");

  if (context_.sound) typing_ = context_.sound->SoundCreate("Typing");
  background_ = LoadScreenBackground(context_.display, "UIS4_A0.bmp");
  if (!background_) ConsolePrintf("Big no on the Uis4_A0 BMP loading.");
  for (int i = 0; i < kButtons; ++i) {
    const ButtonSpec& b = kButtonSpecs[i];
    buttons_[std::size_t(i)] =
        ImageButtonCreatePlaced((std::string(kUiArtFolder) + b.bitmap).c_str(), context_.display, 0, 0, b.width,
                                b.height, b.fromX, b.fromY, b.toX, b.toY, b.slide, b.delay, 0);
  }

  for (int i = 0; i < kSliders; ++i) {
    const SliderSpec& s = kSliderSpecs[i];
    sliders_[std::size_t(i)] = SliderCreate(i, 0, s.track, *SliderField(ui, i), s.minimum, s.maximum, context_.display);
  }
  // Must follow the creation of the sliders, which takes the value from the record and would undo
  // it.
  if (otherModule_) SliderSetValue(sliders_[kSliderFullResolution], 1);

  // Every button starts out of place, then the tabs, the shutter and the current page's panel are
  // sent in. The other panels stay out until their tab is clicked.
  for (auto& b : buttons_) {
    b->hoverEnabled = 0;
    ImageButtonSetAlwaysIn(*b, 0);
  }
  SlideIn(kButtonTabs, true);
  SlideIn(kButtonShutter, true);
  SlideIn(PanelOf(g_pageCurrent), true);
  switching_ = false;

  box_ = ModalBoxCreate(context_.window, context_.display, context_.sound);
  text_ = TextFieldCreate(kMenuFontPath, context_.display, context_.sound, kMenuGlyphWidth, kMenuGlyphHeight,
                          kMenuSheetOffset);
  marks_ = LoadScreenPicture(context_.display, "Uis2_Dprts.bmp");
  highlight_ = LoadScreenPicture(context_.display, "Uis2_OPA0hlt.bmp");
  if (!marks_ || !highlight_) ConsolePrintf("Big no on the bg BMP loading.");
  cursor_ = CreateScreenCursor(context_.display);
  ready = 1;

  for (int i = 0; i < 5; ++i) LoadSectionTooltips(kTipSections[i], tips_[std::size_t(i)], context_.display);
  if (g_pageCurrent == kPageSound && g_cdAudio) CdAudioOpen(g_cdAudio, -1);
  WaitCursorEnd();
}

// Leaving the screen is what saves the track choices and the language; the other settings were
// written into the record as they changed. The tracks are saved under the identity last read, so a
// disc read again on the sound page counts, not the one found at opening.
OptionsScreen::~OptionsScreen() {
  UiData& ui = *ui_;
  CdMusicSettingsSave(cdIdentity_, ui);
  for (auto& b : buttons_) ImageButtonFree(std::move(b));
  box_.reset();
  TextFieldFree(std::move(text_));
  background_.reset();
  marks_.reset();
  highlight_.reset();
  modules_.clear();
  ListBoxFree(std::move(moduleList_));
  MenuCursorFree(std::move(cursor_));
  // The chosen text has to be fetched before the list is freed.
  if (languages_) {
    char name[sizeof ui.languageName] = {};
    DropListGetText(*languages_, languages_->selected, name, 51);  // at most 50 characters
    // The zero-filled buffer is copied whole, so nothing of a longer former name is left behind
    // the new one.
    std::memcpy(ui.languageName, name, sizeof ui.languageName);
  }
  DropListFree(std::move(languages_));
  // Starts the menu music with the current choice, which also replaces a track still playing from
  // a preview.
  MenuMusicPlay(ui.cdTrackBunker, kMenuGameTrack);
  if (typing_ && context_.sound) context_.sound->SoundDeleteAlt(typing_);
  for (ListHead& tips : tips_) FreeTooltips(tips);
}

// Sets only the direction; the movement itself happens in Draw, one update a frame. Numbers out of
// range and missing buttons are ignored, so callers need not check what they pass.
void OptionsScreen::SlideIn(int button, bool in) {
  if (button >= 0 && button < kButtons && buttons_[std::size_t(button)])
    ImageButtonSetAlwaysIn(*buttons_[std::size_t(button)], in ? 1 : 0);
}

// The video page uses the fifth set because the controls page before it has none. Any page without
// a set gets the first, so the reference is valid for every number.
ListHead& OptionsScreen::PageTips(int page) {
  return tips_[std::size_t(page == kPageVideo ? 4 : page >= 0 && page < 4 ? page : 0)];
}

// Counts outside 1 to 98 read as no tracks. The upper limit keeps track + 1, the end position in
// PreviewTrack, within the 99 tracks of an audio CD for choices made with the arrows.
int OptionsScreen::TrackCount() const {
  const int count = g_cdAudio ? g_cdAudio->trackCount : 0;
  return count >= 1 && count <= 98 ? count : 0;
}

// While the box is open it takes the mouse alone; the release and movement handlers keep the same
// rule.
std::uint32_t OptionsScreen::OnLButtonDown(WParam w, LParam l) {
  if (BoxOpen()) {
    PanelMouseDown(*box_, w, l);
    return 0;
  }
  PagePress(w, l);
  return 0;
}

// Tests in order the box, the back corner, the tabs and the page. The corner and the strip end the
// handling even when they start nothing, so a page does not see a click there.
std::uint32_t OptionsScreen::OnLButtonUp(WParam w, LParam l) {
  if (BoxOpen()) {
    PanelMouseUp(*box_, w, l);
    return 0;
  }
  const int x = MouseX(l), y = MouseY(l);
  if (x >= kBackLeft && x <= kBackRight && y >= kBackTop && y <= kBackBottom) {
    // The click only sends the panels out; Draw posts the code once they have gone. The flag keeps
    // further clicks from starting it again.
    if (!leaving_) {
      SlideIn(kButtonShutter, false);
      SlideIn(kButtonTabs, false);
      SlideIn(PanelOf(g_pageCurrent), false);
      leaving_ = true;
    }
    return 0;
  }
  if (x >= kTabsLeft && x <= kTabsRight && y >= kTabsTop && y <= kTabsBottom) {
    const int page = (x - kTabsOrigin) / kTabWidth;
    // A second tab is ignored until the running switch is over, because Draw waits for the one
    // panel named by g_pagePrevious. At x 300 the page is 204 / 90 = 2.
    if (!switching_ && page != g_pageCurrent && page >= 0 && page < kPages) {
      SlideIn(PanelOf(g_pageCurrent), false);
      g_pagePrevious = g_pageCurrent;
      // The new page counts as current from here on, although its panel is sent in by Draw only
      // when the old one is out.
      g_pageCurrent = page;
      switching_ = true;
    }
    return 0;
  }
  PageRelease(w, l);
  return 0;
}

// The screen's own keys act on release, in OnKeyUp, so a key press matters only to the box.
std::uint32_t OptionsScreen::OnKeyDown(WParam key, LParam l) {
  if (BoxOpen()) ModalBoxKeyDown(*box_, key, l);
  return 0;
}

// While the program is in the background Draw returns at once, so slides and page switches stand
// still until it is active again.
std::uint32_t OptionsScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  return 0;
}

std::uint32_t OptionsScreen::OnMouseMove(WParam w, LParam l) {
  if (BoxOpen()) {
    PanelMouseMove(*box_, w, l);
    return 0;
  }
  PageMove(w, l);
  return 0;
}

// Draws one frame and also moves the screen on: slides advance, and leaving and page switches are
// completed here. The steps depend on each other, since the later ones use the sliding_ found in
// the second.
std::uint32_t OptionsScreen::Draw(WParam, LParam) {
  MenuDisplay* display = context_.display;
  if (!active_ || !display || !display->backBuffer) return 0;
  plat::Surface* back = display->backBuffer;
  ImageButton* panel = buttons_[std::size_t(PanelOf(g_pageCurrent))].get();
  // 1. Black under a panel that is fully in, else the background.
  if (panel && ImageButtonStepsToGo(*panel) == 0) {
    // If the fill fails the frame is given up before the buttons are updated, so no slide advances
    // and nothing is shown.
    if (SurfaceFill(back, 0x000000, nullptr, plat::kBltWait) != kResultOk) {
      ConsolePrintf("Could not black out the background!\n");
      return 0;
    }
  } else if (background_) {
    SurfaceBltFast(back, 0, 0, background_.get(), nullptr);
  }
  // 2. The buttons, and whether any of them slides.
  bool sliding = false;
  for (auto& b : buttons_) {
    if (!b) continue;
    ImageButtonUpdate(*b);
    // States 1 and 3 are the two in which a button is under way. They are read after the update,
    // so they are those of this frame.
    if (b->state == 1 || b->state == 3) sliding = true;
  }
  sliding_ = sliding;
  // 3. Leaving once everything has slid out.
  if (leaving_ && !sliding_) {
    PostCode(context_.window, kCodeBack);
    // Clearing the flag makes the code go out once. Setting sliding_ again keeps the page from
    // being drawn over panels that have left.
    leaving_ = false;
    sliding_ = true;
  }
  // 4. A page switch once the old panel has slid out.
  ImageButton* previous = buttons_[std::size_t(PanelOf(g_pagePrevious))].get();
  // Waits for the old panel alone, whatever the other buttons are doing.
  if (switching_ && previous && previous->state != 1 && previous->state != 3) {
    if (g_pageCurrent == kPageControls) {
      // The controls open as another screen, so the current page is set back first; returning to
      // the options then shows the page the player came from.
      g_pageCurrent = g_pagePrevious;
      PostCode(context_.window, kCodeControls);
    } else {
      SlideIn(PanelOf(g_pageCurrent), true);
      // The Sound page reads the disc in the drive.
      if (g_pageCurrent == kPageSound && g_cdAudio && g_cdAudio->deviceId == 0) CdAudioOpen(g_cdAudio, -1);
    }
    switching_ = false;
    // The new panel was set moving after the buttons had been checked, so without this the page
    // would be drawn in this frame on a panel that is not there yet.
    sliding_ = true;
  }
  // 5. The current tab lit and the page, once nothing slides.
  if (!sliding_) {
    const int p = g_pageCurrent;
    if (highlight_) {
      // The picture of the lit tabs is laid at x 96, where the tab strip rests, so the target is
      // the source x plus 96: page 2 takes 182 to 269 and goes to 278. The video tab has its own
      // numbers, with the same distance between 453 and 549.
      const plat::SurfaceRect part = p == kPageVideo ? plat::SurfaceRect{453, 0, 540, 65}
                                                     : plat::SurfaceRect{p * 91, 0, p * 91 + 87, 65};
      SurfaceBltFast(back, p == kPageVideo ? 549 : p * 91 + 96, 0, highlight_.get(), &part);
    }
    PageDraw();
  }
  // The cursor goes on last, above page and box, and then the finished back buffer is shown.
  MenuCursorDraw(cursor_.get());
  FlipMenuDisplay(display);
  return 0;
}

// The timer paces the screen: each tick is a frame and one update of the sliding buttons.
std::uint32_t OptionsScreen::OnTimer(WParam, LParam) { return Draw(0, 0); }

std::uint32_t OptionsScreen::OnKeyUp(WParam key, LParam l) {
  if (BoxOpen()) {
    ModalBoxKeyUp(*box_, key, l);
    return 0;
  }
  // Escape leaves at once, without the sliding out that the back corner starts. With the box open,
  // the key belongs to the box instead.
  if (key == plat::kKeyEscape) PostCode(context_.window, kCodeBack);
  // Function keys are numbered in sequence, so F1 + 11 is F12.
  if (key == plat::kKeyF1 + 11) PostCode(context_.window, kCodeStartGame);
  return 0;
}

// Alt+F4 arrives as a system key, and it quits even while the box is open.
std::uint32_t OptionsScreen::OnSysKeyDown(WParam key, LParam) {
  if (key == plat::kKeyF4) PostCode(context_.window, kCodeQuit);
  return 0;
}
