// Action words: reading "DATA\ACTION.TXT", the self text shown and the player or
// action text sent for each target, their errors, and the full-screen listings.
#include "game/net/chat/action_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/net/chat/chat_commands.h"
#include "tests/net/chat/chat_fixture.h"

namespace {

using namespace chat_fixture;

// Twelve words of the usual layout, then one without a self text.
std::string Library() {
  std::string text;
  const char* words[] = {"wave", "salute", "laugh", "cheer", "taunt", "thank",
                         "sorry", "bow", "grin", "help", "cover", "regroup"};
  // These entries spread over four lines with lower-case keywords; shrug below sits on one line
  // with mixed case, so both layouts are read.
  for (const char* w : words)
    text += std::string("word: ") + w + "\n action: %1 does " + w + ".\n player: %1 does " + w +
            " at %2.\n self: You " + w + " at %2.\n";
  return text + "WORD: shrug Action: %1 shrugs. PLAYER: %1 shrugs at %2s!\n";
}

class ActionWordsTest : public ChatGameTest {
 protected:
  void SetUp() override {
    ChatGameTest::SetUp();
    // The text is gone when SetUp returns, so the tests depend on the reader keeping its own
    // copies of the words.
    const std::string text = Library();
    ASSERT_EQ(ActionWordsRead(text.data(), text.size()), 13);
  }
};

TEST(ActionWordsFile, KeywordsStartFieldsInAnyCaseAndTextsEndInASpaceWithinTheirLength) {
  const std::string longWord(120, 'x');
  const std::string text =
      "These words come before any entry: self: dropped\n"
      "word: wave action: %1   waves\n\t to all.\r\n PLAYER: %1 waves at %2. Self: You wave. whisper: w team: t "
      "group: g\n"
      "word: nod player: " + longWord + " self: nod\n"
      "word: long self: " + std::string(60, 'a') + " " + std::string(50, 'b') + " c\n"
      "word:";
  // The count takes in the bare "word:" at the end, which makes a fourth entry with an empty name.
  // The self text ahead of the first word belongs to no entry and is dropped.
  ASSERT_EQ(ActionWordsRead(text.data(), text.size()), 4);
  const ActionWord& wave = *ActionWordAt(0);
  EXPECT_EQ(wave.word, "wave");
  EXPECT_EQ(wave.action, "%1 waves to all. ");
  EXPECT_EQ(wave.player, "%1 waves at %2. ");
  EXPECT_EQ(wave.self, "You wave. ");
  EXPECT_EQ(wave.whisper + wave.team + wave.group, "w t g ");
  // A word of 120 characters is read as 99 and 21; the second no longer fits.
  EXPECT_EQ(ActionWordAt(1)->player, std::string(99, 'x') + " ");
  // A field the entry does not give stays empty.
  EXPECT_EQ(ActionWordAt(1)->action, "");
  // 61 + 51 would pass 103 characters: the second word and the rest are dropped
  // until a word fits again.
  EXPECT_EQ(ActionWordAt(2)->self, std::string(60, 'a') + " c ");
  EXPECT_EQ(ActionWordAt(3)->word, "");
  EXPECT_EQ(ActionWordAt(4), nullptr);
  EXPECT_EQ(ActionWordsRead("", 0), 0);
}

TEST_F(ActionWordsTest, EachTargetGetsItsOwnLineAndTheSelfTextIsShownForEach) {
  Type("'wave bob bolt");
  // A word beginning "%2" is replaced whole: "%2." loses its full stop.
  const std::vector<Sent> two = {{Group(), "ALF", "BOB", "ALF does wave at BOB\n", 0},
                                 {Group(), "ALF", "BOLT", "ALF does wave at BOLT\n", 0}};
  EXPECT_EQ(SentLines(), two);
  // The letter after \x03 is 'a' plus the player's colour: BOB has 2 and gets 'c', BOLT has 3 and
  // gets 'd', ALF has 0 and gets 'a'. The literals are split there because a hex escape would
  // otherwise swallow the letter as another digit.
  EXPECT_EQ(Lines(2), (std::vector<std::string>{"\x03" "a(ALF) To \x03" "cBOB\x03" "a: You wave at BOB",
                                                "\x03" "a(ALF) To \x03" "dBOLT\x03" "a: You wave at BOLT"}));

  struct Case {
    const char* what;
    const char* line;
    std::vector<Sent> sent;
    std::vector<std::string> shown;  // the lines shown, the oldest first
  };
  // "'sal" shows that the beginning of a word is enough to find it. Without a single player as
  // target, %2 becomes "everyone". The team line names BOB and ALF as addressees but goes out only
  // to member 7, BOB's. For shrug the missing self text costs only the line shown here: the player
  // text is still sent, with "%2s!" replaced whole by BOB.
  const Case cases[] = {
      {"no target: the action text to everybody", "'sal", {{Group(), "ALF", "", "ALF does salute.\n", 0}},
       {"\x03" "a(ALF) You salute at everyone"}},
      // The team's line goes to the members of the others' machines.
      {"private, to the team", "/'laugh //", {{7, "ALF", "BOB ALF", "ALF does laugh at everyone\n", 1}},
       {"\x03" "a(ALF) Whispers to \x03!\x03" "a: You laugh at everyone"}},
      {"a target that is nobody: nothing at all", "'grin zed", {}, {}},
      {"a target word of another kind is skipped", "'grin /bob", {}, {}},
      {"to oneself: shown here, since it does not come back", "'bow alf",
       {{Group(), "ALF", "ALF", "ALF does bow at ALF\n", 0}},
       {"\x03" "a(ALF) To \x03" "aALF\x03" "a: You bow at ALF", "\x03" "a(ALF) To \x03" "aALF\x03" "a: ALF does bow at ALF"}},
      {"no word", "'", {}, {"No action word given."}},
      {"an unknown word", "'yodel bob", {}, {"Action word yodel not found."}},
      {"no self text", "'shrug bob", {{Group(), "ALF", "BOB", "ALF shrugs at BOB\n", 0}},
       {"Error: No 'self' entry for action word shrug"}},
  };
  // Ties this machine's player to ALF's participant, whose team 0 makes BOB and ALF the team of
  // the "//" case.
  PlayAs(2);
  for (const Case& c : cases) {
    g_netSendLog.clear();
    // A marker line ahead of each case. Reading one line more than the case expects must give the
    // marker first: a surplus line would push it out, and a case that shows nothing must leave it
    // the newest.
    ChatPrintf("-");
    Type(c.line);
    EXPECT_EQ(SentLines(), c.sent) << c.what;
    std::vector<std::string> shown{"-"};
    shown.insert(shown.end(), c.shown.begin(), c.shown.end());
    EXPECT_EQ(Lines(int(shown.size())), shown) << c.what;
  }
}

TEST_F(ActionWordsTest, TheLibraryListsTwelveWordsAsSevenAndFiveCellsOnTheFullScreen) {
  // Cutting shrug off leaves twelve words, which fill one row of seven and one of five.
  const std::string twelve = Library().substr(0, Library().find("WORD: shrug"));
  ASSERT_EQ(ActionWordsRead(twelve.data(), twelve.size()), 12);
  g_textEntryMode = 2;
  Type("'?");
  const std::vector<std::string> full = Screen::Texts(kFullScreenView);
  // Forty empty lines, the heading and two rows. Each cell is ten characters wide, "wave" and six
  // spaces for instance, so a full row has 70.
  ASSERT_EQ(full.size(), 43u);
  EXPECT_EQ(std::vector<std::string>(full.begin(), full.begin() + 40), std::vector<std::string>(40, ""));
  EXPECT_EQ(full[40], "Action word library.");
  EXPECT_EQ(full[41], "wave      salute    laugh     cheer     taunt     thank     sorry     ");
  EXPECT_EQ(full[42], "bow       grin      help      cover     regroup   ");
  // The listing ends text entry, and the last view switched on is the full-screen one.
  EXPECT_EQ(g_textEntryMode, 0);
  EXPECT_EQ(Screen::shown.back(), (std::pair<int, int>{kFullScreenView, 1}));
  EXPECT_TRUE(SentLines().empty());

  // The recording screen keeps adding to its texts, so they are emptied before each command whose
  // output is read by position.
  Screen::sent.clear();
  Type("'? '? reg");
  const std::vector<std::string> overview = Screen::Texts(kFullScreenView);
  ASSERT_GE(overview.size(), 40u);
  // The repeated "'?" is passed over and "reg" finds regroup by its beginning, while the heading
  // repeats what was typed. The texts appear as stored, with %1 and %2 unfilled and the closing
  // space kept.
  EXPECT_EQ(std::vector<std::string>(overview.begin() + 40, overview.end()),
            (std::vector<std::string>{"Action word 'reg' overview:", "To self:   You regroup at %2. ",
                                      "To player: %1 does regroup at %2. ", "To all:    %1 does regroup. "}));
  Screen::sent.clear();
  Type("'? zz");
  EXPECT_EQ(Screen::Texts(kFullScreenView).back(), "Action word 'zz' not found.");

  // "?" shows the help file's entries.
  const char help[] = "first\n\nthird\n";
  // The length leaves out the literal's terminating zero.
  ChatFileRead(help, sizeof help - 1);
  Screen::sent.clear();
  Type("?");
  const std::vector<std::string> helpShown = Screen::Texts(kFullScreenView);
  // Guards the step to begin() + 40, which would be undefined on a shorter list.
  ASSERT_GE(helpShown.size(), 40u);
  // The empty line in the middle of the help text is kept as a row of its own.
  EXPECT_EQ(std::vector<std::string>(helpShown.begin() + 40, helpShown.end()),
            (std::vector<std::string>{"first", "", "third"}));
}

TEST_F(ActionWordsTest, AMissingLibrarySaysSoAndLeavesNoWords) {
  // The test means something only if the file is really absent from the working directory.
  ASSERT_FALSE(std::filesystem::exists("DATA/ACTION.TXT"));
  EXPECT_NE(LoadActionWords(), kResultOk);
  EXPECT_TRUE(testsupport::ConsoleSaid("Error: Can't open action.txt")) << testsupport::ConsoleText();
  // SetUp had read 13 words, so the failed load must have emptied the table; "'wave bob", good
  // until then, now finds no word and sends nothing.
  EXPECT_EQ(ActionWordCount(), 0);
  Type("'wave bob");
  EXPECT_EQ(Newest(), "Action word wave not found.");
  EXPECT_TRUE(SentLines().empty());
}

}  // namespace
