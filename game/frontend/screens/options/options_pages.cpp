// The five pages of the options screen that show controls: their hot spots, marks,
// sliders and texts. Each page tests its hot spots in table order and acts on the first
// that holds the point; a switch field holds 0 or 100.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ascii.h"
#include "common/registry.h"
#include "game/core/data/ui_record.h"
#include "game/core/sound/cd_audio.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu_music.h"
#include "game/frontend/screens/options/cd_music_settings.h"
#include "game/frontend/screens/options/options_screen.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/string_table.h"
#include "game/frontend/widgets/drop_list.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/list_box.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/text_field.h"
#include "game/frontend/widgets/tooltip.h"

namespace options {

// StepColor hands out four neighbouring entries at a time and wraps at the end, so the order here
// decides which colours appear together. ui.firstColorIndex is a position in this table, so moving
// entries changes what an index already held in the record means.
const std::uint32_t kColorTable[kColors] = {
    0x008FFF, 0xA3A300, 0x63C7E3, 0xA300A3, 0x0000FF, 0x00FFFF, 0x008F00, 0xFF0000, 0xABABAB, 0x57FF57,
    0xFFFF00, 0x5353A3, 0xFFFFFF, 0xFF57FF, 0xFF9F9F, 0x9FBFFF, 0x7783A3, 0xDBCBFF, 0x00A3A3, 0xBBFFBF,
};

// Moves the window of four colours by step and writes values and indices for the four slots
// together, so the two arrays agree. The remainder keeps the sign of the dividend in C++, hence
// the correction: from first 0 with step -1, -1 % 20 is -1, becomes 19, and the slots get the
// entries 19, 0, 1 and 2.
void StepColor(UiData& ui, int step) {
  int first = (ui.firstColorIndex + step) % kColors;
  if (first < 0) first += kColors;
  ui.firstColorIndex = first;
  for (int i = 0; i < 4; ++i) {
    const int index = (first + i) % kColors;
    ui.localPlayerColorValue[i] = kColorTable[index];
    ui.localPlayerColorIndex[i] = index;
  }
}

// Steps through the tracks 1 to count as a ring: with 12 tracks, 12 + 1 gives 13 and wraps to 1,
// and 1 - 1 gives 0 and wraps to 12. From -1 (none) a single step either way is still below 1 and
// lands on the last track. The count should be at least 1; ReleaseSound skips the arrow spots when
// there are no tracks.
std::int32_t StepTrack(std::int32_t choice, int step, int count) {
  std::int32_t c = choice + step;
  if (step > 0) {
    if (c < 1) c = count;
    if (c > count) c = 1;
  } else {
    if (c > count) c = 1;
    if (c < 1) c = count;
  }
  return c;
}

// Gives the seven separate fields an index, in the same order as the arrow pairs of kSoundSpots
// and the positions in kTrackText. The pointer leads into the record itself, so writing through it
// changes the setting. An index outside 0 to 6 is clamped to the nearest end.
std::int32_t* TrackChoice(UiData& ui, int i) {
  std::int32_t* choices[7] = {&ui.cdTrackTank, &ui.cdTrackJeep,   &ui.cdTrackAsv,   &ui.cdTrackJet,
                              &ui.cdTrackHeli, &ui.cdTrackPtBoat, &ui.cdTrackBunker};
  return choices[std::clamp(i, 0, 6)];
}

// Besides making the text, this fills in a choice that is still -1, so drawing the page can change
// the record. Track i + 1 is taken, limited by the disc: with 3 tracks, choice 5 becomes min(3, 6)
// = 3. The test for the own disc and the count comes first, so without them the field stays as it
// is.
std::string TrackChoiceText(UiData& ui, int i, int count) {
  std::int32_t& choice = *TrackChoice(ui, i);
  if (ui.cdOwnDisc == 0 || count == 0) return "VX";
  if (choice == -1) choice = std::min(count, i + 1);
  char text[16];
  std::snprintf(text, sizeof text, "%2d", int(choice));
  return text;
}

// The result is an index into the whole table even when the search starts at from, so callers can
// compare it with fixed spot numbers. Where spots overlap, the earlier entry wins; -1 means that
// no spot was hit.
int FirstSpot(const Spot* spots, int count, int x, int y, int from) {
  for (int i = from; i < count; ++i)
    if (spots[i].Holds(x, y)) return i;
  return -1;
}

}  // namespace options

