// The chat's display: its four views, the printing family with its cut and line
// feed, the five recent lines and the personal push, hiding after a quiet time, the
// "chat" and "getname" commands and where the chat sits on the screen.
#include "game/net/chat/chat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/players.h"
#include "game/players/session/game_session.h"
#include "interface/player.h"
#include "platform/system/clock.h"
#include "tests/support/program/console_capture.h"

namespace {

// A recording stand-in for the screen module's views: each created view is a slot
// of its own (1 input, 2 messages, 3 personal, 4 full screen in creation order).
struct Screen {
  // One recorded screen call. numbers holds the integer arguments in the order they were passed,
  // text the command or the sent line. A create call is stored with view 0, because its slot is
  // not yet taken at that moment.
  struct Call {
    std::string what;
    int view = 0;
    std::string text;
    std::vector<int> numbers;
  };
  static inline std::vector<Call> calls;
  // Used for its addresses alone: view n is &storage[n] cast to View*, and the bytes behind it are
  // never read. created is raised before the address is taken, so slot 0 is never handed out.
  static inline char storage[8];
  static inline int created = 0;
  static inline int failAt = 0;  // 1-based view that fails to be made; 0 none
  // Turns a view pointer back into its slot number by comparing addresses. Null or a pointer that
  // is not from storage gives -1.
  static int Id(View* v) {
    for (int i = 0; i < 8; ++i)
      if (v == reinterpret_cast<View*>(&storage[i])) return i;
    return -1;
  }
  // The call is recorded before the failure check, so a failed creation also shows up in calls and
  // uses up its number: with failAt 3 the third call returns null and a further one would be view
  // 4.
  static View* Create(int x, int y, int w, int h, int z) {
    calls.push_back({"create", 0, "", {x, y, w, h, z}});
    if (++created == failAt) return nullptr;
    return reinterpret_cast<View*>(&storage[created]);
  }
  static View* On(View* v, int on) {
    calls.push_back({"on", Id(v), "", {on}});
    return v;
  }
  static void Rect(View* v, const int r[4]) { calls.push_back({"rect", Id(v), "", {r[0], r[1], r[2], r[3]}}); }
  static Result Data(View* v, const char* command, void*) {
    calls.push_back({"data", Id(v), command, {}});
    return kResultOk;
  }
  // The input line pointer is reduced to the word "input", so a test can see which view got one.
  // The colour is stored as a signed int, which is why the expected value is cast the same way.
  static Result Text(View* v, int bytes, int lines, int cw, int ch, TextInputLine* input, int, std::uint32_t colour) {
    calls.push_back({"text", Id(v), input ? "input" : "", {bytes, lines, cw, ch, int(colour)}});
    return kResultOk;
  }
  static Result Send(View* v, const char* text) {
    calls.push_back({"send", Id(v), text, {}});
    return kResultOk;
  }
  // The counter has to restart along with the calls, otherwise views made after a second Install
  // would not be numbered from 1 and failAt would count from the wrong view.
  static void Install() {
    calls.clear();
    created = 0;
    failAt = 0;
    g_screenApi = ScreenApi{};
    g_screenApi.ViewCreate = Create;
    g_screenApi.ViewOn = On;
    g_screenApi.ViewSetRect = Rect;
    g_screenApi.ViewSetData = Data;
    g_screenApi.ViewSetText = Text;
    g_screenApi.ViewSendText = Send;
  }
  // The texts sent to one view, in order.
  static std::vector<std::string> Sent(int view) {
    std::vector<std::string> out;
    for (const Call& c : calls)
      if (c.what == "send" && c.view == view) out.push_back(c.text);
    return out;
  }
  // The last "on" call of a view: 1 shown, 0 hidden, -1 none.
  static int LastOn(int view) {
    // Starting at -1 lets a test tell a view that was not touched from one that was hidden.
    int on = -1;
    for (const Call& c : calls)
      if (c.what == "on" && c.view == view) on = c.numbers[0];
    return on;
  }
  static std::vector<int> LastRect(int view) {
    std::vector<int> r;
    for (const Call& c : calls)
      if (c.what == "rect" && c.view == view) r = c.numbers;
    return r;
  }
};

enum { kInput = 1, kMessages = 2, kPersonal = 3, kFull = 4 };

class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hiding tests check exact borders, 14990 ms against 15000 ms, so time must not run on by
    // itself between a print and the check.
    plat::SetFixedClock(10, 100000);
    FreeCommandRegistry();
    testsupport::CaptureConsole();
    Screen::Install();
    g_textEntryMode = 0;
    g_chatMessagesShown = false;
    ASSERT_EQ(ChatInit(), kResultOk);
  }
  void TearDown() override {
    ChatShutdown();
    g_screenApi = ScreenApi{};
    g_textEntryMode = 0;
    g_chatMessagesShown = false;
    testsupport::StopCapturingConsole();
    FreeCommandRegistry();
    plat::SetFixedClock(0);
  }
  // Makes the views and drops the calls that made them, so a test sees just what its own steps
  // cause. The slot numbers stay valid because created is not reset.
  static void Views() {
    ASSERT_EQ(ChatCreateViews(), kResultOk);
    Screen::calls.clear();
  }
};

