// The UI record's file: where it is stored, which sections a save writes, which fields
// a load takes from which section, and what damaged or foreign files change (nothing).
#include "game/frontend/ui_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/registry.h"
#include "game/app/app.h"
#include "game/core/data/data_files.h"
#include "platform/system/files.h"
#include "platform/system/profile.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the save, load and defaults code of the UI record against files in a temporary home folder.
// The tests work on one global record: they set fields, save, then change or reset the record,
// load it and check which fields came back from the file. The module name is part of the input,
// since it names one of the file's sections and sets the default detail levels. SetUp therefore
// sets it before asking for defaults. The record, module name and current folder outlive a test,
// so TearDown puts back the values SetUp kept.
class UiDataTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    savedFolder_ = plat::CurrentFolder();
    // Switched before InitConfigFolder runs, because File() expects CONFIG under the temporary
    // home.
    ASSERT_TRUE(plat::SetCurrentFolder(home_.str()));
    InitConfigFolder();
    std::snprintf(savedModule_, sizeof savedModule_, "%s", g_screenModuleName);
    SetModule("3DFX Glide");
    // Copied before UiDataDefaults overwrites the record; TearDown writes this copy back.
    saved_ = *g_pUiData;
    testsupport::CaptureConsole();
    UiDataDefaults();
    // The first player's name picks the file: ABCD is saved as CONFIG/ABCD.UI, the path File()
    // builds.
    std::snprintf(g_pUiData->playerNames[0], sizeof g_pUiData->playerNames[0], "ABCD");
  }
  void TearDown() override {
    testsupport::StopCapturingConsole();
    *g_pUiData = saved_;
    std::snprintf(g_screenModuleName, sizeof g_screenModuleName, "%s", savedModule_);
    g_controlsPending = 1;
    plat::SetCurrentFolder(savedFolder_);
    TempHomeTest::TearDown();
  }
  static void SetModule(const char* name) { std::snprintf(g_screenModuleName, sizeof g_screenModuleName, "%s", name); }
  std::string File() const { return (home_.path() / "CONFIG" / "ABCD.UI").string(); }
  // The fallback is an empty string, so a missing section, a missing DATA key and an empty DATA
  // value all count as no section.
  bool HasSection(const char* section) const {
    return !plat::ProfileGetString(File(), section, "DATA", "").empty();
  }

  UiData saved_;
  std::string savedFolder_;
  char savedModule_[260];
};

TEST_F(UiDataTest, AFirstPlayerNamedAbcdIsStoredInAbcdUi) {
  ASSERT_EQ(SaveUiConfig(), 1);
  EXPECT_TRUE(std::filesystem::exists(File()));
  EXPECT_STREQ(RegGetString("LASTTARVEXIIGAME", nullptr), "ABCD.UI");
  // The fallback of -1 cannot be mistaken for a stored number, so a missing key fails the check.
  EXPECT_EQ(plat::ProfileGetInt(File(), "TARVEXII", "CONFIGVERSION", -1), 1);
  // The last word checked below starts at byte 1184 and takes four bytes, which ends it at 1188.
  EXPECT_EQ(plat::ProfileGetInt(File(), "TARVEXII", "SIZEOFUIDATA", -1), 1188);
  EXPECT_TRUE(HasSection("3DFX Glide"));
  // The stored form, field by field: little-endian words at their offsets.
  std::uint8_t bytes[kUiDataSize];
  ASSERT_TRUE(plat::ProfileGetStruct(File(), "COMMON", "DATA", bytes, sizeof bytes));
  // Five bytes, so the terminating zero after ABCD is compared too.
  EXPECT_EQ(std::memcmp(bytes + 32, "ABCD", 5), 0);
  EXPECT_EQ(bytes[876], 16);     // MaxPlayers
  // 400 is 1 * 256 + 144, so the low byte 144 comes first and then 1.
  EXPECT_EQ(bytes[884], 400 & 0xFF);
  EXPECT_EQ(bytes[885], 400 >> 8);
  EXPECT_EQ(bytes[1184], 1);     // ComputerOpponent
  EXPECT_EQ(bytes[1176], 0xFF);  // the menu's CD track, -1
  EXPECT_EQ(std::memcmp(bytes + 1060, "Default", 8), 0);
}