using namespace options;

namespace {

// The position in this table is the case number in ReleaseLocal and also the index into
// kLocalMarks and the states in DrawLocal, so the four must be changed together. Entry 5 is the
// same rectangle as the skill slider's track.
constexpr Spot kLocalSpots[] = {
    {44, 88, 129, 162},   {44, 185, 129, 258},  {44, 281, 129, 354},  {28, 400, 43, 423},
    {132, 400, 147, 423}, {289, 155, 381, 169}, {488, 185, 572, 258}, {296, 281, 375, 354},
    {296, 380, 375, 443}, {488, 88, 572, 162},  {296, 185, 375, 258}, {304, 94, 370, 152},
};
struct Point {
  int x, y;
};
// One place for each entry of kLocalSpots. The two colour arrows, 3 and 4, share a place, and the
// slider's entry has x -1, which DrawMark rejects.
constexpr Point kLocalMarks[] = {{219, 94},  {219, 190}, {219, 286}, {219, 382}, {219, 382}, {-1, -1},
                                 {459, 209}, {219, 343}, {219, 439}, {459, 113}, {219, 247}, {219, 151}};

// The first fourteen entries are the arrows in pairs, the even one stepping up and the odd one
// down, so the index divided by 2 is the track choice. Entry 5, for example, steps choice 2 down.
// Entry 16 covers the volume slider's track and has no action of its own in ReleaseSound.
constexpr Spot kSoundSpots[] = {
    {54, 114, 78, 129},   {54, 154, 78, 169},   {94, 167, 118, 182},  {94, 208, 118, 223},  {54, 210, 78, 225},
    {54, 250, 78, 265},   {94, 263, 118, 278},  {94, 304, 118, 319},  {54, 306, 78, 321},   {54, 346, 78, 361},
    {94, 361, 118, 376},  {94, 400, 118, 415},  {344, 309, 368, 333}, {344, 348, 368, 372}, {134, 413, 263, 431},
    {393, 92, 475, 158},  {387, 254, 479, 268}, {86, 86, 134, 120},
};
// kSoundOwnDisc has two further uses: it is the number of arrow spots before it, and the place
// where the search starts when the arrows are out of use. Inserting a spot ahead of it breaks the
// pairing by division.
constexpr int kSoundOwnDisc = 14, kSoundMusic = 15, kSoundReadAgain = 17, kSoundSpotCount = 18;
constexpr Point kTrackText[7] = {{61, 137}, {101, 191}, {61, 233}, {101, 286}, {61, 328}, {101, 382}, {351, 332}};

constexpr Spot kVehicleSpots[] = {
    {80, 131, 165, 205}, {425, 131, 510, 205}, {80, 248, 165, 322}, {425, 248, 510, 322}};

// Entries 0, 1, 4 and 5 are the four sliders' tracks and have no action in the switch of
// ReleaseEffects; the sliders receive the mouse message separately.
constexpr Spot kEffectsSpots[] = {
    {67, 152, 159, 166}, {67, 267, 159, 281}, {426, 84, 512, 158},  {426, 199, 512, 272},
    {67, 381, 159, 395}, {423, 386, 515, 400}, {184, 426, 362, 474},
};

// Entry 4 opens the module list and entry 5 switches the videos; the others lie around the two
// sliders and have no action of their own.
constexpr Spot kVideoSpots[] = {
    {71, 226, 174, 237}, {77, 227, 169, 241}, {440, 227, 544, 238},
    {447, 230, 539, 244}, {100, 96, 124, 113}, {71, 275, 174, 346},
};

// The sliders of each page.
struct PageSliders {
  // How many leading entries of sliders are in use. Unused ones are zero, which cannot be told
  // from a slider number, so loops must stop at this count.
  int count;
  int sliders[4];
};
// Indexed by page number. A count of 0 turns the slider loops of PagePress, PageMove and
// StoreSliders into no-ops for pages without sliders.
constexpr PageSliders kPageSliders[kPages] = {
    {1, {kSliderSkill}},
    {1, {kSliderVolume}},
    {0, {}},
    {4, {kSliderPyro, kSliderFog, kSliderObject, kSliderTerrain}},
    {0, {}},
    {2, {kSliderFullResolution, kSliderViewSize}},
};

// The parts of the mark picture for the states 0, 1 and 2.
constexpr plat::SurfaceRect kMarkParts[3] = {{336, 15, 350, 29}, {322, 1, 336, 15}, {336, 29, 350, 43}};

// Reduces a switch, or a slider's value, to the mark states 0 and 1 that DrawMark takes, so a
// slider at 37 shows the same mark as one at 100.
int On(std::int32_t field) { return field != 0 ? 1 : 0; }

}  // namespace

