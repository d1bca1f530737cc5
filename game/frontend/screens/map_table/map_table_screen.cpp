/*
 * Lets the local players pick a map, a mission and their colours. The constructor works out the
 * mode and player count, builds the list and selects the first entry; from then on missions_.index
 * is the selection, and ShowEntry turns it into title, picture and the map name in the shared
 * UiData. Mouse releases, and the keys that imitate them, go through Release, which changes that
 * state or posts a code to the window. Draw only paints the state it finds.
 */
#include "game/frontend/screens/map_table/map_table_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/core/data/ui_record.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/records/player_record.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/string_table.h"
#include "game/frontend/ui_data.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/text_field.h"
#include "game/frontend/widgets/tooltip.h"
#include "platform/input/keys.h"
#include "platform/system/files.h"

namespace {

constexpr int kCodePlay = 213;
constexpr const char* kMapFolder = "Data\\Maps\\";
constexpr int kPictureX = 51, kPictureY = 49, kPictureWidth = 343, kPictureHeight = 310;
constexpr int kSecretSize = 6;

struct Area {
  int left, top, right, bottom;  // inclusive
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
// OnKeyDown aims made-up releases at points inside kPlay, kPreviousMap and kNextMap, so moving one
// of these areas means checking its point there.
constexpr Area kNextMap{356, 379, 392, 416}, kPreviousMap{181, 381, 217, 418}, kMissionUp{45, 380, 82, 419},
    kMissionDown{127, 380, 164, 419}, kBack{437, 378, 516, 431}, kPlay{521, 380, 600, 429};
constexpr plat::SurfaceRect kSwatches[4] = {
    {445, 120, 500, 190}, {510, 120, 570, 190}, {445, 195, 505, 260}, {510, 195, 570, 260}};
// Indexed by player count less one, then by player. The shorter rows are zero-filled, and the
// constructor's loop stops before those spots.
constexpr int kNameSpots[4][4][2] = {
    {{487, 61}},
    {{462, 61}, {513, 61}},
    {{462, 54}, {513, 54}, {487, 69}},
    {{462, 54}, {513, 54}, {462, 69}, {513, 69}},
};

std::unique_ptr<TextField> MenuText(const ScreenContext& c, int x, int y) {
  auto f = TextFieldCreate(kMenuFontPath, c.display, c.sound, kMenuGlyphWidth, kMenuGlyphHeight, kMenuSheetOffset);
  if (f) TextFieldSetPos(*f, x, y);
  return f;
}

// Packs x into the low and y into the high 16 bits, the layout of a Win32 mouse message.
plat::LParam At(int x, int y) { return plat::LParam(std::uint32_t(x) | (std::uint32_t(y) << 16)); }

}  // namespace

MapTableScreen::MapTableScreen(const ScreenContext& context) : context_(context) {
  UiData* ui = context_.ui;
  if (ui) {
    mode_ = MapTableMode(*ui);
    // The clamp protects later lookups: kNameSpots is indexed with localPlayers_ - 1.
    localPlayers_ = std::clamp(ui->localPlayerCountLess1 + 1, 1, 4);
  }
  list_ = BuildMapList(mode_, localPlayers_);

  if (mode_ == MapMode::kSingle && ui) {
    // One byte more than the record's field, so a name that fills the field still ends in a zero.
    char first[sizeof ui->playerNames[0] + 1] = {};
    std::memcpy(first, ui->playerNames[0], sizeof ui->playerNames[0]);
    bool found = false;
    const PlayerRecord record = ReadPlayerRecord(first, false, &found);
    // Must be set before ChooseFirstMap, which judges the named map's mission against it. Without
    // a player record the result is 2.
    missions_.highest = HighestUnlockedMission(record[kWordPoints], found);
  }

  title_ = MenuText(context_, 230, 392);
  missionLabel_ = MenuText(context_, 100, 394);
  char text[128];
  const char* none = GetString(12, text, sizeof text, "No aerial image available");
  const std::string noPicture = none ? none : "No aerial image available";
  noPicture_ = MenuText(context_, (330 - int(noPicture.size()) * kMenuGlyphWidth) / 2 + 59, 190);
  if (noPicture_) {
    TextFieldSetText(*noPicture_, noPicture.c_str());
    TextFieldSetCaretFrames(*noPicture_, 0, 19, 8, 8, 7);
    TextFieldStartTypeIn(*noPicture_, 3, 1);
  }
  for (int i = 0; i < localPlayers_; ++i) {
    names_[std::size_t(i)] = MenuText(context_, kNameSpots[localPlayers_ - 1][i][0], kNameSpots[localPlayers_ - 1][i][1]);
    if (names_[std::size_t(i)] && ui) {
      char name[sizeof ui->playerNames[0] + 1] = {};
      std::memcpy(name, ui->playerNames[i], sizeof ui->playerNames[i]);
      TextFieldSetText(*names_[std::size_t(i)], name);
    }
  }

  if (ui)
    for (int i = 0; i < 4; ++i) ui->localPlayerColorValue[i] = LocalPlayerColourValue(ui->localPlayerColorIndex[i]);
  RefreshSwatches();

  background_ = LoadScreenBackground(context_.display, "MapTable.bmp");
  if (!background_) ConsolePrintf("Big no on the bg BMP loading.");
  cursor_ = CreateScreenCursor(context_.display);
  LoadSectionTooltips("UI_MAP_TABLE", tips_, context_.display);

  // Has to read the record's map name before ShowEntry overwrites it with the entry chosen.
  ChooseFirstMap(list_, mode_, ui ? ui->mapName : "", localPlayers_, missions_);
  ShowMissionLabel(3);
  ShowEntry(3);
  ready = 1;
}

MapTableScreen::~MapTableScreen() {
  if (context_.ui && missions_.index >= 0 && missions_.index < int(list_.size()))
    std::snprintf(context_.ui->mapName, sizeof context_.ui->mapName, "%s", list_[std::size_t(missions_.index)].name);
  TextFieldFree(std::move(title_));
  TextFieldFree(std::move(missionLabel_));
  TextFieldFree(std::move(noPicture_));
  for (auto& f : names_) TextFieldFree(std::move(f));
  ImageButtonFree(std::move(picture_));
  MenuCursorFree(std::move(cursor_));
  FreeTooltips(tips_);
}

void MapTableScreen::ShowEntry(int pauseSteps) {
  // The old picture goes before the range test, so an empty list does not keep showing it.
  ImageButtonFree(std::move(picture_));
  if (missions_.index < 0 || missions_.index >= int(list_.size())) return;
  const MapListEntry& entry = list_[std::size_t(missions_.index)];
  if (title_) {
    char text[64];
    std::snprintf(text, sizeof text, "%s (%d)", entry.name, int(entry.capacity));
    TextFieldSetText(*title_, text);
    TextFieldStartTypeIn(*title_, pauseSteps, 1);
  }
  // Stored with each entry shown, not only in the destructor, so the record already matches when a
  // start code is posted.
  if (context_.ui) std::snprintf(context_.ui->mapName, sizeof context_.ui->mapName, "%s", entry.name);
  // An entry without a bitmap is a normal case: no picture is created and Draw puts noPicture_ in
  // its place.
  const std::string path = std::string(kMapFolder) + entry.name + ".Bmp";
  const char* resolved = ResolveDataPath(path.c_str());
  if (resolved && plat::FileExists(resolved))
    picture_ = ImageButtonCreatePlaced(path.c_str(), context_.display, 0, 0, kPictureWidth, kPictureHeight, kPictureX,
                                       kPictureY, kPictureX, kPictureY, 1, 1, 0);
  if (!picture_ && noPicture_) TextFieldStartTypeIn(*noPicture_, 3, 1);
}

void MapTableScreen::ShowMissionLabel(int pauseSteps) {
  if (!missionLabel_) return;
  char text[16];
  if (mode_ == MapMode::kDuel)
    std::snprintf(text, sizeof text, "D");
  else if (mode_ == MapMode::kMulti)
    std::snprintf(text, sizeof text, "M");
  else
    std::snprintf(text, sizeof text, "%d", missions_.mission);
  TextFieldSetText(*missionLabel_, text);
  TextFieldStartTypeIn(*missionLabel_, pauseSteps, 1);
}

void MapTableScreen::RefreshSwatches() {
  // Several swatches can share a player: with two players, swatches 0 and 2 both read player 0's
  // value. Draw uses these copies, so a changed colour value shows only after this has run.
  for (int s = 0; s < 4; ++s)
    swatchColours_[std::size_t(s)] =
        context_.ui ? context_.ui->localPlayerColorValue[SwatchPlayer(s, localPlayers_)] : 0;
}

void MapTableScreen::ChangeColour(int swatch) {
  UiData* ui = context_.ui;
  if (!ui) return;
  const int player = SwatchPlayer(swatch, localPlayers_);
  const int colour = NextLocalPlayerColour(ui->localPlayerColorIndex, localPlayers_, player);
  ui->localPlayerColorIndex[player] = colour;
  ui->localPlayerColorValue[player] = LocalPlayerColourValue(colour);
  RefreshSwatches();
}

// Four successive releases must hit the squares of kSecretSquares in order; a miss goes back to
// the first square without being tried against it. Completing the run raises the mission limit to
// 9 and leaves the shown entry alone. list_ needs no rebuild, since it was not filtered by
// mission.
void MapTableScreen::AdvanceSecret(int x, int y) {
  const int* square = kSecretSquares[secretStep_];
  const bool inside = x >= square[0] && x < square[0] + kSecretSize && y >= square[1] && y < square[1] + kSecretSize;
  if (!inside) {
    secretStep_ = 0;
    return;
  }
  if (++secretStep_ < 4) return;
  secretStep_ = 0;
  missions_.highest = kHighestMission;
}

void MapTableScreen::Release(int x, int y) {
  const bool single = mode_ == MapMode::kSingle;
  // -1 lets StepMapEntry accept any entry; in single play the step stays within the mission shown.
  const int mission = single ? missions_.mission : -1;
  if (kNextMap.Holds(x, y) || kPreviousMap.Holds(x, y)) {
    missions_.index = StepMapEntry(list_, missions_.index, kNextMap.Holds(x, y) ? +1 : -1, mission);
    // Lets StepMission come back to this map when the player returns to the mission.
    missions_.Remember();
    ShowEntry(1);
  } else if ((kMissionUp.Holds(x, y) || kMissionDown.Holds(x, y)) && single) {
    StepMission(list_, missions_, kMissionUp.Holds(x, y) ? +1 : -1);
    ShowMissionLabel(3);
    ShowEntry(1);
  } else if (kBack.Holds(x, y)) {
    PostCode(context_.window, kCodeBack);
  } else if (kPlay.Holds(x, y)) {
    PostCode(context_.window, kCodePlay);
  } else {
    for (int s = 0; s < 4; ++s) {
      const plat::SurfaceRect& r = kSwatches[s];
      if (x > r.left && x < r.right && y > r.top && y < r.bottom) {
        ChangeColour(s);
        break;
      }
    }
  }
  // Runs for every release, including one that hit a control, so using a button outside the
  // expected square breaks the run.
  AdvanceSecret(x, y);
}

std::uint32_t MapTableScreen::OnLButtonDown(WParam, LParam) {
  ResetTooltips(tips_);
  return 0;
}

std::uint32_t MapTableScreen::OnLButtonUp(WParam, LParam l) {
  Release(MouseX(l), MouseY(l));
  return 0;
}

std::uint32_t MapTableScreen::OnKeyDown(WParam key, LParam) {
  switch (key) {
    // Return and the two arrows replay a mouse release on the edge of the matching area, so keys
    // and clicks share Release and its side effects.
    case plat::kKeyReturn: OnLButtonUp(0, At(521, 380)); break;
    case plat::kKeyLeft: OnLButtonUp(0, At(181, 381)); break;
    case plat::kKeyRight: OnLButtonUp(0, At(356, 381)); break;
    case plat::kKeyEscape: PostCode(context_.window, kCodeBack); break;
    // This is F12, since function key codes are consecutive; it posts its code directly, without
    // going through Release.
    case plat::kKeyF1 + 11: PostCode(context_.window, kCodeStartGame); break;
    default: break;
  }
  return 0;
}

std::uint32_t MapTableScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  // Makes the next active Draw set the palette again, since another program may have changed it
  // meanwhile.
  paletteShown_ = false;
  return 0;
}

