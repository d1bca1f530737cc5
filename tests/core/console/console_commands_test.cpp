/*
 * Drives the command registry, the command-line splitter, the argument splitter and compiled
 * command lists. Commands added with Register leave "name|arguments" in g_calls, printed lines
 * land in g_lines, and g_answers sets the result a named command returns, so most checks compare
 * these records after a run. A line can take two paths: ExecuteCommandLine parses and runs it at
 * once, while CompileCommandList turns it into a list that ButtonCommandDown and ButtonCommandUp
 * run later. Owner tags are compared by address and decide which commands UnregisterCommands
 * removes.
 */
#include "game/core/console/console_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/console/console_test_util.h"

using consoletest::ConsoleTest;
using consoletest::g_answers;
using consoletest::g_calls;
using consoletest::g_lines;
using Lines = std::vector<std::string>;

namespace {

// Registration folds the name to lower case before it looks for a clash, so "ECHO" meets "Echo".
// The refused call still hands back the existing record, whose user value stays 7 and does not
// become 9. FindCommand folds nothing, so its caller has to.
TEST_F(ConsoleTest, NamesAreCaseInsensitiveAndTheFirstRegistrationStays) {
  ConsoleCommand* first = nullptr;
  ASSERT_EQ(RegisterCommand("Echo", consoletest::Record, 7, &tag_, &first), kResultOk);
  EXPECT_STREQ(first->name, "echo");
  ConsoleCommand* again = nullptr;
  EXPECT_EQ(RegisterCommand("ECHO", consoletest::Record, 9, &tag_, &again), kResultAlreadyRegistered);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->user, 7u);
  EXPECT_EQ(FindCommand("echo"), first);
  EXPECT_EQ(FindCommand("Echo"), nullptr);  // lookups take lower-case names
}

// Each step doubles the sum and adds the next character: "ab" gives 2 * 97 + 98 = 292. Read as
// unsigned, the byte 0xff would give 255 and not wrap to 0xFFFFFFFF.
TEST_F(ConsoleTest, NameHashDoublesAndAddsSignedBytes) {
  EXPECT_EQ(CommandNameHash(""), 0u);
  EXPECT_EQ(CommandNameHash("ab"), 2u * 'a' + 'b');
  EXPECT_EQ(CommandNameHash("\xff"), 0xFFFFFFFFu);  // the byte counts as -1
}

TEST_F(ConsoleTest, RefusesBadNames) {
  EXPECT_EQ(RegisterCommand(nullptr, consoletest::Record, 0, &tag_), kResultBadArgument);
  EXPECT_EQ(RegisterCommand(std::string(255, 'n').c_str(), consoletest::Record, 0, &tag_), kResultOk);
  EXPECT_EQ(RegisterCommand(std::string(256, 'n').c_str(), consoletest::Record, 0, &tag_), kResultBadArgument);
}

// A taken name does not fail the whole table: "Fire" is passed over, the entries behind it are
// still added and the call answers kResultOk. The empty entry ends the table. Removal by tag then
// counts 2, because "fire" belongs to tag_.
TEST_F(ConsoleTest, TablesSkipTakenNamesAndRemoveByTag) {
  static const char otherTag = 0;
  Register({"fire"});
  const ConsoleCommandTable table[] = {
      {"Fire", consoletest::Record, 1}, {"view", consoletest::Record, 2}, {"size", consoletest::Record, 3}, {}};
  EXPECT_EQ(RegisterCommandTable(table, &otherTag), kResultOk);
  EXPECT_EQ(FindCommand("fire")->ownerTag, &tag_);
  EXPECT_EQ(FindCommand("size")->user, 3u);
  // Removal has to raise the generation, as that is how a holder of a record pointer can tell that
  // the pointer may be stale.
  std::uint32_t generation = CommandRegistryGeneration();
  EXPECT_EQ(UnregisterCommands(&otherTag), 2);
  EXPECT_GT(CommandRegistryGeneration(), generation);
  EXPECT_EQ(FindCommand("view"), nullptr);
  EXPECT_NE(FindCommand("fire"), nullptr);
}

// Command lines through the real registry: which handlers run, with which argument
// text, what is printed and what the line answers.
struct LineCase {
  const char* line;
  // One "name|arguments" entry per handler run, in running order. An unknown name leaves no entry
  // here, only a printed line.
  Lines calls;
  Lines printed;
  Result result = kResultOk;
};