// Copies the sliders of one page into the record. It follows press, drag and release alike, so the
// settings change while a knob moves and there is no separate step to apply them.
void OptionsScreen::StoreSliders(int page) {
  const PageSliders& p = kPageSliders[page];
  for (int i = 0; i < p.count; ++i) *SliderField(*ui_, p.sliders[i]) = SliderValue(sliders_[std::size_t(p.sliders[i])]);
}

// Switches and arrows do nothing on a press; they act in PageRelease. Here the press goes to the
// lists and sliders, which follow the mouse from press to release.
void OptionsScreen::PagePress(WParam w, LParam l) {
  const int page = g_pageCurrent;
  ResetTooltips(PageTips(page));
  if (page == kPageVideo) {
    // The language list first: a press on its drop button lets the release open it,
    // also when the cursor did not move there before. An open module list takes the
    // press instead of the sliders.
    if (languages_) DropListHover(*languages_, w, l);
    if (moduleList_ && moduleList_->visible) {
      ListBoxHover(*moduleList_, w, l);
      return;
    }
  }
  const PageSliders& p = kPageSliders[page];
  for (int i = 0; i < p.count; ++i) SliderPress(sliders_[std::size_t(p.sliders[i])], w, l);
  StoreSliders(page);
}

// Takes the same route as PagePress, with the open module list again keeping the movement from the
// sliders beneath it. Storing after each move keeps the record level with the knob during a drag.
void OptionsScreen::PageMove(WParam w, LParam l) {
  const int page = g_pageCurrent;
  ResetTooltips(PageTips(page));
  if (page == kPageVideo) {
    if (languages_) DropListHover(*languages_, w, l);
    if (moduleList_ && moduleList_->visible) {
      ListBoxHover(*moduleList_, w, l);
      return;
    }
  }
  const PageSliders& p = kPageSliders[page];
  for (int i = 0; i < p.count; ++i) SliderDrag(sliders_[std::size_t(p.sliders[i])], w, l);
  StoreSliders(page);
}

// The page handlers get the unpacked point for their hot spots and, where they own sliders or
// lists, also the raw message values that those widgets expect.
void OptionsScreen::PageRelease(WParam w, LParam l) {
  const int x = MouseX(l), y = MouseY(l);
  ResetTooltips(PageTips(g_pageCurrent));
  switch (g_pageCurrent) {
    case kPageLocal: ReleaseLocal(x, y, w, l); break;
    case kPageSound: ReleaseSound(x, y, w, l); break;
    case kPageVehicle: ReleaseVehicle(x, y); break;
    case kPageEffects: ReleaseEffects(x, y, w, l); break;
    case kPageVideo: ReleaseVideo(x, y, w, l); break;
    default: break;
  }
}

