/*
 * Carries the hosting, listing and joining of a two-machine session, along with the panels, prompt
 * and tooltips around them. ListSessions hands found_ to the connection, LinkEnumCallback fills
 * it, and each timer call refreshes the listing and lets JoinFoundGame try the game found there.
 * Derived screens decide in Release what a click does and build their frames from the drawing
 * helpers. The flags listing_ and joined_ record what the connection is doing, and the destructor
 * relies on them to know whether a listing must be stopped.
 */
#include "game/frontend/screens/modem_serial/link_setup_screen.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "game/core/console/console_output.h"
#include "game/core/data/ui_record.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/frontend/widgets/tooltip.h"
#include "platform/display/cursor.h"
#include "platform/input/keys.h"

namespace {

constexpr int kCursorSteps = 100;

class ConnectionCalls final : public LinkCalls {
 public:
  // Keeps a reference, not a copy, so the connection has to outlive this object.
  explicit ConnectionCalls(NetConnection* connection) : c_(connection ? *connection : g_netConnection) {}
  std::uint32_t EnumSessions(int kind, NetEnumCallback callback, void* context) override {
    return c_.NetEnumSessions(kind, nullptr, 0, callback, context);
  }
  std::uint32_t HostSession(int kind, const char* sessionName, const char* playerName) override {
    return c_.NetHostSession(kind, sessionName, playerName, nullptr, 0);
  }
  std::uint32_t RefreshSessions() override { return c_.NetRefreshSessions(); }
  std::uint32_t JoinSession(const plat::NetGuid& instance) override { return c_.NetJoinSession(instance); }
  std::uint32_t CreateLocalPlayer(const char* playerName) override { return c_.NetCreateLocalPlayer(playerName); }
  std::uint32_t CloseSession() override { return c_.NetCloseSession(); }
  void StopListing() override { c_.NetStopEnumSessions(); }

 private:
  NetConnection& c_;
};

}  // namespace

std::unique_ptr<LinkCalls> ConnectionLinkCalls(NetConnection* connection) {
  return std::make_unique<ConnectionCalls>(connection);
}

bool LinkEnumCallback(const plat::NetSessionDesc* session, std::uint32_t*, std::uint32_t flags, void* context) {
  auto* found = static_cast<SessionDescription*>(context);
  if (!found) return false;
  if (session) {
    SessionDescriptionParse(found, *session);
    return true;
  }
  if (flags & kNetEnumTimedOut) return false;
  // The record alone is cleared: clearing 68 bytes, as the listing once did, wrote
  // over what lies behind the 64-byte record.
  static_assert(std::is_trivially_copyable_v<SessionDescription>);
  // Zeroing also empties the game name, which JoinFoundGame reads as no game known, so a session
  // from an earlier pass is not joined by mistake.
  std::memset(static_cast<void*>(found), 0, sizeof *found);
  return true;
}

// ShowCursor moves the count by one and returns the new value: from -1 it takes two calls, through
// 0 to 1. The step limit ends the loop even if the count never moves.
int RaiseCursorCountToOne() {
  int count = plat::CursorDisplayCount();
  for (int i = 0; i < kCursorSteps && count < 1; ++i) count = plat::ShowCursor(true);
  return count;
}

// The system hides the cursor only when the count is negative, so from 1 this takes two calls,
// through 0 to -1.
int LowerCursorCountBelowZero() {
  int count = plat::CursorDisplayCount();
  for (int i = 0; i < kCursorSteps && count >= 0; ++i) count = plat::ShowCursor(false);
  return count;
}

