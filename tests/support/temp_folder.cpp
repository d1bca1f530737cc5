/*
 * Gives each object a uniquely named directory that is deleted with it, and lets a fixture point
 * TARVEX_HOME at one.
 */
#include "tests/support/temp_folder.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/system/system.h"

namespace testsupport {

TempFolder::TempFolder() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("tarvex-test-" + std::to_string(rd()));
    // create_directory returns false for an existing directory, so a name already taken leads to
    // another draw.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::Write(std::string_view relative, std::string_view content) const {
  // An absolute path would replace the folder here, so pass relative ones.
  const auto file = path_ / std::filesystem::path(std::string(relative));
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), std::streamsize(content.size()));
  return file.string();
}

std::string TempFolder::Read(std::string_view relative) const {
  // A missing file reads as an empty string.
  std::ifstream in(path_ / std::filesystem::path(std::string(relative)), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void TempHomeTest::SetUp() { plat::SetEnv("TARVEX_HOME", home_.str()); }
void TempHomeTest::TearDown() { plat::UnsetEnv("TARVEX_HOME"); }

}  // namespace testsupport