std::uint32_t MapTableScreen::OnMouseMove(WParam, LParam) {
  ResetTooltips(tips_);
  return 0;
}

std::uint32_t MapTableScreen::Draw(WParam, LParam) {
  MenuDisplay* display = context_.display;
  if (!active_) {
    paletteShown_ = false;
    return 0;
  }
  if (!display || !display->backBuffer) return 0;
  plat::Surface* back = display->backBuffer;
  // Filled before the background is laid over them, so the colours show only where that copy
  // leaves the pixels alone.
  for (int s = 0; s < 4; ++s) SurfaceFill(back, swatchColours_[std::size_t(s)], &kSwatches[s], 0);
  if (!paletteShown_ && display->palette && display->primary) {
    display->primary->SetPalette(display->palette);
    paletteShown_ = true;
  }
  if (background_) SurfaceBltFast(back, 0, 0, background_.get(), nullptr);
  if (title_) TextFieldDraw(*title_);
  if (missionLabel_) TextFieldDraw(*missionLabel_);
  for (auto& f : names_)
    if (f) TextFieldDraw(*f);
  if (picture_)
    ImageButtonUpdate(*picture_);
  else if (noPicture_)
    TextFieldDraw(*noPicture_);
  DrawTooltips(tips_);
  MenuCursorDraw(cursor_.get());
  FlipMenuDisplay(display);
  return 0;
}

// The timer is what repaints: the input handlers change state and leave the new picture to the
// next tick.
std::uint32_t MapTableScreen::OnTimer(WParam, LParam) { return Draw(0, 0); }

std::uint32_t MapTableScreen::OnSysKeyDown(WParam key, LParam) {
  if (key == plat::kKeyF4) PostCode(context_.window, kCodeQuit);
  return 0;
}
