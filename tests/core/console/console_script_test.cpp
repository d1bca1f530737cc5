/*
 * Runs aliases, "exec" scripts and "help" through ExecuteCommandLine and compares the handlers
 * called, the lines printed and the result. The fixture builds a local and a CD folder below a
 * temporary root and puts its own file service in g_fileService, so scripts written by a test are
 * found by the real search. Aliases and scripts can start each other, and several tests pin the
 * limits that stop such runs. TearDown gives back the service, the database and the registry for
 * the next test.
 */
#include "game/core/console/console_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/console/console.h"
#include "game/core/data/database.h"
#include "game/core/data/file_service.h"
#include "platform/system/files.h"
#include "tests/core/console/console_test_util.h"
#include "tests/support/temp_folder.h"

using consoletest::g_answers;
using consoletest::g_calls;
using consoletest::g_lines;
using Lines = std::vector<std::string>;

namespace {

// The core commands, the console's "echo" and recording commands, with a file service
// over a local "Data" folder and a CD "DATA" folder.
class ScriptTest : public consoletest::ConsoleTest {
 protected:
  // The base fixture comes first because the registrations build on it. "echo" is registered by
  // hand, as the console's own start-up, which would add it, is not run here.
  void SetUp() override {
    ConsoleTest::SetUp();
    ASSERT_EQ(RegisterCoreCommands(), kResultOk);
    ASSERT_EQ(RegisterCommand("echo", EchoCommand, 0, &tag_), kResultOk);
    Register({"a", "b", "c", "+fire", "-fire", "quit"});
    std::filesystem::create_directories(root_.path() / "Data");
    std::filesystem::create_directories(root_.path() / "cd" / "DATA");
    // Has to be saved before the next line replaces it; TearDown puts it back.
    saved_ = g_fileService;
    g_fileService = CreateFileService();
    ASSERT_NE(g_fileService, nullptr);
    // The CD folder is added first and the local folder second, yet the local file wins in
    // "LocalBeforeCd": the folder added last is searched first. Swapping the two calls would turn
    // that case round.
    ASSERT_EQ(g_fileService->FileServiceAddFolder((root_.str() + "/cd/DATA").c_str(), nullptr, 0, nullptr), kResultOk);
    ASSERT_EQ(g_fileService->FileServiceAddFolder((root_.str() + "/Data").c_str(), nullptr, 0, nullptr), kResultOk);
  }
  // The service is released before the old one returns, and a result of 0 shows that the fixture
  // held the last reference. DbFreeAll drops the nodes that the help tests set, so they do not
  // leak into later tests.
  void TearDown() override {
    EXPECT_EQ(g_fileService->Release(), 0u);  // every script was released again
    g_fileService = saved_;
    DbFreeAll();
    ConsoleTest::TearDown();
  }
  // The name may hold a subfolder, as in "CONFIG/x.cfg"; SetUp does not create that one, so Write
  // has to.
  void Local(const std::string& name, const std::string& text) { root_.Write("Data/" + name, text); }
  void Cd(const std::string& name, const std::string& text) { root_.Write("cd/DATA/" + name, text); }

