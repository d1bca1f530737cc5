// The own-CD track choices file: which entry the reader takes and what it sets, what
// the writer keeps, and the two files (the user's saved one and the shipped defaults).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "game/core/data/data_files.h"
#include "game/core/data/ui_record.h"
#include "game/frontend/screens/options/cd_music_settings.h"
#include "platform/system/files.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// The seven track choices as a plain array, in the order an entry of the file lists its numbers:
// tank, jeep, ASV, jet, heli, PT boat, bunker.
struct Tracks {
  int t[7];
};
// Of and Set must name the fields in the same order, the order of an entry's numbers; the tables
// below compare by position.
Tracks Of(const UiData& ui) {
  return {{ui.cdTrackTank, ui.cdTrackJeep, ui.cdTrackAsv, ui.cdTrackJet, ui.cdTrackHeli, ui.cdTrackPtBoat,
           ui.cdTrackBunker}};
}
void Set(UiData& ui, const Tracks& v) {
  ui.cdTrackTank = v.t[0], ui.cdTrackJeep = v.t[1], ui.cdTrackAsv = v.t[2], ui.cdTrackJet = v.t[3];
  ui.cdTrackHeli = v.t[4], ui.cdTrackPtBoat = v.t[5], ui.cdTrackBunker = v.t[6];
}
bool operator==(const Tracks& a, const Tracks& b) {
  for (int i = 0; i < 7; ++i)
    if (a.t[i] != b.t[i]) return false;
  return true;
}
// Lets a failed EXPECT_EQ print the seven numbers.
std::ostream& operator<<(std::ostream& o, const Tracks& v) {
  for (int x : v.t) o << x << ' ';
  return o;
}

// -1 marks a field no entry has set. A fresh UiData holds the same values, which
// SavedChoicesComeBack relies on for a disc with no entry.
constexpr Tracks kBefore{{-1, -1, -1, -1, -1, -1, -1}};

TEST(CdMusicSettingsTest, TheReaderTakesTheFirstExactEntry) {
  // At 1200 characters the identity alone passes the 999 a line may hold, so the line is cut
  // before its first bar and neither piece equals the identity.
  const std::string longLine(1200, 'x');
  const std::string longIdentity(60, 'L');
  // In the "no number" row, x and the empty place read 0, 2y reads 2, the space before 3 is
  // skipped and +5 reads 5. The lowest int is written as -2147483647 - 1 because 2147483648 does
  // not fit an int.
  struct Case {
    const char* what;
    std::string text, identity;
    bool matched;
    Tracks after;
  } cases[] = {
      {"an exact entry", "// comment\r\n\r\nDISC-A|1|2|3|4|5|6|7\r\n", "DISC-A", true, {{1, 2, 3, 4, 5, 6, 7}}},
      {"the first of two", "DISC-A|1|1|1|1|1|1|1\nDISC-A|2|2|2|2|2|2|2\n", "DISC-A", true, {{1, 1, 1, 1, 1, 1, 1}}},
      {"case counts", "disc-a|1|2|3|4|5|6|7\n", "DISC-A", false, kBefore},
      {"a longer identity is another", "DISC-AB|1|2|3|4|5|6|7\n", "DISC-A", false, kBefore},
      {"a commented entry", "/DISC-A|1|2|3|4|5|6|7\n", "/DISC-A", false, kBefore},
      {"fewer numbers keep the rest", "DISC-A|9|8\n", "DISC-A", true, {{9, 8, -1, -1, -1, -1, -1}}},
      {"no number reads 0", "DISC-A|x|2y| 3||-4|+5|7\n", "DISC-A", true, {{0, 2, 3, 0, -4, 5, 7}}},
      {"a huge number stays in range", "DISC-A|99999999999|-99999999999|1|1|1|1|1\n", "DISC-A", true,
       {{2147483647, -2147483647 - 1, 1, 1, 1, 1, 1}}},
      {"no line feed at the end", "DISC-A|1|2|3|4|5|6|7", "DISC-A", true, {{1, 2, 3, 4, 5, 6, 7}}},
      // A line longer than 999 characters: its rest is read as the next line.
      {"the rest of a long line", std::string(999, 'y') + "DISC-A|5|5|5|5|5|5|5\n", "DISC-A", true,
       {{5, 5, 5, 5, 5, 5, 5}}},
      {"a long line's start", longLine + "|1|1|1|1|1|1|1\n", longLine, false, kBefore},
      {"a 60-character identity", longIdentity + "|3|3|3|3|3|3|3\n", longIdentity, true, {{3, 3, 3, 3, 3, 3, 3}}},
  };
  for (const Case& c : cases) {
    UiData ui;
    // Starting from -1 shows which fields the entry reached: "9|8" leaves the last five at -1.
    Set(ui, kBefore);
    EXPECT_EQ(CdMusicSettingsApply(c.text, c.identity, ui), c.matched) << c.what;
    EXPECT_EQ(Of(ui), c.after) << c.what;
  }
}