class CommandLines : public ConsoleTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CommandLines, RunInOrder) {
  // Both "foo" and "/foo" exist to show that a single slash is part of the name, while two slashes
  // start a comment.
  Register({"a", "b", "c", "d", "foo", "/foo", "say"});
  // Two different failures show which one wins: "c; d; a" answers kResultFail and "a; d; c"
  // answers kResultOutOfMemory, so the first failure is kept while the later commands still run.
  g_answers = {{"c", kResultFail}, {"d", kResultOutOfMemory}};
  const LineCase& t = GetParam();
  EXPECT_EQ(ExecuteCommandLine(t.line), t.result);
  EXPECT_EQ(g_calls, t.calls);
  EXPECT_EQ(g_lines, t.printed);
}

const std::string kLong(300, 'x');
// LineCase stores just the pointer from c_str(), so this string must live at namespace scope for
// as long as the tests run.
const std::string kLongLine = "say " + kLong + "; a";

// The name ends at the first blank and that one blank is dropped; further blanks belong to the
// arguments, so "A  spaced  args ;B" passes " spaced  args ". A quoted name loses its quotes, but
// the blank after the closing quote stays. Quotes hide ";" and "//" from the splitter, yet an open
// quote ends with its line, so "b" on the next line still runs. An unknown name is reported and
// leaves the result at kResultOk.
INSTANTIATE_TEST_SUITE_P(
    Syntax, CommandLines,
    ::testing::Values(
        LineCase{"a; b // c; d", {"a|", "b|"}, {}},
        LineCase{"a \"x; y\"; b", {"a|\"x; y\"", "b|"}, {}},
        LineCase{"a\nb", {"a|", "b|"}, {}},
        LineCase{"a one\r\nb two\r\n", {"a|one", "b|two"}, {}},
        LineCase{"//x\nfoo", {"foo|"}, {}},
        LineCase{"/foo bar", {"/foo|bar"}, {}},
        LineCase{" ;; // only a comment\n\t;", {}, {}},
        LineCase{"", {}, {}},
        LineCase{"nosuchcmd; a hi", {"a|hi"}, {"Command not found: nosuchcmd"}},
        LineCase{"A  spaced  args ;B", {"a| spaced  args ", "b|"}, {}},
        LineCase{"\"Say\" quoted name", {"say| quoted name"}, {}},
        LineCase{"say \"open quote; a\nb", {"say|\"open quote; a", "b|"}, {}},
        LineCase{"say \"quoted // not a comment\" // a comment", {"say|\"quoted // not a comment\" "}, {}},
        LineCase{"c; d; a", {"c|", "d|", "a|"}, {}, kResultFail},
        LineCase{"a; d; c", {"a|", "d|", "c|"}, {}, kResultOutOfMemory},
        // A command too long for the buffer is refused, never run cut short.
        LineCase{kLongLine.c_str(),
                 {"a|"},
                 {"ERROR: Command longer than 254 characters: \"say xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
                 kResultBadArgument}));

TEST_F(ConsoleTest, NextCommandTokenWalksALine) {
  const char* cursor = "First one; Second";
  char buffer[256];
  char* name;
  char* args;
  ASSERT_EQ(NextCommandToken(&cursor, &name, &args, buffer, sizeof buffer), 1);
  EXPECT_STREQ(name, "first");
  EXPECT_STREQ(args, "one");
  // The cursor stops just behind the ";", and the next call skips the leading blank itself.
  EXPECT_STREQ(cursor, " Second");
  ASSERT_EQ(NextCommandToken(&cursor, &name, &args, buffer, sizeof buffer), 1);
  EXPECT_STREQ(name, "second");
  EXPECT_STREQ(args, "");
  // The end shows in two ways: the return value is 0 and the cursor becomes null.
  EXPECT_EQ(NextCommandToken(&cursor, &name, &args, buffer, sizeof buffer), 0);
  EXPECT_EQ(cursor, nullptr);
}

struct SplitCase {
  const char* text;
  int max;
  // Counts the tokens found, which can exceed max: three tokens with max 2 give 3, with only two
  // pointers stored.
  int result;
  Lines tokens;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, Tokens) {
  const SplitCase& t = GetParam();
  char* tokens[8];
  ASSERT_EQ(SplitArguments(t.text, tokens, t.max), t.result);
  Lines got;
  // Reading up to result alone would touch a pointer that was never set when result is above max.
  for (int i = 0; i < std::min(t.result, t.max); ++i) got.push_back(tokens[i]);
  EXPECT_EQ(got, t.tokens);
}

// A pair of quotes with nothing inside still makes a token, an open quote takes the rest of the
// text, and vertical tab and form feed separate like blanks.
INSTANTIATE_TEST_SUITE_P(Arguments, Split,
                         ::testing::Values(SplitCase{"a \"b c\" d", 2, 3, {"a", "b c"}},
                                           SplitCase{"  \t\r\n", 4, 0, {}},
                                           SplitCase{"x \"\" y", 4, 3, {"x", "", "y"}},
                                           SplitCase{"\"open quote  stays", 4, 1, {"open quote  stays"}},
                                           SplitCase{"one\vtwo\fthree", 4, 3, {"one", "two", "three"}}));

// Text and pointer array both have room for 200 tokens, so the token storage is what ends the
// split: 85 * 3 = 255 bytes are used. Unlike tokens beyond max, those beyond a full buffer are not
// counted.
TEST(SplitArguments, StopsWhenTheSharedBufferIsFull) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "ab ";
  char* tokens[200];
  int n = SplitArguments(text.c_str(), tokens, 200);
  EXPECT_EQ(n, 85);  // 3 bytes a token; fewer than 2 of the 256 left after 85
  EXPECT_STREQ(tokens[84], "ab");
}

