// A test whose current folder is a fresh program folder with an empty "Data/DLL",
// into which the test installs variants of the test screen module under any name.
#pragma once

#include <filesystem>
#include <string>

#include "game/core/screen_binding.h"
#include "platform/files.h"
#include "platform/module.h"
#include "tests/modules/fixture_state.h"
#include "tests/support/temp_folder.h"

class ModuleFolderTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    oldFolder_ = plat::CurrentFolder();
    std::filesystem::create_directories(home_.path() / "Data" / "DLL");
    ASSERT_TRUE(plat::SetCurrentFolder(home_.str()));
  }
  void TearDown() override {
    StopScreenModule();
    plat::SetCurrentFolder(oldFolder_);
    TempHomeTest::TearDown();
  }

  // Copies the built variant to Data/DLL/<as>.so.
  void Install(const std::string& variant, const std::string& as) {
    std::filesystem::copy_file(std::filesystem::path(TARVEX_FIXTURE_DIR) / (variant + ".so"),
                               home_.path() / "Data" / "DLL" / (as + ".so"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  void WriteFile(const std::string& relative, const std::string& content) { home_.Write(relative, content); }

  // The loaded module's record of its calls.
  static FixtureState* State() {
    auto get = reinterpret_cast<FixtureGetStateFn>(plat::ModuleSymbol(g_screenModule, "FixtureGetState"));
    return get ? get() : nullptr;
  }

 private:
  std::string oldFolder_;
};
