/*
 * Drives the registry store through RegistryKey and checks both what a key answers and what ends
 * up in registry.txt under a temporary home folder. Some tests write the file by hand first, to
 * see how damaged or unreadable contents are treated. Others set values through a key and then
 * look at the file or open the key again. Lines the store logs are collected during each test, so
 * that warnings can be checked too.
 */
#include "platform/system/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/system.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kKey = "Software\\Quendral\\TarvexII\\1.0";

// The base class must set up the home folder first. The log sink holds a pointer to this object,
// so TearDown removes it before the fixture goes away.
class RegistryStore : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // The view is copied into a string, since the text behind it need not outlive the call.
    plat::SetLogSink([this](std::string_view line) { log_.emplace_back(line); });
  }
  void TearDown() override {
    plat::SetLogSink(nullptr);
    TempHomeTest::TearDown();
  }
  std::vector<std::string> log_;
};

TEST_F(RegistryStore, KeysAreSeparateAndReopenSeesWrites) {
  auto a = plat::RegistryKey::Open(kKey, plat::RegAccess::Full);
  auto b = plat::RegistryKey::Open("Software\\Other", plat::RegAccess::Full);
  ASSERT_TRUE(a && b);
  a->SetString("GfxDLL", "gfx_soft");
  b->SetString("GfxDLL", "other");
  plat::RegValue v;
  // Opened while the first key is still open, so a write is visible to others without closing the
  // key that made it.
  auto again = plat::RegistryKey::Open(kKey, plat::RegAccess::Read);
  ASSERT_TRUE(again);
  // Value names are found without regard to case: GfxDLL was written, gfxdll is asked for.
  ASSERT_TRUE(again->Query("gfxdll", v));
  EXPECT_EQ(v.text, "gfx_soft");
  EXPECT_TRUE(again->writable() == false);
  EXPECT_FALSE(again->SetDword("x", 1)) << "a read-only key does not write";
  EXPECT_TRUE(a->DeleteValue("GfxDLL"));
  EXPECT_FALSE(plat::RegistryKey::Open(kKey, plat::RegAccess::Read)->Query("GfxDLL", v));
}

TEST_F(RegistryStore, DamagedLinesWarnAndAreKept) {
  home_.Write("registry.txt",
              "[Software\\Quendral\\TarvexII\\1.0]\nGfxDLL=sz:gfx_opengl\ngarbage line\nLobby=dword:zz\n"
              "Count=dword:0000002A\n");
  auto key = plat::RegistryKey::Open(kKey, plat::RegAccess::Full);
  ASSERT_TRUE(key);
  plat::RegValue v;
  EXPECT_TRUE(key->Query("GfxDLL", v));
  EXPECT_EQ(v.text, "gfx_opengl");
  EXPECT_TRUE(key->Query("Count", v));
  // The file holds hexadecimal digits: 0000002A is 2 * 16 + 10 = 42.
  EXPECT_EQ(v.dword, 42u);
  EXPECT_FALSE(key->Query("Lobby", v));
  ASSERT_FALSE(log_.empty());
  // rfind with position 0 can match only at the start, so this asks whether the line begins with
  // the prefix.
  EXPECT_EQ(log_[0].rfind("Warning: ", 0), 0u);
  // The damaged Lobby line does not count as a value, so the new one is written beside it and both
  // stay in the file.
  key->SetDword("Lobby", 0);
  const std::string text = home_.Read("registry.txt");
  EXPECT_NE(text.find("garbage line"), std::string::npos) << "what the store cannot read is not thrown away";
  EXPECT_NE(text.find("Lobby=dword:zz"), std::string::npos);
  EXPECT_NE(text.find("Lobby=dword:00000000"), std::string::npos);
}

