/*
 * Lets the player set up a game by editing a UiData record through fields, lists, lights and a
 * slider. The lights are the working state for the game kind and the switches. Publish copies
 * them, the lists and the fields into the record and, on a hosting connection, sends out the
 * session description. A click acts only when pressed and released in the same area, and Act then
 * changes a light or posts a code to the window. Changing the kind marks the map for a new check,
 * which the next Publish or timer message carries out.
 */
#include "game/frontend/screens/host_setup/host_setup_screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/ui_record.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/string_table.h"
#include "game/frontend/widgets/drop_list.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/text_field.h"
#include "game/frontend/widgets/tooltip.h"
#include "game/net/connection/net_connection.h"
#include "game/net/connection/session_description.h"
#include "platform/input/keys.h"
#include "platform/net/host_address.h"

using namespace hostsetup;

namespace {

constexpr int kCodeMapVideo = 212;

struct PanelSpec {
  const char* bitmap;
  int width, height, fromX, fromY, toX, toY, slide, delay;
};
// Each panel starts just outside the 640x480 screen and slides in. The second, 406 wide, goes from
// x 640 to 234, where its right edge meets 640; the third, 156 high, ends at y 324 and so reaches
// 480.
constexpr PanelSpec kPanels[4] = {
    {"UIS4_B0b.bmp", 231, 337, -231, 24, 0, 24, 15, 10},
    {"UIS4_B0a.bmp", 406, 320, 640, 41, 234, 41, 15, 15},
    {"UIS4_B0f.bmp", 639, 156, 0, 480, 0, 324, 15, 20},
    {"UIS4_B0e.bmp", 640, 125, 0, -125, 0, 0, 15, 25},
};

struct LightSpec {
  int x, y, countdown;
};
constexpr LightSpec kLightSpecs[HostSetupScreen::kLights] = {
    {20, 165, 30}, {20, 254, 34}, {20, 325, 38}, {160, 440, 42}, {356, 408, 45}, {286, 302, 32}, {556, 314, 36},
};

constexpr int kListX = 483, kListGlyphs = 4, kListVisibleRows = 4;
constexpr int kListY[HostSetupScreen::kLists] = {160, 197, 234, 271};

constexpr std::int32_t kDropTextColor = 25345;

// Gives null when the field cannot be created. EditField and Caption pass that null on to their
// callers.
std::unique_ptr<TextField> Text(const ScreenContext& c, int x, int y) {
  auto f = TextFieldCreate(kMenuFontPath, c.display, c.sound, kMenuGlyphWidth, kMenuGlyphHeight, kMenuSheetOffset);
  if (f) TextFieldSetPos(*f, x, y);
  return f;
}

// An editable field with the record's text (not always zero-ended), its editing
// rectangle reaching to `corner`, typed in letter by letter after `pauseSteps`.
std::unique_ptr<TextField> EditField(const ScreenContext& c, int x, int y, std::array<int, 2> corner,
                                     const char* text, std::size_t size, int pauseSteps) {
  auto f = Text(c, x, y);
  if (!f) return f;
  TextFieldSetText(*f, std::string(text, strnlen(text, size)).c_str());
  TextFieldSetEditable(*f, 1, corner.data());
  TextFieldSetCaretFrames(*f, 0, 19, 8, 8, 7);
  TextFieldStartTypeIn(*f, pauseSteps, 1);
  return f;
}

// A numbered text of the language file shown at a place after `pauseSteps` of 50 ms,
// whole at once.
std::unique_ptr<TextField> Caption(const ScreenContext& c, int x, int y, int number, const char* fallback,
                                   int pauseSteps) {
  auto f = Text(c, x, y);
  if (!f) return f;
  char text[128];
  // GetString may give null, in which case the built-in English text is shown.
  const char* s = GetString(number, text, sizeof text, fallback);
  TextFieldSetText(*f, s ? s : fallback);
  TextFieldStartTypeIn(*f, pauseSteps, 0);
  return f;
}

// A field's text without the blanks at its end (an empty field shows one).
std::string FieldText(const TextField* f) {
  if (!f) return {};
  std::string s = f->text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Accepts a null field, so captions that could not be made are skipped. Inside the class it has to
// be called as ::Draw, because the member Draw hides this name.
void Draw(TextField* f) {
  if (f) TextFieldDraw(*f);
}

}  // namespace

HostSetupScreen::HostSetupScreen(const ScreenContext& context) : context_(context), ui_(context.ui) {
  // Being static, the spare record keeps its edits from one such screen to the next, and ui_ is
  // never null after this point.
  static UiData s_spare;  // a screen made without a record edits this one
  if (!ui_) ui_ = &s_spare;
  UiData& ui = *ui_;
  if (context_.sound) buttonSound_ = context_.sound->SoundCreate("Button");
  cursor_ = CreateScreenCursor(context_.display);
  background_ = LoadScreenBackground(context_.display, "UIS4_A0.bmp");
  if (!background_) ConsolePrintf("Big no on the Uis4_A0 BMP loading.");

  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const PanelSpec& p = kPanels[i];
    panels_[i] = ImageButtonCreatePlaced((std::string(kUiArtFolder) + p.bitmap).c_str(), context_.display, 0, 0,
                                         p.width, p.height, p.fromX, p.fromY, p.toX, p.toY, p.slide, p.delay, 0);
    // The panels are scenery: which area a click means is decided by AreaAt, not by them.
    panels_[i]->hoverEnabled = 0;
    ImageButtonSetAlwaysIn(*panels_[i], 1);
  }

