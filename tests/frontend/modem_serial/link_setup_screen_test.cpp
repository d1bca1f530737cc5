// The modem and serial set-up screens over a recording stand-in for the network calls
// (and, where the line's failure is the point, over the program's own connection): the
// click areas at their inclusive bounds, the system cursor's count and the busy flag
// around each call, the prompt of a line this computer does not have, a listed game
// joined at the next timer call or frame, the keys, and the listing callback that
// clears its record and nothing behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/data/data_files.h"
#include "game/core/data/file_service.h"
#include "game/core/data/ui_record.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu/sprite_animator.h"
#include "game/frontend/screens/modem_serial/modem_setup_screen.h"
#include "game/frontend/screens/modem_serial/serial_setup_screen.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/ui_data.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/net/connection/net_connection.h"
#include "platform/display/cursor.h"
#include "platform/display/window.h"
#include "platform/input/inject.h"
#include "platform/input/keys.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/system/system.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

plat::LParam At(int x, int y) { return plat::LParam(std::uint32_t(x) | (std::uint32_t(y) << 16)); }

LinkSetupScreen* g_screen = nullptr;

// What the screen asked of the line, with the cursor's count, the busy flag and the
// menu cursor as they were during the call.
struct Call {
  std::string what;
  int cursorCount = 0;
  bool busy = false;
  bool menuCursor = false;
};

class RecordingCalls : public LinkCalls {
 public:
  std::vector<Call>* log = nullptr;
  std::uint32_t enumResult = plat::kNetOk, hostResult = plat::kNetOk, joinResult = plat::kNetOk,
                playerResult = plat::kNetOk;
  NetEnumCallback callback = nullptr;
  void* context = nullptr;

  std::uint32_t EnumSessions(int kind, NetEnumCallback cb, void* ctx) override {
    Note("enum " + std::to_string(kind));
    callback = cb;
    context = ctx;
    return enumResult;
  }
  std::uint32_t HostSession(int kind, const char* session, const char* player) override {
    Note("host " + std::to_string(kind) + " " + session + " " + player);
    return hostResult;
  }
  std::uint32_t RefreshSessions() override { return plat::kNetOk; }
  std::uint32_t JoinSession(const plat::NetGuid& instance) override {
    Note("join " + std::to_string(instance[0]));
    return joinResult;
  }
  std::uint32_t CreateLocalPlayer(const char* player) override {
    Note(std::string("player ") + player);
    return playerResult;
  }
  std::uint32_t CloseSession() override {
    Note("close");
    return plat::kNetOk;
  }
  void StopListing() override { Note("stop"); }

 private:
  void Note(const std::string& what) {
    if (log)
      log->push_back({what, plat::CursorDisplayCount(), g_screen && g_screen->busy(),
                      g_screen && g_screen->menuCursorShown()});
  }
};

// The screen's window: mouse, keys and the prompt's notifications go to the screen.
plat::LResult ScreenProc(plat::Window* w, std::uint32_t msg, plat::WParam wp, plat::LParam lp) {
  if (g_screen) {
    switch (msg) {
      case plat::kMsgKeyDown: return g_screen->OnKeyDown(wp, lp);
      case plat::kMsgKeyUp: return g_screen->OnKeyUp(wp, lp);
      case plat::kMsgLButtonDown: return g_screen->OnLButtonDown(wp, lp);
      case plat::kMsgLButtonUp: return g_screen->OnLButtonUp(wp, lp);
      case plat::kMsgMouseMove: return g_screen->OnMouseMove(wp, lp);
      case kMsgModalResult1: return g_screen->OnModalResult1(wp, lp);
      case plat::kMsgTimer: return g_screen->OnTimer(wp, lp);
      default: break;
    }
  }
  return plat::DefaultWindowProc(w, msg, wp, lp);
}

// The prompt's loop: each pass steps the clock; at pass 3 Esc is pressed, which
// answers a prompt and must not leave the screen.
int g_passes = 0;
void PromptPass() {
  plat::StepFixedClock();
  ++g_passes;
  if (g_passes == 3) plat::InjectKeyCode(plat::kKeyEscape, true);
  if (g_passes == 4) plat::InjectKeyCode(plat::kKeyEscape, false);
}

