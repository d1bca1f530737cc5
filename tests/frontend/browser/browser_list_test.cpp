// The game browser's models and rows: the listed games keyed by instance id, the ten
// recent hosts and their registry values, the row and information texts, the join
// checks in their order, and the list's scrolling and selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/registry.h"
#include "game/frontend/browser_list/game_rows.h"
#include "game/frontend/browser_list/session_list.h"
#include "game/frontend/string_table.h"
#include "game/net/connection/net_connection.h"
#include "platform/system/files.h"
#include "tests/support/temp_folder.h"

namespace {

// Drives the browser's model and text functions directly, with no network or screen. Game builds a
// description, Listed turns it into the text carried as a session's name and adds an id, and the
// list parses it back, so the list tests cover that round trip too. The row and join tests pass
// descriptions straight to the functions, mostly from case tables. Expected strings include their
// padding, because the columns have fixed widths. The string table is global, so the test that
// fills it empties it again at its end.
plat::NetGuid Id(int n) {
  plat::NetGuid g{};
  g[0] = std::uint8_t(n);
  g[1] = std::uint8_t(n >> 8);
  g[15] = 1;
  return g;
}

plat::NetSessionDesc Listed(int id, const SessionDescription& d) {
  plat::NetSessionDesc desc;
  desc.instance = Id(id);
  desc.name = SessionDescriptionText(d);
  return desc;
}

// The defaults show up in the expected texts below: 2 of 8 players gives "2/8", two teams gives
// "(2 teams)" and mapByte 3 is the level. Names too long for their fields are cut by snprintf.
SessionDescription Game(const char* name, const char* map, std::uint8_t mode = 0) {
  SessionDescription d;
  std::snprintf(d.gameName, sizeof d.gameName, "%s", name);
  std::snprintf(d.mapName, sizeof d.mapName, "%s", map);
  d.mode = mode;
  d.playerLimit = 8;
  d.playersIn = 2;
  d.teamCount = 2;
  d.mapByte = 3;
  return d;
}

// An empty slot becomes "-", so a gap in the list would show in a comparison.
std::vector<std::string> Slots(const RecentHostList& l) {
  std::vector<std::string> out;
  for (const auto& s : l.slots) out.push_back(s ? *s : "-");
  return out;
}

// A null description is a signal, not a game: with the timed-out flag it ends the pass and keeps
// the entries, without the flag it starts a new pass and empties the list. The return value tells
// the enumeration whether to go on. Entries are matched by instance id, so game 1 sent again with
// another map takes over index 0 and the count stays 2.
TEST(SessionList, TheCallbackRebuildsThePassAndKeepsOneEntryPerGame) {
  SessionList list;
  EXPECT_FALSE(SessionEnumCallback(nullptr, nullptr, 0, nullptr)) << "no context";
  const plat::NetSessionDesc first = Listed(1, Game("Alpha", "Sun")), second = Listed(2, Game("Beta", "Moon"));
  SessionDescription later = Game("Alpha", "Canyon");
  later.playersIn = 5;
  EXPECT_TRUE(SessionEnumCallback(&first, nullptr, 0, &list));
  EXPECT_TRUE(SessionEnumCallback(&second, nullptr, 0, &list));
  const plat::NetSessionDesc again = Listed(1, later);
  EXPECT_TRUE(SessionEnumCallback(&again, nullptr, 0, &list));
  ASSERT_EQ(SessionListCount(list), 2);
  EXPECT_STREQ(SessionListAt(list, 0)->description.mapName, "Canyon") << "replaced in its place";
  EXPECT_EQ(SessionListAt(list, 0)->description.playersIn, 5);
  EXPECT_EQ(SessionListFind(list, Id(2)), 1);
  EXPECT_EQ(SessionListFind(list, Id(9)), -1);
  EXPECT_EQ(SessionListAt(list, 2), nullptr);
  EXPECT_EQ(SessionListAt(list, -1), nullptr);
  EXPECT_FALSE(SessionEnumCallback(nullptr, nullptr, kNetEnumTimedOut, &list)) << "the pass ends";
  EXPECT_EQ(SessionListCount(list), 2);
  EXPECT_TRUE(SessionEnumCallback(nullptr, nullptr, 0, &list)) << "a new pass";
  EXPECT_EQ(SessionListCount(list), 0);
}

TEST(SessionList, AnotherVersionsGameIsListedWithItsVersionAndANonGameIsNot) {
  SessionList list;
  SessionDescription newer = Game("Newer", "Sun");
  newer.versionMinor = 3;
  // Its name cannot be parsed as a description, so the update answers false and adds nothing.
  plat::NetSessionDesc junk;
  junk.instance = Id(3);
  junk.name = "no bars here";
  EXPECT_TRUE(SessionListUpdate(list, Listed(1, newer)));
  EXPECT_FALSE(SessionListUpdate(list, junk));
  ASSERT_EQ(SessionListCount(list), 1);
  EXPECT_EQ(SessionListAt(list, 0)->description.versionMinor, 3);
  EXPECT_STREQ(SessionListAt(list, 0)->description.gameName, "Newer");
  // Read past the version, so that its row shows what the host says.
  EXPECT_EQ(SessionListAt(list, 0)->description.playersIn, 2);
  EXPECT_EQ(SessionListAt(list, 0)->description.playerLimit, 8);
}

TEST(RecentHostList, AddMovesAHostFirstOnceAndTheOldestFallsOff) {
  RecentHostList l;
  // The flag chooses how hosts are compared: false ignores letter case, true compares exactly, as
  // the last part of the test shows.
  RecentHostListInit(l, false);
  RecentHostListAdd(l, nullptr);
  EXPECT_EQ(RecentHostListCount(l), 0);
  // Added from h9 to h0, because each new host goes to the front and h0 must end up in slot 0.
  for (const char* h : {"h9", "h8", "h7", "h6", "h5", "h4", "h3", "h2", "h1", "h0"}) RecentHostListAdd(l, h);
  EXPECT_EQ(Slots(l), (std::vector<std::string>{"h0", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9"}));
  // Slot 3 again, in other letter case: first, in the new case; 0..2 move down, the
  // rest keep their places.
  RecentHostListAdd(l, "H3");
  EXPECT_EQ(Slots(l), (std::vector<std::string>{"H3", "h0", "h1", "h2", "h4", "h5", "h6", "h7", "h8", "h9"}));
  // The list is full and "new" matches no slot, so everything moves down one and h9 drops out.
  RecentHostListAdd(l, "new");
  EXPECT_EQ(Slots(l), (std::vector<std::string>{"new", "H3", "h0", "h1", "h2", "h4", "h5", "h6", "h7", "h8"}));
  RecentHostListInit(l, true);
  RecentHostListAdd(l, "a");
  RecentHostListAdd(l, "A");
  EXPECT_EQ(RecentHostListCount(l), 2) << "compared exactly";
}

class RecentHostRegistry : public testsupport::TempHomeTest {};

// The answer of a load is not the number of hosts: with three values filled it is 0 although three
// hosts were taken, and only the full ten give 10. Use RecentHostListCount to learn how many there
// are.
TEST_F(RecentHostRegistry, LoadTakesTheFilledValuesAndSaveWritesAllTen) {
  struct Case {
    int filled;
    int answer;
  } cases[] = {{3, 0}, {10, 10}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filled);
    // All ten values are written in each case, so that hosts from the case before cannot leak into
    // the next one.
    for (int i = 0; i < 10; ++i)
      RegSetString(("RecentTCPIPHost" + std::to_string(i)).c_str(), i < c.filled ? ("h" + std::to_string(i)).c_str() : "");
    RecentHostList l;
    RecentHostListInit(l, false);
    EXPECT_EQ(RecentHostListLoad(l, kRecentHostPrefix), c.answer);
    EXPECT_EQ(RecentHostListCount(l), c.filled);
    if (c.filled) EXPECT_EQ(*l.slots[0], "h0");
  }
  RecentHostList l;
  RecentHostListInit(l, false);
  RecentHostListAdd(l, "127.0.0.1");
  ASSERT_TRUE(RecentHostListSave(l, kRecentHostPrefix));
  EXPECT_STREQ(RegGetString("RecentTCPIPHost0", nullptr), "127.0.0.1");
  // With a null default, an empty value reads back as null, the same as having no host.
  EXPECT_EQ(RegGetString("RecentTCPIPHost1", nullptr), nullptr) << "an empty slot is an empty value";
}

// The join column is chosen in a fixed order: set-up, closed, then the deadline. Times are in
// milliseconds and shown as hours and minutes: a deadline of 600000 gives " 0:10", while 4 *
// 3600000 or more counts as open. A deadline of 0 means there is none.
TEST(GameRows, RowTextAndJoinColumn) {
  struct Case {
    std::uint8_t mode;
    std::uint32_t deadline;
    const char* join;
    const char* kind;
  } cases[] = {
      {0x20, 0, "SETUP", "Team "},              // not started
      {0x08, 600000, " NO  ", "Team "},         // closed
      {0x04, 600000, " 0:10", "Duel "},         // a deadline
      {0x10, 4u * 3600000u, " OK  ", "Rogue"},  // four hours or more: open
      {0x00, 0, " OK  ", "Team "},              // no deadline
      {0x28, 60000, "SETUP", "Team "},          // set-up comes first
  };
  for (const Case& c : cases) {
    SessionDescription d = Game("Abe's game", "Sun", c.mode);
    d.joinDeadline = c.deadline;
    // One hour and five minutes, which the row shows as "1:05".
    d.startTime = 3600000u + 5u * 60000u;
    const std::string row = GameRowText(d);
    SCOPED_TRACE(row);
    EXPECT_EQ(JoinColumnText(d), c.join);
    EXPECT_EQ(row, std::string("Abe's game     2/8   Sun            3  ") + c.kind + "   1:05  " + c.join);
  }
  // Long names are cut, a level past 99 shows 99, unprintable bytes are blanks.
  SessionDescription d = Game("A\x01very-long-game-name", "Map\x7f", 0);
  d.mapByte = 200;
  const std::string row = GameRowText(d);
  // The name column holds 13 characters and a blank: the byte 0x01 turns into a blank and the rest
  // is cut after "long-g".
  EXPECT_EQ(row.substr(0, 14), "A very-long-g ");
  // The map column starts at 21 and is 14 wide, followed by the level in two places. The 0x7f
  // after "Map" is one of the 11 blanks.
  EXPECT_EQ(row.substr(21, 16), "Map" + std::string(11, ' ') + "99");
}

// The shipped language file carries the texts with blanks at their ends whole, so the
// rows and values read with it are those of the built-in texts.
TEST(GameRows, TheShippedTextsKeepTheirBlanks) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(plat::ResolvePath(std::string(TARVEX_TEST_GAME_DIR) + "/Data/UIArt/English.lng"),
                                  bytes));
  // Emptied first, so the texts found below can only come from the file.
  FreeStringTable();
  StringTableAddText(&g_stringTable, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const struct {
    int number;
    const char* text;
  } texts[] = {{213, "SETUP"}, {214, " NO  "}, {215, " OK  "}, {220, " to win)"}, {222, " players max)"},
               {224, " teams)"}};
  for (const auto& t : texts) {
    char buffer[256];
    const char* shipped = StringTableGet(g_stringTable, t.number, buffer, sizeof buffer, nullptr, nullptr);
    ASSERT_NE(shipped, nullptr) << t.number << " is in the file";
    EXPECT_EQ(std::string(shipped), t.text) << t.number;
  }
  SessionDescription open = Game("G", "Sun", 0), closed = Game("G", "Sun", 0x08);
  open.flagsToWin = 3;
  EXPECT_EQ(JoinColumnText(open), " OK  ");
  EXPECT_EQ(JoinColumnText(closed), " NO  ");
  // The 8 is the level's player maximum and the -1 stands for an unknown ping.
  const GameInfoValues v = GameInfoText(open, 8, -1);
  EXPECT_EQ(v.kind, "   Team (3 to win)");
  EXPECT_EQ(v.level, " 3 (8 players max)");
  EXPECT_EQ(v.inGame, "     2/8 (2 teams)");
  // Leaves the global table empty for the tests that follow, which expect the built-in texts.
  FreeStringTable();
}

// Each value is padded on the left to 18 characters. 125 minutes become "2:05", and an unknown
// ping gives 18 blanks rather than a number.
TEST(GameRows, InformationValues) {
  SessionDescription team = Game("G", "Sun", 0);
  team.flagsToWin = 3;
  team.startTime = 125u * 60000u;
  team.joinDeadline = 10u * 60000u;
  GameInfoValues v = GameInfoText(team, 8, -1);
  EXPECT_EQ(v.kind, "   Team (3 to win)");
  EXPECT_EQ(v.map, "               Sun");
  EXPECT_EQ(v.level, " 3 (8 players max)");
  EXPECT_EQ(v.inGame, "     2/8 (2 teams)");
  EXPECT_EQ(v.gameTime, "              2:05");
  EXPECT_EQ(v.joinTime, "              0:10");
  EXPECT_EQ(v.ping, std::string(18, ' '));
  // The closed bit alone makes the join time "Expired"; no deadline is set here. A duel shows
  // neither a number of wins nor a number of teams.
  SessionDescription duel = Game("G", "", 0x04 | 0x08);
  duel.mapByte = 0;
  v = GameInfoText(duel, -1, 42);
  EXPECT_EQ(v.kind, "              Duel");
  EXPECT_EQ(v.level, "              Duel");
  EXPECT_EQ(v.inGame, "               2/8");
  EXPECT_EQ(v.joinTime, "           Expired");
  EXPECT_EQ(v.ping, "             42 ms");
  SessionDescription rogue = Game("G", "Sun", 0x10);
  // A maximum of 0 is treated like an unknown one: the level stands without the text in brackets.
  v = GameInfoText(rogue, 0, 0);
  EXPECT_EQ(v.kind, "  Rogue (1 to win)");
  EXPECT_EQ(v.level, "                 3") << "no known maximum";
}

// A plain name has 1 to 15 characters, each a letter, digit, minus or underscore. The two alphabet
// strings test the limit with 15 and 16 letters. Dots, slashes and colons are refused because they
// could lead a file name to another place.
TEST(GameRows, OnlyPlainMapNamesArePutIntoAFileName) {
  for (const char* ok : {"Sun", "a-b_C9", "ABCDEFGHIJKLMNO"}) EXPECT_TRUE(MapNameIsPlain(ok)) << ok;
  for (const char* bad : {"", "..\\..\\x", "a/b", "a.b", "Sun ", "ABCDEFGHIJKLMNOP", "C:x", "\x80"})
    EXPECT_FALSE(MapNameIsPlain(bad)) << bad;
  // The literal is split so that "cd" is not read as part of the hex escape. The length of 5 ends
  // the text before it.
  EXPECT_EQ(PrintableText("ab\x05\x7f\xff" "cd", 5), "ab   ");
  const char four[4] = {'A', 'B', 'E', 'X'};  // no 0 byte: cut to its field
  EXPECT_EQ(PrintableText(four, 4), "ABEX");
  ColourGroupData g;
  // Copies exactly four bytes with no closing 0, so the label must be built from the field's size;
  // the 0x01 becomes a blank.
  std::memcpy(g.name, "BOB\x01", 4);
  g.member = 0;
  g.colourEntry = 3;
  EXPECT_EQ(PlayerLabelText(g, true), "BOB ");
  EXPECT_EQ(PlayerLabelText(g, false), "");
  // Member 255 gives no label, and neither does colour entry 16 below, although the name is still
  // filled.
  g.member = 255;
  EXPECT_EQ(PlayerLabelText(g, true), "");
  g.member = 0;
  g.colourEntry = 16;
  EXPECT_EQ(PlayerLabelText(g, true), "");
}

// The cases with version 1.2 get past the version check, so that is this build's version. The
// major number decides first: 2.0 counts as newer even though its minor number is lower. Several
// cases set two obstacles at once to fix which message wins, for example 0x28, which is both not
// started and closed and gives 209. Message 0 means that nothing was refused.
TEST(GameRows, JoinChecksInTheirOrder) {
  struct Case {
    int major, minor;
    std::uint8_t mode;
    int locals;
    bool infoPage;
    JoinStep step;
    int message;
    bool leave;
  } cases[] = {
      {1, 3, 0x20, 1, false, JoinStep::kRefuse, 207, true},   // the version first: this build is older
      {1, 1, 0x08, 1, true, JoinStep::kRefuse, 206, true},    // the host is older; it leaves even on the page
      {2, 0, 0x00, 1, false, JoinStep::kRefuse, 207, true},
      {1, 2, 0x28, 1, false, JoinStep::kRefuse, 209, true},   // not started before closed
      {1, 2, 0x88, 2, false, JoinStep::kRefuse, 208, true},   // closed before one-per-machine
      {1, 2, 0x80, 2, false, JoinStep::kRefuse, 80, true},
      {1, 2, 0x80, 2, true, JoinStep::kRefuse, 80, false},    // stays joined to look on the page
      {1, 2, 0x80, 1, false, JoinStep::kTeamChoice, 0, false},
      {1, 2, 0x00, 2, false, JoinStep::kTeamChoice, 0, false},
      {1, 2, 0x04, 1, false, JoinStep::kCreatePlayer, 0, false},
      {1, 2, 0x10, 1, false, JoinStep::kCreatePlayer, 0, false},
      {1, 2, 0x40, 1, false, JoinStep::kCreatePlayer, 0, false},
  };
  for (const Case& c : cases) {
    SessionDescription d = Game("G", "Sun", c.mode);
    d.versionMajor = std::uint8_t(c.major);
    d.versionMinor = std::uint8_t(c.minor);
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " mode " << int(c.mode));
    // The second argument tells whether the description could be read; false gives message 78
    // whatever the other values are.
    const JoinDecision r = JoinCheck(d, true, c.locals, c.infoPage);
    EXPECT_EQ(r.step, c.step);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.leave, c.leave);
  }
  EXPECT_EQ(JoinCheck(SessionDescription{}, false, 1, false).message, 78) << "an unreadable description";
  // After a failed player creation: 81 unless the game has started and is closed or full.
  SessionDescription d = Game("G", "Sun", 0x20);
  // Four more players would fit here, 2 + 4 of 8, and the game has not started, so the general
  // message stays.
  EXPECT_EQ(JoinFailureMessage(d, 4), 81);
  d.mode = 0;
  d.playersIn = 7;
  // 7 + 1 players just fill the limit of 8, while 7 + 2 go over it and count as full.
  EXPECT_EQ(JoinFailureMessage(d, 1), 81);
  EXPECT_EQ(JoinFailureMessage(d, 2), 79);
  d.mode = 0x08;
  // One player would still fit, so it is the closed bit that gives 79.
  EXPECT_EQ(JoinFailureMessage(d, 1), 79);
}