  const std::string lights = std::string(kUiArtFolder) + "UIS2_DPRTS.bmp";
  for (int i = 0; i < kLights; ++i)
    lights_[std::size_t(i)] = std::make_unique<IndicatorLight>(context_.display, lights.c_str(), kLightSpecs[i].x,
                                                               kLightSpecs[i].y, 0, kLightSpecs[i].countdown, 0);
  auto set = [&](int light, bool on) {
    if (on)
      lights_[std::size_t(light)]->SetLit();
    else
      lights_[std::size_t(light)]->SetDark();
  };
  // Any unknown kind is treated as Rogue. Only the light is set from it here; the Publish at the
  // end of the constructor writes 400 back to the record.
  const std::int32_t kind = ui.gameKind == kTeam || ui.gameKind == kDuel ? ui.gameKind : kRogue;
  set(kLightRogue, kind == kRogue);
  set(kLightTeam, kind == kTeam);
  set(kLightDuel, kind == kDuel);
  set(kLightLaunch, ui.noLSwitch != 0);
  set(kLightMap, false);
  set(kLightComputer, ui.netComputerOpponent != 0);
  set(kLightAssign, ui.hostSecondToggle != 0);

  // The two fields the player edits: the game name (active from the start) and the map.
  gameName_ = EditField(context_, 238, 30, {526, 44}, ui.gameName, sizeof ui.gameName, 10);
  // The second number puts the caret behind the last character, so typing continues the existing
  // name.
  TextFieldSetActive(*gameName_, 1, int(gameName_->text.size()));
  mapField_ = EditField(context_, 221, 382, {429, 392}, ui.mapName, sizeof ui.mapName, 55);
  // The growing pauses bring the captions in one after another: 10 steps of 50 ms make 500 ms for
  // the game name, 45 make 2250 ms for the map name.
  gameNameCaption_ = Caption(context_, 119, 30, 5, "Game Name", 10);
  maxPlayersCaption_ = Caption(context_, 327, 160, 6, "Max Players", 25);
  flagsCaption_ = Caption(context_, 327, 196, 7, "Flags to Win", 30);
  teamsCaption_ = Caption(context_, 327, 233, 8, "Number of teams", 35);
  minutesCaption_ = Caption(context_, 327, 273, 9, "Minutes to join", 40);
  mapCaption_ = Caption(context_, 106, 382, 10, "Map name", 45);
  assignCaption_ = Caption(context_, 478, 309, 3, "Assign", 0);
  teamsWordCaption_ = Caption(context_, 478, 324, 4, "Teams", 0);

  // This machine's address in a TCP/IP game: the first two of the host's addresses.
  const bool tcpIp = ui.connectionKind == kConnectionTcpIp;
  if (tcpIp) {
    std::string host;
    std::vector<std::string> addresses;
    // If the lookup fails, address_ stays empty and the field below shows a single blank.
    if (plat::HostNameAddresses(host, addresses)) address_ = AddressLine(addresses);
  }
  addressCaption_ = Caption(context_, 119, 63, 11, "IP Address", 10);
  // For other connections the caption stays in place but is blanked, so Draw needs no special case
  // for it.
  if (!tcpIp && addressCaption_) TextFieldSetText(*addressCaption_, " ");
  addressText_ = Text(context_, 238, 63);
  if (addressText_) {
    TextFieldSetText(*addressText_, address_.empty() ? " " : address_.c_str());
    TextFieldStartTypeIn(*addressText_, 10, 1);
  }

  for (int i = 0; i < kLists; ++i) {
    auto& l = lists_[std::size_t(i)];
    l = DropListCreate(context_.display, context_.sound, kMenuFontPath, kListX, kListY[i], kListGlyphs);
    TextFieldSetBoxColor(*l->field, kDropTextColor);
    DropListSetMarkerFrames(*l, 0, 19, 8, 8, 7);
    DropListSetPictures(*l, {246, 32, 254, 38}, {247, 38, 254, 44});
    // Four rows at a time: the maximum players' 16 would run down over the panels.
    DropListSetVisibleRows(*l, kListVisibleRows);
  }
  // List entries count from 1, so here the entry number equals the number of players.
  for (int n = 1; n <= 16; ++n) DropListAdd(*lists_[kListMaxPlayers], std::to_string(n).c_str());
  DropListSelect(*lists_[kListMaxPlayers], std::clamp(ui.maxPlayers, 1, 16));
  for (const char* t : {"2", "3", "4"}) DropListAdd(*lists_[kListTeams], t);
  // Entry 1 means two teams and entry 3 means four. The record keeps the entry, which is why
  // SetupDescription adds one to get the number of teams.
  DropListSelect(*lists_[kListTeams], std::clamp(ui.teamCountChoice, 1, 3));
  for (const char* t : {"1", "5", "10", "20", "00"}) DropListAdd(*lists_[kListMinutes], t);
  // The fifth entry, "00", stands for no time limit, matching case 5 of JoinDeadlineMs.
  DropListSelect(*lists_[kListMinutes], std::clamp(ui.joinTimeChoice, 1, 5));
  // This must come after the teams list has its selection, because in a Team game the number of
  // flag entries is read from it.
  FillFlags(kind, kind == kRogue ? ui.flagsToWin : 1);

  // The skill is not part of Publish: the mouse handlers write the slider's value straight into
  // the record.
  skill_ = SliderCreate(0, 0, {385, 308, 430, 319}, ui.netComputerSkill, 0, 100, context_.display);

  LoadSectionTooltips("UI_HOST_SETUP", tips_, context_.display);
  LoadSectionTooltips("UI_HOST_SETUP_TCPIP", tcpTips_, context_.display);

  mapCheckPending_ = true;
  // The check comes before Publish, which stores and announces the map name only while the map
  // light is lit.
  CheckMap();
  Publish();
  ready = 1;
}

HostSetupScreen::~HostSetupScreen() {
  // Publish reads the fields, lists and lights, so it has to run before any of them is freed.
  Publish();
  DropWaitingScreenMessages();
  // Only a single connection with no additional local player counts as not multiplayer: kind 300
  // with a count of 0 gives 0, while kind 301 gives 1 whatever the count.
  ui_->multiplayer = ui_->localPlayerCountLess1 > 0 || ui_->connectionKind != kConnectionSingle ? 1 : 0;

  if (buttonSound_ && context_.sound) context_.sound->SoundDeleteAlt(buttonSound_);
  for (auto& p : panels_) ImageButtonFree(std::move(p));
  for (auto& l : lists_) DropListFree(std::move(l));
  for (auto* f : {&gameName_, &mapField_, &gameNameCaption_, &maxPlayersCaption_, &flagsCaption_, &teamsCaption_,
                  &minutesCaption_, &mapCaption_, &assignCaption_, &teamsWordCaption_, &addressCaption_,
                  &addressText_})
    TextFieldFree(std::move(*f));
  MenuCursorFree(std::move(cursor_));
  FreeTooltips(tips_);
  FreeTooltips(tcpTips_);
}

// Drawing, clicks and the wheel all ask this, so a hidden list cannot be used. It keeps its
// selection, though, and Publish still reads it. The default case covers the maximum players and
// the minutes, which have no use without a connection.
bool HostSetupScreen::ListShown(int list) const {
  switch (list) {
    case kListFlags: return !Lit(kLightDuel);
    case kListTeams: return Lit(kLightTeam);
    default: return ui_->connectionKind != kConnectionSingle;
  }
}

void HostSetupScreen::Play() {
  if (buttonSound_ && context_.sound && MenuSoundsOn()) context_.sound->PlaySoundAt(buttonSound_);
}

// Takes the kind from the lights rather than from the record, which may not have been updated yet.
// A duel is checked against a different map file than the other kinds, so the same name can suit
// one kind and not another.
void HostSetupScreen::CheckMap() {
  const std::int32_t kind = Lit(kLightDuel) ? kDuel : Lit(kLightTeam) ? kTeam : kRogue;
  if (MapSuits(FieldText(mapField_.get()).c_str(), kind))
    lights_[kLightMap]->SetLit();
  else
    lights_[kLightMap]->SetDark();
  mapCheckPending_ = false;
}

// Rebuilds the list from nothing. In a Team game with teams entry 2 (three teams) it offers "1"
// and "2"; in a duel it stays empty, and Publish then leaves flagsToWin as it was.
void HostSetupScreen::FillFlags(std::int32_t kind, int select) {
  DropList& flags = *lists_[kListFlags];
  DropListClear(flags);
  const int count = FlagsEntries(kind, lists_[kListTeams]->selected);
  for (int n = 1; n <= count; ++n) DropListAdd(flags, std::to_string(n).c_str());
  // The test is needed because std::clamp is undefined when its upper bound of 0 lies below the
  // lower bound of 1.
  if (count > 0) DropListSelect(flags, std::clamp(select, 1, count));
}

// Puts out all three kind lights before lighting one, so exactly one is lit afterwards. CheckMap
// and Publish rely on that to tell the kind.
void HostSetupScreen::ChooseKind(std::int32_t kind) {
  ui_->gameKind = kind;
  for (int light : {kLightRogue, kLightTeam, kLightDuel}) lights_[std::size_t(light)]->SetDark();
  lights_[std::size_t(kind == kTeam ? kLightTeam : kind == kDuel ? kLightDuel : kLightRogue)]->SetLit();
  if (flagsCaption_) TextFieldStartTypeIn(*flagsCaption_, 1, 0);
  if (teamsCaption_) TextFieldStartTypeIn(*teamsCaption_, 1, 0);
  // A map that suited the old kind may not suit the new one, so the light has to be worked out
  // again.
  mapCheckPending_ = true;
  FillFlags(kind, kind == kRogue ? ui_->flagsToWin : 1);
}

// For the independent switches only; the kind lights exclude each other and go through ChooseKind.
// The new state reaches the record with the next Publish.
void HostSetupScreen::ToggleLight(int light) {
  IndicatorLight& l = *lights_[std::size_t(light)];
  if (l.IsLit())
    l.SetDark();
  else
    l.SetLit();
}

