#include "game/frontend/screens/browser/game_browser_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/core/data/ui_record.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/screens/map_table/map_list.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/ui_data.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/text_field.h"
#include "game/frontend/widgets/tooltip.h"
#include "game/net/connection/net_connection.h"
#include "game/net/transport/net_transport.h"
#include "platform/input/keys.h"
#include "platform/system/files.h"
#include "platform/system/clock.h"
#include "platform/system/system.h"

namespace {

constexpr int kCodeHostSetup = 211;
constexpr std::int32_t kKindIpx = 302;
constexpr int kNetTypeIpx = 1, kNetTypeTcp = 2;
constexpr std::uint32_t kRefreshMs = 500, kPingMs = 1000;
constexpr std::uint32_t kNoRoundTrip = 0xFFFFFFFFu;
constexpr const char* kLanEntry = "Local Area Network Games";
constexpr int kAddressMax = 128;

enum Area { kAreaRecent, kAreaUp, kAreaDown, kAreaJoin, kAreaHost, kAreaBack, kAreaRows, kAreaInfo };
constexpr int kAreaRects[8][4] = {{588, 3, 25, 18},   {10, 106, 24, 19},  {11, 324, 25, 19},  {62, 411, 129, 67},
                                  {378, 411, 129, 67}, {596, 415, 43, 64}, {81, 57, 497, 334}, {583, 312, 47, 68}};
constexpr int kTeamAreaX[4] = {47, 182, 317, 452};
constexpr int kHeaderX[7] = {97, 201, 284, 365, 410, 477, 535};
constexpr int kHeaderDelay[7] = {20, 25, 26, 29, 32, 37, 41};
constexpr int kHeaderString[7] = {55, 0, 56, 57, 58, 59, 60};
constexpr int kTeamHeaderX[4] = {85, 215, 350, 485};

std::string Art(const char* file) { return std::string(kUiArtFolder) + file; }

std::unique_ptr<ImageButton> SlidingPanel(const ScreenContext& c, const char* file, int w, int h, int fromX, int fromY,
                                   int toX, int toY, int slide, int delay, bool in) {
  auto b = ImageButtonCreatePlaced(Art(file).c_str(), c.display, 0, 0, w, h, fromX, fromY, toX, toY, slide, delay, 0);
  if (b) {
    b->hoverEnabled = 0;
    ImageButtonSetAlwaysIn(*b, in ? 1 : 0);
  }
  return b;
}

bool FullyIn(const ImageButton* b) { return b && b->state == 2; }
bool FullyOut(const ImageButton* b) { return !b || b->state == 0; }
void Force(ImageButton* b, bool in) {
  if (b) ImageButtonSetAlwaysIn(*b, in ? 1 : 0);
}

std::unique_ptr<TextField> Text(const ScreenContext& c, int x, int y, const std::string& text = "") {
  auto f = TextFieldCreate(kMenuFontPath, c.display, c.sound, kMenuGlyphWidth, kMenuGlyphHeight, kMenuSheetOffset);
  if (f) {
    TextFieldSetPos(*f, x, y);
    TextFieldSetText(*f, text.c_str());
  }
  return f;
}

void SetText(TextField* f, const std::string& text) {
  if (f && f->text != text) TextFieldSetText(*f, text.c_str());
}

}  // namespace

