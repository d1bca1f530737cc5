// Where the program writes: only into the user's folders. The program folder may be
// read-only (an installation shared by every user); converted textures go to the
// user's cache folder and are found there again, screenshots to the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/system/system.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

// Every file and folder below `root` with its size and time of last change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Snapshot(const fs::path& root) {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::uintmax_t size = entry.is_regular_file() ? entry.file_size() : 0;
    files[fs::relative(entry.path(), root).string()] = {size, entry.last_write_time()};
  }
  return files;
}

std::size_t CountFiles(const fs::path& folder, const std::string& extension) {
  std::size_t n = 0;
  if (!fs::is_directory(folder)) return 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == extension) ++n;
  return n;
}

// The converted textures the build put into the program folder.
std::size_t RemoveConvertedTextures(const fs::path& program) {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator(program / "Data" / "Graphics"))
    if (entry.path().extension() == ".3dx") n += fs::remove(entry.path());
  return n;
}

// The build converts the sample data's textures: a first start finds every one it
// shows (on the console and in a game) and converts none.
TEST(UserFoldersTest, FirstStartFindsTheTexturesTheBuildConverted) {
  ScriptedProgram program("gfx_glide");
  testsupport::ScriptRunOptions options;
  options.frameMs = 100;
  options.args = {"+map", "Sun"};
  const ScriptRun run = program.Run("t600 con vehicle 1 tank\nt1500 quit\n", options);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_TRUE(run.Contains("Game started.")) << run.result.out;
  EXPECT_FALSE(run.Contains("to 3DFX Format")) << "a texture was converted at start:\n" << run.result.out;
  EXPECT_EQ(CountFiles(program.home() / "Graphics", ".3dx"), 0u);
}

// With a read-only program folder whose converted textures are gone, the Glide module
// starts, converts its textures into the user's cache and a screenshot lands in the
// user's folder; nothing in the program folder changes, and a second start finds the
// converted textures again.
TEST(UserFoldersTest, ReadOnlyProgramFolderStartsConvertsAndTakesAScreenshot) {
  ScriptedProgram program("gfx_glide");
  EXPECT_GT(RemoveConvertedTextures(program.program()), 0u) << "the build converted no texture";
  for (const auto& entry : fs::recursive_directory_iterator(program.program()))
    fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  fs::permissions(program.program(), fs::perms::owner_write, fs::perm_options::remove);
  const auto before = Snapshot(program.program());

  testsupport::ScriptRunOptions options;
  options.frameMs = 100;
  const ScriptRun first = program.Run("t500 con screenshot\nt700 quit\n", options);
  ASSERT_EQ(first.result.exitCode, 0) << first.result.out << first.result.err;
  EXPECT_TRUE(first.Contains("to 3DFX Format")) << "no texture was converted:\n" << first.result.out;
  EXPECT_TRUE(first.Contains("Wrote screenshot \"ScreenShots\\Scr001.bmp\"")) << first.result.out;
  EXPECT_GT(CountFiles(program.home() / "Graphics", ".3dx"), 0u);
  EXPECT_TRUE(fs::is_regular_file(program.home() / "ScreenShots" / "Scr001.bmp"));

  const ScriptRun second = program.Run("t300 quit\n", options);
  ASSERT_EQ(second.result.exitCode, 0) << second.result.out << second.result.err;
  EXPECT_FALSE(second.Contains("to 3DFX Format")) << "the converted textures were not found again:\n"
                                                   << second.result.out;
  EXPECT_EQ(second.result.out.find("ERROR"), std::string::npos) << second.result.out;

  EXPECT_EQ(Snapshot(program.program()), before) << "the program wrote into its program folder";
  // The temporary folder must be removable again.
  fs::permissions(program.program(), fs::perms::owner_write, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(program.program()))
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
}

// Without TARVEX_HOME caches and data follow the XDG folders, each with its default.
TEST(UserFoldersTest, FoldersFollowTarvexHomeThenXdgThenHome) {
  struct Case {
    const char* home;
    const char* xdgData;
    const char* xdgCache;
    std::string data, cache;
  };
  const Case cases[] = {
      {"/t/home", "/x/data", "/x/cache", "/t/home", "/t/home"},
      {nullptr, "/x/data", "/x/cache", "/x/data/tarvexii", "/x/cache/tarvexii"},
      {nullptr, nullptr, nullptr, "/u/.local/share/tarvexii", "/u/.cache/tarvexii"},
  };
  const std::map<std::string, std::optional<std::string>> saved = {
      {"TARVEX_HOME", plat::GetEnv("TARVEX_HOME")},
      {"XDG_DATA_HOME", plat::GetEnv("XDG_DATA_HOME")},
      {"XDG_CACHE_HOME", plat::GetEnv("XDG_CACHE_HOME")},
      {"HOME", plat::GetEnv("HOME")}};
  auto set = [](const char* name, const char* value) {
    if (value) plat::SetEnv(name, value);
    else plat::UnsetEnv(name);
  };
  for (const Case& c : cases) {
    set("TARVEX_HOME", c.home);
    set("XDG_DATA_HOME", c.xdgData);
    set("XDG_CACHE_HOME", c.xdgCache);
    set("HOME", "/u");
    EXPECT_EQ(plat::UserDataFolder(), c.data);
    EXPECT_EQ(plat::UserCacheFolder(), c.cache);
  }
  for (const auto& [name, value] : saved) set(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace
