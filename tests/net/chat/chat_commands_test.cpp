// Typed chat lines in a game of named players: the prefix language, open lines,
// whispers, team and group lines and what goes out for them, the input line's keys,
// history and name completion, and "pos".
#include "game/net/chat/chat_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/net/chat/chat.h"
#include "game/net/chat/chat_input.h"
#include "game/net/chat/chat_names.h"
#include "game/net/chat/chat_messages.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/world/map/map_load.h"
#include "tests/net/chat/chat_fixture.h"
#include "tests/support/fakes/stub_vehicle.h"

namespace {

using namespace chat_fixture;

int s_pauses = 0;
Result PauseCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  ++s_pauses;
  return kResultOk;
}

class ChatCommandsTest : public ChatGameTest {};

TEST_F(ChatCommandsTest, ThePrefixRunIsComparedWholeWithEverySlashFormAndItsBackslashTwin) {
  struct Case {
    const char* line;
    int kind;
    int skip;
  };
  const Case cases[] = {
      {"hello", 1, 0},       {"//", 2, 2},          {"  // text", 2, 4},   {"\\\\ text", 2, 2},
      {"'wave", 3, 1},       {"/'wave bob", 4, 2},  {"\\'wave", 4, 2},     {"/1=bob", 5, 3},
      {"/2=bob", 6, 3},      {"\\2=bob", 6, 3},     {"/1 hi", 7, 2},       {"/2 hi", 8, 2},
      {"\\1 hi", 7, 2},      {"/bob hi", 9, 1},     {"\\bob hi", 9, 1},    {"/?", 10, 0},
      {"\\?", 10, 0},        {"//?", 11, 0},        {"/1?", 12, 0},        {"/2?", 13, 0},
      {"?", 14, 0},          {"'?", 22, 0},         {"/12 hi", 1, 0},      {"?/", 1, 0},
      {"//1", 1, 0},         {"", 1, 0},
      // A slash form and its twin are whole runs: mixed, they are an ordinary line.
      {"/\\ text", 1, 0},     {"\\/?", 1, 0},        {"\\/'wave", 1, 0},
  };
  for (const Case& c : cases) {
    int skip = -1;
    EXPECT_EQ(ChatClassifyPrefix(c.line, &skip), c.kind) << c.line;
    EXPECT_EQ(skip, c.skip) << c.line;
  }
  // A run that begins exactly one player's name is that player's: with a player
  // called ?? the help listing's "?" is an ordinary line.
  Name(3, "??", 3, 0, 13);
  ChatRebuildNames();
  EXPECT_EQ(ChatClassifyPrefix("?", nullptr), 1);
  EXPECT_EQ(ChatClassifyPrefix("/?", nullptr), 10);
}

TEST_F(ChatCommandsTest, AnOpenLineGoesToThePlayerNamedWholeAndAWhisperToTheOnePlayerItBegins) {
  struct Case {
    const char* what;
    bool withBolt;  // BOLT is in the game
    const char* line;
    std::vector<Sent> sent;
    std::string shown;  // the newest line of the message view
  };
  const Case cases[] = {
      {"a line to everybody", true, "hello all", {{Group(), "ALF", "", "hello all\n", 0}}, "\x03" "a(ALF) hello all"},
      {"the first word BOB", true, "bob meet me", {{Group(), "ALF", "BOB", "meet me\n", 0}},
       "\x03" "a(ALF) To \x03" "cBOB\x03" "a: meet me"},
      {"the first word bo is no name", true, "bo meet me", {{Group(), "ALF", "", "bo meet me\n", 0}},
       "\x03" "a(ALF) bo meet me"},
      {"/bo with BOB and BOLT", true, "/bo psst", {}, "Sorry, couldn't read name"},
      {"/bo with BOB alone", false, "/bo psst", {{7, "ALF", "BOB", "psst\n", 1}},
       "\x03" "a(ALF) Whispers to \x03" "cBOB\x03" "a: psst"},
      {"a backslash whisper", true, "\\bolt  psst", {{9, "ALF", "BOLT", "psst\n", 1}},
       "\x03" "a(ALF) Whispers to \x03" "dBOLT\x03" "a: psst"},
      {"a whisper to nobody", true, "/zed psst", {}, "Sorry, couldn't read name"},
      {"/12 is an ordinary line", true, "/12 go", {{Group(), "ALF", "", "/12 go\n", 0}}, "\x03" "a(ALF) /12 go"},
      {"pos in a game without a local player", true, "pos", {{Group(), "ALF", "", "pos \n", 0}},
       "\x03" "a(ALF) pos"},
  };
  for (const Case& c : cases) {
    Name(1, c.withBolt ? "BOLT" : "CAT", 3, 1, 9);
    g_netSendLog.clear();
    Type(c.line);
    EXPECT_EQ(SentLines(), c.sent) << c.what;
    EXPECT_EQ(Newest(), c.shown) << c.what;
  }
}

