#include "platform/system/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempFolder;

TEST(Files, NamesResolveIgnoringCaseWithEitherSeparator) {
  TempFolder t;
  t.Write("Data/config/autoexec.cfg", "echo hi\n");
  const std::string want = t.str() + "/Data/config/autoexec.cfg";
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\CONFIG\\AutoExec.cfg"), want);
  EXPECT_EQ(plat::ResolvePath(t.str() + "/data/Config//./AUTOEXEC.CFG"), want);
  EXPECT_TRUE(plat::FileExists(t.str() + "\\DATA\\CONFIG\\AutoExec.cfg"));
  EXPECT_TRUE(plat::FolderExists(t.str() + "\\data\\CONFIG"));
  EXPECT_FALSE(plat::FileExists(t.str() + "\\data\\CONFIG"));
  // Missing components are kept as written, below the part that exists.
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\ScreenShots\\Scr001.bmp"), t.str() + "/Data/ScreenShots/Scr001.bmp");
}

// Folder listings are kept between names, but files made, renamed or removed after a
// listing was read (by this program or by any other) resolve as they are on disk.
TEST(Files, KeptListingsFollowChangesOnDisk) {
  TempFolder t;
  t.Write("Data/Models/Tank.mmg", "a");
  const std::string models = t.str() + "/Data/Models/";
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\MODELS\\tank.MMG"), models + "Tank.mmg");  // listing read
  // Made by another program after the listing was read: found in any case.
  t.Write("Data/Models/Jeep.mmg", "b");
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\data\\models\\JEEP.mmg"), models + "Jeep.mmg");
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\data\\models\\Jeep.mmg"), models + "Jeep.mmg");
  // Removed and made again in another case by another program: the new name.
  std::filesystem::remove(models + "Tank.mmg");
  t.Write("Data/Models/TANK.mmg", "c");
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\data\\models\\tank.mmg"), models + "TANK.mmg");
  // Written, renamed and deleted through the file service: seen at once.
  ASSERT_TRUE(plat::WriteFileAtomic(models + "Boat.mmg", "d", 1));
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\MODELS\\boat.mmg"), models + "Boat.mmg");
  ASSERT_TRUE(plat::RenameFile(models + "Boat.mmg", models + "Ship.mmg"));
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\MODELS\\SHIP.MMG"), models + "Ship.mmg");
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\MODELS\\BOAT.MMG"), models + "BOAT.MMG");
  ASSERT_TRUE(plat::DeleteFile(models + "Ship.mmg"));
  EXPECT_FALSE(plat::FileExists(t.str() + "\\DATA\\MODELS\\ship.mmg"));
  // A folder made after its parent's listing was read is matched below too.
  t.Write("Data/Sounds/Engine.wav", "e");
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\SOUNDS\\ENGINE.WAV"), t.str() + "/Data/Sounds/Engine.wav");
}

// A folder unchanged for a while answers misses from its kept listing; a file made
// there afterwards, by another program or through the file service, is found.
TEST(Files, SettledFolderListingsAnswerMissesAndSeeNewFiles) {
  TempFolder t;
  t.Write("Data/Models/Tank.mmg", "a");
  const std::string models = t.str() + "/Data/Models/";
  const auto settled = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(models, settled);
  std::filesystem::last_write_time(t.str() + "/Data", settled);
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\MODELS\\tank.MMG"), models + "Tank.mmg");  // listing read
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_FALSE(plat::FileExists(t.str() + "\\DATA\\MODELS\\Jeep.mmg"));
    EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\MODELS\\JEEP\\Wheel.mmg"), models + "JEEP/Wheel.mmg");
  }
  // Made by another program: the folder's time moved on, so the listing is read again.
  t.Write("Data/Models/Jeep.mmg", "b");
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\MODELS\\JEEP.MMG"), models + "Jeep.mmg");
  std::filesystem::last_write_time(models, settled);
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\MODELS\\jeep.mmg"), models + "Jeep.mmg");
  // Written and deleted through the file service.
  ASSERT_TRUE(plat::WriteFileAtomic(models + "Boat.mmg", "d", 1));
  EXPECT_TRUE(plat::FileExists(t.str() + "\\DATA\\MODELS\\BOAT.MMG"));
  ASSERT_TRUE(plat::DeleteFile(models + "Boat.mmg"));
  EXPECT_FALSE(plat::FileExists(t.str() + "\\DATA\\MODELS\\boat.mmg"));
}