void HostSetupScreen::Publish() {
  UiData& ui = *ui_;
  ui.netComputerOpponent = Lit(kLightComputer) ? 1 : 0;
  const std::string name = FieldText(gameName_.get());
  // snprintf cuts a name that is too long for the record's field and always ends it with a zero.
  std::snprintf(ui.gameName, sizeof ui.gameName, "%s", name.c_str());
  // While the map light is dark the record keeps its earlier map name, so a half-typed name does
  // not replace it.
  if (Lit(kLightMap)) {
    const std::string map = FieldText(mapField_.get());
    std::snprintf(ui.mapName, sizeof ui.mapName, "%s", map.c_str());
  }
  // Duel empties this list, and the stored number of flags is then left alone.
  if (!lists_[kListFlags]->items.empty()) ui.flagsToWin = std::max(lists_[kListFlags]->selected, 1);
  ui.teamCountChoice = std::max(lists_[kListTeams]->selected, 1);
  ui.maxPlayers = std::max(lists_[kListMaxPlayers]->selected, 1);
  ui.joinTimeChoice = std::max(lists_[kListMinutes]->selected, 1);
  ui.hostSecondToggle = Lit(kLightAssign) ? 1 : 0;
  ui.gameKind = Lit(kLightRogue) ? kRogue : Lit(kLightTeam) ? kTeam : Lit(kLightDuel) ? kDuel : ui.gameKind;
  ui.noLSwitch = Lit(kLightLaunch) ? 1 : 0;
  // A pending check has to finish before the description is built, since the light decides whether
  // it carries a map name.
  if (mapCheckPending_) CheckMap();
  const NetConnection* c = context_.connection;
  if (c && c->isHost) SessionDescriptionPublish(SetupDescription(ui, Lit(kLightMap)));
}

void HostSetupScreen::Act(int area) {
  switch (area) {
    case kAreaMapTable: PostCode(context_.window, kCodeMapVideo); break;
    case kAreaLaunchSwitch: ToggleLight(kLightLaunch); break;
    case kAreaStart:
      // The pending map check runs first: the light then says what the start does.
      Publish();
      // Without a suitable map the start area does the same as the map table area, sending the
      // player to choose one.
      PostCode(context_.window, Lit(kLightMap) ? kCodeStartGame : kCodeMapVideo);
      break;
    case kAreaRogue: ChooseKind(kRogue); break;
    case kAreaTeam: ChooseKind(kTeam); break;
    case kAreaDuel: ChooseKind(kDuel); break;
    case kAreaBack:
      ui_->hostingFlag = 0;
      PostCode(context_.window, kCodeBack);
      break;
    case kAreaComputer: ToggleLight(kLightComputer); break;
    case kAreaAssignTeams: ToggleLight(kLightAssign); break;
    default: break;
  }
}

std::uint32_t HostSetupScreen::OnLButtonDown(WParam w, LParam l) {
  for (auto& p : panels_) ImageButtonPress(*p, w, l);
  // Only remembered here; OnLButtonUp acts if the button is released over the same area.
  pressed_ = AreaAt(MouseX(l), MouseY(l));
  if (SliderPress(skill_, w, l)) ui_->netComputerSkill = SliderValue(skill_);
  ResetTooltips(tips_);
  ResetTooltips(tcpTips_);
  return 0;
}

std::uint32_t HostSetupScreen::OnLButtonUp(WParam w, LParam l) {
  if (SliderRelease(skill_, w, l)) ui_->netComputerSkill = SliderValue(skill_);
  // Cleared before the early returns below, so that an old press cannot pair with a later release.
  const int pressed = pressed_;
  pressed_ = kAreaNone;
  TextFieldClick(*gameName_, w, l);
  TextFieldClick(*mapField_, w, l);
  // While either field is active after the click, the click belongs to text editing and reaches
  // neither the lists nor the areas.
  if (gameName_->active || mapField_->active) return 0;
  // An open list takes the click before whatever lies under it. The lists' choices
  // are published like every other change.
  for (int i : {kListMaxPlayers, kListFlags, kListTeams, kListMinutes}) {
    if (!ListShown(i) || !DropListClick(*lists_[std::size_t(i)], w, l)) continue;
    // The number of teams sets how many flags can be chosen, so the flags list is rebuilt and
    // returns to its first entry.
    if (i == kListTeams && Lit(kLightTeam)) FillFlags(kTeam, 1);
    Publish();
    return 0;
  }
  const int area = AreaAt(MouseX(l), MouseY(l));
  if (area != kAreaNone && area == pressed) {
    Act(area);
    Play();
  }
  // Carries whatever Act has switched into the record and, when hosting, into the published
  // description.
  Publish();
  return 0;
}