// Compiled lists: what a key press and release run.
TEST_F(ConsoleTest, PlusCommandsRunTheirMinusTwinOnRelease) {
  // A press runs both entries. A release runs just the "+" entry, with its sign turned to "-" and
  // the same arguments, so "view" does not run twice.
  Register({"+fire", "-fire", "view"});
  CommandList* list = nullptr;
  ASSERT_EQ(CompileCommandList("+Fire 2; view 3", &list), kResultOk);
  EXPECT_EQ(list->count, 2);
  EXPECT_EQ(list->flags, kCommandListRelease);
  EXPECT_EQ(ButtonCommandDown(list), kResultOk);
  EXPECT_EQ(ButtonCommandUp(list), kResultOk);
  EXPECT_EQ(g_calls, (Lines{"+fire|2", "view|3", "-fire|2"}));
  // The release changes the sign in the stored name itself; left as "-", the next press would run
  // the release command.
  EXPECT_STREQ(CommandListEntryName(CommandListEntryAt(list, 0)), "+fire");  // '+' put back
  FreeCommandList(list);

  g_calls.clear();
  ASSERT_EQ(CompileCommandList("view 1", &list), kResultOk);
  EXPECT_EQ(ButtonCommandUp(list), kResultOk);
  EXPECT_TRUE(g_calls.empty());
  FreeCommandList(list);
}

// The text is 75 characters long, well under the 255 limit, so the count of entries is what cuts
// it. The seventeenth command, "a 16", is dropped without an error.
TEST_F(ConsoleTest, CompiledListKeepsSixteenCommands) {
  Register({"a"});
  std::string text;
  for (int i = 0; i < 17; ++i) text += "a " + std::to_string(i) + ";";
  CommandList* list = nullptr;
  ASSERT_EQ(CompileCommandList(text.c_str(), &list), kResultOk);
  EXPECT_EQ(list->count, 16);
  ButtonCommandDown(list);
  ASSERT_EQ(g_calls.size(), 16u);
  EXPECT_EQ(g_calls.back(), "a|15");
  FreeCommandList(list);

  // An empty text still yields a list that has to be freed, and a press accepts null as well.
  ASSERT_EQ(CompileCommandList("", &list), kResultOk);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(ButtonCommandDown(list), kResultOk);
  FreeCommandList(list);
  EXPECT_EQ(ButtonCommandDown(nullptr), kResultOk);
}

TEST_F(ConsoleTest, CompileRefusesOverlongTexts) {
  // Starts as a non-null value so that the null check below proves the failed call wrote to it.
  CommandList* list = reinterpret_cast<CommandList*>(1);
  EXPECT_EQ(CompileCommandList(std::string(256, 'a').c_str(), &list), kResultBadArgument);
  EXPECT_EQ(list, nullptr);
  ASSERT_EQ(g_lines.size(), 1u);
  // rfind with position 0 tests for a prefix, which leaves the rest of the message open.
  EXPECT_EQ(g_lines[0].rfind("ERROR: Command text longer than 255", 0), 0u) << g_lines[0];
}