GameBrowserScreen::GameBrowserScreen(const ScreenContext& context) : context_(context) {
  UiData* ui = context_.ui;
  tcp_ = !ui || ui->connectionKind != kKindIpx;
  if (context_.connection) context_.connection->promptForAddress = 0;

  background_ = SlidingPanel(context_, "Uis3_A0.bmp", 640, 480, 0, 0, 0, 0, 1, 3, true);
  title_ = SlidingPanel(context_, tcp_ ? "Uis3_B0A.bmp" : "Uis3_B0G.bmp", 640, 62, -640, 0, -1, 0, 30, 3, true);
  listPanel_ = SlidingPanel(context_, "Uis3_B0B.bmp", 637, 400, 640, 4, 2, 4, 30, 10, true);
  bottom_ = SlidingPanel(context_, "Uis3_B0C.bmp", 640, 96, -1, 480, -1, 383, 30, 25, true);
  infoPanel_ = SlidingPanel(context_, "Uis3_B0D.bmp", 637, 400, 640, 4, 2, 4, 30, 3, false);
  infoTitle_ = SlidingPanel(context_, "Uis3_B0N.bmp", 640, 62, -640, 0, 0, 0, 30, 3, false);
  bar_ = SlidingPanel(context_, "Uis3_B0F.bmp", 527, 15, 52, 56, 52, 56, 1, 3, true);

  if (tcp_) {
    address_ = Text(context_, 55, 7);
    if (address_) {
      const int corner[2] = {595, 20};
      TextFieldSetEditable(*address_, 1, corner);
      address_->maxChars = kAddressMax;
      TextFieldSetCaretFrames(*address_, 0, 19, 8, 8, 7);
      TextFieldSetActive(*address_, 1, 0);
    }
  }
  for (int i = 0; i < 7; ++i) {
    const std::string label = kHeaderString[i] ? BrowserString(kHeaderString[i]) : std::string("#");
    headers_[std::size_t(i)] = Text(context_, kHeaderX[i], tcp_ ? 26 : 25, label);
    if (headers_[std::size_t(i)]) TextFieldStartTypeIn(*headers_[std::size_t(i)], kHeaderDelay[i], 1);
  }
  for (int r = 0; r < kVisibleRows; ++r) rows_[std::size_t(r)] = Text(context_, 55, 59 + 14 * r);
  for (int t = 0; t < 4; ++t) teamHeaders_[std::size_t(t)] = Text(context_, kTeamHeaderX[t], 101, BrowserString(51 + t));

  RecentHostListInit(recent_, false);
  RecentHostListLoad(recent_, kRecentHostPrefix);
  RecentHostListSave(recent_, kRecentHostPrefix);
  TextListInit(recentList_, context_.display, 0, 53, 21, recentPointers_.data(), 11, 525);
  RebuildRecentLabels();

  for (int i = 0; i < 8; ++i)
    areas_[std::size_t(i)].Set(kAreaRects[i][0], kAreaRects[i][1], kAreaRects[i][2], kAreaRects[i][3], 0, 0, 0, 0);
  for (int t = 0; t < 4; ++t) teamAreas_[std::size_t(t)].Set(kTeamAreaX[t], 411, 128, 66, 0, 0, 0, 0);
  titleArea_.Set(96, 3, 497, 17, 0, 0, 0, 0);

  cursor_ = CreateScreenCursor(context_.display);
  box_ = ModalBoxCreate(context_.window, context_.display, context_.sound);
  LoadSectionTooltips("UI_HOSTLIST", tipsList_, context_.display);
  LoadSectionTooltips("UI_GAMEINFO", tipsInfo_, context_.display);
  LoadSectionTooltips("UI_PICKTEAM", tipsTeams_, context_.display);
  LoadSectionTooltips("UI_TCPIP", tipsTcp_, context_.display);

  if (ui) {
    for (auto& team : ui->localPlayerTeam) team = 0;
    ui->multiplayer = 1;
  }
  // The background's colours become the menus' palette.
  if (context_.display) LoadScreenBackground(context_.display, "Uis3_A0.bmp");
  ready = 1;
}

GameBrowserScreen::~GameBrowserScreen() {
  NetConnection* c = context_.connection;
  if (c) {
    c->NetStopEnumSessions();
    if (state_ != kHosting) {
      if (state_ == kLooking) c->NetBrowseSessions();
      if (state_ == kLooking || state_ == kEnumerating) c->NetCloseSession();
    }
    c->promptForAddress = 1;
  }
  SessionListClear(sessions_);
  RecentHostListSave(recent_, kRecentHostPrefix);
  RecentHostListFree(recent_);
  for (auto* list : {&tipsList_, &tipsInfo_, &tipsTeams_, &tipsTcp_}) FreeTooltips(*list);
  for (auto* b : {&background_, &title_, &listPanel_, &bottom_, &infoPanel_, &infoTitle_, &bar_, &choicePanel_,
                  &choiceBar_, &mapPicture_})
    ImageButtonFree(std::move(*b));
  TextFieldFree(std::move(address_));
  for (auto& f : headers_) TextFieldFree(std::move(f));
  for (auto& f : rows_) TextFieldFree(std::move(f));
  for (auto& f : teamHeaders_) TextFieldFree(std::move(f));
  for (auto& f : recentLabels_) TextFieldFree(std::move(f));
  FreeInformation();
  MenuCursorFree(std::move(cursor_));
  if (box_) ModalBoxClose(*box_);
  box_.reset();
}

// --- Helpers ---------------------------------------------------------------------

void GameBrowserScreen::Prompt(int message) {
  if (box_) ModalPromptBox(*box_, BrowserString(message).c_str(), false);
}

