// Sound start-up: wave files from "Sounds" through the file service (local data before
// the CD), SoundInit and SoundShutdown with SDL's dummy audio driver, and the
// "playsound" console command.
#include "game/core/sound/sound_startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/core/sound/cd_audio.h"
#include "game/core/data/database.h"
#include "game/core/data/db_resources.h"
#include "game/core/data/db_schema.h"
#include "game/core/console/console_commands.h"
#include "game/core/data/file_service.h"
#include "game/core/sound/sound_manager.h"
#include "tests/core/sound/sound_test_util.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace soundtest;
using testsupport::TempFolder;

std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

class SoundStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.path() / "Data");
    std::filesystem::create_directories(root_.path() / "cd" / "DATA");
    g_fileService = CreateFileService();
    ASSERT_NE(g_fileService, nullptr);
    ASSERT_EQ(g_fileService->FileServiceAddFolder((root_.str() + "/cd/DATA").c_str(), nullptr, 0, nullptr),
              kResultOk);
    ASSERT_EQ(g_fileService->FileServiceAddFolder((root_.str() + "/Data").c_str(), nullptr, 0, nullptr),
              kResultOk);
    g_lines.clear();
    SetConsoleOutputHook(CaptureLines, nullptr);
  }
  void TearDown() override {
    SetConsoleOutputHook(nullptr, nullptr);
    SetSoundFileReader(nullptr);
    g_fileService->Release();
    g_fileService = nullptr;
  }
  TempFolder root_;
};

TEST_F(SoundStartupTest, SoundsComeFromTheLocalDataFolderBeforeTheCd) {
  root_.Write("Data/Sounds/boom.wav", Bytes(Wave(11025)));
  root_.Write("cd/DATA/SOUNDS/BOOM.WAV", Bytes(Wave(22050)));
  root_.Write("cd/DATA/Sounds/far.wav", Bytes(Wave(8000)));
  root_.Write("Data/Sounds/bad.wav", "RIFF....WAVEfmt ");
  SoundManager sm;
  ASSERT_EQ(sm.SoundManagerInitDevice(nullptr, plat::SoundDevice::OpenOffline()), kResultOk);
  SetSoundFileReader(ReadSoundFile);

  Sound* boom = sm.SoundCreate("boom");
  ASSERT_NE(boom, nullptr);
  EXPECT_EQ(boom->spec->baseFrequency, 11025u);
  Sound* far = sm.SoundCreate("far");
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->spec->baseFrequency, 8000u);
  EXPECT_EQ(sm.SoundCreate("missing"), nullptr);
  EXPECT_EQ(ErrorLines(), 0);
  EXPECT_EQ(sm.SoundCreate("bad"), nullptr);
  EXPECT_EQ(ErrorLines(), 1);
  // A name that would leave the data folders is refused by the file service.
  EXPECT_EQ(sm.SoundCreate("..\\..\\outside"), nullptr);
  // A name too long for the path is refused, not cut to another name.
  EXPECT_EQ(ReadSoundFile(std::string(260, 'a').c_str(), nullptr, nullptr), int(kResultBadArgument));

  void* block = nullptr;
  std::uint32_t size = 0;
  ASSERT_EQ(ReadSoundFile("boom", &block, &size), 0);
  EXPECT_EQ(size, Wave(11025).size());
  EXPECT_EQ(ReadSoundFile(nullptr, &block, &size), 0);
  EXPECT_EQ(block, nullptr);
  sm.SoundManagerFree();  // hands every loaded file back to the file service
}

TEST_F(SoundStartupTest, InitPlaysFromTheConsoleAndShutdownUndoesIt) {
  root_.Write("Data/Sounds/boom.wav", Bytes(Wave(22050, 200)));
  FreeCommandRegistry();
  ASSERT_EQ(SoundInit(), kResultOk);  // with or without an audio device
  ASSERT_NE(g_cdAudio, nullptr);
  ASSERT_NE(FindCommand("playsound"), nullptr);

  g_lines.clear();
  EXPECT_EQ(ExecuteCommandLine("playsound boom V-100"), kResultOk);
  if (g_soundManager.enabled) {
    EXPECT_EQ(g_lines.back(), "Playing sound \"boom V-100\".");
    EXPECT_EQ(g_soundManager.waiting.Count(), 1u);
    EXPECT_EQ(SoundUpdate(), kResultOk);
    EXPECT_EQ(g_soundManager.playingCount, 1);
  }
  g_lines.clear();
  EXPECT_EQ(ExecuteCommandLine("playsound nothing"), kResultOk);
  if (g_soundManager.enabled) EXPECT_EQ(g_lines.back(), "Can't load sound \"nothing\".");

  SoundShutdown();
  EXPECT_EQ(g_cdAudio, nullptr);
  EXPECT_EQ(FindCommand("playsound"), nullptr);
  EXPECT_EQ(g_soundManager.enabled, 0);
  EXPECT_TRUE(g_soundManager.samples.empty());
  SoundShutdown();  // a second shutdown (or one after a failed start) is harmless
  FreeCommandRegistry();
}

// Every sound the sample settings name loads from the sample data set through the real
// engine: no start prints a missing-sound warning.
int AnyModel(const char*) { return 2; }
const char* NoName(int) { return nullptr; }
void NoRelease(int) {}
void DeleteSound(Sound* s) { SoundDelete(s); }
constexpr DbResourceHooks kRealSounds = {AnyModel, NoName, NoRelease, SoundCreate, DeleteSound};

TEST(SampleSounds, EverySoundOfTheSettingsLoadsWithoutAWarning) {
  FileService* fs = CreateFileService();
  ASSERT_NE(fs, nullptr);
  ASSERT_EQ(fs->FileServiceAddFolder(TARVEX_TEST_GAME_DIR "/Data", nullptr, 0, nullptr), kResultOk);
  g_fileService = fs;
  g_lines.clear();
  SetConsoleOutputHook(CaptureLines, nullptr);
  const DbResourceHooks* previous = DbSetResourceHooks(&kRealSounds);
  {
    SoundManager sm;
    ASSERT_EQ(sm.SoundManagerInitDevice(nullptr, plat::SoundDevice::OpenOffline()), kResultOk);
    SetSoundFileReader(ReadSoundFile);
    DbInit();
    DbFreeAll();
    ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
    EXPECT_EQ(LoadBoundResources(), 1);
    for (const std::string& line : g_lines) {
      EXPECT_NE(line.rfind("Warning: Can't load sound", 0), 0u) << line;
      EXPECT_NE(line.rfind("ERROR: ", 0), 0u) << line;
    }
    std::size_t sounds = 0;
    for (const DbSchemaRow* row = DbSchema; row->name; ++row) {
      if (row->type != kDbSound) continue;
      ++sounds;
      EXPECT_NE(*static_cast<Sound**>(row->variable), nullptr) << row->name;
    }
    EXPECT_EQ(sounds, 63u);
    // Each one plays: a one-shot of every template gets a voice within the limit.
    sm.SetMaxPlaying(255);
    for (const DbSchemaRow* row = DbSchema; row->name; ++row)
      if (row->type == kDbSound) sm.PlaySoundAt(*static_cast<Sound**>(row->variable));
    sm.SoundManagerUpdate();
    EXPECT_EQ(sm.playingCount, 63);
    sm.SoundManagerFree();
    g_worldSettings = WorldSettings{};  // the templates went with the manager
    DbFreeAll();
  }
  DbSetResourceHooks(previous);
  SetSoundFileReader(nullptr);
  SetConsoleOutputHook(nullptr, nullptr);
  g_fileService = nullptr;
  fs->Release();
}

}  // namespace
