/*
 * Turns the finished game's roster into awards and shows them one player at a time. The
 * constructor fills s_results by player slot and places_ with roster colours in slot order;
 * ShowPlace then loads the career record of the place shown, and DrawPage and AwardNameAt find
 * that player's result through the same place. Draw, run from the timer, moves the panels, draws
 * the page while they rest and posts the code of a leave begun by StartLeaving. While the modal
 * box is open, mouse input and ordinary keys go to it instead of the page.
 */
#include "game/frontend/screens/medals/medals_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/core/console/console_output.h"
#include "game/core/data/ui_record.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu_music.h"
#include "game/frontend/screens/map_table/map_list.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/string_table.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/text_field.h"
#include "game/frontend/widgets/tooltip.h"
#include "game/net/connection/net_connection.h"
#include "game/net/player_roster.h"
#include "platform/input/keys.h"

namespace {

constexpr int kCodeStatistics = 113;
constexpr int kSlots = 16;
constexpr int kRanks = 20;

// The game results are the program's, rebuilt by every construction of the screen.
GameAwards s_results[kSlots];

struct PanelSpec {
  const char* file;
  int slide, delay, width, height, fromX, fromY, toX, toY;
};
// The panels start outside the 640 x 480 picture and rest inside it: the first comes down from y
// -18 to 0, the second in from x -199 to 0, the third up from y 480 to 24, the fourth in from x
// 640 to 453. The order matters, as kCentrePanel picks the third by its index.
constexpr PanelSpec kPanels[4] = {
    {"Uis8_A0a.bmp", 15, 25, 639, 18, 0, -18, 0, 0},
    {"Uis8_A0b.bmp", 15, 10, 199, 456, -199, 24, 0, 24},
    {"Uis8_A0c.bmp", 20, 5, 271, 456, 190, 480, 190, 24},
    {"Uis8_A0d.bmp", 15, 10, 186, 456, 640, 24, 453, 24},
};
constexpr int kCentrePanel = 2;

// Left, top inclusive; right, bottom exclusive.
struct Rect {
  int left, top, right, bottom;
  bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
// With the right edge excluded, x 564 is still quit, 567 is already continue, and 565 and 566
// between them belong to neither.
constexpr Rect kQuit{490, 411, 565, 471}, kContinue{567, 411, 635, 471}, kPrevious{335, 46, 350, 61},
    kNext{387, 46, 402, 61};

// The award places: a row of three, each inclusive.
struct AwardRow {
  int top, bottom;
  int spans[3][2];
  // The string number just before the row's first name, because entries count from 1 and 0 means
  // an empty place: entry 3 of the medal row is string 24 + 3 = 27.
  int firstString;
  const char* defaults[3];
};
constexpr AwardRow kAwardRows[3] = {
    {130, 145, {{241, 288}, {295, 341}, {349, 395}}, 12, {"Ribbon 1", "Ribbon 2", "Ribbon 3"}},
    {193, 283, {{240, 286}, {293, 339}, {346, 392}}, 24, {"Medal 1", "Medal 2", "Medal 3"}},
    {347, 437, {{242, 289}, {296, 343}, {350, 397}}, 33, {"Special Medal 1", "Special Medal 2", "Special Medal 3"}},
};

// Top-left corners of the drawn award pictures. The hover spans in kAwardRows are separate numbers
// and have to move with them: the first ribbon covers x 242 to 283, inside its span of 241 to 288.
constexpr int kRibbonSpots[3][2] = {{242, 133}, {298, 133}, {353, 133}};
constexpr int kMedalSpots[3][2] = {{245, 199}, {296, 199}, {349, 199}};
constexpr int kSpecialSpots[3][2] = {{245, 353}, {301, 353}, {354, 353}};
// Left edges of the special medals in the awards picture, indexed by group and not by the spot on
// the page.
constexpr int kSpecialParts[3] = {127, 169, 211};

// A name may fill the whole roster field with no terminator, so it is copied into a zeroed buffer
// one byte longer, which always ends the string.
std::string RosterName(const RosterRecord& r) {
  char name[sizeof r.name + 1] = {};
  std::memcpy(name, r.name, sizeof r.name);
  return name;
}

}  // namespace

// Out-of-range slots are clamped, not refused: -1 reads slot 0 and 20 reads slot 15.
const GameAwards& MedalsGameResult(int slot) { return s_results[std::clamp(slot, 0, kSlots - 1)]; }

MedalsScreen::MedalsScreen(const ScreenContext& context) : context_(context) {
  UiData* ui = context_.ui;
  MenuMusicPlay(ui ? ui->cdTrackBunker : -1, kMenuGameTrack);
  // Results outlive the screen, so they are cleared here; otherwise a slot nobody used this time
  // would still show the awards of an earlier game.
  for (GameAwards& r : s_results) r = GameAwards{};
  if (context_.sound) typing_ = context_.sound->SoundCreate("Typing");

  for (int i = 0; i < 4; ++i) {
    const PanelSpec& p = kPanels[i];
    panels_[std::size_t(i)] =
        ImageButtonCreatePlaced((std::string(kUiArtFolder) + p.file).c_str(), context_.display, 0, 0, p.width,
                                p.height, p.fromX, p.fromY, p.toX, p.toY, p.slide, p.delay, 0);
    panels_[std::size_t(i)]->hoverEnabled = 0;
    ImageButtonSetAlwaysIn(*panels_[std::size_t(i)], 0);
  }
  // Setting this flag sends the panels in; StartLeaving clears it to send them out again.
  for (auto& p : panels_) ImageButtonSetAlwaysIn(*p, 1);

  background_ = LoadScreenBackground(context_.display, "UIS4_A0.bmp");
  awards_ = LoadScreenPicture(context_.display, "medals.bmp");
  parts_ = LoadScreenPicture(context_.display, "UIS2_DPRTS.bmp");
  // A picture that failed to load does not stop the screen: Draw and Part skip null pictures.
  if (!background_ || !awards_ || !parts_) ConsolePrintf("Big no on the bg BMP loading.");
  box_ = ModalBoxCreate(context_.window, context_.display, context_.sound);
  text_ = TextFieldCreate(kMenuFontPath, context_.display, nullptr, kMenuGlyphWidth, kMenuGlyphHeight,
                          kMenuSheetOffset);
  cursor_ = CreateScreenCursor(context_.display);
  LoadSectionTooltips("UI_MEDALS", tips_, context_.display);
  // One tooltip serves all nine award places. Its rectangle encloses the three rows of kAwardRows,
  // and OnMouseMove changes its text to the award under the mouse.
  hover_ = ToolTipCreate(context_.display, plat::SurfaceRect{240, 129, 398, 438}, " ", kTooltipDelayMs,
                         kTooltipFontHeight, kTooltipColor);

  const NetConnection* connection = context_.connection ? context_.connection : &g_netConnection;
  tutorial_ = ui && std::strstr(ui->mapName, "-Learn") && !connection->isConnected;
  multiplayer_ = ui && ui->multiplayer != 0;
  CareerContext career;
  career.multiplayer = multiplayer_;
  career.tutorial = tutorial_;
  const MapHeaderFacts map = ReadMapFacts(ui ? ui->mapName : "", MapMode::kSingle);
  career.mission = map.loads ? map.mission : 1;

  // T: the sum of every colour's assets at game start.
  std::uint32_t assetTotal = 0;
  // The sum has to be complete before the first CountPlayerGame, since each player is counted
  // against the same total. It includes the records that the next loop passes over.
  for (const RosterRecord& r : g_playerRoster) assetTotal += r.assets;
  for (int colour = 0; colour < kRosterRecords; ++colour) {
    RosterRecord& r = g_playerRoster[colour];
    places_[std::size_t(colour)] = -1;
    // Only slots 0..15 have a game result: a player of another slot is passed over.
    if (!(r.flags & kAwardTookPart) || r.localSlot >= kSlots || (r.flags & kAwardNotHuman)) continue;
    s_results[r.localSlot] = CountPlayerGame(r, assetTotal, career);
    places_[std::size_t(colour)] = colour;
  }
  // Orders the places by player slot and moves the empty ones to the end. If colour 0 has slot 3
  // and colour 5 has slot 1, the places begin 5, 0, -1. Two empty places compare as equal, which
  // keeps the ordering valid for the sort.
  std::stable_sort(places_.begin(), places_.end(), [](int a, int b) {
    if (a < 0 || b < 0) return a >= 0 && b < 0;
    return g_playerRoster[a].localSlot < g_playerRoster[b].localSlot;
  });
  // Comes after the counting and the sort, so that place 0 is the lowest slot and the career
  // record read includes this game.
  ShowPlace(0);
  ready = 1;
}

MedalsScreen::~MedalsScreen() {
  for (auto& p : panels_) ImageButtonFree(std::move(p));
  box_.reset();
  TextFieldFree(std::move(text_));
  MenuCursorFree(std::move(cursor_));
  if (typing_ && context_.sound) context_.sound->SoundDeleteAlt(typing_);
  if (hover_) ToolTipFree(*hover_);
  FreeTooltips(tips_);
}

int MedalsScreen::ShownSlot() const {
  const int colour = places_[std::size_t(shown_)];
  return colour < 0 ? -1 : int(g_playerRoster[colour].localSlot);
}

// The record is blanked first, so an empty place shows no totals left over from the player before.
void MedalsScreen::ShowPlace(int place) {
  shown_ = place;
  record_ = PlayerRecord{};
  const int colour = places_[std::size_t(place)];
  if (colour < 0) return;
  record_ = ReadPlayerRecord(RosterName(g_playerRoster[colour]).c_str(), multiplayer_);
}

// Walks round the 16 places until it meets a filled one. From place 0 with step -1 it tries 15, 14
// and so on; adding kSlots after the first remainder keeps the index from going negative. The last
// try is the starting place itself, so a lone player is simply shown again, and with no players
// nothing changes.
void MedalsScreen::StepPlayer(int step) {
  for (int i = 1; i <= kSlots; ++i) {
    const int place = ((shown_ + step * i) % kSlots + kSlots) % kSlots;
    if (places_[std::size_t(place)] >= 0) {
      ShowPlace(place);
      return;
    }
  }
}

// The first choice stands: later calls are ignored while the panels slide out. The code itself is
// posted by Draw.
void MedalsScreen::StartLeaving(Leave how) {
  if (leave_ != Leave::kNone) return;
  leave_ = how;
  for (auto& p : panels_) ImageButtonSetAlwaysIn(*p, 0);
}

int MedalsScreen::AwardNameAt(int x, int y, const char** defaultText) const {
  const int slot = ShownSlot();
  if (slot < 0) return 0;
  const GameAwards& a = s_results[slot];
  const std::array<std::uint8_t, 3>* lists[3] = {&a.ribbons, &a.medals, &a.specials};
  for (int row = 0; row < 3; ++row) {
    const AwardRow& r = kAwardRows[row];
    if (y < r.top || y > r.bottom) continue;
    for (int i = 0; i < 3; ++i) {
      if (x < r.spans[i][0] || x > r.spans[i][1]) continue;
      const int entry = (*lists[row])[std::size_t(i)];
      // An empty place has no name, and 0 tells the caller so.
      if (!entry) return 0;
      if (defaultText) *defaultText = r.defaults[i];
      return r.firstString + entry;
    }
  }
  return 0;
}

std::string MedalsScreen::HoverName() const { return naming_ && hover_ ? hover_->text : std::string(); }

std::uint32_t MedalsScreen::OnLButtonDown(WParam w, LParam l) {
  if (BoxOpen()) {
    PanelMouseDown(*box_, w, l);
    return 0;
  }
  if (!naming_) ResetTooltips(tips_);
  return 0;
}

std::uint32_t MedalsScreen::OnLButtonUp(WParam w, LParam l) {
  if (BoxOpen()) {
    PanelMouseUp(*box_, w, l);
    return 0;
  }
  const int x = MouseX(l), y = MouseY(l);
  if (kQuit.Holds(x, y)) {
    // Once a leave has begun the question is not asked again. ModalPromptBox returns with the
    // answer, so mouse messages arriving while it waits take the BoxOpen branch above.
    if (leave_ != Leave::kNone || !box_) return 0;
    char text[64];
    const char* question = GetString(114, text, sizeof text, "Quit?");
    if (ModalPromptBox(*box_, question ? question : "Quit?", true) == kModalYes) StartLeaving(Leave::kQuit);
  } else if (kContinue.Holds(x, y)) {
    StartLeaving(Leave::kContinue);
  } else if (kPrevious.Holds(x, y)) {
    StepPlayer(-1);
  } else if (kNext.Holds(x, y)) {
    StepPlayer(+1);
  }
  return 0;
}

std::uint32_t MedalsScreen::OnKeyDown(WParam key, LParam l) {
  ResetTooltips(tips_);
  if (BoxOpen()) ModalBoxKeyDown(*box_, key, l);
  return 0;
}

std::uint32_t MedalsScreen::OnKeyUp(WParam key, LParam l) {
  ResetTooltips(tips_);
  if (BoxOpen()) {
    ModalBoxKeyUp(*box_, key, l);
    return 0;
  }
  // Keys post their code at once, without the slide that StartLeaving begins.
  if (key == plat::kKeyEscape) PostCode(context_.window, kCodeStatistics);
  if (key == plat::kKeyF1 + 11) PostCode(context_.window, kCodeNameScreen);
  return 0;
}

std::uint32_t MedalsScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  return 0;
}