int GameBrowserScreen::LocalPlayers() const {
  return context_.ui ? std::clamp(context_.ui->localPlayerCountLess1 + 1, 1, 4) : 1;
}

std::string GameBrowserScreen::PlayerName(int i) const {
  if (!context_.ui || i < 0 || i > 4) return {};
  const char* n = context_.ui->playerNames[i];
  return std::string(n, strnlen(n, sizeof context_.ui->playerNames[i]));
}

std::string GameBrowserScreen::FirstPlayerName() const {
  const std::string name = PlayerName(0);
  return name.empty() ? "????" : name;
}

void GameBrowserScreen::StartDetection() {
  NetConnection* c = context_.connection;
  if (!c) return;
  state_ = kEnumerating;
  const std::uint32_t r =
      tcp_ ? c->NetEnumSessions(kNetTypeTcp, hostAddress_.empty() ? nullptr : hostAddress_.c_str(), 0,
                                SessionEnumCallback, &sessions_)
           : c->NetEnumSessions(kNetTypeIpx, nullptr, 0, SessionEnumCallback, &sessions_);
  if (r == plat::kNetOk) return;
  state_ = kIdle;
  if (!protocolMessageShown_) {
    protocolMessageShown_ = true;
    Prompt(tcp_ ? 66 : 65);
  }
}

void GameBrowserScreen::LeaveAndClose() {
  NetConnection* c = context_.connection;
  if (!c) return;
  if (state_ == kLooking) c->NetBrowseSessions();
  c->NetCloseSession();
  state_ = kIdle;
}

void GameBrowserScreen::RewriteRows() {
  shownCount_ = SessionListCount(sessions_);
  for (int r = 0; r < kVisibleRows; ++r) {
    const SessionListEntry* e = SessionListAt(sessions_, view_.first + r);
    SetText(rows_[std::size_t(r)].get(), e ? GameRowText(e->description) : std::string());
  }
}

void GameBrowserScreen::Refresh() {
  NetConnection* c = context_.connection;
  const std::uint32_t r = c ? c->NetRefreshSessions() : plat::kNetGeneric;
  // "Before" is what the rows showed: the listing's first pass may have filled the
  // list already when it started.
  GameListAfterRefresh(view_, sessions_, shownCount_);
  RewriteRows();
  if (r != plat::kNetOk && c) {
    c->NetCloseSession();
    state_ = kIdle;
    StartDetection();
  }
}

void GameBrowserScreen::RebuildRecentLabels() {
  int n = 0;
  for (const auto& slot : recent_.slots)
    if (slot) recentTexts_[std::size_t(n++)] = PrintableText(slot->c_str(), kAddressMax);
  recentTexts_[std::size_t(n++)] = kLanEntry;
  for (int i = 0; i < 12; ++i) recentPointers_[std::size_t(i)] = i < n ? recentTexts_[std::size_t(i)].c_str() : nullptr;
  for (int i = 0; i < 11; ++i) {
    if (!recentLabels_[std::size_t(i)]) recentLabels_[std::size_t(i)] = Text(context_, 56, 23 + 12 * i);
    SetText(recentLabels_[std::size_t(i)].get(), i < n ? recentTexts_[std::size_t(i)] : std::string());
  }
}

void GameBrowserScreen::TcpSearch() {
  char text[kAddressMax + 1] = {};
  if (address_) TextFieldCopyText(*address_, text, sizeof text);
  std::string host = text;
  while (!host.empty() && host.back() == ' ') host.pop_back();
  if (host == kLanEntry) host.clear();
  hostAddress_ = host;
  NetConnection* c = context_.connection;
  if (!c) return;
  if (state_ == kLooking) {
    c->NetBrowseSessions();
    state_ = kEnumerating;
  }
  SessionListClear(sessions_);
  view_ = GameListView{};
  RewriteRows();
  if (state_ == kEnumerating) c->NetCloseSession();
  state_ = kEnumerating;
  const std::uint32_t r = c->NetEnumSessions(kNetTypeTcp, host.empty() ? nullptr : host.c_str(), 0,
                                             SessionEnumCallback, &sessions_);
  if (r == plat::kNetOk) {
    if (!host.empty()) {
      RecentHostListAdd(recent_, host.c_str());
      RebuildRecentLabels();
    }
    return;
  }
  state_ = kIdle;
  if (host.empty()) return;
  Prompt(75);
  hostAddress_.clear();
  SetText(address_.get(), "");
  StartDetection();
}