// A folder whose times have sub-second parts is settled a moment after its last
// change (not seconds later): misses are then answered from its listing, and a file
// another program makes there afterwards, in whatever case, is still found.
TEST(Files, RecentlyChangedFolderSettlesAndSeesNewFiles) {
  TempFolder t;
  t.Write("Data/Sounds/Engine.wav", "a");
  const std::string sounds = t.str() + "/Data/Sounds/";
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\SOUNDS\\engine.WAV"), sounds + "Engine.wav");
    EXPECT_FALSE(plat::FileExists(t.str() + "\\DATA\\SOUNDS\\Horn.wav"));
  }
  t.Write("Data/Sounds/HORN.wav", "b");
  EXPECT_EQ(plat::ResolvePath(t.str() + "\\DATA\\SOUNDS\\horn.wav"), sounds + "HORN.wav");
  EXPECT_TRUE(plat::FileExists(t.str() + "\\Data\\Sounds\\Horn.WAV"));
}

// One look-up tells what a name stands for; a miss the kept listings answer must not
// outlive the file that another program, or this one, makes there afterwards.
TEST(Files, ExamineTellsKindAndSizeAndSeesFilesMadeLater) {
  TempFolder t;
  t.Write("Data/Models/Tank.mmg", "abc");
  const std::string models = t.str() + "/Data/Models/";
  const auto settled = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(models, settled);
  std::filesystem::last_write_time(t.str() + "/Data", settled);
  struct Case {
    const char* name;
    plat::PathKind kind;
    std::uint64_t size;
    const char* path;  // below the folder
  };
  const Case cases[] = {
      {"\\DATA\\MODELS\\tank.MMG", plat::PathKind::kFile, 3, "/Data/Models/Tank.mmg"},
      {"\\data\\models", plat::PathKind::kFolder, 0, "/Data/Models"},
      {"\\DATA\\MODELS\\Jeep.mmg", plat::PathKind::kNone, 0, "/Data/Models/Jeep.mmg"},
      {"\\DATA\\MODELS\\JEEP\\Wheel.mmg", plat::PathKind::kNone, 0, "/Data/Models/JEEP/Wheel.mmg"},
      {"\\DATA\\MODELS\\Tank.mmg\\part", plat::PathKind::kNone, 0, "/Data/Models/Tank.mmg/part"},
  };
  for (int twice = 0; twice < 2; ++twice)  // the second time from the remembered names
    for (const Case& c : cases) {
      const plat::PathInfo info = plat::Examine(t.str() + c.name);
      EXPECT_EQ(info.kind, c.kind) << c.name;
      EXPECT_EQ(info.size, c.size) << c.name;
      EXPECT_EQ(info.path, t.str() + c.path) << c.name;
    }
  // Made by another program: the folder's time moved on, so the kept miss no longer
  // answers and the file is found at once.
  t.Write("Data/Models/jeep.mmg", "12345");
  EXPECT_EQ(plat::Examine(t.str() + "\\DATA\\MODELS\\Jeep.mmg").size, 5u);
  // Written and removed through the file service, in a settled folder.
  std::filesystem::last_write_time(models, settled);
  EXPECT_EQ(plat::Examine(t.str() + "\\DATA\\MODELS\\Boat.mmg").kind, plat::PathKind::kNone);
  ASSERT_TRUE(plat::WriteFileAtomic(models + "Boat.mmg", "xy", 2));
  EXPECT_EQ(plat::Examine(t.str() + "\\DATA\\MODELS\\BOAT.MMG").size, 2u);
  ASSERT_TRUE(plat::DeleteFile(models + "Boat.mmg"));
  EXPECT_EQ(plat::Examine(t.str() + "\\DATA\\MODELS\\boat.mmg").kind, plat::PathKind::kNone);
}

