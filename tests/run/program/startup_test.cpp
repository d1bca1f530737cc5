// The real program started headless from a copy of the program folder whose only
// screen module is the run tests' own: start-up scripts and command-line pieces in
// their order, "quit now", the quit prompt and its keys, and starts that stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/registry.h"
#include "tests/support/program/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using testsupport::RunProgram;
using testsupport::RunResult;

namespace {

// A copy of the program folder: the program, its libraries and the sample data, with
// the run tests' module as the only screen module (unless `withModule` is false).
void CopyProgramFolder(const fs::path& to, bool withModule, const std::vector<std::string>& leaveOut = {}) {
  const fs::path from = fs::path(TARVEX_RUN_PROGRAM).parent_path();
  fs::copy_file(TARVEX_RUN_PROGRAM, to / "TarvexII");
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.path().extension() == ".so") fs::copy_file(entry.path(), to / entry.path().filename());
  fs::create_directories(to / "Data");
  for (const auto& entry : fs::recursive_directory_iterator(from / "Data")) {
    const fs::path relative = fs::relative(entry.path(), from);
    if (relative.begin() != relative.end() && std::next(relative.begin()) != relative.end() &&
        *std::next(relative.begin()) == "DLL")
      continue;
    bool skip = false;
    for (const std::string& name : leaveOut) skip = skip || relative == fs::path(name);
    if (skip) continue;
    if (entry.is_directory())
      fs::create_directories(to / relative);
    else
      fs::copy_file(entry.path(), to / relative);
  }
  fs::create_directories(to / "Data" / "DLL");
  if (withModule) fs::copy_file(TARVEX_RUN_MODULE, to / "Data" / "DLL" / "runscreen.so");
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// True when every line occurs as a whole line of the text, each after the one before.
bool LinesInOrder(const std::string& text, const std::vector<std::string>& expected) {
  const std::vector<std::string> lines = testsupport::SplitLines(text);
  std::size_t at = 0;
  for (const std::string& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    if (at == lines.size()) return false;
    ++at;
  }
  return true;
}

// True when every part occurs in the text, each after the one before it.
bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
  }
  return true;
}

class RunTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    RegSetString("GfxDLL", "runscreen");
  }

  RunResult Run(const std::vector<std::string>& args, const std::string& keys = "", bool withModule = true,
                const std::vector<std::string>& leaveOut = {},
                const std::function<void(const fs::path&)>& prepare = nullptr,
                const std::map<std::string, std::string>& moreEnv = {}) {
    // Every run starts from a fresh copy.
    program_ = std::make_unique<testsupport::TempFolder>();
    CopyProgramFolder(program_->path(), withModule, leaveOut);
    if (prepare) prepare(program_->path());
    std::map<std::string, std::string> env = {
        {"TARVEX_HOME", home_.str()}, {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
    if (!keys.empty()) env["TARVEX_RUN_KEYS"] = keys;
    env.insert(moreEnv.begin(), moreEnv.end());
    return RunProgram((program_->path() / "TarvexII").string(), args, env);
  }

  std::unique_ptr<testsupport::TempFolder> program_;
};

TEST_F(RunTest, StartsWithBannerNoticeAndScriptsAndQuitsNow) {
  const RunResult r = Run({"+echo from the command line", "+quit", "now"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(InOrder(r.out, {"runscreen: ScreenInit", "Tarvex II (tm) Version: QM10.1.2",
                              "Tarvex II - vehicle combat over flags.", "AutoExec.cfg done", "Local.cfg done",
                              "from the command line", "runscreen: ScreenDestroy"}))
      << r.out;
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
}

// The examples of the command-line rules, with "echo" in place of the commands.
TEST_F(RunTest, CommandLinePiecesRunInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      {{"-setup", "+echo", "map", "Sun", "-echo", "f3", "+echo", "name", "Ann", "+quit", "now"},
       {"map Sun", "f3", "name Ann"}},
      {{"+echo", "map", "Sun", "+echo", "name", "Ann", "-echo", "f3", "+quit", "now"},
       {"map Sun +echo name Ann", "f3"}},
      {{"x", "+echo", "a", "-echo", "b", "+echo", "c", "+quit", "now"}, {"a", "b", "c"}},
      {{"+echo", "a", "+echo", "b", "-echo", "c", "+quit", "now"}, {"a +echo b", "c"}},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<std::string> expected = {"Local.cfg done"};
    expected.insert(expected.end(), c.printed.begin(), c.printed.end());
    expected.push_back("runscreen: ScreenDestroy");
    EXPECT_TRUE(LinesInOrder(r.out, expected)) << c.args[1] << "" << r.out;
    EXPECT_EQ(Count(r.out, "Command not found"), 0u) << r.out;
  }
}

TEST_F(RunTest, QuitTwiceOpensOnePromptAndQQuits) {
  const RunResult r = Run({"+quit", "+quit"}, "Q");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "runscreen: message VX2_QRC"), 1u) << r.out;
  EXPECT_TRUE(InOrder(r.out, {"runscreen: message VX2_QRC", "runscreen: ScreenDestroy"})) << r.out;
}

