// The real program started headless with gfx_opengl as its screen module: the module
// opens its OpenGL screen on llvmpipe, draws its frames and ends cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/registry.h"
#include "tests/support/program/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class GlRunTest : public testsupport::TempHomeTest {};

TEST_F(GlRunTest, GameRunsWithTheOpenGlModule) {
  // A copy of the program folder whose only screen module is gfx_opengl.
  testsupport::TempFolder program;
  const fs::path from = TARVEX_TEST_GAME_DIR;
  fs::copy_file(from / "TarvexII", program.path() / "TarvexII");
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.path().extension() == ".so") fs::copy_file(entry.path(), program.path() / entry.path().filename());
  fs::copy(from / "Data", program.path() / "Data", fs::copy_options::recursive);
  for (const auto& entry : fs::directory_iterator(program.path() / "Data" / "DLL"))
    if (entry.path().filename() != "gfx_opengl.so") fs::remove(entry.path());
  RegSetString("GfxDLL", "gfx_opengl");

  const testsupport::RunResult r = testsupport::RunProgram(
      (program.path() / "TarvexII").string(), {"+echo", "running", "+quit", "now"},
      {{"TARVEX_HOME", home_.str()}, {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("GL Renderer:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Screen size set to 640*480"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("running"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Can't load texture"), std::string::npos) << r.out;
}

}  // namespace
