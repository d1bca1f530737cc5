#include "game/core/data/data_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "game/core/data/file_service.h"
#include "game/players/scene.h"
#include "platform/system/files.h"
#include "platform/system/system.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempFolder;

// A program-like layout: the current folder holds "Data", TARVEX_CD names a CD folder.
class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = plat::CurrentFolder();
    std::filesystem::create_directories(root_.path() / "game" / "Data");
    ASSERT_TRUE(plat::SetCurrentFolder(root_.str() + "/game"));
    g_fileService = CreateFileService();
    ASSERT_EQ(g_fileService->FileServiceAddFolder("Data", nullptr, 0, nullptr), kResultOk);
  }
  void TearDown() override {
    g_fileService->Release();
    g_fileService = nullptr;
    plat::UnsetEnv("TARVEX_CD");
    FindGameCd();
    plat::SetCurrentFolder(saved_);
  }

  // Makes a CD folder (with its program file) and finds it.
  std::string MakeCd() {
    root_.Write("cd/tarvexii.exe", "x");
    std::filesystem::create_directories(root_.path() / "cd" / "DATA");
    plat::SetEnv("TARVEX_CD", root_.str() + "/cd");
    EXPECT_EQ(FindGameCd(), kGameCdDriveLetter);
    return plat::ResolvePath(root_.str() + "/cd") + "/";
  }

  TempFolder root_;
  std::string saved_;
};

TEST_F(DataFilesTest, FindGameCdNeedsAFolderHoldingTheProgram) {
  plat::UnsetEnv("TARVEX_CD");
  EXPECT_EQ(FindGameCd(), 0);
  EXPECT_EQ(CdRootPath(), nullptr);
  std::filesystem::create_directories(root_.path() / "empty");
  plat::SetEnv("TARVEX_CD", root_.str() + "/empty");
  EXPECT_EQ(FindGameCd(), 0);
  EXPECT_EQ(CdDriveLetter(), 0);
  const std::string root = MakeCd();  // the program's name matched ignoring case
  EXPECT_EQ(CdDriveLetter(), kGameCdDriveLetter);
  ASSERT_NE(CdRootPath(), nullptr);
  EXPECT_EQ(std::string(CdRootPath()), root);
}

TEST_F(DataFilesTest, ResolveDataPathFallsBackToTheCd) {
  root_.Write("game/Data/UIArt/here.bmp", "local");
  EXPECT_EQ(ResolveDataPath(nullptr), nullptr);
  // Without a CD every name stays as it is.
  const char* missing = "Data\\UIArt\\x.bmp";
  EXPECT_EQ(ResolveDataPath(missing), missing);

  const std::string root = MakeCd();
  EXPECT_EQ(std::string(ResolveDataPath(missing)), root + "Data\\UIArt\\x.bmp");
  const char* here = "DATA\\UIART\\HERE.BMP";
  EXPECT_EQ(ResolveDataPath(here), here);
  // A name climbing out of its folders gets no CD path.
  const char* climbing = "..\\..\\x.bmp";
  EXPECT_EQ(ResolveDataPath(climbing), climbing);
  // Running from the CD: names stay as they are.
  ASSERT_TRUE(plat::SetCurrentFolder(root));
  EXPECT_EQ(ResolveDataPath(missing), missing);
}

// The configuration folder the game writes is the user's "CONFIG"; a configuration
// file is read from there first, then from the program's "DATA\CONFIG", then the CD's.
TEST_F(DataFilesTest, ConfigFilesAreWrittenToTheUserAndReadFromUserProgramAndCd) {
  const std::optional<std::string> savedHome = plat::GetEnv("TARVEX_HOME");
  plat::SetEnv("TARVEX_HOME", root_.str() + "/home");
  InitConfigFolder();
  EXPECT_EQ(std::string(GetConfigFolder()), plat::UserDataFolder() + "/CONFIG/");
  const auto text = [](const std::string& path) {
    std::vector<std::uint8_t> bytes;
    plat::ReadWholeFile(path, bytes);
    return std::string(bytes.begin(), bytes.end());
  };
  // None holds it: the user's path, for writing.
  EXPECT_EQ(FindConfigFile("x.vfg"), std::string(GetConfigFolder()) + "x.vfg");
  const std::string cd = MakeCd();
  InitConfigFolder();
  root_.Write("cd/DATA/CONFIG/x.vfg", "cd");
  EXPECT_EQ(text(FindConfigFile("x.vfg")), "cd");
  root_.Write("home/CONFIG/x.vfg", "user");
  EXPECT_EQ(FindConfigFile("x.vfg"), std::string(GetConfigFolder()) + "x.vfg");
  EXPECT_EQ(text(FindConfigFile("x.vfg")), "user");
  if (savedHome)
    plat::SetEnv("TARVEX_HOME", *savedHome);
  else
    plat::UnsetEnv("TARVEX_HOME");
}