// Differs from ExecuteCommandLine twice: the last failure wins, here that of "c" over the earlier
// one of "d", and an unknown name prints nothing.
TEST_F(ConsoleTest, PressReturnsTheLastFailureAndSkipsUnknownNamesSilently) {
  Register({"a", "c", "d"});
  g_answers = {{"c", kResultFail}, {"d", kResultOutOfMemory}};
  CommandList* list = nullptr;
  ASSERT_EQ(CompileCommandList("d; nosuch; c; a", &list), kResultOk);
  EXPECT_EQ(ButtonCommandDown(list), kResultFail);
  EXPECT_EQ(g_calls, (Lines{"d|", "c|", "a|"}));
  EXPECT_TRUE(g_lines.empty());
  FreeCommandList(list);
}

// The list may hold records found at compile time, so a press after a registry change must look
// the names up again. Without that it would call through the removed record of "gone" and miss
// "later".
TEST_F(ConsoleTest, RemovedCommandsAreLookedUpAgainAndSkipped) {
  static const char keyTag = 0;
  Register({"a"});
  ASSERT_EQ(RegisterCommand("gone", consoletest::Record, 0, &keyTag), kResultOk);
  CommandList* list = nullptr;
  ASSERT_EQ(CompileCommandList("gone; a; later", &list), kResultOk);
  UnregisterCommands(&keyTag);
  Register({"later"});  // registered after compiling: found on the next press
  EXPECT_EQ(ButtonCommandDown(list), kResultOk);
  EXPECT_EQ(g_calls, (Lines{"a|", "later|"}));
  EXPECT_TRUE(g_lines.empty());
  FreeCommandList(list);
}

// Handlers that change the registry or free the running list.
CommandList* s_running = nullptr;
const char s_victimTag = 0;

// Frees the list that is running it. The call merely marks the list, and reading flags afterwards
// is valid only because the run still holds it.
Result FreeRunningList(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  FreeCommandList(s_running);
  EXPECT_EQ(s_running->flags & kCommandListFreeLater, kCommandListFreeLater);  // still alive
  consoletest::g_calls.push_back("free");
  return kResultOk;
}

Result RemoveVictims(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  UnregisterCommands(&s_victimTag);
  consoletest::g_calls.push_back("remove");
  return kResultOk;
}

// A pending free does not cut the run short: "a" behind it still runs. The run itself then
// releases the list, so the test must not free it again.
TEST_F(ConsoleTest, ListFreedByItsOwnHandlerLivesUntilTheRunEnds) {
  ASSERT_EQ(RegisterCommand("free", FreeRunningList, 0, &tag_), kResultOk);
  Register({"a"});
  ASSERT_EQ(CompileCommandList("free; a", &s_running), kResultOk);
  EXPECT_EQ(ButtonCommandDown(s_running), kResultOk);  // freed at the end (ASan checks)
  EXPECT_EQ(g_calls, (Lines{"free", "a|"}));
  s_running = nullptr;
}

// The registry changes between two entries of one press, so checking it once at the start of the
// press would not be enough. The skipped entry does not count as a failure.
TEST_F(ConsoleTest, CommandsRemovedDuringAPressAreNotCalled) {
  ASSERT_EQ(RegisterCommand("remove", RemoveVictims, 0, &tag_), kResultOk);
  ASSERT_EQ(RegisterCommand("victim", consoletest::Record, 0, &s_victimTag), kResultOk);
  CommandList* list = nullptr;
  ASSERT_EQ(CompileCommandList("remove; victim", &list), kResultOk);
  EXPECT_EQ(ButtonCommandDown(list), kResultOk);
  EXPECT_EQ(g_calls, (Lines{"remove"}));
  FreeCommandList(list);
}

// "nosuch" is last in the text but not registered, so "view 2" is given. With no entry found the
// buffer keeps its old content, while a null list empties it.
TEST_F(ConsoleTest, CommandListTextNamesTheLastFoundCommand) {
  Register({"bind", "view"});
  CommandList* list = nullptr;
  ASSERT_EQ(CompileCommandList("bind x; view 2; nosuch", &list), kResultOk);
  char text[64] = "unchanged";
  CommandListText(list, text, sizeof text);
  EXPECT_STREQ(text, "view 2");
  FreeCommandList(list);
  ASSERT_EQ(CompileCommandList("nosuch", &list), kResultOk);
  std::snprintf(text, sizeof text, "unchanged");
  CommandListText(list, text, sizeof text);
  EXPECT_STREQ(text, "unchanged");
  FreeCommandList(list);
  CommandListText(nullptr, text, sizeof text);
  EXPECT_STREQ(text, "");
}

}  // namespace