// Draw calls this as its last layer before the cursor, and only while nothing slides.
void OptionsScreen::PageDraw() {
  switch (g_pageCurrent) {
    case kPageLocal: DrawLocal(); break;
    case kPageSound: DrawSound(); break;
    case kPageVehicle: DrawVehicle(); break;
    case kPageEffects: DrawEffects(); break;
    case kPageVideo: DrawVideo(); break;
    default: break;
  }
  MenuDisplay* display = context_.display;
  // An open box is put over the finished page and takes the place of the tooltips.
  if (BoxOpen())
    PanelPresentAt(*box_, display ? display->backBuffer : nullptr);
  else
    DrawTooltips(PageTips(g_pageCurrent));
}

// The checks let callers pass table entries unfiltered: a negative x or a state outside 0 to 2
// draws nothing, and if the mark picture failed to load the page simply goes without marks.
void OptionsScreen::DrawMark(int x, int y, int state) {
  MenuDisplay* display = context_.display;
  if (state < 0 || state > 2 || x < 0 || !marks_ || !display || !display->backBuffer) return;
  SurfaceBltFast(display->backBuffer, x, y, marks_.get(), &kMarkParts[state]);
}

// One text field serves every string that the pages print, so it is moved and refilled just before
// each drawing and holds nothing between calls.
void OptionsScreen::Print(int x, int y, const char* text) {
  if (!text_ || !context_.display) return;
  TextFieldSetPos(*text_, x, y);
  TextFieldSetText(*text_, text);
  TextFieldDraw(*text_, context_.display->backBuffer);
}

// --- Local ---------------------------------------------------------------------

void OptionsScreen::ReleaseLocal(int x, int y, WParam w, LParam l) {
  UiData& ui = *ui_;
  switch (FirstSpot(kLocalSpots, int(std::size(kLocalSpots)), x, y)) {
    case 0: Toggle(ui.turretsOn); break;
    case 1: Toggle(ui.samSitesOn); break;
    case 2: Toggle(ui.gunTowersOn); break;
    case 3: StepColor(ui, -1); break;
    case 4: StepColor(ui, +1); break;
    case 6: Toggle(ui.godMode); break;
    case 7: Toggle(ui.unlimitedAmmo); break;
    case 8: Toggle(ui.unlimitedFuel); break;
    case 9: Toggle(ui.carrierCheat); break;
    case 10: Toggle(ui.vehiclesCheat); break;
    // This field is kept as 0 or 1, not 0 or 100 like the ones given to Toggle.
    case 11: ui.computerOpponent = ui.computerOpponent == 0 ? 1 : 0; break;
    default: break;  // 5 is the slider's track
  }
  // The slider gets the release wherever the pointer is, since a drag begun on its track may end
  // elsewhere on the page.
  SliderRelease(sliders_[kSliderSkill], w, l);
  StoreSliders(kPageLocal);
}

void OptionsScreen::DrawLocal() {
  UiData& ui = *ui_;
  MenuDisplay* display = context_.display;
  if (display && display->backBuffer) {
    // The index comes from the record and may not have passed through StepColor yet, so it is
    // limited before the table is read.
    const int index = std::clamp<std::int32_t>(ui.firstColorIndex, 0, kColors - 1);
    const plat::SurfaceRect swatch{48, 380, 126, 443};
    SurfaceFill(display->backBuffer, kColorTable[index], &swatch, plat::kBltWait);
    ImageButton* panel = buttons_[std::size_t(PanelOf(kPageLocal))].get();
    if (panel && panel->bitmap) {
      const plat::SurfaceRect frame{48, 311, 126, 374};
      // Puts the panel's own picture of that area back over the colour fill. The panel rests at y
      // 69, so screen y 380 corresponds to picture y 380 - 69 = 311.
      SurfaceBltFast(display->backBuffer, 48, 380, panel->bitmap.get(), &frame);
    }
  }
  SliderDraw(sliders_[kSliderSkill], nullptr);
  // In step with kLocalMarks: the two colour arrows have a fixed mark, and the slider's place
  // holds -1 so that it is skipped.
  const std::int32_t states[] = {On(ui.turretsOn),     On(ui.samSitesOn),   On(ui.gunTowersOn),   1, 1, -1,
                                 On(ui.godMode),       On(ui.unlimitedAmmo), On(ui.unlimitedFuel), On(ui.carrierCheat),
                                 On(ui.vehiclesCheat), On(ui.computerOpponent)};
  for (std::size_t i = 0; i < std::size(kLocalMarks); ++i) DrawMark(kLocalMarks[i].x, kLocalMarks[i].y, states[i]);
}