std::uint32_t HostSetupScreen::OnKeyDown(WParam key, LParam) {
  Publish();
  ResetTooltips(tips_);
  ResetTooltips(tcpTips_);
  if (key == plat::kKeyEscape) PostCode(context_.window, kCodeBack);
  // Function key codes are consecutive, so eleven past F1 is F12. The start code is posted
  // directly here, not through Act.
  if (key == plat::kKeyF1 + 11) PostCode(context_.window, kCodeStartGame);
  return 0;
}

std::uint32_t HostSetupScreen::OnChar(WParam c, LParam l) {
  // Runs before the character is applied, so a new letter reaches the record with a later Publish,
  // at the latest the destructor's.
  Publish();
  TextFieldChar(*gameName_, c, l);
  if (mapField_->active) {
    TextFieldChar(*mapField_, c, l);
    // Checked after every character, so the map light follows the name as it is typed.
    CheckMap();
  }
  return 0;
}

std::uint32_t HostSetupScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  return 0;
}

std::uint32_t HostSetupScreen::OnMouseMove(WParam w, LParam l) {
  ResetTooltips(tips_);
  ResetTooltips(tcpTips_);
  if (SliderDrag(skill_, w, l)) ui_->netComputerSkill = SliderValue(skill_);
  return 0;
}

// The wheel scrolls the open list that shows only some of its items.
std::uint32_t HostSetupScreen::OnMouseWheel(WParam w, LParam l) {
  for (int i = 0; i < kLists; ++i)
    if (ListShown(i) && DropListWheel(*lists_[std::size_t(i)], w, l)) break;
  return 0;
}

std::uint32_t HostSetupScreen::Draw(WParam, LParam) {
  MenuDisplay* display = context_.display;
  if (!active_ || !display || !display->backBuffer) return 0;
  plat::Surface* back = display->backBuffer;
  // Until the first panel has finished sliding in, only the background, the panels and the cursor
  // are drawn; the controls appear afterwards.
  const bool leftIn = ImageButtonStepsToGo(*panels_[0]) == 0;
  if (!leftIn && background_)
    SurfaceBltFast(back, 0, 0, background_.get(), nullptr);
  else
    SurfaceFill(back, 0x000000, nullptr, 0);
  // Called for every frame drawn, before the controls, so that those lie on top of the panels.
  for (auto& p : panels_) ImageButtonUpdate(*p);
  if (leftIn) {
    const UiData& ui = *ui_;
    ::Draw(mapField_.get());
    ::Draw(gameNameCaption_.get());
    ::Draw(gameName_.get());
    ::Draw(mapCaption_.get());
    for (int light : {kLightRogue, kLightTeam, kLightDuel, kLightLaunch, kLightComputer, kLightAssign, kLightMap})
      lights_[std::size_t(light)]->Draw();
    ::Draw(assignCaption_.get());
    ::Draw(teamsWordCaption_.get());
    ::Draw(addressCaption_.get());
    ::Draw(addressText_.get());
    if (ListShown(kListTeams)) ::Draw(teamsCaption_.get());
    if (ListShown(kListFlags)) ::Draw(flagsCaption_.get());
    if (ListShown(kListMinutes)) {
      ::Draw(minutesCaption_.get());
      ::Draw(maxPlayersCaption_.get());
    }
    // An open list lies over the others.
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < kLists; ++i)
        if (ListShown(i) && (lists_[std::size_t(i)]->open != 0) == (pass == 1)) DropListDraw(*lists_[std::size_t(i)]);
    SliderDraw(skill_, nullptr);
    DrawTooltips(tips_);
    if (ui.connectionKind == kConnectionTcpIp) DrawTooltips(tcpTips_);
  }
  // Drawn last so that the cursor lies over everything, open lists and tooltips included.
  MenuCursorDraw(cursor_.get());
  FlipMenuDisplay(display);
  return 0;
}

std::uint32_t HostSetupScreen::OnTimer(WParam, LParam) {
  // Picks up a check that no Publish has carried out yet, before the light is drawn.
  if (mapCheckPending_) CheckMap();
  return Draw(0, 0);
}

std::uint32_t HostSetupScreen::OnSysKeyDown(WParam key, LParam) {
  if (key == plat::kKeyF4) PostCode(context_.window, kCodeQuit);
  return 0;
}
