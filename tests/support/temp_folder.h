// Test helpers: a fresh temporary folder per test, optionally made the user's
// configuration folder (TARVEX_HOME) for the test's duration.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes a file below the folder (creating its folders); returns its full path.
  std::string Write(std::string_view relative, std::string_view content) const;
  std::string Read(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// A test fixture whose TARVEX_HOME is a fresh folder.
class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TempFolder home_;
};

}  // namespace testsupport