std::uint32_t MedalsScreen::OnMouseMove(WParam w, LParam l) {
  if (BoxOpen()) {
    PanelMouseMove(*box_, w, l);
    return 0;
  }
  const char* fallback = "";
  const int string = AwardNameAt(MouseX(l), MouseY(l), &fallback);
  if (string && hover_) {
    char text[128];
    const char* name = GetString(string, text, sizeof text, fallback);
    // The text is set only on entering an award place or when the name changes, so moving within
    // one place leaves the tooltip alone.
    if (!naming_ || hover_->text != (name ? name : fallback)) ToolTipSetText(*hover_, name ? name : fallback);
    naming_ = true;
  } else {
    naming_ = false;
    ResetTooltips(tips_);
  }
  return 0;
}

void MedalsScreen::Text(int x, int y, const char* text) {
  if (!text_) return;
  TextFieldSetText(*text_, text);
  TextFieldSetPos(*text_, x, y);
  TextFieldDraw(*text_);
}

// Takes a width and height and turns them into the exclusive right and bottom edges that the blit
// expects.
void MedalsScreen::Part(plat::Surface* picture, int x, int y, int left, int top, int width, int height) {
  if (!picture || !context_.display || !context_.display->backBuffer) return;
  const plat::SurfaceRect part{left, top, left + width, top + height};
  SurfaceBltFast(context_.display->backBuffer, x, y, picture, &part);
}