TEST(CdMusicSettingsTest, TheWriterPutsTheDiscFirstAndKeepsTheOthers) {
  UiData ui;
  Set(ui, {{1, 2, 3, 4, 5, 6, 7}});
  // Comment and blank lines are dropped, line ends become \r\n, and disc-a survives a save for
  // DISC-A since case counts. Entries kept stay in their old order.
  const std::string old =
      "// shipped\r\nDISC-A|9|9|9|9|9|9|9\r\n\r\nDISC-B|1|1|1|1|1|1|1\r\ndisc-a|8|8|8|8|8|8|8\nDISC-A|0|0|0|0|0|0|0\n";
  struct Case {
    const char* what;
    std::string identity, text;
  } cases[] = {
      {"the disc in the drive first, its old entries gone",
       "DISC-A", "DISC-A|1|2|3|4|5|6|7\r\nDISC-B|1|1|1|1|1|1|1\r\ndisc-a|8|8|8|8|8|8|8\r\n"},
      {"another disc", "DISC-B",
       "DISC-B|1|2|3|4|5|6|7\r\nDISC-A|9|9|9|9|9|9|9\r\ndisc-a|8|8|8|8|8|8|8\r\nDISC-A|0|0|0|0|0|0|0\r\n"},
      {"no disc: entries only",
       "", "DISC-A|9|9|9|9|9|9|9\r\nDISC-B|1|1|1|1|1|1|1\r\ndisc-a|8|8|8|8|8|8|8\r\nDISC-A|0|0|0|0|0|0|0\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(CdMusicSettingsText(old, c.identity, ui), c.text) << c.what;
  // What is written reads back.
  UiData back;
  EXPECT_TRUE(CdMusicSettingsApply(CdMusicSettingsText(old, "DISC-A", ui), "DISC-A", back));
  EXPECT_EQ(Of(back), Of(ui));
}

// A program folder with the shipped defaults, and the user's folder.
class CdMusicFilesTest : public testsupport::TempHomeTest {
 protected:
  // The home folder comes first, then the current folder, as the shipped file is found by its path
  // relative to the program folder.
  void SetUp() override {
    TempHomeTest::SetUp();
    folder_ = plat::CurrentFolder();
    program_.Write("Data/UIArt/CD.cfg", "// shipped\r\nDISC-A|4|5|6|7|8|9|3\r\nDISC-B|2|2|2|2|2|2|2\r\n");
    ASSERT_TRUE(plat::SetCurrentFolder(program_.str()));
    InitConfigFolder();
    saved_ = std::string(GetConfigFolder()) + "CD.CFG";
    testsupport::CaptureConsole();
  }
  // The current folder is put back before program_, a member, is destroyed with its folder.
  void TearDown() override {
    testsupport::StopCapturingConsole();
    plat::SetCurrentFolder(folder_);
    TempHomeTest::TearDown();
  }
  std::string SavedText() const {
    std::vector<std::uint8_t> bytes;
    plat::ReadWholeFile(saved_, bytes);
    return std::string(bytes.begin(), bytes.end());
  }
  testsupport::TempFolder program_;
  std::string folder_, saved_;
};

// Without a saved file the shipped defaults count; once saved, the saved choices come
// back and the shipped file is no longer read.
TEST_F(CdMusicFilesTest, SavedChoicesComeBack) {
  UiData ui;
  CdMusicSettingsLoad("DISC-A", ui);
  EXPECT_EQ(Of(ui), (Tracks{{4, 5, 6, 7, 8, 9, 3}}));
  Set(ui, {{12, 11, 10, 9, 8, 7, 6}});
  ASSERT_TRUE(CdMusicSettingsSave("DISC-A", ui));
  // The first save carries DISC-B over from the shipped file, without its comment line.
  EXPECT_EQ(SavedText(), "DISC-A|12|11|10|9|8|7|6\r\nDISC-B|2|2|2|2|2|2|2\r\n");
  UiData again;
  CdMusicSettingsLoad("DISC-A", again);
  EXPECT_EQ(Of(again), (Tracks{{12, 11, 10, 9, 8, 7, 6}}));
  // A disc with no entry keeps its fields.
  UiData other;
  CdMusicSettingsLoad("DISC-C", other);
  EXPECT_EQ(Of(other), kBefore);
  // Neither the saved file missing at the first load nor the unknown disc counts as an error.
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR"));
}

// A write that fails half way (the file size limit of the process: a full disc, for
// root too) leaves the old file whole and says so.
TEST_F(CdMusicFilesTest, AFailedSaveKeepsTheOldFile) {
  UiData ui;
  Set(ui, {{1, 1, 1, 1, 1, 1, 1}});
  ASSERT_TRUE(CdMusicSettingsSave("DISC-A", ui));
  const std::string before = SavedText();
  // The text is two lines of 22 bytes, 44 in all, so the limit of 16 below is sure to cut a write
  // short.
  ASSERT_GT(before.size(), 40u);
  Set(ui, {{2, 2, 2, 2, 2, 2, 2}});
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, the write past the limit fails with an error
  // instead.
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops. The hard one stays, so the process may raise the soft limit again.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = CdMusicSettingsSave("DISC-A", ui);
  // Limit and signal are restored before the checks, so that a failure report is not cut off
  // itself.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(SavedText(), before);
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: the CD music choices cannot be saved")) << testsupport::ConsoleText();
}

}  // namespace