// The view's first is the index of the top visible game. Ten scrolls down stop at 30 - 24 = 6, and
// scrolling up stops at 0.
TEST(GameListView, ThirtyGamesScrollToTheFirstVisibleSixAndARowBoundarySelectsNothing) {
  SessionList list;
  for (int i = 0; i < 30; ++i) SessionListUpdate(list, Listed(i + 1, Game(("G" + std::to_string(i)).c_str(), "Sun")));
  GameListView v;
  GameListScrollUp(v);
  EXPECT_EQ(v.first, 0);
  for (int i = 0; i < 10; ++i) GameListScrollDown(v, SessionListCount(list));
  EXPECT_EQ(v.first, 6) << "24 entries remain from the first visible one";
  GameListScrollUp(v);
  EXPECT_EQ(v.first, 5);

  // Rows are 14 high and start at y 58, and the selection is first, here 5, plus the row: 71 is
  // still row 0, while 72 is row 1 and selects 6. A press above 58 keeps the old selection, so the
  // order of the presses matters: 57 comes after 85 and must leave 6.
  struct Press {
    int y;
    int selected;
  } presses[] = {{60, 5}, {71, 5}, {72, 6}, {85, 6}, {57, 6}, {58, 5}, {56, 5}};
  v.selected = -1;
  for (const Press& p : presses) {
    GameListPress(v, list, p.y);
    EXPECT_EQ(v.selected, p.selected) << "y " << p.y;
  }
  // A row past the short list's end keeps the selection.
  SessionList two;
  for (int i = 0; i < 2; ++i) SessionListUpdate(two, Listed(i + 1, Game("G", "Sun")));
  GameListView w;
  GameListPress(w, two, 58 + 14);
  EXPECT_EQ(w.selected, 1);
  // This is row 5 of a list with two games, so index 1 stays selected.
  GameListPress(w, two, 58 + 14 * 5);
  EXPECT_EQ(w.selected, 1);
}

