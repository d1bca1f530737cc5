// The real program started headless with the software screen module over the sample
// data set: a clean start loads every model of the bunker scenes, and a damaged
// texture picture stops the start with a line naming the picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/registry.h"
#include "tests/support/program/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A copy of the program folder whose only screen module is gfx_soft.
void CopyProgramFolder(const fs::path& to) {
  const fs::path from = fs::path(TARVEX_RUN_PROGRAM).parent_path();
  fs::copy_file(TARVEX_RUN_PROGRAM, to / "TarvexII");
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.path().extension() == ".so") fs::copy_file(entry.path(), to / entry.path().filename());
  fs::copy(from / "Data", to / "Data", fs::copy_options::recursive);
  fs::remove_all(to / "Data" / "DLL");
  fs::create_directories(to / "Data" / "DLL");
  fs::copy_file(TARVEX_SOFT_MODULE, to / "Data" / "DLL" / "gfx_soft.so");
}

class SoftModuleRunTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    RegSetString("GfxDLL", "gfx_soft");
    CopyProgramFolder(program_.path());
  }

  testsupport::RunResult Run() {
    const std::map<std::string, std::string> env = {
        {"TARVEX_HOME", home_.str()}, {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
    return testsupport::RunProgram((program_.path() / "TarvexII").string(), {"+echo started", "+quit", "now"}, env);
  }

  testsupport::TempFolder program_;
};

TEST_F(SoftModuleRunTest, CleanStartLoadsEverySceneModel) {
  const testsupport::RunResult r = Run();
  EXPECT_NE(r.out.find("started"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.find("Can't load"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
}

TEST_F(SoftModuleRunTest, DamagedTexturePictureIsNamedWhenTheStartFails) {
  // The glyph texture cut to its headers: the module cannot start.
  const fs::path font = program_.path() / "Data" / "Graphics" / "TetextD1.bmp";
  fs::resize_file(font, 300);
  const testsupport::RunResult r = Run();
  EXPECT_NE(r.out.find("ERROR: Picture \"DATA\\Graphics\\TetextD1.bmp\" is damaged"), std::string::npos)
      << r.out << r.err;
  EXPECT_NE(r.err.find("ERROR: The game cannot start"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("started"), std::string::npos) << r.out;
}

}  // namespace