void MedalsScreen::DrawPage() {
  Text(23, 5, "Chain of Command");
  Text(255, 5, "Current Awards");
  Text(500, 5, "War Chest");
  const int colour = places_[std::size_t(shown_)];
  if (colour < 0) return;
  const RosterRecord& roster = g_playerRoster[colour];
  // The highlight bar stops at the last of the 20 ranks, however many points the record holds.
  // Level 3 puts it at y 34 + 66 = 100, five pixels above that rank's text at 105.
  const int level = int(std::min<std::uint32_t>(record_[kWordPoints] / kPointsPerLevel, kRanks - 1));
  Part(parts_.get(), 10, 34 + 22 * level, 91, 256, 256 - 91, 276 - 256);
  char text[128];
  for (int i = 0; i < kRanks; ++i) {
    const char* rank = GetString(87 + i, text, sizeof text, "CODE:100");
    Text(15, 39 + 22 * i, rank ? rank : "CODE:100");
  }
  if (!tutorial_ && roster.localSlot < kSlots) {
    const GameAwards& a = s_results[roster.localSlot];
    for (int i = 0; i < 3; ++i) {
      // Entries count from 1 and the pictures lie six to a row. Ribbon entry 8 gives n = 7, column
      // 1 of row 1, cut from (42, 233); the same medal entry is cut from (43, 85).
      if (const int n = a.ribbons[std::size_t(i)] - 1; n >= 0)
        Part(awards_.get(), kRibbonSpots[i][0], kRibbonSpots[i][1], 42 * (n % 6), 220 + 13 * (n / 6), 42, 13);
      if (const int n = a.medals[std::size_t(i)] - 1; n >= 0)
        Part(awards_.get(), kMedalSpots[i][0], kMedalSpots[i][1], 1 + 42 * (n % 6), 1 + 84 * (n / 6), 39,
             n / 6 ? 82 : 81);
    }
    int spot = 0;
    // Special medals are packed to the left: with groups 0 and 2 earned, group 2 takes the second
    // spot, not the third.
    for (int g = 0; g < kSpecialGroups; ++g)
      if (a.result[std::size_t(kWordSpecial1 + g)] && spot < 3) {
        Part(awards_.get(), kSpecialSpots[spot][0], kSpecialSpots[spot][1], kSpecialParts[g], 85, 39, 82);
        ++spot;
      }
  }
  auto count = [&](int word, int x, int y) {
    // Capped at 99 because each field has room for two digits.
    std::snprintf(text, sizeof text, "%2d", int(std::min<std::uint32_t>(record_[std::size_t(word)], 99)));
    Text(x, y, text);
  };
  // Two columns of six: ribbon 7 lands at x 609, y 58.
  for (int i = 0; i < kRibbonCount; ++i) count(kWordRibbon0 + i, i < 6 ? 527 : 609, 36 + 22 * (i % 6));
  static constexpr int kColumns[3] = {508, 562, 616}, kRows[4] = {188, 242, 296, 350};
  // Special medals are counted in the same grid straight after the medals, which relies on their
  // words following the medal words in the record. Index 4 lands at x 562, y 242.
  for (int i = 0; i < kMedalCount + kSpecialGroups; ++i) count(kWordMedal0 + i, kColumns[i % 3], kRows[i / 3]);
  Text(245, 52, RosterName(roster).c_str());
  std::snprintf(text, sizeof text, "%2d", int(roster.localSlot) + 1);
  Text(365, 52, text);
  const char* heading = GetString(139, text, sizeof text, "CODE:100");
  Text(222, 85, heading ? heading : "CODE:100");
}