enum class Kind { kModem, kSerial };

class LinkSetupTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    plat::SetFixedClock(10, 1000);
    folder_ = plat::CurrentFolder();
    // The program's own pictures.
    ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
    g_fileService = CreateFileService();
    ASSERT_NE(g_fileService, nullptr);
    ASSERT_EQ(g_fileService->FileServiceAddFolder(TARVEX_TEST_GAME_DIR "/Data", nullptr, kFolderMustExist, nullptr),
              kResultOk);
    savedUi_ = g_pUiData;
    g_pUiData = &ui_;
    std::snprintf(ui_.playerNames[0], sizeof ui_.playerNames[0], "ABE");
    plat::WindowDesc desc;
    desc.proc = ScreenProc;
    window_ = plat::WindowCreate(desc);
    ASSERT_NE(window_, nullptr);
    display_ = MenuDisplayCreate(window_);
    ASSERT_EQ(MenuDisplaySetMode(display_.get(), 640, 480, 16), kResultOk);
    testsupport::CaptureConsole();
    g_passes = 0;
    SetModalFrameHook(PromptPass);
  }
  void TearDown() override {
    SetModalFrameHook(nullptr);
    Close();
    testsupport::StopCapturingConsole();
    MenuDisplayRelease(display_.get());
    display_.reset();
    plat::WindowDestroy(window_);
    plat::PumpWindowMessages();
    g_pUiData = savedUi_;
    if (g_fileService) g_fileService->Release();
    g_fileService = nullptr;
    plat::SetCurrentFolder(folder_);
    plat::SetFixedClock(0);
    TempHomeTest::TearDown();
  }

  ScreenContext Context() { return ScreenContext{window_, display_.get(), &sounds_, &ui_, nullptr}; }
  // A screen over the recording calls (or the calls given).
  LinkSetupScreen* Open(Kind kind, std::unique_ptr<LinkCalls> calls = nullptr) {
    Close();
    if (!calls) {
      auto recording = std::make_unique<RecordingCalls>();
      recording->log = &log_;
      calls_ = recording.get();
      calls = std::move(recording);
    }
    if (kind == Kind::kModem)
      screen_ = std::make_unique<ModemSetupScreen>(Context(), std::move(calls));
    else
      screen_ = std::make_unique<SerialSetupScreen>(Context(), std::move(calls));
    g_screen = screen_.get();
    return screen_.get();
  }
  void Close() {
    g_screen = nullptr;
    screen_.reset();
    calls_ = nullptr;
  }
  void Click(int x, int y) {
    screen_->OnLButtonDown(0, At(x, y));
    screen_->OnLButtonUp(0, At(x, y));
  }
  // The navigation codes waiting, taken.
  std::vector<int> Codes() {
    std::vector<int> codes;
    plat::Message m;
    for (int guard = 0; guard < 200 && plat::PeekWindowMessage(m); ++guard)
      if (m.message == kMsgChangeScreen) codes.push_back(int(m.lParam));
    return codes;
  }
  std::vector<std::string> What() const {
    std::vector<std::string> out;
    for (const Call& c : log_) out.push_back(c.what);
    return out;
  }
  static void SetCursorCount(int count) {
    while (plat::CursorDisplayCount() < count) plat::ShowCursor(true);
    while (plat::CursorDisplayCount() > count) plat::ShowCursor(false);
  }

  std::string folder_;
  plat::Window* window_ = nullptr;
  std::unique_ptr<MenuDisplay> display_;
  UiData ui_;
  UiData* savedUi_ = nullptr;
  SoundManager sounds_;
  std::unique_ptr<LinkSetupScreen> screen_;
  RecordingCalls* calls_ = nullptr;
  std::vector<Call> log_;
};

using Calls = std::vector<std::string>;
using CodeList = std::vector<int>;