TEST_F(ChatTest, CreatesFourShadowedTextViewsAndTheInputLineIsInTheFirst) {
  // Character sizes unlike each other, set before the views are made, show that the text views
  // take width and height from the console settings and in that order.
  g_consoleSettings.char_w = 9;
  g_consoleSettings.char_h = 11;
  ASSERT_EQ(ChatCreateViews(), kResultOk);
  g_consoleSettings = ConsoleSettings{};
  std::vector<std::vector<int>> creates;
  std::vector<std::string> texts, datas;
  for (const auto& c : Screen::calls) {
    if (c.what == "create") creates.push_back(c.numbers);
    if (c.what == "text") {
      EXPECT_EQ(c.numbers, (std::vector<int>{16384, 128, 9, 11, int(0xff101010)}));
      texts.push_back(std::to_string(c.view) + c.text);
    }
    if (c.what == "data") datas.push_back(std::to_string(c.view) + c.text);
  }
  const int pri = ConsoleSettings{}.pri;
  // Each row is x, y, width, height and priority. The input line covers 465 to 480, and the
  // message and personal views share one starting place right below it.
  EXPECT_EQ(creates, (std::vector<std::vector<int>>{
                         {0, 465, 640, 15, pri}, {0, 480, 640, 95, pri}, {0, 480, 640, 95, pri}, {1, 1, 630, 470, pri}}));
  EXPECT_EQ(texts, (std::vector<std::string>{"1input", "2", "3", "4"}));
  EXPECT_EQ(datas, (std::vector<std::string>{"1S", "2S", "3S", "4S"}));
  EXPECT_NE(ChatInputView(), nullptr);
  EXPECT_NE(ChatMessageView(1), nullptr);
  // Index 0 is the message view and index 1 the personal view; anything from 2 on is out of range
  // and gives null.
  EXPECT_EQ(ChatMessageView(2), nullptr);
}

TEST_F(ChatTest, AFailedInputViewLeavesNoneAndALaterFailureStopsThere) {
  // Without the input view the whole creation reports an error, unlike a failure of a later view,
  // which still returns kResultOk.
  Screen::failAt = 1;
  EXPECT_NE(ChatCreateViews(), kResultOk);
  EXPECT_EQ(ChatInputView(), nullptr);
  // Printing without views still records the line.
  ChatPrintf("alone");
  EXPECT_STREQ(RecentChatLine(0, nullptr), "alone\n");
  EXPECT_TRUE(Screen::Sent(kMessages).empty());
  ChatShutdown();
  ASSERT_EQ(ChatInit(), kResultOk);

  // Restarts the view numbering, so that failAt 3 below means the third view of the new creation,
  // the personal one.
  Screen::Install();
  Screen::failAt = 3;
  EXPECT_EQ(ChatCreateViews(), kResultOk);
  EXPECT_NE(ChatInputView(), nullptr);
  EXPECT_NE(ChatMessageView(0), nullptr);
  EXPECT_EQ(ChatMessageView(1), nullptr);
  // The fourth view is missing although its own creation was not set to fail: making views ends at
  // the first failure.
  EXPECT_EQ(ChatFullScreenView(), nullptr);
}