// ESC answers the open prompt instead of running its binding; N, E (no game) and C
// only close it, after which ESC opens a new one through its binding "quit"; a key
// the prompt does not list does nothing; Q quits.
TEST_F(RunTest, QuitPromptKeysAnswerAsListed) {
  const RunResult r = Run({"+quit"}, "ESC,ESC,N,ESC,E,ESC,C,ESC,X,Q");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "runscreen: message VX2_QRC"), 5u) << r.out;
  EXPECT_TRUE(InOrder(r.out, {"runscreen: message VX2_QRC", "runscreen: ScreenDestroy"})) << r.out;
}

TEST_F(RunTest, MissingBunkerSceneStopsTheStartWithItsReason) {
  const RunResult r = Run({"+echo not reached"}, "", true, {"Data/Scenes/AccBunk.lws"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_TRUE(InOrder(r.out, {"Can't load scene \"AccBunk\"", "ERROR: The game cannot start: loading the bunker scenes",
                              "runscreen: ScreenDestroy"}))
      << r.out;
  EXPECT_NE(r.err.find("ERROR: The game cannot start: loading the bunker scenes"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("AutoExec.cfg done"), std::string::npos) << r.out;
}

TEST_F(RunTest, WithoutAnyScreenModuleNoGraphicsDllIsSpecified) {
  RegSetString("GfxDLL", "");
  const RunResult r = Run({"+echo not reached"}, "", false);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("There is no Graphics DLL specified."), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.out;
  // The folder the modules were looked for in is named.
  EXPECT_NE(r.out.find("ERROR: No screen module can be used: no file \"*.so\" in the folder searched (\"" +
                       (program_->path() / "Data" / "DLL").string() + "\")"),
            std::string::npos)
      << r.out;
}

// Starts that fail exit with status 1 after saying why; the missing data file is named
// with every folder it was looked for in.
TEST_F(RunTest, FailedStartsSayWhyAndExitNonZero) {
  struct Case {
    const char* title;
    std::vector<std::string> leaveOut;
    std::map<std::string, std::string> env;
    std::vector<std::string> said;
  };
  const std::string cd = home_.str() + "/cd";
  fs::create_directories(cd + "/DATA");
  std::ofstream(cd + "/TARVEXII.EXE") << "x";
  const std::vector<Case> cases = {
      {"a module that cannot start", {}, {{"TARVEX_RUN_SCREEN_FAILS", "1"}},
       {"ERROR: The game cannot start: starting the screen module"}},
      {"no effect strings", {"Data/objfxstr.dat"}, {},
       {"ERROR: Can't find the effect strings \"objfxstr.dat\" in the folders searched (\"",
        "/Data\")", "ERROR: The game cannot start: loading the effect strings \"objfxstr.dat\" failed"}},
      {"no effect strings, with a CD", {"Data/objfxstr.dat"}, {{"TARVEX_CD", cd}},
       {"ERROR: Can't find the effect strings \"objfxstr.dat\" in the folders searched (\"",
        "/Data\", \"" + cd + "/DATA\")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const RunResult r = Run({"+echo not reached"}, "", true, c.leaveOut, nullptr, c.env);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(InOrder(r.out, c.said)) << r.out;
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.out;
  }
}

// Without its settings database the game says so once and runs on its built-in values.
TEST_F(RunTest, MissingSettingsDatabaseIsOneErrorLine) {
  const RunResult r = Run({"+quit", "now"}, "", true, {"Data/TarvexII.dat"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "ERROR: "), 1u) << r.out;
  EXPECT_NE(r.out.find("ERROR: Can't find the settings database \"TarvexII.dat\" in the folders searched "
                       "(\"" + home_.str() + "\", \"" + (program_->path() / "Data").string() +
                       "\"); the game runs on its built-in values."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Can't load"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("runscreen: ScreenDestroy"), std::string::npos) << r.out;
}

// A settings file that cannot be read keeps no module choice, and says why.
TEST_F(RunTest, UnreadableSettingsFileIsNamed) {
  fs::remove(home_.path() / "registry.txt");
  fs::create_directories(home_.path() / "registry.txt");  // a folder where the file should be
  const RunResult r = Run({"+echo not reached"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("ERROR: The settings file " + (home_.path() / "registry.txt").string() + " cannot be read"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("There is no Graphics DLL specified."), std::string::npos) << r.out;
}

// A module file cut short beside the good one is skipped with a line while the modules
// are listed; the game starts with the good one.
TEST_F(RunTest, ModuleCutShortIsSkippedWhileListing) {
  RegSetString("GfxDLL", "broken");
  const RunResult r = Run({"+quit", "now"}, "", true, {}, [](const fs::path& program) {
    std::ifstream in(TARVEX_RUN_MODULE, std::ios::binary);
    std::string bytes(300, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    std::ofstream(program / "Data" / "DLL" / "broken.so", std::ios::binary) << bytes;
  });
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("broken.so is not a loadable module"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("runscreen: ScreenInit"), std::string::npos) << r.out;
}

// A module of full length whose content past its first bytes is garbage passes every
// check of the file's layout and would fault inside the system loader: it is tried in
// a short-lived child first and skipped like a module cut short.
TEST_F(RunTest, ModuleWithGarbageBodyIsSkippedWhileListing) {
  RegSetString("GfxDLL", "broken");
  const RunResult r = Run({"+quit", "now"}, "", true, {}, [](const fs::path& program) {
    std::ifstream in(TARVEX_RUN_MODULE, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 300u);
    std::fill(bytes.begin() + 300, bytes.end(), 'A');
    std::ofstream(program / "Data" / "DLL" / "broken.so", std::ios::binary) << bytes;
  });
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Warning: Data\\DLL\\broken.so is not a loadable module (Data/DLL/broken.so is damaged"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("runscreen: ScreenInit"), std::string::npos) << r.out;
}

// A preload line naming a sound that is not there is reported as a missing model is;
// a sound that is there is not.
TEST_F(RunTest, PreloadReportsMissingSounds) {
  const RunResult r = Run({"+quit", "now"}, "", true, {}, [](const fs::path& program) {
    std::string present;
    for (const auto& entry : fs::directory_iterator(program / "Data" / "Sounds"))
      if (entry.path().extension() == ".wav") present = entry.path().stem().string();
    ASSERT_FALSE(present.empty());
    std::ofstream(program / "Data" / "preload.dat", std::ios::binary) << "s nosuchsound\ns " << present << "\n";
  });
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "Can't Load:\n"), 1u) << r.out;
  EXPECT_NE(r.out.find("Can't Load:\n    \"nosuchsound.wav\""), std::string::npos) << r.out;
}

// Screenshots land in the user's folder and never replace an earlier run's.
TEST_F(RunTest, ScreenshotsKeepEarlierRunsPictures) {
  fs::create_directories(home_.path() / "ScreenShots");
  std::ofstream(home_.path() / "ScreenShots" / "Scr001.bmp") << "earlier";
  const RunResult r = Run({"+screenshot", "+quit", "now"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Wrote screenshot \"ScreenShots\\Scr002.bmp\""), std::string::npos) << r.out;
  std::ifstream earlier(home_.path() / "ScreenShots" / "Scr001.bmp");
  std::string kept;
  earlier >> kept;
  EXPECT_EQ(kept, "earlier");
}

// The sample map loads from the command line, and "mapinfo" counts its tiles by kind.
TEST_F(RunTest, SunLoadsAndMapInfoCountsItsTiles) {
  const RunResult r = Run({"+map Sun", "+mapinfo", "+quit", "now"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Can't find"), std::string::npos) << r.out;
  EXPECT_TRUE(InOrder(r.out, {"Map tile analysis", "Total Tiles..... 4096"})) << r.out;
  for (const char* kind : {"Grass...........", "Road............", "Deep Water......", "Shallow Water...",
                           "Sand............", "Rock............", "Dirt............"}) {
    const std::size_t at = r.out.find(kind);
    ASSERT_NE(at, std::string::npos) << kind << "\n" << r.out;
    EXPECT_NE(r.out.compare(at + std::string(kind).size(), 2, " 0"), 0) << kind << " counted none\n" << r.out;
  }
}

TEST_F(RunTest, AMapThatIsNotThereCannotStart) {
  const RunResult r = Run({"+map Nowhere", "+quit", "now"});
  EXPECT_TRUE(InOrder(r.out, {"ERROR: Can't start \"Nowhere\".", "Can't start game."})) << r.out;
}

}  // namespace