// --- Sound ---------------------------------------------------------------------

void OptionsScreen::PreviewTrack(std::int32_t track) {
  // Plays one track, from its own start to the start of the next: for track 5 the range is 5 to 6.
  // With music off, no choice or no CD device it does nothing.
  if (ui_->musicLevel <= 0 || track < 0 || !g_cdAudio) return;
  CdAudioPlay(g_cdAudio, plat::CdTmsf(std::uint32_t(track), 0, 0, 0), plat::CdTmsf(std::uint32_t(track + 1), 0, 0, 0),
              nullptr, nullptr);
}

// Takes up a disc that was changed while the screen is open. The device must be open before it can
// be asked, and the new identity must be stored before the settings are loaded, because it selects
// the entry in the file and is also what the destructor saves under.
void OptionsScreen::ReadCdAgain() {
  char identity[kCdIdentityChars + 1] = {};
  if (g_cdAudio) {
    if (g_cdAudio->deviceId == 0) CdAudioOpen(g_cdAudio, -1);
    CdAudioReadTrackCount(g_cdAudio);
    // The length goes in as the size of the buffer with its terminator. When the call fails the
    // text is emptied, so nothing partly written can pass for an identity.
    std::uint32_t length = sizeof identity;
    if (CdAudioMediaIdentity(g_cdAudio, identity, &length) != 0) identity[0] = 0;
  }
  cdIdentity_ = identity;
  CdMusicSettingsLoad(cdIdentity_, *ui_);
}

void OptionsScreen::ReleaseSound(int x, int y, WParam w, LParam l) {
  UiData& ui = *ui_;
  const int count = TrackCount();
  int first = 0;
  // Without tracks or with the own disc switched off, every choice goes back to -1 and the search
  // starts behind the arrows. The own disc switch, the music switch and reading again still work,
  // so the player can get out of this state.
  if (count == 0 || ui.cdOwnDisc == 0) {
    for (int i = 0; i < 7; ++i) *TrackChoice(ui, i) = -1;
    first = kSoundOwnDisc;
  }
  const int spot = FirstSpot(kSoundSpots, kSoundSpotCount, x, y, first);
  if (spot >= 0 && spot < kSoundOwnDisc) {
    // Entry 9, for example, is choice 9 / 2 = 4 and, being odd, steps down. The new track is
    // played at once so that it can be heard.
    std::int32_t& choice = *TrackChoice(ui, spot / 2);
    choice = StepTrack(choice, spot % 2 == 0 ? +1 : -1, count);
    PreviewTrack(choice);
  } else if (spot == kSoundOwnDisc) {
    ui.cdOwnDisc = ui.cdOwnDisc == 0 ? 1 : 0;
  } else if (spot == kSoundMusic) {
    if (ui.musicLevel == 0) {
      ui.musicLevel = 100;
      MenuMusicPlay(ui.cdTrackBunker, kMenuGameTrack);
    } else {
      ui.musicLevel = 0;
      // Stops whatever the disc is playing, be it the menu music or a track started by
      // PreviewTrack.
      if (g_cdAudio) CdAudioStop(g_cdAudio);
    }
  } else if (spot == kSoundReadAgain) {
    ReadCdAgain();
  }
  SliderRelease(sliders_[kSliderVolume], w, l);
  StoreSliders(kPageSound);
}