LinkSetupScreen::LinkSetupScreen(const ScreenContext& context, const Setup& setup, std::unique_ptr<LinkCalls> calls)
    : context_(context), setup_(setup), calls_(calls ? std::move(calls) : ConnectionLinkCalls(context.connection)) {
  // An empty record means no game found, and it must read so before the first timer call looks at
  // it.
  std::memset(static_cast<void*>(&found_), 0, sizeof found_);
  if (context_.ui) context_.ui->multiplayer = 1;
  // The result is kept so that the destructor kills the timer only if it was really started.
  timer_ = context_.window && plat::WindowSetTimer(context_.window, kTimerId, kTimerMs);
  if (!timer_) ConsolePrintf("No timer.");
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const PanelSpec& p = setup_.panels[i];
    panels_[i] = ImageButtonCreatePlaced((std::string(kUiArtFolder) + p.bitmap).c_str(), context_.display, 0, 0,
                                         p.width, p.height, p.fromX, p.fromY, p.toX, p.toY, kPanelSlideSteps,
                                         kPanelDelaySteps, 0);
    ImageButtonSetAlwaysIn(*panels_[i], 1);
  }
  cursor_ = CreateScreenCursor(context_.display);
  box_ = ModalBoxCreate(context_.window, context_.display, context_.sound);
  LoadSectionTooltips(setup_.tooltipSection, tips_, context_.display);
}

LinkSetupScreen::~LinkSetupScreen() {
  if (timer_) plat::WindowKillTimer(context_.window, kTimerId);
  // The connection keeps calling the listing's callback with this screen's record
  // while a listing runs: it ends with the screen.
  if (listing_ && !joined_) calls_->StopListing();
  MenuCursorFree(std::move(cursor_));
  for (auto& p : panels_) ImageButtonFree(std::move(p));
  box_.reset();
  FreeTooltips(tips_);
}

bool LinkSetupScreen::menuCursorShown() const { return cursor_ && cursor_->visible; }

void LinkSetupScreen::SetMenuCursorShown(bool shown) {
  if (cursor_) cursor_->visible = shown;
}

bool LinkSetupScreen::BoxOpen() const { return box_ && PanelIsOpen(*box_); }

std::string LinkSetupScreen::FirstPlayerName() const {
  if (!context_.ui) return "????";
  const char* name = context_.ui->playerNames[0];
  // The stored name may fill its field without a terminator, so the length is bounded by the
  // field's size.
  const std::string first(name, strnlen(name, sizeof context_.ui->playerNames[0]));
  return first.empty() ? "????" : first;
}

std::uint32_t LinkSetupScreen::ListSessions() {
  const std::uint32_t r = calls_->EnumSessions(setup_.kind, LinkEnumCallback, &found_);
  // Set only on success, so the destructor does not stop a listing that never began.
  if (r == plat::kNetOk) listing_ = true;
  return r;
}

std::uint32_t LinkSetupScreen::HostSession() {
  const std::uint32_t r = calls_->HostSession(setup_.kind, setup_.sessionName, FirstPlayerName().c_str());
  // Hosting ends any listing of the connection.
  if (r == plat::kNetOk) listing_ = false;
  return r;
}

void LinkSetupScreen::Failed(std::uint32_t result) {
  if (result == plat::kNetOk || result == kNetUserCancelled) return;
  // Recorded before the box opens, because ModalPromptBox does not return until the prompt is
  // closed.
  lastPrompt_ = setup_.unavailableText;
  if (box_) ModalPromptBox(*box_, setup_.unavailableText, false);
}

// Closing the session ends the listing too, so the flag is cleared and the destructor has nothing
// left to stop.
void LinkSetupScreen::Leave(int code) {
  calls_->CloseSession();
  listing_ = false;
  PostCode(context_.window, code);
}

void LinkSetupScreen::JoinFoundGame() {
  if (joined_ || found_.gameName[0] == 0) return;
  // A refused join keeps the record, so the next timer call tries again unless the listing has
  // cleared it by then.
  if (calls_->JoinSession(found_.instance) != plat::kNetOk) return;
  if (calls_->CreateLocalPlayer(FirstPlayerName().c_str()) == plat::kNetOk) {
    joined_ = true;
    PostCode(context_.window, kCodeStartGame);
    return;
  }
  // The session was joined but has no local player, so it is closed again; joined_ stays false and
  // the screen goes on.
  calls_->CloseSession();
  listing_ = false;
}