TEST_F(RegistryStore, UnreadableFileGivesEmptyReadOnlyValues) {
  // A folder where the file should be: it cannot be read, and must not be replaced.
  std::filesystem::create_directories(home_.path() / "registry.txt");
  auto key = plat::RegistryKey::Open(kKey, plat::RegAccess::Full);
  // Full access gives no key at all when the file cannot be read, while read access below gives an
  // empty one that refuses writes.
  EXPECT_FALSE(key);
  key = plat::RegistryKey::Open(kKey, plat::RegAccess::Read);
  ASSERT_TRUE(key);
  plat::RegValue v;
  EXPECT_FALSE(key->Query("GfxDLL", v));
  EXPECT_FALSE(key->SetString("GfxDLL", "x"));
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_[0].rfind("Warning: ", 0), 0u);
}

TEST_F(RegistryStore, WritesLeaveNoTemporaryFiles) {
  auto key = plat::RegistryKey::Open(kKey, plat::RegAccess::Full);
  // Every pass sets a different number, because setting the value already held would not write the
  // file.
  for (int i = 0; i < 20; ++i) key->SetDword("n", std::uint32_t(i));
  for (const auto& e : std::filesystem::directory_iterator(home_.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "registry.txt" || name == "registry.lock") << name;
  }
}

// A value set to what the file already holds leaves the file alone: the start sets
// "Lobby" to 0 every time, and each write flushes the file to the disk. What counts is
// the file, not the key's copy: another program's change is written over as before.
TEST_F(RegistryStore, SettingTheValueTheFileHoldsLeavesTheFileAlone) {
  namespace fs = std::filesystem;
  auto key = plat::RegistryKey::Open(kKey, plat::RegAccess::Full);
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->SetDword("Lobby", 0));
  ASSERT_TRUE(key->SetString("GfxDLL", "gfx_soft"));
  const fs::path file = home_.path() / "registry.txt", seen = home_.path() / "seen";
  // A second name for the file: a write replaces the file and the two part.
  auto replaced = [&] { return !fs::equivalent(file, seen); };
  // Links the file as it is now. The old link goes first, since a hard link cannot be made over an
  // existing name.
  auto mark = [&] {
    fs::remove(seen);
    fs::create_hard_link(file, seen);
  };
  struct Case {
    const char* what;
    std::function<bool()> set;
    bool writes;
  };
  // The order matters, as each case starts from what the one before left. Lobby goes from 0 to the
  // number 1 and then to the text "1", which is written because the type differs though the digits
  // are the same.
  const Case cases[] = {
      {"the same number", [&] { return key->SetDword("lobby", 0); }, false},
      {"the same text", [&] { return key->SetString("GfxDLL", "gfx_soft"); }, false},
      {"another number", [&] { return key->SetDword("Lobby", 1); }, true},
      {"the text of the number as text", [&] { return key->SetString("Lobby", "1"); }, true},
      {"another text", [&] { return key->SetString("GfxDLL", "gfx_glide"); }, true},
  };
  for (const Case& c : cases) {
    mark();
    EXPECT_TRUE(c.set()) << c.what;
    EXPECT_EQ(replaced(), c.writes) << c.what;
  }
  // Another program sets Lobby to 5 behind the key's back: setting 1 writes.
  ASSERT_TRUE(key->SetDword("Lobby", 1));
  // The cases left Lobby as text; the number set just above puts the dword form there to be found.
  const std::string text = home_.Read("registry.txt");
  const std::size_t at = text.find("Lobby=dword:00000001");
  ASSERT_NE(at, std::string::npos) << text;
  // 20 is the length of "Lobby=dword:00000001", so exactly that entry is swapped and the rest of
  // the file stays.
  home_.Write("registry.txt", text.substr(0, at) + "Lobby=dword:00000005" + text.substr(at + 20));
  // Marked after the outside change, so only the key's own write can part the two names.
  mark();
  EXPECT_TRUE(key->SetDword("Lobby", 1));
  EXPECT_TRUE(replaced());
  plat::RegValue v;
  ASSERT_TRUE(plat::RegistryKey::Open(kKey, plat::RegAccess::Read)->Query("Lobby", v));
  EXPECT_EQ(v.dword, 1u);
  fs::remove(seen);
}

}  // namespace