TEST_F(ChatTest, EveryPrintIsCutTo254CharactersAndEndsInOneLineFeed) {
  Views();
  const std::string longLine(300, 'x');
  struct Case {
    const char* what;
    void (*print)(const char*);
    int view;
    // Whether the printed line enters the recent lines. Personal, full screen and announced lines
    // do not.
    bool recent;
  };
  const Case cases[] = {
      {"ChatPrintf", [](const char* t) { ChatPrintf("%s", t); }, kMessages, true},
      {"ChatShowReceived", [](const char* t) { ChatShowReceived(0, "%s", t); }, kMessages, true},
      {"ChatPrintPersonal", [](const char* t) { ChatPrintPersonal("%s", t); }, kPersonal, false},
      {"ChatPrintFull", [](const char* t) { ChatPrintFull("%s", t); }, kFull, false},
      {"ChatAnnounce", [](const char* t) { ChatAnnounce("%s", t); }, kMessages, false},
  };
  for (const Case& c : cases) {
    // Puts a known line at index 0. A print that keeps no record must leave "before" there, while
    // the others replace it.
    ChatPrintf("before");
    Screen::calls.clear();
    // The print above has already shown the chat, so the flag is cleared to prove that the tested
    // print shows it by itself.
    g_chatMessagesShown = false;
    c.print(longLine.c_str());
    const auto sent = Screen::Sent(c.view);
    ASSERT_EQ(sent.size(), 1u) << c.what;
    // 300 characters go in and 254 remain; the line feed comes after the cut, which makes 255
    // characters sent.
    EXPECT_EQ(sent[0], std::string(254, 'x') + "\n") << c.what;
    EXPECT_STREQ(RecentChatLine(0, nullptr), c.recent ? sent[0].c_str() : "before\n") << c.what;
    EXPECT_TRUE(ChatIsShown()) << c.what;
  }
  // A text the chat built itself is never a format.
  Screen::calls.clear();
  // Used as a format, this text would ask for arguments that were not passed. It must arrive
  // unchanged apart from the line feed.
  ChatPrintText("100%s %d done");
  EXPECT_EQ(Screen::Sent(kMessages), std::vector<std::string>{"100%s %d done\n"});
}

TEST_F(ChatTest, APersonalLinePushedOutOfTheFiveRecentMovesToThePersonalView) {
  Views();
  ChatShowReceived(1, "BOB: meet at the %s", "bridge");
  bool personal = false;
  ASSERT_STREQ(RecentChatLine(0, &personal), "BOB: meet at the bridge\n");
  EXPECT_TRUE(personal);
  // The personal line starts at index 0 and moves up by one with each print. After four prints it
  // is at index 4, the last of the five places, and the fifth print pushes it out to the personal
  // view.
  for (int i = 1; i <= 5; ++i) {
    ChatPrintf("line %d", i);
    EXPECT_EQ(Screen::Sent(kPersonal).empty(), i < 5) << i;
  }
  EXPECT_EQ(Screen::Sent(kPersonal), std::vector<std::string>{"BOB: meet at the bridge\n"});
  EXPECT_STREQ(RecentChatLine(0, &personal), "line 5\n");
  EXPECT_FALSE(personal);
  EXPECT_STREQ(RecentChatLine(4, nullptr), "line 1\n");
  // Lines that were not personal leave without a trace.
  for (int i = 6; i <= 10; ++i) ChatPrintf("line %d", i);
  EXPECT_EQ(Screen::Sent(kPersonal).size(), 1u);
  EXPECT_EQ(RecentChatLine(5, nullptr), nullptr);
}