std::uint32_t LinkSetupScreen::OnLButtonDown(WParam w, LParam l) {
  ResetTooltips(tips_);
  if (BoxOpen()) PanelMouseDown(*box_, w, l);
  return 0;
}

std::uint32_t LinkSetupScreen::OnLButtonUp(WParam w, LParam l) {
  if (BoxOpen()) {
    PanelMouseUp(*box_, w, l);
    return 0;
  }
  // While a call runs, a click that reaches the screen (from a dialog's own loop) is
  // not taken as a second one.
  if (!busy_) Release(MouseX(l), MouseY(l));
  return 0;
}

std::uint32_t LinkSetupScreen::OnKeyDown(WParam key, LParam l) {
  if (BoxOpen()) {
    ModalBoxKeyDown(*box_, key, l);
    return 0;
  }
  // Reached only with no box open, so a key pressed in the prompt is not noted and its later
  // release does nothing here. The Escape that closes a prompt therefore does not leave the screen
  // as well.
  pressedHere_.Down(key);
  return 0;
}

// Esc and F12 act when the key pressed here is let go: acted on at the press, the key's
// release would reach the next screen.
std::uint32_t LinkSetupScreen::OnKeyUp(WParam key, LParam l) {
  if (BoxOpen()) {
    ModalBoxKeyUp(*box_, key, l);
    return 0;
  }
  if (!pressedHere_.Up(key)) return 0;
  if (key == plat::kKeyEscape) Leave(kCodeBack);
  if (key == plat::kKeyF1 + 11) Leave(kCodeStartGame);
  return 0;
}

std::uint32_t LinkSetupScreen::OnActivateApp(WParam active, LParam) {
  active_ = active != 0;
  return 0;
}

std::uint32_t LinkSetupScreen::OnMouseMove(WParam w, LParam l) {
  ResetTooltips(tips_);
  if (BoxOpen()) PanelMouseMove(*box_, w, l);
  return 0;
}

std::uint32_t LinkSetupScreen::OnTimer(WParam, LParam) {
  // Once a game is joined the timer only draws, which keeps a second join from starting before the
  // next screen takes over. The refresh comes first, so a session it reports can be joined in the
  // same call.
  if (!joined_) {
    calls_->RefreshSessions();
    JoinFoundGame();
  }
  return Draw(0, 0);
}

std::uint32_t LinkSetupScreen::OnModalResult1(WParam w, LParam l) {
  if (BoxOpen()) ModalBoxOnEvent(*box_, w, l);
  return 0;
}

std::uint32_t LinkSetupScreen::OnSysKeyDown(WParam key, LParam) {
  if (key == plat::kKeyF4) PostCode(context_.window, kCodeQuit);
  return 0;
}

bool LinkSetupScreen::DrawBackAndPanels(bool& allIn) {
  allIn = false;
  MenuDisplay* display = context_.display;
  if (!display || !display->backBuffer) return false;
  // When the fill fails the panels are not updated either, so their slide does not advance on a
  // frame that is not drawn.
  if (SurfaceFill(display->backBuffer, 0x000000, nullptr, 0) != kResultOk) {
    ConsolePrintf("Could not black out the background!");
    return false;
  }
  allIn = true;
  for (auto& p : panels_) {
    if (!p) continue;
    ImageButtonUpdate(*p);
    // One panel with steps left is enough to make allIn false; a missing panel is passed over and
    // does not hold it back.
    if (ImageButtonStepsToGo(*p) > 0) allIn = false;
  }
  return true;
}

void LinkSetupScreen::DrawTipsOrPrompt() {
  if (BoxOpen())
    PanelPresentAt(*box_, context_.display ? context_.display->backBuffer : nullptr);
  else
    DrawTooltips(tips_);
}

void LinkSetupScreen::Flip() { FlipMenuDisplay(context_.display); }