// The view remembers both an index and an instance id. After a refresh the index is looked up
// again from the id, because the same game may sit in another row. The last argument is the number
// of games before the refresh.
TEST(GameListView, AGoneGameIsFoundAgainWhenItComesBack) {
  SessionList list;
  SessionListUpdate(list, Listed(1, Game("A", "Sun")));
  SessionListUpdate(list, Listed(2, Game("B", "Sun")));
  GameListView v;
  GameListAfterRefresh(v, list, 0);
  EXPECT_EQ(v.selected, 0) << "a list that was empty selects its first visible entry";
  GameListPress(v, list, 58 + 14);
  EXPECT_EQ(v.selectedId, Id(2));
  SessionListClear(list);
  SessionListUpdate(list, Listed(1, Game("A", "Sun")));
  // The count before was 2, not 0, so the first game is not selected in place of the missing one.
  GameListAfterRefresh(v, list, 2);
  EXPECT_EQ(v.selected, -1);
  EXPECT_EQ(v.selectedId, Id(2)) << "the id stays selected";
  SessionListClear(list);
  SessionListUpdate(list, Listed(3, Game("C", "Sun")));
  // Game 2 returns behind game 3, so its index must come from its id; here it is 1.
  SessionListUpdate(list, Listed(2, Game("B", "Sun")));
  GameListAfterRefresh(v, list, 1);
  EXPECT_EQ(v.selected, 1);
  // The first visible row stays within the list.
  v.first = 5;
  GameListAfterRefresh(v, list, 2);
  // Both games fit on the page, so the top row goes back from 5 to 0.
  EXPECT_EQ(v.first, 0);
}

}  // namespace