// Each area at its inclusive bounds and one pixel past them: Back leaves, Dial and
// Join list sessions over their line, Answer and Host host their session with the
// first player's name and go on to the host set-up screen.
TEST_F(LinkSetupTest, TheClickAreasHoldTheirBounds) {
  struct Case {
    Kind kind;
    int x, y;
    Calls calls;
    CodeList codes;
  };
  const Calls none, modemList{"enum 4"}, modemHost{"host 4 ModemGame ABE"}, serialList{"enum 3"},
      serialHost{"host 3 SerialGame ABE"}, back{"close"};
  const Case cases[] = {
      {Kind::kModem, 600, 440, none, {}},         {Kind::kModem, 601, 440, back, {503}},
      {Kind::kModem, 638, 477, back, {503}},      {Kind::kModem, 639, 477, none, {}},
      {Kind::kModem, 601, 431, none, {}},         {Kind::kModem, 620, 478, none, {}},
      {Kind::kModem, 85, 24, modemList, {}},      {Kind::kModem, 175, 64, modemList, {}},
      {Kind::kModem, 84, 40, none, {}},           {Kind::kModem, 176, 40, none, {}},
      {Kind::kModem, 120, 23, none, {}},          {Kind::kModem, 120, 65, none, {}},
      {Kind::kModem, 85, 83, modemHost, {108}},   {Kind::kModem, 175, 123, modemHost, {108}},
      {Kind::kModem, 120, 124, none, {}},         {Kind::kSerial, 477, 50, none, {}},
      {Kind::kSerial, 478, 16, serialHost, {108}}, {Kind::kSerial, 609, 98, serialHost, {108}},
      {Kind::kSerial, 610, 50, none, {}},         {Kind::kSerial, 500, 15, none, {}},
      {Kind::kSerial, 500, 99, none, {}},         {Kind::kSerial, 30, 16, serialList, {}},
      {Kind::kSerial, 161, 98, serialList, {}},   {Kind::kSerial, 29, 50, none, {}},
      {Kind::kSerial, 162, 50, none, {}},         {Kind::kSerial, 601, 432, back, {503}},
      {Kind::kSerial, 600, 440, none, {}},        {Kind::kSerial, 638, 478, none, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.kind == Kind::kModem ? "modem " : "serial ") + std::to_string(c.x) + ", " +
                 std::to_string(c.y));
    Open(c.kind);
    log_.clear();
    Click(c.x, c.y);
    EXPECT_EQ(What(), c.calls);
    EXPECT_EQ(Codes(), c.codes);
    EXPECT_TRUE(screen_->lastPrompt().empty());
  }
}

// Around each call the modem screen raises the system cursor's count to at least 1,
// hides its own cursor and then lowers the count below 0; the serial screen moves the
// count by exactly one step each way and keeps its own cursor. The busy flag is set
// only during the call. Closed, the modem screen leaves the count below 0; the serial
// screen gives back the step its own cursor took.
TEST_F(LinkSetupTest, TheCursorCountsAndTheBusyFlagAroundACall) {
  struct Case {
    const char* name;
    Kind kind;
    int x, y;
    int before, during, after, closed;
    bool menuCursorDuring;
  };
  const Case cases[] = {
      {"modem dial from -1", Kind::kModem, 120, 40, -1, 1, -1, -1, false},
      {"modem dial from 3", Kind::kModem, 120, 40, 3, 3, -1, -1, false},
      {"modem answer from -2", Kind::kModem, 120, 100, -2, 1, -1, -1, false},
      {"modem answer from 0", Kind::kModem, 120, 100, 0, 1, -1, -1, false},
      {"serial host from -1", Kind::kSerial, 540, 50, -1, 0, -1, 0, true},
      {"serial host from 2", Kind::kSerial, 540, 50, 2, 3, 2, 3, true},
      {"serial join from -4", Kind::kSerial, 90, 50, -4, -3, -4, -3, true},
      {"serial join from 0", Kind::kSerial, 90, 50, 0, 1, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.kind);
    log_.clear();
    SetCursorCount(c.before);
    Click(c.x, c.y);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].cursorCount, c.during);
    EXPECT_TRUE(log_[0].busy);
    EXPECT_EQ(log_[0].menuCursor, c.menuCursorDuring);
    EXPECT_EQ(plat::CursorDisplayCount(), c.after);
    EXPECT_FALSE(screen_->busy());
    EXPECT_TRUE(screen_->menuCursorShown());
    Codes();
    Close();
    EXPECT_EQ(plat::CursorDisplayCount(), c.closed);
  }
  SetCursorCount(0);
}