TEST_F(ChatTest, TheViewsHideAfterFifteenQuietSecondsOnlyWhenTheChatDoesNotStayOpen) {
  Views();
  struct Case {
    const char* what;
    const char* command;  // run before the print
    int mode;             // text-input mode while waiting
    int waitMs;
    bool hidden;
  };
  const Case cases[] = {
      {"stays open (the default)", "", 0, 60000, false},
      {"quick on, 15 s", "chat quick on", 0, 15000, true},
      {"quick on, 14.99 s", "chat quick on", 0, 14990, false},
      {"quick on, the console has the keys", "chat quick on", 1, 60000, false},
      {"quick off again", "chat quick off", 0, 60000, false},
  };
  for (const Case& c : cases) {
    // Undoes the "quick on" of the case before, so that the first case really runs with the chat
    // staying open.
    ExecuteCommandLine("chat quick off");
    if (*c.command) ExecuteCommandLine(c.command);
    ChatPrintf("hello");
    // Set after the commands and the print, because the chat commands change the mode themselves.
    g_textEntryMode = c.mode;
    // Forgets the calls that showed the views, so -1 below means that the automatic hiding touched
    // nothing.
    Screen::calls.clear();
    plat::SleepMs(std::uint32_t(c.waitMs));
    ChatAutoHide();
    EXPECT_EQ(ChatIsShown(), !c.hidden) << c.what;
    // Hiding takes all four views together; a case that does not hide must not switch a single
    // one.
    for (int v : {kInput, kMessages, kPersonal, kFull}) EXPECT_EQ(Screen::LastOn(v), c.hidden ? 0 : -1) << c.what;
    if (c.hidden) EXPECT_EQ(g_textEntryMode, 0) << c.what;
  }
}

TEST_F(ChatTest, QuickChatClosesTheInputLineWhenALineIsSent) {
  Views();
  ExecuteCommandLine("chat quick on");
  EXPECT_EQ(g_textEntryMode, 2);
  // The carriage return ends the line and sends it; that, not the passing of time, closes the
  // input line.
  for (char c : std::string("hi\r")) ChatKeyInput(std::uint8_t(c));
  EXPECT_EQ(g_textEntryMode, 0);
  EXPECT_EQ(Screen::LastOn(kInput), 0);
  // Just the input line is gone at this point. The messages stay until the 15 seconds are over.
  EXPECT_TRUE(ChatIsShown());
  plat::SleepMs(15000);
  ChatAutoHide();
  EXPECT_FALSE(ChatIsShown());
}

TEST_F(ChatTest, TheChatCommandSwitchesTheInputModeAndPlacesTheViews) {
  Views();
  struct Case {
    const char* line;
    int modeBefore;
    int mode;
    // "quick" and staying open are opposites: "quick on" gives false and "quick off" gives true.
    // With no word or an unknown one after "quick" the setting flips, here from true to false.
    bool staysOpen;
    // Whether the command laid out the views, seen by the input view being switched on and the
    // full screen view off.
    bool placed;
    bool usage = false;
  };
  // Each case starts with the chat staying open.
  const Case cases[] = {
      {"chat", 0, 2, true, true},
      {"chat", 2, 0, true, false},  // the second call leaves the views on screen
      {"chat on", 0, 2, true, true},
      {"chat off", 2, 0, false, false},
      {"chat quick", 0, 2, false, true},  // toggles
      {"chat quick on", 0, 2, false, true},
      {"chat quick off", 0, 2, true, true},
      {"chat quick maybe", 0, 2, false, true},
      {"chat maybe", 0, 0, true, false, true},
      {"chat on now", 2, 2, true, true},
  };
  for (const Case& c : cases) {
    // Makes the chat stay open, but also opens the input mode, so modeBefore has to be set after
    // it and the recorded calls cleared after both.
    ExecuteCommandLine("chat quick off");
    g_textEntryMode = c.modeBefore;
    Screen::calls.clear();
    testsupport::ClearConsoleLines();
    ExecuteCommandLine(c.line);
    EXPECT_EQ(g_textEntryMode, c.mode) << c.line;
    EXPECT_EQ(ChatStaysOpen(), c.staysOpen) << c.line;
    EXPECT_EQ(Screen::LastOn(kInput), c.placed ? 1 : -1) << c.line;
    EXPECT_EQ(Screen::LastOn(kFull), c.placed ? 0 : -1) << c.line;
    // Nobody is driving here, so the input line takes the low place, 15 rows from 450 to 464.
    if (c.placed) EXPECT_EQ(Screen::LastRect(kInput), (std::vector<int>{0, 450, 639, 464})) << c.line;
    // Just "chat maybe" prints the usage, and it changes neither the mode nor the staying open. An
    // extra word, as in "chat on now", is ignored.
    EXPECT_EQ(testsupport::ConsoleSaid("Usage: chat [on|off|quick(on|off)]"), c.usage) << c.line;
  }
}