void OptionsScreen::DrawSound() {
  UiData& ui = *ui_;
  SliderDraw(sliders_[kSliderVolume], nullptr);
  const int count = TrackCount();
  char text[16];
  std::snprintf(text, sizeof text, "%2d", count);
  Print(160, 99, text);
  // Clearing the fields here means that TrackChoiceText can fill in fresh defaults, fitted to the
  // new count, once a disc with tracks is read.
  if (count == 0)
    for (int i = 0; i < 7; ++i) *TrackChoice(ui, i) = -1;
  for (int i = 0; i < 7; ++i) Print(kTrackText[i].x, kTrackText[i].y, TrackChoiceText(ui, i, count).c_str());
  char label[64];
  const char* own = GetString(83, label, sizeof label, "Default");
  Print(144, 418, own ? own : "Default");
  // The cross belongs to the label beside it, so it shows while the player's own disc is not in
  // use.
  Print(251, 417, ui.cdOwnDisc == 0 ? "x" : " ");
  DrawMark(317, 154, On(ui.musicLevel));
  DrawMark(317, 250, On(ui.soundVolume));
}

// --- Vehicle -------------------------------------------------------------------

void OptionsScreen::ReleaseVehicle(int x, int y) {
  UiData& ui = *ui_;
  switch (FirstSpot(kVehicleSpots, int(std::size(kVehicleSpots)), x, y)) {
    case 0: Toggle(ui.crosshairs); break;
    case 1: Toggle(ui.centerTurret); break;
    case 2: Toggle(ui.jetMode); break;
    case 3: Toggle(ui.heliMode); break;
    default: break;
  }
}

void OptionsScreen::DrawVehicle() {
  const UiData& ui = *ui_;
  DrawMark(247, 139, On(ui.crosshairs));
  DrawMark(326, 180, On(ui.centerTurret));
  // These two fields choose between two modes instead of on and off, so their marks use the states
  // 1 and 2 and neither is shown as off.
  DrawMark(247, 255, ui.jetMode ? 2 : 1);
  DrawMark(326, 296, ui.heliMode ? 2 : 1);
}

// --- Effects -------------------------------------------------------------------

void OptionsScreen::ReleaseEffects(int x, int y, WParam w, LParam l) {
  UiData& ui = *ui_;
  switch (FirstSpot(kEffectsSpots, int(std::size(kEffectsSpots)), x, y)) {
    case 2: Toggle(ui.shadowDetail); break;
    case 3: Toggle(ui.lineOfSightDetail); break;
    case 6: Toggle(ui.autoDetail); break;
    default: break;  // the sliders' tracks
  }
  // All four get the release, whichever spot was hit, as the drag may belong to a slider the
  // pointer has left.
  for (int s : {kSliderPyro, kSliderFog, kSliderObject, kSliderTerrain}) SliderRelease(sliders_[std::size_t(s)], w, l);
  StoreSliders(kPageEffects);
}

void OptionsScreen::DrawEffects() {
  const UiData& ui = *ui_;
  for (int s : {kSliderPyro, kSliderFog, kSliderObject, kSliderTerrain}) SliderDraw(sliders_[std::size_t(s)], nullptr);
  DrawMark(241, 101, On(ui.pyroDetail));
  DrawMark(241, 216, On(ui.fogDetail));
  DrawMark(326, 142, On(ui.shadowDetail));
  DrawMark(326, 256, On(ui.lineOfSightDetail));
  DrawMark(241, 330, On(ui.objectDetail));
  DrawMark(326, 371, On(ui.terrainDetail));
  DrawMark(169, 449, On(ui.autoDetail));
}

// --- Video ---------------------------------------------------------------------