// The four calls of the two screens: where they are clicked, what they ask of the
// line, the prompt of their failure and the network layer's line about it.
struct LineCall {
  const char* name;
  Kind kind;
  int x, y;
  const char* call;
  const char* prompt;
  const char* said;
};
const LineCall kLineCalls[] = {
    {"dial", Kind::kModem, 120, 40, "enum 4", "Modem play is not\navailable on this\ncomputer.",
     "ERROR: Modem connections are not available"},
    {"answer", Kind::kModem, 120, 100, "host 4 ModemGame ABE", "Modem play is not\navailable on this\ncomputer.",
     "ERROR: Modem connections are not available"},
    {"host", Kind::kSerial, 540, 50, "host 3 SerialGame ABE", "Serial cable play is\nnot available on\nthis computer.",
     "ERROR: Serial cable connections are not available"},
    {"join", Kind::kSerial, 90, 50, "enum 3", "Serial cable play is\nnot available on\nthis computer.",
     "ERROR: Serial cable connections are not available"},
};

// A call the line refuses shows the screen's OK prompt; Esc answers it without
// leaving; the screen stays usable: the next click calls again, and Esc afterwards
// leaves.
TEST_F(LinkSetupTest, AFailedCallShowsThePromptAndTheScreenStays) {
  for (const LineCall& c : kLineCalls) {
    SCOPED_TRACE(c.name);
    Open(c.kind);
    calls_->enumResult = calls_->hostResult = plat::kNetUnavailable;
    log_.clear();
    g_passes = 0;
    Click(c.x, c.y);
    EXPECT_EQ(screen_->lastPrompt(), c.prompt);
    EXPECT_GE(g_passes, 4) << "the prompt's loop ran until its Esc";
    EXPECT_EQ(What(), Calls{c.call});
    EXPECT_TRUE(Codes().empty());
    EXPECT_FALSE(screen_->busy());
    EXPECT_TRUE(screen_->menuCursorShown());
    g_passes = 0;
    Click(c.x, c.y);
    EXPECT_GE(g_passes, 4);
    EXPECT_EQ(What(), (Calls{c.call, c.call}));
    screen_->OnKeyDown(plat::kKeyEscape, 0);
    screen_->OnKeyUp(plat::kKeyEscape, 0);
    EXPECT_EQ(Codes(), CodeList{503});
  }
}

// Over the program's own connection the line's kinds are not on this computer (no
// modem, no serial port): the calls fail with the layer's "unavailable", which says
// why, the prompt shows, nothing is connected.
TEST_F(LinkSetupTest, TheProgramsConnectionHasNoModemOrSerialLine) {
  std::vector<std::string> said;
  plat::SetLogSink([&said](std::string_view line) { said.emplace_back(line); });
  NetConnection connection;
  for (const LineCall& c : kLineCalls) {
    SCOPED_TRACE(c.name);
    said.clear();
    Open(c.kind, ConnectionLinkCalls(&connection));
    g_passes = 0;
    Click(c.x, c.y);
    EXPECT_EQ(screen_->lastPrompt(), c.prompt);
    EXPECT_GE(g_passes, 4);
    EXPECT_EQ(connection.isConnected, 0);
    EXPECT_EQ(connection.enumerating, 0);
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&c](const std::string& l) { return l.rfind(c.said, 0) == 0; }));
  }
  Close();
  plat::SetLogSink(nullptr);
}

