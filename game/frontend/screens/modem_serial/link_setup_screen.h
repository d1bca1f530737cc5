// What the modem and the serial set-up screens share: two machines joined by one line,
// one side hosting a session and going on to the host set-up screen, the other listing
// sessions and joining the first one found. Three panels slide in and stay; a click
// area (bounds inclusive, tested at the release) hosts, another lists, a third goes
// back. While a listing runs, every timer call (the screen's 300 ms timer and the
// shell's frame alike) refreshes it and joins a game as soon as one is known, which
// starts the game. A line kind that this computer does not have answers the call with
// a failure: the screen then says so in an OK prompt and stays as it was. Esc and F12
// act when let go.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/list.h"
#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/screens/screen_factory.h"
#include "game/net/connection/net_connection.h"
#include "game/net/connection/session_description.h"

struct ImageButton;
struct MenuCursor;
struct ModalBox;

// The network calls the screens make: the program's connection, or a test's own.
class LinkCalls {
 public:
  virtual ~LinkCalls() = default;
  virtual std::uint32_t EnumSessions(int kind, NetEnumCallback callback, void* context) = 0;
  virtual std::uint32_t HostSession(int kind, const char* sessionName, const char* playerName) = 0;
  virtual std::uint32_t RefreshSessions() = 0;
  virtual std::uint32_t JoinSession(const plat::NetGuid& instance) = 0;
  virtual std::uint32_t CreateLocalPlayer(const char* playerName) = 0;
  virtual std::uint32_t CloseSession() = 0;
  // Ends a listing without closing anything else.
  virtual void StopListing() = 0;
};
// The calls on a connection (the program's one when null).
std::unique_ptr<LinkCalls> ConnectionLinkCalls(NetConnection* connection);

// The listing callback of both screens: a listed session is read into the context (a
// SessionDescription) and the listing goes on; the call that ends a pass stops it; the
// call before a new pass clears the context's record, and only that record.
bool LinkEnumCallback(const plat::NetSessionDesc* session, std::uint32_t* timeOut, std::uint32_t flags,
                      void* context);

// The system cursor's show count: raised to at least 1 / lowered below 0 (each bounded
// to 100 steps); both answer the count.
int RaiseCursorCountToOne();
int LowerCursorCountBelowZero();

class LinkSetupScreen : public MenuScreen {
 public:
  struct PanelSpec {
    const char* bitmap;
    int width, height, fromX, fromY, toX, toY;
  };
  struct Area {
    int left, top, right, bottom;  // inclusive
    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  };
  struct Setup {
    int kind;                     // the connection kind of the line
    const char* sessionName;      // the session this side hosts
    const char* tooltipSection;
    const char* unavailableText;  // the OK prompt of a failed call
    std::array<PanelSpec, 3> panels;
  };
  static constexpr Area kBackArea{601, 432, 638, 477};
  static constexpr std::uintptr_t kTimerId = 5;
  static constexpr std::uint32_t kTimerMs = 300;
  static constexpr int kPanelSlideSteps = 40, kPanelDelaySteps = 2;

  ~LinkSetupScreen() override;

  std::uint32_t OnLButtonDown(WParam, LParam) override;
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnKeyUp(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam active, LParam) override;
  std::uint32_t OnMouseMove(WParam, LParam) override;
  std::uint32_t OnTimer(WParam, LParam) override;
  std::uint32_t OnModalResult1(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

  // For tests.
  bool busy() const { return busy_; }
  const SessionDescription& found() const { return found_; }
  // The text of the last prompt shown; empty when none was.
  const std::string& lastPrompt() const { return lastPrompt_; }
  bool timerStarted() const { return timer_; }
  const ImageButton* panel(int i) const { return panels_[std::size_t(i)].get(); }
  bool menuCursorShown() const;

 protected:
  LinkSetupScreen(const ScreenContext& context, const Setup& setup, std::unique_ptr<LinkCalls> calls);

  // A release outside an open prompt.
  virtual void Release(int x, int y) = 0;

  // The steps of the screens' calls.
  std::uint32_t ListSessions();
  std::uint32_t HostSession();
  // Shows the prompt of a failed call (a cancel by the player says nothing).
  void Failed(std::uint32_t result);
  void Leave(int code);
  void SetMenuCursorShown(bool shown);
  bool BoxOpen() const;
  // Fills the back buffer black (saying so when it cannot) and draws the panels: false
  // when the frame cannot be drawn; `allIn` tells whether all three are fully in.
  bool DrawBackAndPanels(bool& allIn);
  // The tooltips, or the open prompt in their place.
  void DrawTipsOrPrompt();
  void Flip();

  ScreenContext context_;
  Setup setup_;
  std::unique_ptr<LinkCalls> calls_;
  std::array<std::unique_ptr<ImageButton>, 3> panels_;
  std::unique_ptr<MenuCursor> cursor_;
  std::unique_ptr<ModalBox> box_;
  ListHead tips_;
  SessionDescription found_;
  std::string lastPrompt_;
  bool active_ = true;
  bool busy_ = false;
  bool timer_ = false;
  bool listing_ = false;  // a listing of this screen runs on the connection
  bool joined_ = false;   // a game was joined and its start posted
  ReleaseOfKeyPressedHere pressedHere_;  // Esc and F12 act on their release

 private:
  void JoinFoundGame();
  std::string FirstPlayerName() const;
};
