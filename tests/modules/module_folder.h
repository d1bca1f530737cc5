// A test whose current folder is a fresh program folder with an empty "Data/DLL",
// into which the test installs variants of the test screen module under any name.
#pragma once

#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "game/core/screen/screen_binding.h"
#include "platform/system/files.h"
#include "platform/system/module.h"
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

  // Installs the first `bytes` bytes of the built variant as Data/DLL/<as>.so: a
  // module cut short, as a failed copy or download leaves it.
  void InstallCut(const std::string& variant, const std::string& as, std::size_t bytes) {
    std::vector<std::uint8_t> whole;
    ASSERT_TRUE(plat::ReadWholeFile((std::filesystem::path(TARVEX_FIXTURE_DIR) / (variant + ".so")).string(), whole));
    ASSERT_LT(bytes, whole.size());
    home_.Write("Data/DLL/" + as + ".so", std::string(whole.begin(), whole.begin() + std::ptrdiff_t(bytes)));
  }
  // Where the last loadable segment of the built variant ends: the loader maps the file
  // up to there (what lies behind, symbols and debug information, it never maps).
  std::size_t LoadedSize(const std::string& variant) const {
    std::vector<std::uint8_t> whole;
    plat::ReadWholeFile((std::filesystem::path(TARVEX_FIXTURE_DIR) / (variant + ".so")).string(), whole);
    ByteReader r(whole.data(), whole.size());
    r.Seek(32);
    const std::uint64_t phoff = r.U64();
    r.Seek(54);
    const std::uint16_t phentsize = r.U16(), phnum = r.U16();
    std::uint64_t end = 0;
    for (std::uint16_t i = 0; i < phnum; ++i) {
      r.Seek(std::size_t(phoff + std::uint64_t(i) * phentsize));
      const std::uint32_t type = r.U32();
      r.Skip(4);
      const std::uint64_t offset = r.U64();
      r.Skip(16);
      const std::uint64_t fileSize = r.U64();
      if (type == 1 && offset + fileSize > end) end = offset + fileSize;  // a loadable segment
    }
    return r.ok() ? std::size_t(end) : 0;
  }

  // The loaded module's record of its calls.
  static FixtureState* State() {
    auto get = reinterpret_cast<FixtureGetStateFn>(plat::ModuleSymbol(g_screenModule, "FixtureGetState"));
    return get ? get() : nullptr;
  }

 private:
  std::string oldFolder_;
};