  testsupport::TempFolder root_;
  FileService* saved_ = nullptr;
};

// The quotes keep the inner ";" in the body, so the line splits into two commands: the definition
// and the call "both extra words". The extra words reach neither "a" nor "b".
TEST_F(ScriptTest, AliasRunsItsBodyAndIgnoresArguments) {
  EXPECT_EQ(ExecuteCommandLine("alias both \"a 1; b 2\"; both extra words"), kResultOk);
  EXPECT_EQ(g_calls, (Lines{"a|1", "b|2"}));
  ConsoleCommand* alias = FindCommand("both");
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(alias->ownerTag, AliasTag());
}

// A new definition swaps the body inside the existing record. The key list is pressed once before
// the change, so it has already used that record, and the second press still finds it valid and
// runs "b".
TEST_F(ScriptTest, RedefiningAnAliasKeepsItsRecordAndKeysSeeTheNewBody) {
  ASSERT_EQ(ExecuteCommandLine("alias go a"), kResultOk);
  ConsoleCommand* record = FindCommand("go");
  CommandList* key = nullptr;
  ASSERT_EQ(CompileCommandList("go", &key), kResultOk);
  ButtonCommandDown(key);
  ASSERT_EQ(ExecuteCommandLine("alias go b"), kResultOk);
  EXPECT_EQ(FindCommand("go"), record);
  ButtonCommandDown(key);
  EXPECT_EQ(g_calls, (Lines{"a|", "b|"}));
  FreeCommandList(key);
}

// The outer run calls "a", the inner "loop" is refused at its start, and "b" still follows. That
// is why both handlers run exactly once although the result is a failure.
TEST_F(ScriptTest, AliasThatRunsItselfStopsAtTheSecondEntry) {
  ASSERT_EQ(ExecuteCommandLine("alias loop \"a; loop; b\""), kResultOk);
  EXPECT_EQ(ExecuteCommandLine("loop"), kResultAliasRecursion);
  EXPECT_EQ(g_calls, (Lines{"a|", "b|"}));
  // Two aliases that run each other stop the same way.
  g_calls.clear();
  // "ping" names "pong" before it exists, which works because a body is looked up only when it
  // runs.
  ASSERT_EQ(ExecuteCommandLine("alias ping \"a; pong\"; alias pong \"b; ping\""), kResultOk);
  EXPECT_EQ(ExecuteCommandLine("ping"), kResultAliasRecursion);
  EXPECT_EQ(g_calls, (Lines{"a|", "b|"}));
  EXPECT_EQ(FindCommand("ping")->ownerTag, AliasTag());  // the tag is back after the run
}

// The body of "twice" enters itself two times but prints one error, and running it again later
// prints it again: the report is once per outermost run. For the pair, the error names "ping", the
// alias entered a second time, and not "pong", which called it.
TEST_F(ScriptTest, AliasThatRunsItselfSaysSoOnceNamingIt) {
  ASSERT_EQ(ExecuteCommandLine("alias twice \"twice; twice\""), kResultOk);
  ASSERT_EQ(ExecuteCommandLine("alias ping \"pong\"; alias pong \"ping\""), kResultOk);
  g_lines.clear();
  EXPECT_EQ(ExecuteCommandLine("twice"), kResultAliasRecursion);
  EXPECT_EQ(ExecuteCommandLine("ping"), kResultAliasRecursion);
  EXPECT_EQ(ExecuteCommandLine("twice"), kResultAliasRecursion);
  EXPECT_EQ(g_lines, (Lines{"ERROR: The alias \"twice\" runs itself; it was stopped there.",
                            "ERROR: The alias \"ping\" runs itself; it was stopped there.",
                            "ERROR: The alias \"twice\" runs itself; it was stopped there."}));
}

// Six aliases that each run the next ten times ask for a million runs; a script that
// runs itself three times per line level asks for 3^16 scripts. Both stop, once said.
TEST_F(ScriptTest, NestedAliasesAndScriptsThatMultiplyStop) {
  // "l1" makes 10 calls and each level multiplies by ten, so "l2" makes 100 and "l6" would make
  // 1,000,000.
  std::string define = "alias l1 \"a;a;a;a;a;a;a;a;a;a\"";
  for (int level = 2; level <= 6; ++level) {
    const std::string below = "l" + std::to_string(level - 1);
    define += "; alias l" + std::to_string(level) + " \"";
    // The tenth name is followed by the closing quote instead of ";", which ends the body of this
    // level.
    for (int i = 0; i < 10; ++i) define += below + (i < 9 ? ";" : "\"");
  }
  ASSERT_EQ(ExecuteCommandLine(define.c_str()), kResultOk);
  g_lines.clear();
  ExecuteCommandLine("l6");
  EXPECT_EQ(g_lines, (Lines{"ERROR: \"l5\" is run too often by nested aliases and scripts; stopped."}));
  EXPECT_LT(g_calls.size(), 1000001u);
  g_calls.clear();
  ExecuteCommandLine("l2");  // a new outermost run starts with a new allowance
  EXPECT_EQ(g_calls.size(), 100u);

  // Each run of the script calls "a" once before it starts three more, so the number of "a" calls
  // equals the number of scripts run: 1000 before the allowance ends.
  Local("grow.cfg", "a\nexec grow.cfg\nexec grow.cfg\nexec grow.cfg\n");
  g_lines.clear();
  g_calls.clear();
  ExecuteCommandLine("exec grow.cfg");
  EXPECT_EQ(g_calls.size(), 1000u);
  // Counts this one message and does not compare all lines, since nested scripts may print other
  // errors too, such as the one about depth.
  EXPECT_EQ(std::count(g_lines.begin(), g_lines.end(),
                       "ERROR: \"grow.cfg\" is run too often by nested aliases and scripts; stopped."),
            1);
}

// The first run goes on with the old body after replacing it, so it calls "a" and "c"; the second
// run uses the new body and calls "b". If the redefinition dropped the old text at once, "c" would
// be read from text that is gone.
TEST_F(ScriptTest, AliasBodyMayRedefineItsOwnAlias) {
  ASSERT_EQ(ExecuteCommandLine("alias cycle \"a; alias cycle b; c\""), kResultOk);
  EXPECT_EQ(ExecuteCommandLine("cycle"), kResultOk);  // the old body finishes its run
  EXPECT_EQ(ExecuteCommandLine("cycle"), kResultOk);
  EXPECT_EQ(g_calls, (Lines{"a|", "c|", "b|"}));
}

// A name owned by a built-in command is refused through the result alone, with nothing printed.
// Wrong usage is the reverse: the usage line is printed and the result stays kResultOk. "x y z"
// counts as wrong because a body with blanks needs quotes.
TEST_F(ScriptTest, AliasRefusesBuiltInNamesAndBadUsage) {
  EXPECT_EQ(ExecuteCommandLine("alias echo a"), kResultAlreadyRegistered);
  EXPECT_EQ(FindCommand("echo")->handler, EchoCommand);
  EXPECT_TRUE(g_lines.empty());
  EXPECT_EQ(ExecuteCommandLine("alias onlyname"), kResultOk);
  EXPECT_EQ(ExecuteCommandLine("alias x y z"), kResultOk);
  EXPECT_EQ(g_lines, (Lines{"usage: alias <name> [command]", "usage: alias <name> [command]"}));
  EXPECT_EQ(FindCommand("onlyname"), nullptr);
}

// "-fire" and the alias are left out, while "+fire" stays and sorts before the letters.
TEST_F(ScriptTest, HelpListShowsSortedCommandsWithoutAliasesOrReleaseForms) {
  ASSERT_EQ(ExecuteCommandLine("alias myalias a"), kResultOk);
  EXPECT_EQ(ExecuteCommandLine("help!"), kResultOk);
  EXPECT_EQ(g_lines, (Lines{"", "Full List of commands:", "     +fire", "     a", "     alias", "     b", "     c",
                            "     echo", "     exec", "     help", "     help!", "     quit"}));
}

// "exec": scripts through the file service, then below "CONFIG\".
struct ExecCase {
  // Becomes the test's name through the function at the end of the list, so it must be unique and
  // made of letters, digits or underscores.
  const char* label;
  std::vector<std::pair<std::string, std::string>> local;  // files in Data
  std::vector<std::pair<std::string, std::string>> cd;     // files on the CD
  const char* line;
  Result result;
  Lines calls;
  Lines printed;
};

class Exec : public ScriptTest, public ::testing::WithParamInterface<ExecCase> {};

TEST_P(Exec, RunsScripts) {
  const ExecCase& t = GetParam();
  for (const auto& [name, text] : t.local) Local(name, text);
  for (const auto& [name, text] : t.cd) Cd(name, text);
  // Of the recording commands only "c" fails, so a case without it can fail only through "exec" or
  // the parser.
  g_answers = {{"c", kResultFail}};
  EXPECT_EQ(ExecuteCommandLine(t.line), t.result);
  EXPECT_EQ(g_calls, t.calls);
  EXPECT_EQ(g_lines, t.printed);
}

// The whole line is 5 + 241 = 246 characters and passes the 254 limit for commands, so the refusal
// comes from the check of the file name.
const std::string kLongExec = "exec " + std::string(241, 'n');
// The error quotes the first 40 characters of the command: "a " and 38 times "y".
const std::string kLongScriptError =
    "ERROR: Command longer than 254 characters: \"a " + std::string(38, 'y') + "...\"";

// A script is searched through the file service first, and below CONFIG only when that finds
// nothing. A missing file fails the command but not the rest of the line, and "noerror" silences
// the message while the result stays a failure. Texts with zero bytes are built with an explicit
// length, since a plain literal would end at the first one. In "ZeroBytesRefused" even the "a"
// before the zero does not run, so the whole file is checked before its first line.
INSTANTIATE_TEST_SUITE_P(
    Scripts, Exec,
    ::testing::Values(
        ExecCase{"SearchFolderFirst", {{"x.cfg", "a local\n"}, {"CONFIG/x.cfg", "a config\n"}}, {}, "exec x.cfg",
                 kResultOk, {"a|local"}, {}},
        ExecCase{"LocalBeforeCd", {{"x.cfg", "a local\n"}}, {{"x.cfg", "a cd\n"}}, "exec x.cfg", kResultOk, {"a|local"}, {}},
        ExecCase{"ConfigFolderNext", {{"CONFIG/AutoExec.cfg", "a config\n"}}, {}, "exec AutoExec.cfg", kResultOk,
                 {"a|config"}, {}},
        ExecCase{"CaseOfNamesIgnored", {{"config/autoexec.CFG", "a any case\n"}}, {}, "exec AUTOEXEC.cfg", kResultOk,
                 {"a|any case"}, {}},
        ExecCase{"Missing", {}, {}, "exec Local.cfg; b", kResultFail, {"b|"}, {"ERROR: accessing file \"Local.cfg\"."}},
        ExecCase{"MissingNoError", {}, {}, "exec Local.cfg noerror", kResultFail, {}, {}},
        ExecCase{"MissingNoErrorAnyCase", {}, {}, "exec Local.cfg NOERROR extra", kResultFail, {}, {}},
        ExecCase{"NoFileName", {}, {}, "exec", kResultFail, {}, {"exec <file>"}},
        ExecCase{"NameTooLong", {}, {}, kLongExec.c_str(), kResultFail, {},
                 {"ERROR in filename passed to exec"}},
        // The last line runs whole even without a final line break.
        ExecCase{"NoFinalLineBreak", {{"s.cfg", "a 1\nquit now"}}, {}, "exec s.cfg", kResultOk, {"a|1", "quit|now"}, {}},
        ExecCase{"CrLf", {{"s.cfg", "a 1\r\n\r\nb 2\r\n"}}, {}, "exec s.cfg", kResultOk, {"a|1", "b|2"}, {}},
        ExecCase{"CommentsAndUnknown",
                 {{"s.cfg", "// set-up\na; nosuch 1 // not run: b\nb\n"}},
                 {},
                 "exec s.cfg",
                 kResultOk,
                 {"a|", "b|"},
                 {"Command not found: nosuch"}},
        ExecCase{"FirstFailureIsTheResult", {{"s.cfg", "a\nc\nb\n"}}, {}, "exec s.cfg", kResultFail, {"a|", "c|", "b|"}, {}},
        ExecCase{"ZeroBytesRefused",
                 {{"s.cfg", std::string("a\n\0b\n", 5)}},
                 {},
                 "exec s.cfg",
                 kResultFail,
                 {},
                 {"ERROR: \"s.cfg\" is not a text script (it holds a zero byte)."}},
        // A launch script ends with its terminator: the last byte being zero ends it.
        ExecCase{"ZeroByteAtTheEndEndsIt", {{"s.cfg", std::string("a 1\nb 2\n\0", 9)}}, {}, "exec s.cfg", kResultOk,
                 {"a|1", "b|2"}, {}},
        ExecCase{"ZeroByteBeforeTheLastRefused",
                 {{"s.cfg", std::string("a 1\nb 2\0\0", 9)}},
                 {},
                 "exec s.cfg",
                 kResultFail,
                 {},
                 {"ERROR: \"s.cfg\" is not a text script (it holds a zero byte)."}},
        ExecCase{"OverlongLine",
                 {{"s.cfg", "a " + std::string(300, 'y') + "\nb\n"}},
                 {},
                 "exec s.cfg",
                 kResultBadArgument,
                 {"b|"},
                 {kLongScriptError}},
        ExecCase{"ScriptsRunScripts", {{"one.cfg", "a\nexec two.cfg\nb\n"}, {"CONFIG/two.cfg", "echo two\n"}}, {},
                 "exec one.cfg", kResultOk, {"a|", "b|"}, {"two"}}),
    [](const ::testing::TestParamInfo<ExecCase>& info) { return std::string(info.param.label); });

// Each level calls "a" once before it goes deeper, so the calls count the levels: kExecDepthMax of
// them run and the next is refused. That failure travels back through all levels to the outermost
// line.
TEST_F(ScriptTest, ScriptThatRunsItselfStops) {
  Local("self.cfg", "a\nexec self.cfg\n");
  EXPECT_EQ(ExecuteCommandLine("exec self.cfg"), kResultFail);
  EXPECT_EQ(g_calls.size(), std::size_t(kExecDepthMax));
  EXPECT_EQ(g_lines, (Lines{"ERROR: Scripts nested too deep running \"self.cfg\"."}));
}

// Checks only that no handler runs; the result of an empty file is left open.
TEST_F(ScriptTest, EmptyScriptRunsNothing) {
  Local("empty.cfg", "");
  ExecuteCommandLine("exec empty.cfg noerror");
  EXPECT_TRUE(g_calls.empty());
}

// "help": the help file from the working folder, or a keyword's text from the
// settings database section "help".
class HelpTest : public ScriptTest {
 protected:
  // "help" looks for its file relative to the current folder, so the test moves the process into
  // an empty one. Otherwise a Data/Help.txt where the tests were started could be printed.
  void SetUp() override {
    ScriptTest::SetUp();
    saved_folder_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(work_.str()));
  }
  // Leaves work_ before it is destroyed, as some systems refuse to delete the current folder of a
  // process.
  void TearDown() override {
    plat::SetCurrentFolder(saved_folder_);
    ScriptTest::TearDown();
  }
  testsupport::TempFolder work_;
  std::string saved_folder_;
};