bool GameBrowserScreen::ReadDescription(SessionDescription& out, bool& parsed) {
  parsed = false;
  NetConnection* c = context_.connection;
  if (!c) return false;
  const plat::NetSessionDesc* desc = c->NetGetSessionDesc();
  if (!desc) return false;
  const bool current = SessionDescriptionParse(&out, *desc);
  parsed = current || (out.versionMajor | out.versionMinor) != 0;
  return current;
}

void GameBrowserScreen::StartTransition(int to) {
  pageFrom_ = page_ == kPageTransition ? pageFrom_ : page_;
  pageTo_ = to;
  page_ = kPageTransition;
}

// --- Information page ----------------------------------------------------------------

void GameBrowserScreen::OpenInformation() {
  NetConnection* c = context_.connection;
  if (!c || view_.selectedId == plat::NetGuid{}) return;
  if (c->NetJoinSession(view_.selectedId) != plat::kNetOk) {
    Prompt(67);
    return;
  }
  if (c->NetCreateLocalPlayer(FirstPlayerName().c_str()) != plat::kNetOk) {
    c->NetBrowseSessions();
    c->NetCloseSession();
    state_ = kIdle;
    StartDetection();
    Prompt(67);
    return;
  }
  state_ = kLooking;
  StartTransition(kPageInfo);
  Force(infoPanel_.get(), true);
  Force(infoTitle_.get(), true);
  g_lastPingRoundTrip = kNoRoundTrip;
  NetSendPing(0);
  lastPing_ = plat::TimeMs();
  nameField_ = Text(context_, 222, 16);
  for (int i = 0; i < 16; ++i) playerLabels_[std::size_t(i)] = Text(context_, 572, 77 + 14 * i);
  static constexpr int kCaptions[7] = {68, 69, 70, 71, 72, 73, 74};
  for (int k = 0; k < 7; ++k) {
    infoLabels_[std::size_t(2 * k)] = Text(context_, 378, 90 + 40 * k, BrowserString(kCaptions[k]));
    infoLabels_[std::size_t(2 * k + 1)] = Text(context_, 378, 104 + 40 * k);
  }
  shownMap_.clear();
  mapShown_ = false;
  RefreshInformation();
}

void GameBrowserScreen::FreeInformation() {
  TextFieldFree(std::move(nameField_));
  TextFieldFree(std::move(note_));
  for (auto& f : playerLabels_) TextFieldFree(std::move(f));
  for (auto& f : infoLabels_) TextFieldFree(std::move(f));
  ImageButtonFree(std::move(mapPicture_));
  shownMap_.clear();
  mapShown_ = false;
}

void GameBrowserScreen::RefreshInformation() {
  SessionDescription d;
  bool parsed = false;
  if (!ReadDescription(d, parsed)) {
    BackToList();
    return;
  }
  info_ = d;
  SetText(nameField_.get(), PrintableText(d.gameName, sizeof d.gameName - 1));
  groupsValid_ = ColourGroupsRead(groups_);
  for (int i = 0; i < 16; ++i) SetText(playerLabels_[std::size_t(i)].get(), PlayerLabelText(groups_[i], groupsValid_));

  const std::string map = d.mapName;
  if (!mapShown_ || strcasecmp(map.c_str(), shownMap_.c_str()) != 0) {
    mapShown_ = true;
    shownMap_ = map;
    ImageButtonFree(std::move(mapPicture_));
    TextFieldFree(std::move(note_));
    if (map.empty()) {
      mapMaxPlayers_ = -1;
      note_ = Text(context_, 125, 335, BrowserString(77));
    } else {
      bool picture = false;
      if (MapNameIsPlain(map.c_str())) {
        const std::string path = "Data\\Maps\\" + map + ".Bmp";
        const char* resolved = ResolveDataPath(path.c_str());
        if (resolved && plat::FileExists(resolved)) {
          mapPicture_ = ImageButtonCreatePlaced(path.c_str(), context_.display, 0, 0, 343, 310, 18, 69, 18, 69, 1, 3, 0);
          picture = mapPicture_ != nullptr;
          if (mapPicture_) {
            mapPicture_->hoverEnabled = 0;
            ImageButtonSetAlwaysIn(*mapPicture_, 1);
          }
        }
      } else {
        ConsolePrintf("Warning: the game's map name \"%s\" is no plain map name; no aerial image is shown",
                      PrintableText(map.c_str(), 15).c_str());
      }
      mapMaxPlayers_ = int(d.playerLimit);
      if (picture) {
        const MapHeaderFacts facts = ReadMapFacts(map.c_str(), (d.mode & kModeDuel) ? MapMode::kDuel : MapMode::kMulti);
        if (facts.loads) mapMaxPlayers_ = facts.capacity;
      } else {
        note_ = Text(context_, 85, 335, BrowserString(12));
      }
    }
  }
  const int ping = g_lastPingRoundTrip == kNoRoundTrip ? -1 : int(g_lastPingRoundTrip);
  const GameInfoValues v = GameInfoText(d, mapMaxPlayers_, ping);
  const std::string* values[7] = {&v.kind, &v.map, &v.level, &v.inGame, &v.gameTime, &v.joinTime, &v.ping};
  for (int k = 0; k < 7; ++k) SetText(infoLabels_[std::size_t(2 * k + 1)].get(), *values[k]);
}