// Only a count of 0 together with connection 300 gives single play; a change in either one gives
// mode 2.
TEST_F(UiDataTest, TheConnectionKindAndPlayerCountChooseTheGameSection) {
  struct Case {
    int countLess1, connection;
    long mode;
    const char* section;
  } cases[] = {{0, 300, 1, "SINGLEPLAYER"}, {0, 301, 2, "MULTIPLAYER"}, {1, 300, 2, "MULTIPLAYER"},
               {3, 305, 2, "MULTIPLAYER"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section + std::to_string(c.connection));
    // Starting without a file means a section left by the previous case cannot be taken for one
    // this save wrote.
    std::filesystem::remove(File());
    g_pUiData->localPlayerCountLess1 = c.countLess1;
    g_pUiData->connectionKind = c.connection;
    ASSERT_EQ(SaveUiConfig(), 1);
    EXPECT_EQ(plat::ProfileGetInt(File(), "COMMON", "LAST_MULTI_MODE", 0), c.mode);
    EXPECT_TRUE(HasSection(c.section));
    EXPECT_FALSE(HasSection(c.mode == 1 ? "MULTIPLAYER" : "SINGLEPLAYER"));
    // The save changes the record in memory as well: the test never sets this field, yet it
    // follows the mode.
    EXPECT_EQ(g_pUiData->multiplayer, c.mode == 2 ? 1 : 0);
  }
}

TEST_F(UiDataTest, ALoadTakesEachFieldFromItsOwnSection) {
  g_pUiData->connectionKind = 300;
  g_pUiData->soundVolume = 33;
  g_pUiData->objectDetail = 44;
  g_pUiData->flagsToWin = 5;
  ASSERT_EQ(SaveUiConfig(), 1);
  UiDataDefaults();
  // Shows the saved 33 is gone from memory, so the 33 checked after the load must come from the
  // file.
  EXPECT_EQ(g_pUiData->soundVolume, 75);
  EXPECT_EQ(LoadUiConfig("ABCD", 0), 1);
  EXPECT_EQ(g_pUiData->soundVolume, 33);
  EXPECT_EQ(g_pUiData->objectDetail, 44);
  EXPECT_EQ(g_pUiData->flagsToWin, 5);
  EXPECT_STREQ(g_pUiData->playerNames[0], "ABCD");
  // With no name: the last file saved.
  UiDataDefaults();
  EXPECT_EQ(LoadUiConfig(nullptr, 0), 1);
  EXPECT_EQ(g_pUiData->soundVolume, 33);
  // Another module's section is missing: its detail fields stay, the load answers 0.
  SetModule("Soft 3D");
  UiDataDefaults();
  EXPECT_EQ(LoadUiConfig("ABCD", 1), 0);
  // 0 is the Soft 3D default; 44 would mean the Glide section had been read for the wrong module.
  EXPECT_EQ(g_pUiData->objectDetail, 0);
  // An answer of 0 does not mean an untouched record: the sections that could be read were still
  // applied.
  EXPECT_EQ(g_pUiData->soundVolume, 33);
  // Mode 1 always ends in single play, whatever the file says.
  g_pUiData->localPlayerCountLess1 = 2;
  g_pUiData->multiplayer = 1;
  LoadUiConfig("ABCD", 1);
  EXPECT_EQ(g_pUiData->multiplayer, 0);
  EXPECT_EQ(g_pUiData->localPlayerCountLess1, 0);
}

TEST_F(UiDataTest, AFileOfAnotherKindChangesNothing) {
  ASSERT_EQ(SaveUiConfig(), 1);
  struct Case {
    const char* key;
    long value;
  } cases[] = {{"SIZEOFUIDATA", 1187}, {"CONFIGVERSION", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Saving again restores the header number the previous case altered, so each case is refused
    // for its own key alone.
    ASSERT_EQ(SaveUiConfig(), 1);
    ASSERT_TRUE(plat::ProfileWriteInt(File(), "TARVEXII", c.key, c.value));
    g_pUiData->soundVolume = 12;
    testsupport::ClearConsoleLines();
    EXPECT_EQ(LoadUiConfig("ABCD", 0), 0);
    EXPECT_EQ(g_pUiData->soundVolume, 12);
    EXPECT_EQ(testsupport::CountConsoleLines("ABCD.UI"), 1) << testsupport::ConsoleText();
  }
  // No file at all: nothing said, nothing loaded.
  testsupport::ClearConsoleLines();
  EXPECT_EQ(LoadUiConfig("NONE", 0), 0);
  EXPECT_EQ(g_pUiData->soundVolume, 12);
  EXPECT_EQ(testsupport::CountConsoleLines("NONE.UI"), 0);
}

TEST_F(UiDataTest, ADamagedSectionKeepsItsFieldsAndTheOthersStillLoad) {
  g_pUiData->connectionKind = 300;
  g_pUiData->soundVolume = 33;
  g_pUiData->objectDetail = 44;
  ASSERT_EQ(SaveUiConfig(), 1);
  // One digit of [COMMON]'s DATA changed: its checksum no longer holds.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(File(), bytes));
  std::string file(bytes.begin(), bytes.end());
  // The search for DATA= starts at [COMMON] because other sections have a DATA key too. If
  // [COMMON] were missing, the inner search would give npos and so would the outer one, so one
  // check covers both.
  const std::size_t at = file.find("DATA=", file.find("[COMMON]"));
  ASSERT_NE(at, std::string::npos);
  // Skips the five characters of DATA= and then two hex digits per byte, reaching the first digit
  // of byte 992. A 0 becomes 1 and any other digit becomes 0, so the digit always changes and
  // stays valid hex.
  file[at + 5 + 2 * 992] = file[at + 5 + 2 * 992] == '0' ? '1' : '0';
  ASSERT_TRUE(plat::WriteFileAtomic(File(), file.data(), file.size()));
  UiDataDefaults();
  // 12 is neither the saved 33 nor the default 75, so finding it after the load proves the field
  // was left alone.
  g_pUiData->soundVolume = 12;
  testsupport::ClearConsoleLines();
  EXPECT_EQ(LoadUiConfig("ABCD", 0), 0);
  EXPECT_EQ(g_pUiData->soundVolume, 12);    // [COMMON]: kept
  EXPECT_EQ(g_pUiData->objectDetail, 44);   // the module's section: read
  EXPECT_EQ(testsupport::CountConsoleLines("[COMMON]"), 1) << testsupport::ConsoleText();
  EXPECT_EQ(testsupport::CountConsoleLines("ABCD.UI"), 1) << testsupport::ConsoleText();
}

TEST_F(UiDataTest, DefaultsFollowTheModuleAndTheMapsThereAre) {
  struct Case {
    const char* module;
    std::int32_t levels[6];
  } cases[] = {{"Soft 3D", {0, 0, 0, 0, 0, 100}}, {"OpenGL", {100, 100, 100, 100, 100, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    SetModule(c.module);
    // Cleared first, so any non-zero value checked below was set by UiDataDefaults in this pass.
    std::memset(g_pUiData, 0, sizeof *g_pUiData);
    EXPECT_EQ(UiDataDefaults(), 1);
    const UiData& d = *g_pUiData;
    // Must keep the order of the levels in the cases: fog is last, the only one at 100 for Soft
    // 3D.
    const std::int32_t levels[6] = {d.terrainDetail, d.objectDetail, d.shadowDetail, d.pyroDetail,
                                    d.lineOfSightDetail, d.fogDetail};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(levels[i], c.levels[i]) << i;
    EXPECT_STREQ(d.screenModuleName, c.module);
    // No map files here: the map name stays empty.
    EXPECT_STREQ(d.mapName, "");
    EXPECT_EQ(d.localPlayerColorIndex[1], 5);
    EXPECT_EQ(d.localPlayerColorValue[0], 0x57FF57u);
    EXPECT_STREQ(d.gameName, "GameName");
    EXPECT_STREQ(d.languageName, "English");
  }
  // Written only after the loop, which expects an empty map name. Sun is written first, yet Alpha
  // is chosen, and without its extension.
  home_.Write("Data/Maps/Sun.map", "x");
  home_.Write("Data/Maps/Alpha.map", "x");
  UiDataDefaults();
  EXPECT_STREQ(g_pUiData->mapName, "Alpha");
}

}  // namespace