TEST(Files, RelativeNamesUseTheCurrentFolder) {
  TempFolder t;
  t.Write("Data/Maps/test.map", "m");
  const std::string old = plat::CurrentFolder();
  ASSERT_TRUE(plat::SetCurrentFolder(t.str()));
  EXPECT_EQ(plat::ResolvePath("DATA\\MAPS\\Test.MAP"), "Data/Maps/test.map");
  EXPECT_TRUE(plat::FileExists("data\\maps\\test.map"));
  ASSERT_TRUE(plat::SetCurrentFolder(old));
}

TEST(Files, ReadMapAndWrite) {
  TempFolder t;
  const std::string name = t.str() + "/Sub/f.bin";
  std::filesystem::create_directories(t.path() / "Sub");
  const std::string content = "hello\0world";
  ASSERT_TRUE(plat::WriteFileAtomic(name, content.data(), content.size()));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(t.str() + "/SUB/F.BIN", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
  auto map = plat::MappedFile::Open(name);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->size(), content.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(map->data()), map->size()), content);
  EXPECT_EQ(plat::FileSize(name), content.size());

  t.Write("empty", "");
  auto empty = plat::MappedFile::Open(t.str() + "/empty");
  ASSERT_TRUE(empty) << "a zero-length file maps to an empty view";
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_TRUE(plat::ReadWholeFile(t.str() + "/empty", bytes));
  EXPECT_TRUE(bytes.empty());

  EXPECT_FALSE(plat::ReadWholeFile(t.str() + "/missing", bytes));
  EXPECT_FALSE(plat::MappedFile::Open(t.str() + "/missing"));
  EXPECT_FALSE(plat::MappedFile::Open(t.str() + "/Sub")) << "a folder is not a file";
  EXPECT_FALSE(plat::WriteFileAtomic(t.str() + "/nofolder/x", "a", 1));
}

TEST(Files, FoldersRenameDeleteAndListing) {
  TempFolder t;
  EXPECT_TRUE(plat::CreateFolder(t.str() + "/DLL"));
  EXPECT_TRUE(plat::CreateFolder(t.str() + "/dll")) << "exists already, in another case";
  t.Write("DLL/gfx_soft.so", "x");
  t.Write("DLL/GFX_OPENGL.SO", "x");
  t.Write("DLL/readme.txt", "x");
  std::filesystem::create_directories(t.path() / "DLL" / "folder.so");
  EXPECT_EQ(plat::ListFolder(t.str() + "/dll", "*.so"), (std::vector<std::string>{"GFX_OPENGL.SO", "gfx_soft.so"}));
  EXPECT_TRUE(plat::RenameFile(t.str() + "/dll/readme.txt", t.str() + "/DLL/notes.txt"));
  EXPECT_TRUE(plat::FileExists(t.str() + "/DLL/notes.txt"));
  EXPECT_TRUE(plat::DeleteFile(t.str() + "/DLL/NOTES.TXT"));
  EXPECT_FALSE(plat::FileExists(t.str() + "/DLL/notes.txt"));
}

struct WildCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(Files, WildcardMatching) {
  const WildCase cases[] = {
      {"*.dll", "gfx_glide.DLL", true}, {"*.dll", "gfx.dll.bak", false}, {"gfx_?.so", "gfx_x.so", true},
      {"gfx_?.so", "gfx_.so", false},   {"*", "", true},                 {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},       {"", "x", false},                {"**x", "abx", true},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace

TEST(Files, AtomicWriteRemovesTemporariesOfEndedRuns) {
  TempFolder t;
  // 4194305 is above the largest process id the system hands out: that run has ended.
  // Process 1 always runs; an unrelated file with a similar name is not ours.
  t.Write("registry.txt.tmp4194305_0", "half");
  t.Write("registry.txt.tmp4194305_17", "half");
  t.Write("registry.txt.tmp1_3", "in use");
  t.Write("registry.txt.tmpnotes", "keep");
  t.Write("other.txt.tmp4194305_0", "another file's");
  ASSERT_TRUE(plat::WriteFileAtomic(t.str() + "/registry.txt", "x", 1));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(t.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"other.txt.tmp4194305_0", "registry.txt", "registry.txt.tmp1_3",
                                            "registry.txt.tmpnotes"}));
}