void GameBrowserScreen::BackToList() {
  NetConnection* c = context_.connection;
  if (c) {
    if (state_ == kLooking) {
      c->NetBrowseSessions();
      state_ = kEnumerating;
    }
    c->NetCloseSession();
    state_ = kIdle;
  }
  StartDetection();
  Force(infoPanel_.get(), false);
  Force(infoTitle_.get(), false);
  StartTransition(kPageList);
  FreeInformation();
}

// --- Joining and hosting ----------------------------------------------------------

void GameBrowserScreen::Join() {
  NetConnection* c = context_.connection;
  if (!c || state_ == kIdle || view_.selectedId == plat::NetGuid{}) return;
  const bool infoPage = page_ == kPageInfo;
  auto refuse = [&](int message, bool leave) {
    if (leave) {
      LeaveAndClose();
      StartDetection();
    }
    Prompt(message);
  };
  if (state_ != kLooking) {
    if (c->NetJoinSession(view_.selectedId) != plat::kNetOk) {
      Prompt(78);
      return;
    }
    state_ = kLooking;
  }
  SessionDescription d;
  bool parsed = false;
  ReadDescription(d, parsed);
  const JoinDecision decision = JoinCheck(d, parsed, LocalPlayers(), infoPage);
  if (decision.step == JoinStep::kRefuse) {
    refuse(decision.message, decision.leave);
    return;
  }
  if (decision.step == JoinStep::kTeamChoice) {
    OpenTeamChoice(d);
    return;
  }
  if (c->NetCreateLocalPlayer(FirstPlayerName().c_str()) == plat::kNetOk) {
    state_ = kPlaying;
    if (context_.ui) context_.ui->hostingFlag = 0;
    PostCode(context_.window, kCodeStartGame);
    return;
  }
  LeaveAndClose();
  Prompt(JoinFailureMessage(d, LocalPlayers()));
  StartDetection();
}

void GameBrowserScreen::OpenTeamChoice(const SessionDescription& d) {
  teamCount_ = std::clamp(int(d.teamCount), 2, 4);
  info_ = d;
  gameFull_ = TeamChoiceGameFull(d, LocalPlayers());
  groupsValid_ = ColourGroupsRead(groups_);
  const TeamNames names = groupsValid_ ? TeamChoiceNames(groups_) : TeamNames{};
  if (!TeamChoiceOpens(d, LocalPlayers(), names.listed)) return;
  const bool fromInfo = page_ == kPageInfo;
  if (!nameField_) nameField_ = Text(context_, 293, 16);
  TextFieldSetPos(*nameField_, 293, 16);
  for (auto& f : playerLabels_) TextFieldFree(std::move(f));
  int label = 0;
  for (int t = 0; t < 4; ++t)
    for (std::size_t n = 0; n < names.names[std::size_t(t)].size() && label < 16; ++n)
      playerLabels_[std::size_t(label++)] =
          Text(context_, kTeamHeaderX[t] + 9, 127 + 14 * int(n), names.names[std::size_t(t)][n]);
  static const char* kPanels[3] = {"Uis3_B0K.bmp", "Uis3_B0L.bmp", "Uis3_B0M.bmp"};
  static const char* kBars[3] = {"Uis3_B0H.bmp", "Uis3_B0I.bmp", "Uis3_B0J.bmp"};
  choicePanel_ = SlidingPanel(context_, kPanels[teamCount_ - 2], 637, 400, 640, 4, 2, 4, 30, 3, false);
  choiceBar_ = SlidingPanel(context_, kBars[teamCount_ - 2], 640, 96, -1, 480, -1, 383, 30, 3, false);
  choosing_ = 0;
  SetText(nameField_.get(), PrintableText(PlayerName(0).c_str(), 5));
  Force(title_.get(), false);
  Force(listPanel_.get(), false);
  Force(bottom_.get(), false);
  if (fromInfo) Force(infoPanel_.get(), false);
  StartTransition(kPageTeams);
}

