// The game browser of the network menus (TCP/IP or the local network): the games the
// listing finds, in rows of 24 with a selection bar; for TCP/IP a host address field
// and the ten hosts used last; a game's information page (its players, kind, map with
// its aerial picture, times and the round trip to its host), joined to look; the team
// choice of a team game; joining to play, and hosting a new game.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/list.h"
#include "game/frontend/browser_list/game_rows.h"
#include "game/frontend/browser_list/session_list.h"
#include "game/frontend/screens/box_screen.h"
#include "game/frontend/screens/screen_factory.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/list_box.h"

struct MenuCursor;
struct TextField;

class GameBrowserScreen : public BoxScreen {
 public:
  explicit GameBrowserScreen(const ScreenContext& context);
  ~GameBrowserScreen() override;

  std::uint32_t OnLButtonDown(WParam, LParam) override;
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnChar(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam, LParam) override;
  std::uint32_t OnMouseMove(WParam, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  std::uint32_t OnTimer(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

  // Pages and connection states.
  enum Page { kPageNone = 0, kPageList = 1, kPageTransition = 2, kPageRecent = 3, kPageInfo = 4, kPageTeams = 5 };
  enum State { kIdle = 0, kEnumerating = 1, kLooking = 2, kPlaying = 3, kHosting = 4 };

  // For tests.
  int page() const { return page_; }
  int state() const { return state_; }
  const SessionList& sessions() const { return sessions_; }
  const GameListView& view() const { return view_; }
  const RecentHostList& recentHosts() const { return recent_; }

 private:
  bool Tcp() const { return tcp_; }
  void Prompt(int message);
  void StartDetection();
  void Refresh();
  void RewriteRows();
  void TcpSearch();
  void RebuildRecentLabels();
  void OpenInformation();
  void RefreshInformation();
  void BackToList();
  void Join();
  void OpenTeamChoice(const SessionDescription& d);
  void ChooseTeam(int team);
  void Host();
  void LeaveAndClose();
  void StartTransition(int to);
  void EndTransitions();
  void FreeInformation();
  bool ReadDescription(SessionDescription& out, bool& parsed);
  int LocalPlayers() const;
  std::string FirstPlayerName() const;
  std::string PlayerName(int i) const;

  ScreenContext context_;
  bool tcp_ = true;
  int page_ = kPageTransition, pageFrom_ = kPageNone, pageTo_ = kPageList;
  int state_ = kIdle;
  SessionList sessions_;
  RecentHostList recent_;
  std::string hostAddress_;
  GameListView view_;
  int shownCount_ = 0;  // the entries the rows were last written from
  std::uint32_t lastRefresh_ = 0, lastPing_ = 0;
  bool firstFrame_ = true;
  int teamCount_ = 4, choosing_ = 0;
  bool gameFull_ = false;
  ColourGroupData groups_[kColourGroupCount];
  bool groupsValid_ = false;
  std::string shownMap_;
  bool mapShown_ = false;
  int mapMaxPlayers_ = -1;
  SessionDescription info_;
  bool protocolMessageShown_ = false;
  bool active_ = true, paletteShown_ = false;

  std::unique_ptr<ImageButton> background_, title_, listPanel_, bottom_, infoPanel_, infoTitle_, bar_, choicePanel_,
      choiceBar_, mapPicture_;
  std::unique_ptr<TextField> address_;
  std::array<std::unique_ptr<TextField>, 7> headers_;
  std::array<std::unique_ptr<TextField>, kVisibleRows> rows_;
  std::array<std::unique_ptr<TextField>, 4> teamHeaders_;
  std::unique_ptr<TextField> nameField_, note_;
  std::array<std::unique_ptr<TextField>, 16> playerLabels_;
  std::array<std::unique_ptr<TextField>, 14> infoLabels_;
  TextList recentList_;
  std::array<std::string, 11> recentTexts_;
  std::array<const char*, 12> recentPointers_{};
  std::array<std::unique_ptr<TextField>, 11> recentLabels_;
  std::unique_ptr<MenuCursor> cursor_;
  ListHead tipsList_, tipsInfo_, tipsTeams_, tipsTcp_;
  std::array<HotSpot, 8> areas_;  // A to H
  std::array<HotSpot, 4> teamAreas_;
  HotSpot titleArea_;
};