TEST_F(DataFilesTest, OpenInSearchFoldersTakesTheFirstFolderThatOpens) {
  root_.Write("cd/DATA/only.txt", "cd");
  ASSERT_EQ(g_fileService->FileServiceAddFolder((root_.str() + "/cd/DATA").c_str(), nullptr, kFolderAtEnd, nullptr),
            kResultOk);
  root_.Write("game/Data/both.txt", "local");
  root_.Write("cd/DATA/both.txt", "cd");
  for (auto [name, text] : {std::pair{"both.txt", "local"}, std::pair{"ONLY.TXT", "cd"}}) {
    std::FILE* f = OpenInSearchFolders(name, "rb");
    ASSERT_NE(f, nullptr) << name;
    char buf[16] = {};
    std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_STREQ(buf, text);
  }
  EXPECT_EQ(OpenInSearchFolders("none.txt", "rb"), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(OpenInSearchFolders("..\\..\\cd\\DATA\\only.txt", "rb"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ERROR: ", 0), 0u);
}

// A map file: optional chunks before the header, the "MAP" header of `size` bytes.
std::string MapFile(std::uint32_t size, std::uint8_t flags, std::uint32_t nameOffset, bool chunkFirst = false) {
  ByteWriter w;
  if (chunkFirst) {
    w.Text("ALT0");
    w.U32(8);
  }
  const std::size_t start = w.size();
  w.Text(std::string("MAP\0", 4));
  w.U32(size);
  w.Zeros(size - 8);
  w.bytes()[start + 12] = std::uint8_t(nameOffset);
  w.bytes()[start + 16] = 0x55;
  w.bytes()[start + kMapHeaderFlags] = flags;
  w.bytes()[start + 67] = 3;    // mission
  w.bytes()[start + 134] = 4;   // players
  if (nameOffset && nameOffset + 7 <= size) std::memcpy(w.bytes().data() + start + nameOffset, "Desert", 7);
  w.U32(0);
  return std::string(w.bytes().begin(), w.bytes().end());
}

TEST_F(DataFilesTest, LoadMapFileReadsTheHeaderChunk) {
  root_.Write("game/Data/Maps/Sun.map", MapFile(140, 0, 0));
  root_.Write("game/Data/Maps/Sun.maj", MapFile(200, 0x04, 150, true));
  std::uint8_t* map = LoadMapFile("Sun", 'p');
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(MapHeaderSize(map), 140u);
  EXPECT_EQ(map[67], 3);
  EXPECT_EQ(map[134], 4);
  EXPECT_EQ(LoadU32(map + 16), 0u);  // offsets not stored: cleared
  EXPECT_STREQ(MapHeaderName(map), "SUN");  // the requested name, appended and upper-cased
  FreeMapFile(map);

  map = LoadMapFile("Sun", 'j');
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(MapHeaderSize(map), 200u);
  EXPECT_EQ(LoadU32(map + 16), 0x55u);
  EXPECT_STREQ(MapHeaderName(map), "DESERT");  // its own name
  FreeMapFile(map);
  FreeMapFile(nullptr);
  EXPECT_EQ(LoadMapFile("Sun", 's'), nullptr);  // no "Sun.mas"
}

TEST_F(DataFilesTest, DamagedMapHeadersGiveNull) {
  std::string truncated = MapFile(300, 0, 0);
  truncated.resize(100);
  std::string noMap("ALT0\x08\0\0\0\0\0\0\0\0\0\0\0", 16);
  const std::pair<const char*, std::string> cases[] = {
      {"Small", MapFile(139, 0, 0).substr(0, 139)},  // too small for its fields
      {"Short", truncated},                          // larger than the file
      {"NoMap", noMap},                              // ends at id 0
      {"Empty", ""},
      {"BadName", MapFile(140, 0x04, 200)},  // stored name outside the header
  };
  for (const auto& [name, bytes] : cases) {
    root_.Write(std::string("game/Data/Maps/") + name + ".map", bytes);
    EXPECT_EQ(LoadMapFile(name, 'p'), nullptr) << name;
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadMapFile("..\\..\\x", 'p'), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: "), std::string::npos);
}

TEST_F(DataFilesTest, LoadSceneReportsMissingAndBadScenes) {
  root_.Write("game/Data/Scenes/Bunker.lws", "LWSC\n1\n\nFramesPerSecond 30\n\nShowCamera\n");
  root_.Write("game/Data/Scenes/Bad.lws", "not a scene\n");
  Scene* scene = LoadScene("Bunker");
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(SceneIsValid(scene));
  SceneDestroy(scene);
  delete scene;

  struct Case {
    const char* name;
    const char* line;
  } cases[] = {{"Missing", "Err: Can't load scene \"Missing\"\n"}, {"Bad", "Err: Parse error in scene \"Bad\"\n"}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadScene(c.name), nullptr);
    // The scene reader may say first what it could not read; the loader's line ends it.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_GE(out.size(), std::strlen(c.line));
    EXPECT_EQ(out.substr(out.size() - std::strlen(c.line)), c.line);
  }
}

}  // namespace