// A game heard while listing is joined at the next timer call, the screen's 300 ms
// timer and the shell's frame alike, with the first player's name ("????" without
// one); the game then starts, once. A player that cannot be made closes the session.
TEST_F(LinkSetupTest, AListedGameIsJoinedAtTheNextTick) {
  struct Case {
    const char* name;
    Kind kind;
    plat::WParam timer;
    const char* player;
    std::uint32_t playerResult;
    Calls calls;
    CodeList codes;
  };
  const Case cases[] = {
      {"modem frame", Kind::kModem, 0, "ABE", plat::kNetOk, {"join 7", "player ABE"}, {500}},
      {"modem timer", Kind::kModem, 5, "ABE", plat::kNetOk, {"join 7", "player ABE"}, {500}},
      {"serial timer, no name", Kind::kSerial, 5, "", plat::kNetOk, {"join 7", "player ????"}, {500}},
      {"serial, no player", Kind::kSerial, 0, "ABE", plat::kNetGeneric, {"join 7", "player ABE", "close"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::snprintf(ui_.playerNames[0], sizeof ui_.playerNames[0], "%s", c.player);
    Open(c.kind);
    calls_->playerResult = c.playerResult;
    Click(c.kind == Kind::kModem ? 120 : 90, 40);
    ASSERT_NE(calls_->callback, nullptr);
    // Nothing is joined while no game is known.
    screen_->OnTimer(c.timer, 0);
    log_.clear();
    // A pass begins (the record is cleared), hears a game and ends.
    SessionDescription game;
    std::snprintf(game.gameName, sizeof game.gameName, "BOB");
    std::snprintf(game.mapName, sizeof game.mapName, "Sun");
    plat::NetSessionDesc listed;
    listed.instance[0] = 7;
    listed.name = SessionDescriptionText(game);
    EXPECT_TRUE(calls_->callback(nullptr, nullptr, 0, calls_->context));
    EXPECT_TRUE(calls_->callback(&listed, nullptr, 0, calls_->context));
    EXPECT_FALSE(calls_->callback(nullptr, nullptr, kNetEnumTimedOut, calls_->context));
    EXPECT_STREQ(screen_->found().gameName, "BOB");
    EXPECT_TRUE(What().empty());
    screen_->OnTimer(c.timer, 0);
    EXPECT_EQ(What(), c.calls);
    EXPECT_EQ(Codes(), c.codes);
    if (c.codes.empty()) continue;
    // Joined, the game is not joined again before the next screen.
    screen_->OnTimer(5, 0);
    EXPECT_EQ(What(), c.calls);
  }
}

// Esc and F12 close the session first, and go back or start the game, when the key
// pressed on this screen is let go: the screen a key-down led to would otherwise take
// its key-up as a press of its own (the main menu goes back again on Esc's). A key let
// go that was pressed elsewhere does nothing. Alt+F4 quits at once.
TEST_F(LinkSetupTest, TheKeysCloseAndLeave) {
  struct Case {
    Kind kind;
    plat::WParam key;
    bool system, pressedHere;
    Calls calls;
    CodeList codes;
  };
  const plat::WParam esc = plat::kKeyEscape, f12 = plat::kKeyF1 + 11;
  const Case cases[] = {
      {Kind::kModem, esc, false, true, {"close"}, {503}},   {Kind::kModem, f12, false, true, {"close"}, {500}},
      {Kind::kModem, esc, false, false, {}, {}},            {Kind::kModem, plat::kKeyF4, true, true, {}, {502}},
      {Kind::kSerial, esc, false, true, {"close"}, {503}},  {Kind::kSerial, f12, false, true, {"close"}, {500}},
      {Kind::kSerial, f12, false, false, {}, {}},           {Kind::kSerial, plat::kKeyF4, true, true, {}, {502}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.kind)) + " key " + std::to_string(c.key) + (c.pressedHere ? "" : " let go"));
    Open(c.kind);
    log_.clear();
    if (c.system) {
      screen_->OnSysKeyDown(c.key, 0);
    } else {
      if (c.pressedHere) {
        screen_->OnKeyDown(c.key, 0);
        EXPECT_TRUE(What().empty());
        EXPECT_TRUE(Codes().empty());
      }
      screen_->OnKeyUp(c.key, 0);
    }
    EXPECT_EQ(What(), c.calls);
    EXPECT_EQ(Codes(), c.codes);
  }
}