TEST_F(ChatCommandsTest, TeamAndGroupLinesGoToTheirMembersAndTheDefaultTargetToggles) {
  PlayAs(2);  // ALF on team 0 with BOB
  Type("//");
  EXPECT_EQ(Newest(), "Messages default to team.");
  Type("go left");  // now an ordinary line goes to the team
  Type("bolt hi");  // a line naming a player goes to everybody, addressed
  Type("//");
  EXPECT_EQ(Newest(), "Messages default to all players.");
  Type("// ");  // a space after the prefix: an empty line to the team
  Type("/1 hi");
  EXPECT_EQ(Newest(), "Group 1 does not exist.");
  Type("\\1=bo, bolt zed");  // bo matches BOB and BOLT alike: skipped; zed matches nobody
  EXPECT_EQ(Newest(), "Group 1 is BOLT ");
  Type("/1=bob;bolt");
  EXPECT_EQ(Newest(), "Group 1 is BOB BOLT ");
  Type("/1 attack");
  Type("/1?");
  EXPECT_EQ(Newest(), "Group 1 is: BOB BOLT ");
  Type("//?");
  EXPECT_EQ(Newest(), "Your team is: BOB ALF ");
  Type("/?");
  EXPECT_EQ(Newest(), "Players: BOB BOLT ALF ");
  const std::vector<Sent> want = {
      {7, "ALF", "BOB ALF", "go left\n", 1},  // not to this machine's own member
      {Group(), "ALF", "BOLT", "hi\n", 0},
      {7, "ALF", "BOB ALF", "\n", 1},
      {7, "ALF", "BOB BOLT", "attack\n", 1},
      {9, "ALF", "BOB BOLT", "attack\n", 1},
  };
  EXPECT_EQ(SentLines(), want);
}

TEST_F(ChatCommandsTest, TheHistoryKeepsTwentyFourDifferentLinesAndUpAndDownWalkIt) {
  for (int i = 1; i <= 25; ++i) Type(("line " + std::to_string(i)).c_str());
  EXPECT_EQ(ChatSentLine(1), "line 2");  // the oldest went
  EXPECT_EQ(ChatSentLine(24), "line 25");
  Type("line 10");  // resent: not stored again
  EXPECT_EQ(ChatSentLine(24), "line 25");
  EXPECT_EQ(ChatSentLine(9), "line 10");

  ChatForgetSentLines();
  Type("first");
  Type("second");
  Key(kUp);
  EXPECT_EQ(Input(), "second");
  Key(kUp);
  EXPECT_EQ(Input(), "first");
  Key(kUp);  // the empty front slot stops the walk
  EXPECT_EQ(Input(), "first");
  Key(kDown);
  EXPECT_EQ(Input(), "second");
  Key(kDown);  // past the newest: empty
  EXPECT_EQ(Input(), "");
  Key(kUp | 0x8000);  // a release does nothing
  EXPECT_EQ(Input(), "");
}