std::uint32_t MedalsScreen::Draw(WParam, LParam) {
  MenuDisplay* display = context_.display;
  if (!active_ || !display || !display->backBuffer) return 0;
  plat::Surface* back = display->backBuffer;
  const ImageButton* centre = panels_[kCentrePanel].get();
  // With the centre panel fully in, black replaces the background picture; before that the picture
  // shows behind the moving panels.
  if (centre && ImageButtonStepsToGo(*centre) == 0) {
    if (SurfaceFill(back, 0x000000, nullptr, 0) != kResultOk) {
      ConsolePrintf("Could not black out the background!\n");
      return 0;
    }
  } else if (background_) {
    SurfaceBltFast(back, 0, 0, background_.get(), nullptr);
  }
  sliding_ = false;
  for (auto& p : panels_) {
    if (!p) continue;
    ImageButtonUpdate(*p);
    if (p->state == 1 || p->state == 3) sliding_ = true;
  }
  // Posted on the first frame after the choice in which no panel moves, and once only. Nothing is
  // posted while the application is inactive, because Draw returns before this point.
  if (leave_ != Leave::kNone && !posted_ && !sliding_) {
    PostCode(context_.window, leave_ == Leave::kQuit ? kCodeQuit : kCodeStatistics);
    posted_ = true;
  }
  // Page text and pictures sit at fixed positions on the resting panels, so they are left out
  // while a panel moves.
  if (!sliding_) {
    DrawPage();
    if (BoxOpen())
      PanelPresentAt(*box_, back);
    else if (naming_ && hover_)
      ToolTipDraw(*hover_);
    else
      DrawTooltips(tips_);
  }
  MenuCursorDraw(cursor_.get());
  FlipMenuDisplay(display);
  return 0;
}

std::uint32_t MedalsScreen::OnTimer(WParam, LParam) { return Draw(0, 0); }

std::uint32_t MedalsScreen::OnSysKeyDown(WParam key, LParam) {
  if (key == plat::kKeyF4) PostCode(context_.window, kCodeQuit);
  return 0;
}