// CR LF pairs leave no stray character, an empty line is kept, and the last line prints even
// without a line break.
TEST_F(HelpTest, PrintsTheHelpFileLineByLine) {
  work_.Write("Data/Help.txt", "Tarvex II help\r\n\r\n  map <name>\nlast line without break");
  EXPECT_EQ(ExecuteCommandLine("help"), kResultOk);
  EXPECT_EQ(g_lines, (Lines{"Tarvex II help", "", "  map <name>", "last line without break"}));
}

TEST_F(HelpTest, WithoutAHelpFileListsTheCommands) {
  EXPECT_EQ(ExecuteCommandLine("help"), kResultOk);
  ASSERT_GE(g_lines.size(), 2u);
  // Entry 0 is the empty line printed before the heading.
  EXPECT_EQ(g_lines[1], "Full List of commands:");
}

// The stored text holds a backslash and an "n" as two characters, and that pair breaks the line;
// the backslash in "C:\temp" is followed by "t" and stays. "MAP" finds the node "map", so the
// keyword's case does not matter. An unknown keyword prints a notice and still answers kResultOk.
TEST_F(HelpTest, KeywordTextComesFromTheDatabase) {
  ASSERT_EQ(DbSetNode("help", nullptr, nullptr, 1), kResultOk);
  DbNode* help = DbFindNode("help", nullptr);
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(DbSetNode("map", "map <name>\\n  loads a map\\nC:\\temp stays", help, 1), kResultOk);
  EXPECT_EQ(ExecuteCommandLine("help MAP; help nothing"), kResultOk);
  EXPECT_EQ(g_lines, (Lines{"map <name>", "  loads a map", "C:\\temp stays", "There is no help for this keyword"}));
}

// No "help" node exists here, so the keyword is searched among the root nodes instead of being
// reported as missing.
TEST_F(HelpTest, KeywordWithoutAHelpSectionIsLookedUpAtTheRoot) {
  ASSERT_EQ(DbSetNode("bind", "bind <key> <command>", nullptr, 1), kResultOk);
  EXPECT_EQ(ExecuteCommandLine("help bind"), kResultOk);
  EXPECT_EQ(g_lines, (Lines{"bind <key> <command>"}));
}

// SetUp has registered the commands already, and a flag, not the taken names, makes the second
// call succeed. Freeing the registry must clear that flag, or the next call would do nothing and
// leave the registry without them.
TEST_F(ScriptTest, CoreCommandsRegisterOnce) {
  EXPECT_EQ(RegisterCoreCommands(), kResultOk);  // already there: nothing happens
  FreeCommandRegistry();
  EXPECT_FALSE(g_coreCommandsRegistered);
  EXPECT_EQ(RegisterCoreCommands(), kResultOk);
  EXPECT_EQ(FindCommand("exec")->ownerTag, &kCommandRegistryTag);
}

}  // namespace