void GameBrowserScreen::ChooseTeam(int team) {
  if (team > teamCount_) return;
  if (context_.ui) context_.ui->localPlayerTeam[choosing_] = team;
  ++choosing_;
  if (choosing_ < LocalPlayers()) {
    SetText(nameField_.get(), PrintableText(PlayerName(choosing_).c_str(), 5));
    return;
  }
  NetConnection* c = context_.connection;
  if (c && c->NetCreateLocalPlayer(FirstPlayerName().c_str()) == plat::kNetOk) {
    state_ = kPlaying;
    if (context_.ui) context_.ui->hostingFlag = 0;
    PostCode(context_.window, kCodeStartGame);
    return;
  }
  if (c) {
    c->NetBrowseSessions();
    c->NetCloseSession();
  }
  state_ = kIdle;
  StartDetection();
  Prompt(gameFull_ ? 79 : 80);
}

void GameBrowserScreen::Host() {
  UiData* ui = context_.ui;
  NetConnection* c = context_.connection;
  if (ui) {
    ui->hostingFlag = 1;
    if (!ui->gameName[0]) std::snprintf(ui->gameName, sizeof ui->gameName, "Game");
  }
  const int before = state_;
  const std::string game = ui ? std::string(ui->gameName) : std::string("Game");
  const std::uint32_t r = c ? c->NetHostSession(tcp_ ? kNetTypeTcp : kNetTypeIpx, game.c_str(),
                                                FirstPlayerName().c_str(), nullptr, 0)
                            : plat::kNetGeneric;
  if (r == plat::kNetOk) {
    state_ = kHosting;
    PostCode(context_.window, kCodeHostSetup);
    return;
  }
  if (tcp_)
    Prompt(before == kIdle ? 63 : 64);
  else
    Prompt(before == kIdle ? 61 : 62);
  if (c) c->NetCloseSession();
  state_ = kIdle;
  StartDetection();
}

// --- Events ------------------------------------------------------------------------

std::uint32_t GameBrowserScreen::OnLButtonDown(WParam w, LParam l) {
  for (auto* list : {&tipsList_, &tipsInfo_, &tipsTeams_, &tipsTcp_}) ResetTooltips(*list);
  if (ToOpenBox(BoxInput::kMouseDown, w, l)) return 0;
  if (page_ != kPageList && page_ != kPageInfo && page_ != kPageTeams) return 0;
  for (auto& a : areas_) a.Hit(l);
  for (auto& a : teamAreas_) a.Hit(l);
  titleArea_.Hit(l);
  if (page_ == kPageList && areas_[kAreaRows].IsHit()) GameListPress(view_, sessions_, MouseY(l));
  return 0;
}

std::uint32_t GameBrowserScreen::OnLButtonUp(WParam w, LParam l) {
  if (ToOpenBox(BoxInput::kMouseUp, w, l)) return 0;
  if (page_ == kPageTransition) return 0;
  if (page_ == kPageList && tcp_ && address_) {
    TextFieldClick(*address_, w, l);
    if (address_->active) return 0;
    TextFieldSetActive(*address_, 1, -1);
  }
  if (page_ == kPageRecent) {
    TextListHover(recentList_, w, l);
    const int row = recentList_.selected;
    recentList_.visible = 0;
    page_ = kPageList;
    if (row >= 0 && row < TextListCount(recentList_)) {
      const std::string chosen = recentTexts_[std::size_t(row)] == kLanEntry ? "" : recentTexts_[std::size_t(row)];
      SetText(address_.get(), chosen);
      if (address_) TextFieldSetActive(*address_, 1, int(chosen.size()));
      TcpSearch();
    }
    return 0;
  }
  int acting = -1;
  for (int i = 0; i < 8; ++i)
    if (areas_[std::size_t(i)].IsHit() && areas_[std::size_t(i)].Contains(MouseX(l), MouseY(l))) acting = i;
  int team = -1;
  for (int t = 0; t < 4; ++t)
    if (teamAreas_[std::size_t(t)].IsHit() && teamAreas_[std::size_t(t)].Contains(MouseX(l), MouseY(l))) team = t;
  for (auto& a : areas_) a.Clear();
  for (auto& a : teamAreas_) a.Clear();
  if (page_ == kPageTeams) {
    if (team >= 0) ChooseTeam(team + 1);
    if (acting == kAreaBack) PostCode(context_.window, kCodeBack);
    return 0;
  }
  if (acting < 0) return 0;
  const bool list = page_ == kPageList;
  switch (acting) {
    case kAreaRecent:
      if (list && tcp_) {
        page_ = kPageRecent;
        recentList_.visible = 1;
      }
      break;
    case kAreaUp:
      if (list) {
        GameListScrollUp(view_);
        RewriteRows();
      }
      break;
    case kAreaDown:
      if (list) {
        GameListScrollDown(view_, SessionListCount(sessions_));
        RewriteRows();
      }
      break;
    case kAreaInfo:
      if (list && view_.selected >= 0)
        OpenInformation();
      else if (page_ == kPageInfo)
        BackToList();
      break;
    case kAreaJoin: Join(); break;
    case kAreaHost: Host(); break;
    case kAreaBack: PostCode(context_.window, kCodeBack); break;
    default: break;
  }
  return 0;
}