// A listing still running when the screen closes is stopped: the connection would
// otherwise go on filling the record of a screen that is gone.
TEST_F(LinkSetupTest, AListingEndsWithItsScreen) {
  for (Kind kind : {Kind::kModem, Kind::kSerial}) {
    Open(kind);
    Click(kind == Kind::kModem ? 120 : 90, 40);
    log_.clear();
    Close();
    EXPECT_EQ(What(), Calls{"stop"});
    // Left by Back, nothing is left to stop.
    Open(kind);
    Click(kind == Kind::kModem ? 120 : 90, 40);
    Click(620, 450);
    log_.clear();
    Close();
    EXPECT_TRUE(What().empty());
  }
  Codes();
}

// The modem screen's panels slide in (40 steps of 20 ms after 2 of delay) and stay;
// its lights stay at their first frame; its timer 5 comes every 300 ms. Both screens set the record's multiplayer word.
TEST_F(LinkSetupTest, PanelsSlideInLightsStayAndTheTimerRuns) {
  ui_.multiplayer = 0;
  Open(Kind::kModem);
  EXPECT_EQ(ui_.multiplayer, 1);
  auto* modem = static_cast<ModemSetupScreen*>(screen_.get());
  std::vector<plat::WParam> timers;
  for (int frame = 0; frame < 100; ++frame) {
    plat::StepFixedClock();  // 10 ms
    screen_->Draw(0, 0);
    plat::Message m;
    while (plat::PeekWindowMessage(m))
      if (m.message == plat::kMsgTimer) timers.push_back(m.wParam);
    if (frame == 20)
      for (int i = 0; i < 3; ++i) EXPECT_GT(ImageButtonStepsToGo(*screen_->panel(i)), 0) << i;
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ImageButtonStepsToGo(*screen_->panel(i)), 0) << i;
  EXPECT_EQ(screen_->panel(0)->y, 0);
  EXPECT_EQ(screen_->panel(2)->y, 243);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(modem->light(i)->animator().paused());
    EXPECT_EQ(modem->light(i)->animator().frame(), 0);
  }
  // 1000 ms: three timer messages, all of timer 5.
  EXPECT_EQ(timers, (std::vector<plat::WParam>{5, 5, 5}));
  ui_.multiplayer = 0;
  Open(Kind::kSerial);
  EXPECT_EQ(ui_.multiplayer, 1);
}

// The listing callback of both screens: a listed game is read into the record; the
// call that ends a pass stops the listing and keeps the record; the call before a
// pass clears the record, all 64 bytes of it and not a byte behind it.
TEST(LinkEnumCallbackTest, ReadsClearsAndStops) {
  static_assert(sizeof(SessionDescription) == 64);
  struct Guarded {
    SessionDescription record;
    std::uint8_t behind[8];
  };
  for (auto callback : {ModemEnumCallback, SerialEnumCallback}) {
    Guarded g;
    std::memset(g.behind, 0xAB, sizeof g.behind);
    SessionDescription game;
    std::snprintf(game.gameName, sizeof game.gameName, "BOB");
    std::snprintf(game.mapName, sizeof game.mapName, "Sun");
    plat::NetSessionDesc listed;
    listed.instance[3] = 9;
    listed.name = SessionDescriptionText(game);
    EXPECT_TRUE(callback(&listed, nullptr, 0, &g.record));
    EXPECT_STREQ(g.record.gameName, "BOB");
    EXPECT_STREQ(g.record.mapName, "Sun");
    EXPECT_EQ(g.record.instance[3], 9);
    EXPECT_FALSE(callback(nullptr, nullptr, kNetEnumTimedOut, &g.record));
    EXPECT_STREQ(g.record.gameName, "BOB");
    EXPECT_TRUE(callback(nullptr, nullptr, 0, &g.record));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&g.record);
    for (std::size_t i = 0; i < sizeof g.record; ++i) EXPECT_EQ(bytes[i], 0) << i;
    for (std::uint8_t b : g.behind) EXPECT_EQ(b, 0xAB);
  }
}

}  // namespace