TEST_F(ChatCommandsTest, TheInputKeysEditTheLineAndBracketCompletesAName) {
  struct Case {
    const char* what;
    const char* second;  // the name of the second player
    std::vector<std::uint32_t> keys;
    std::string line;
  };
  auto chars = [](const char* text) {
    std::vector<std::uint32_t> keys;
    for (const char* p = text; *p; ++p) keys.push_back(std::uint8_t(*p));
    return keys;
  };
  auto join = [](std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"[ after /bo with BOB alone", "CAT", chars("/bo["), "/BOB "},
      {"[ after a name and text", "CAT", chars("bo hi["), "BOB hi "},
      {"[ after /bo with BOB and BOLT", "BOLT", chars("/bo["), "/bo"},
      {"[ after /bol", "BOLT", chars("/bol["), "/BOLT "},
      {"[ on leading spaces keeps an open line open", "CAT", chars("  bo["), "BOB "},
      {"Ctrl+A then typing", "CAT", join(chars("bc"), join({1}, chars("a"))), "abc"},
      {"Left, Backspace", "CAT", join(chars("abc"), {kLeft, 8}), "ac"},
      {"Left, Delete, Ctrl+E", "CAT", join(chars("abc"), {kLeft, kLeft, kDelete, 5, 'd'}), "acd"},
      {"Ctrl+K", "CAT", join(chars("abcd"), {kLeft, kLeft, 11}), "ab"},
      {"Ctrl+U", "CAT", join(chars("abcd"), {21}), ""},
      {"Ctrl+X", "CAT", join(chars("abcd"), {24}), ""},
      {"Tab and Esc", "CAT", join(chars("ab"), {9, 27}), "ab"},
      {"Right at the end", "CAT", join(chars("ab"), {kRight, 'c'}), "abc"},
  };
  for (const Case& c : cases) {
    Name(1, c.second, 3, 1, 9);
    LineEditClear(ChatInputLine());
    for (std::uint32_t k : c.keys) ChatKeyInput(k);
    EXPECT_EQ(Input(), c.line) << c.what;
  }
}

TEST_F(ChatCommandsTest, EnterOnAnEmptyLineClosesTheChatAndPauseRunsPause) {
  g_textEntryMode = 2;
  ChatKeyInput(13);
  EXPECT_EQ(g_textEntryMode, 0);
  EXPECT_FALSE(ChatIsShown());
  static const ConsoleCommandTable kPauseOnly[] = {{"pause", PauseCommand, 0}, {nullptr, nullptr, 0}};
  static const char kOwner[] = "test";
  ASSERT_EQ(RegisterCommandTable(kPauseOnly, kOwner), kResultOk);
  s_pauses = 0;
  ChatKeyInput(kPause);
  ChatKeyInput(kPause | 0x8000);  // its release runs nothing
  EXPECT_EQ(s_pauses, 1);
}

TEST_F(ChatCommandsTest, PosTellsTheCellsOfTheVehicleOrOfTheBunkerAndCarrier) {
  PlayAs(2);
  g_map.cellSize = 8.0f;
  Spot bunker({20.0f, 5.0f, 70.0f}), carrier({-17.0f, 0.0f, 800.0f});
  testsupport::StubVehicle tank;
  tank.At({81.0f, 1.0f, 9.0f});
  game_->participants[2].bunker = &bunker;
  Type("pos");
  EXPECT_EQ(Newest(), "Bunker at: 2 8");
  game_->participants[2].carrier = &carrier;
  Type("POS");
  EXPECT_EQ(Lines(2), (std::vector<std::string>{"Bunker at: 2 8", "Carrier at: -2 100"}));
  game_->participants[2].currentVehicle = &tank;
  Type("pos");
  EXPECT_EQ(Newest(), "Vehicle at: 10 1");
  game_->participants[2].currentVehicle = nullptr;
  game_->participants[2].carrier = nullptr;
  game_->participants[2].bunker = &bunkerStand_;
  g_map.cellSize = 0.0f;
  EXPECT_TRUE(g_netSendLog.empty());
}

}  // namespace