std::uint32_t GameBrowserScreen::OnKeyDown(WParam key, LParam l) {
  if (ToOpenBox(BoxInput::kKeyDown, key, l)) return 0;
  if (key == plat::kKeyReturn && page_ == kPageList && tcp_ && address_ && address_->active) {
    TcpSearch();
  } else if (key == plat::kKeyEscape) {
    PostCode(context_.window, kCodeBack);
  } else if (key == plat::kKeyF1 + 11) {
    PostCode(context_.window, kCodeStartGame);
  } else if ((key == plat::kKeyLeft || key == plat::kKeyRight) && page_ == kPageList && tcp_ && address_ &&
             address_->active) {
    TextFieldKey(*address_, key, l);  // the caret; typing and Backspace come as characters
  }
  return 0;
}

std::uint32_t GameBrowserScreen::OnChar(WParam ch, LParam l) {
  for (auto* list : {&tipsList_, &tipsInfo_, &tipsTeams_, &tipsTcp_}) ResetTooltips(*list);
  if (page_ == kPageList && tcp_ && address_ && address_->active && ch != '\r' && ch != 27)
    TextFieldChar(*address_, ch, l);
  return 0;
}

std::uint32_t GameBrowserScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  paletteShown_ = false;
  return 0;
}

std::uint32_t GameBrowserScreen::OnMouseMove(WParam w, LParam l) {
  for (auto* list : {&tipsList_, &tipsInfo_, &tipsTeams_, &tipsTcp_}) ResetTooltips(*list);
  if (ToOpenBox(BoxInput::kMouseMove, w, l)) return 0;
  if (page_ == kPageRecent) TextListHover(recentList_, w, l);
  return 0;
}

std::uint32_t GameBrowserScreen::OnSysKeyDown(WParam key, LParam) {
  if (key == plat::kKeyF4) PostCode(context_.window, kCodeQuit);
  return 0;
}

std::uint32_t GameBrowserScreen::OnTimer(WParam w, LParam l) {
  if (w != 0 || l != 0) return 0;
  if (BoxOpen()) return Draw(0, 0);
  const std::uint32_t now = plat::TimeMs();
  if (state_ == kLooking && page_ == kPageInfo && (now - lastPing_ >= kPingMs || now < lastPing_)) {
    NetSendPing(0);
    lastPing_ = now;
  }
  if (firstFrame_) {
    firstFrame_ = false;
    StartDetection();
  }
  if (now - lastRefresh_ < kRefreshMs && now >= lastRefresh_) return Draw(0, 0);
  if (state_ != kEnumerating) {
    if (state_ == kLooking && page_ == kPageInfo) RefreshInformation();
  } else {
    Refresh();
  }
  lastRefresh_ = now;
  return Draw(0, 0);
}

void GameBrowserScreen::EndTransitions() {
  if (page_ != kPageTransition) return;
  auto end = [&] {
    page_ = pageTo_;
    pageFrom_ = pageTo_ = kPageTransition;
  };
  if (pageFrom_ == kPageNone) {
    if (FullyIn(listPanel_.get()) && FullyIn(title_.get()) && FullyIn(bottom_.get())) end();
  } else if (pageTo_ == kPageInfo) {
    if (FullyIn(infoPanel_.get())) end();
  } else if (pageFrom_ == kPageInfo && pageTo_ != kPageTeams) {
    if (FullyOut(infoPanel_.get())) end();
  } else if (pageTo_ == kPageTeams) {
    if (!choicePanel_) {
      end();
      return;
    }
    if (FullyIn(choicePanel_.get())) {
      end();
      return;
    }
    if (FullyIn(title_.get())) Force(title_.get(), false);
    if (title_ && title_->alwaysIn == 0 && FullyOut(title_.get())) Force(infoTitle_.get(), true);
    if (FullyIn(listPanel_.get())) Force(listPanel_.get(), false);
    if (FullyIn(infoPanel_.get())) Force(infoPanel_.get(), false);
    if (FullyOut(listPanel_.get()) && FullyOut(infoPanel_.get())) Force(choicePanel_.get(), true);
    if (FullyIn(bottom_.get())) Force(bottom_.get(), false);
    if (FullyOut(bottom_.get())) Force(choiceBar_.get(), true);
  }
}