TEST_F(ChatTest, TheChatSitsHighWhileLocalPlayerZeroDrivesInARunningGame) {
  Views();
  LocalPlayer player(0);
  g_localPlayers[0] = &player;
  auto game = std::make_unique<GameSession>();
  g_currentGame = game.get();
  struct Case {
    const char* what;
    // 0 means that the player sits in no vehicle.
    std::uint32_t vehicle;
    std::int32_t state;
    int y;
  };
  const Case cases[] = {
      {"driving in a running game", 7, kSessionRunning, 80},
      {"in the bunker", 0, kSessionRunning, 450},
      {"driving while the game is built", 7, kSessionBuilding, 450},
  };
  for (const Case& c : cases) {
    player.vehicle = c.vehicle;
    game->state = c.state;
    Screen::calls.clear();
    ChatShowMessages();
    const int y = c.y;
    // The message view reaches from 48 rows above y down to y: rows 32 to 80 while driving, 402 to
    // 450 otherwise.
    EXPECT_EQ(Screen::LastRect(kMessages), (std::vector<int>{0, y - 48, 639, y})) << c.what;
    // The personal view ends one row above the message view, so the two do not overlap: with y at
    // 80 it covers rows 7 to 31.
    EXPECT_EQ(Screen::LastRect(kPersonal), (std::vector<int>{0, y - 73, 638, y - 49})) << c.what;
    EXPECT_EQ(Screen::LastOn(kMessages), 1) << c.what;
    EXPECT_EQ(Screen::LastOn(kFull), 0) << c.what;
    EXPECT_EQ(ChatY(), y) << c.what;
  }
  // The global pointers are cleared before the session is freed and the player leaves scope, so
  // later tests do not find dangling ones.
  g_currentGame = nullptr;
  game.reset();
  player.vehicle = 0;
  g_localPlayers[0] = nullptr;
}

TEST_F(ChatTest, ResetClearsEveryViewAndGetnameNamesThisMachine) {
  Views();
  ChatReset();
  std::vector<std::string> cleared;
  for (const auto& c : Screen::calls)
    if (c.what == "data") cleared.push_back(std::to_string(c.view) + c.text);
  // A reset sends the command "C" once to each view, in creation order.
  EXPECT_EQ(cleared, (std::vector<std::string>{"1C", "2C", "3C", "4C"}));

  // Without a local player there is no name to give, so the command must not print the line.
  ExecuteCommandLine("getname");
  EXPECT_FALSE(testsupport::ConsoleSaid("This machine is"));
  LocalPlayer player(0);
  Participant participant;
  // Five bytes take the ending zero along with the four letters.
  std::memcpy(participant.name, "BOBX", 5);
  player.participant = &participant;
  g_localPlayers[0] = &player;
  ExecuteCommandLine("getname");
  EXPECT_TRUE(testsupport::ConsoleSaid("This machine is BOBX"));
  // The participant is a local of this test, so both links to it are cut before it goes out of
  // scope.
  player.participant = nullptr;
  g_localPlayers[0] = nullptr;
}

}  // namespace