void OptionsScreen::ReleaseVideo(int x, int y, WParam w, LParam l) {
  UiData& ui = *ui_;
  // The language list sees the release before anything else on the page, even while the module
  // list is open.
  if (languages_) DropListClick(*languages_, w, l);
  // A click that hides the list counts as a choice. Returning afterwards keeps the same release
  // from also hitting a switch or slider that lies under the list.
  if (moduleList_ && moduleList_->visible) {
    ListBoxClick(*moduleList_, w, l);
    if (!moduleList_->visible) ModuleChosen();
    return;
  }
  switch (FirstSpot(kVideoSpots, int(std::size(kVideoSpots)), x, y)) {
    case 4:
      if (moduleList_) ListBoxSetVisible(*moduleList_, 1);
      break;
    case 5: Toggle(ui.videosOn); break;
    default: break;
  }
  Slider& full = sliders_[kSliderFullResolution];
  SliderRelease(full, w, l);
  // With another module in use the slider is put back to 1 after the release, and only then copied
  // into the record, which also overwrites a value stored during the drag.
  if (otherModule_) SliderSetValue(full, 1);
  ui.fullResolution = SliderValue(full);
  SliderRelease(sliders_[kSliderViewSize], w, l);
  ui.viewSize = SliderValue(sliders_[kSliderViewSize]);
}

// Acts on the row picked in the module list. A new module is put into the registry and the program
// quits only if the player agrees; otherwise list and name return to what they were when the
// screen opened.
void OptionsScreen::ModuleChosen() {
  UiData& ui = *ui_;
  const int row = moduleList_->selected;
  // Rows count from 1, so row 3 is texts[2]; a row outside the list means that nothing was chosen.
  if (row < 1 || row > int(moduleList_->texts.size())) return;
  const std::string chosen = moduleList_->texts[std::size_t(row - 1)];
  const Module* found = nullptr;
  for (const Module& m : modules_)
    if (EqualsIgnoringCase(m.name, chosen)) {
      found = &m;
      break;
    }
  if (!found) return;
  // Both halves are needed: the list must mark the module in use again, and DrawVideo prints the
  // name from the record.
  auto restore = [&] {
    ListBoxSelect(*moduleList_, g_moduleIndex);
    std::snprintf(ui.screenModuleName, sizeof ui.screenModuleName, "%s", nameAtOpening_.c_str());
  };
  // The name is set before the question so that a frame drawn while the box is open already shows
  // the chosen module.
  std::snprintf(ui.screenModuleName, sizeof ui.screenModuleName, "%s", found->name.c_str());
  if (EqualsIgnoringCase(found->name, nameAtOpening_)) {
    restore();
    return;
  }
  char buffer[256];
  const char* question = GetString(82, buffer, sizeof buffer, "Restart Tarvex II\nto change mode?");
  const int answer = box_ ? ModalPromptBox(*box_, question ? question : "Restart Tarvex II\nto change mode?", true) : 0;
  if (answer == kModalYes) {
    // The registry gets the file name, while the record holds the name for display. The
    // constructor looks for this file name among the modules the next time it runs.
    RegSetString("GfxDLL", found->fileName.c_str());
    std::snprintf(ui.screenModuleName, sizeof ui.screenModuleName, "%s", found->name.c_str());
    // Set ahead of the quit code, so that it is in place when that code is handled.
    FrontEndSetExitLaunch(1);
    PostCode(context_.window, kCodeQuit);
  } else {
    restore();
  }
}

void OptionsScreen::DrawVideo() {
  const UiData& ui = *ui_;
  SliderDraw(sliders_[kSliderFullResolution], nullptr);
  SliderDraw(sliders_[kSliderViewSize], nullptr);
  DrawMark(251, 180, 1);
  DrawMark(351, 221, On(ui.viewSize));
  DrawMark(251, 288, On(ui.videosOn));
  if (languages_) DropListDraw(*languages_);
  // Drawn after the language list, so the open module list lies on top of it; while it is closed,
  // the current name is printed in its place.
  if (moduleList_ && moduleList_->visible) {
    ListBoxDraw(*moduleList_, nullptr);
  } else {
    // One character longer than the field and filled with zeros, so the text ends properly even
    // when the name fills the whole field.
    char name[sizeof ui.screenModuleName + 1] = {};
    std::memcpy(name, ui.screenModuleName, sizeof ui.screenModuleName);
    Print(140, 100, name);
  }
}