std::uint32_t GameBrowserScreen::Draw(WParam, LParam) {
  MenuDisplay* display = context_.display;
  if (!active_) {
    paletteShown_ = false;
    return 0;
  }
  if (!display || !display->backBuffer) return 0;
  plat::Surface* back = display->backBuffer;
  if (!paletteShown_ && display->palette && display->primary) {
    display->primary->SetPalette(display->palette);
    paletteShown_ = true;
  }
  const bool transition = page_ == kPageTransition;
  if (background_ && transition && (pageFrom_ == kPageNone || pageTo_ == kPageTeams))
    ImageButtonUpdate(*background_);
  else
    SurfaceFill(back, 0, nullptr, 0);
  if (title_) ImageButtonUpdate(*title_);
  if (listPanel_ && page_ != kPageInfo) ImageButtonUpdate(*listPanel_);
  if (bottom_) ImageButtonUpdate(*bottom_);
  if (!(transition && pageTo_ == kPageTeams) && page_ != kPageTeams && page_ != kPageInfo &&
      !(transition && (pageTo_ == kPageInfo || pageFrom_ == kPageInfo)))
    for (auto& h : headers_)
      if (h) TextFieldDraw(*h);
  if (page_ != kPageInfo && page_ != kPageTeams && FullyIn(listPanel_.get())) {
    for (auto& r : rows_)
      if (r && !r->text.empty()) TextFieldDraw(*r);
    const int r = view_.selected - view_.first;
    if (view_.selected >= 0 && r >= 0 && r < kVisibleRows && bar_ && bar_->bitmap) {
      const plat::SurfaceRect source{0, 0, 527, 15};
      SurfaceBltFast(back, 52, 14 * (r + 4), bar_->bitmap.get(), &source);
    }
  }
  if (infoPanel_) ImageButtonUpdate(*infoPanel_);
  const bool infoTitle = page_ == kPageInfo || page_ == kPageTeams ||
                         (transition && (pageFrom_ == kPageInfo || pageTo_ == kPageInfo || pageTo_ == kPageTeams));
  if (infoTitle) {
    if (infoTitle_) ImageButtonUpdate(*infoTitle_);
  } else if (tcp_ && FullyIn(title_.get())) {
    if (address_) {
      if (!address_->active) TextFieldSetActive(*address_, 1, -1);
      TextFieldDraw(*address_);
    }
    TextListDraw(recentList_);
    if (recentList_.visible)
      for (auto& f : recentLabels_)
        if (f && !f->text.empty()) TextFieldDraw(*f);
  }
  if (page_ == kPageInfo) {
    if (mapPicture_)
      ImageButtonUpdate(*mapPicture_);
    else if (note_)
      TextFieldDraw(*note_);
    for (auto& f : infoLabels_)
      if (f) TextFieldDraw(*f);
  }
  if (choicePanel_) ImageButtonUpdate(*choicePanel_);
  if (choiceBar_) ImageButtonUpdate(*choiceBar_);
  if (page_ == kPageInfo || page_ == kPageTeams) {
    if (nameField_) TextFieldDraw(*nameField_);
    for (auto& f : playerLabels_)
      if (f && !f->text.empty()) TextFieldDraw(*f);
  }
  if (page_ == kPageTeams)
    for (int t = 0; t < teamCount_ && t < 4; ++t)
      if (teamHeaders_[std::size_t(t)]) TextFieldDraw(*teamHeaders_[std::size_t(t)]);
  if (BoxOpen()) {
    PanelPresentAt(*box_, back);
  } else if (page_ == kPageTeams) {
    DrawTooltips(tipsTeams_);
  } else if (page_ == kPageInfo) {
    DrawTooltips(tipsInfo_);
  } else if (page_ == kPageList) {
    DrawTooltips(tipsList_);
    if (tcp_) DrawTooltips(tipsTcp_);
  }
  MenuCursorDraw(cursor_.get());
  EndTransitions();
  FlipMenuDisplay(display);
  return 0;
}
