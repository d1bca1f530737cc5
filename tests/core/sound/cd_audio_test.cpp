// The CD player over virtual discs: ranges, errors, end callbacks through the
// notification window, looping, pause and resume, and the choice of drive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/sound/cd_audio.h"
#include "platform/display/window.h"
#include "tests/core/sound/cd_test_util.h"

namespace {

using cdtest::PlayerFixture;
using plat::CdTmsf;

// Runs the player on a clock that moves only when a test calls Advance, which also pumps the
// window messages through which the end of a range is reported. A test writes a disc folder,
// builds a PlayerFixture over it, opens a drive and then plays. Record logs each reported end in
// g_ended and answers with g_answer, where 0 lets the range end for good. Both are globals, so
// SetUp resets them before each test.
struct Ended {
  std::uint32_t from, to;
  void* context;
};
std::vector<Ended> g_ended;
int g_answer = 0;

int Record(std::uint32_t from, std::uint32_t to, void* context) {
  g_ended.push_back({from, to, context});
  return g_answer;
}
// Leaves no trace in g_ended, so an entry there can only come from Record, and its address differs
// from Record's when endCallback is compared.
int Other(std::uint32_t, std::uint32_t, void*) { return 0; }

class CdPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ended.clear();
    g_answer = 0;
  }
  testsupport::TempFolder root_;
};

// Tracks of 1, 2 and 1 seconds: a range plays to its end position, or to the end of
// the disc when that position's track lies beyond the disc.
TEST_F(CdPlayerTest, RangesEndAtTheirEndOrAtTheEndOfTheDisc) {
  // With these lengths, playing from track 2 to a missing track 9 takes 2 s plus 1 s, hence 3000
  // ms in the last case.
  cdtest::WriteDisc(root_, "disc", {plat::CdMsf(0, 1, 0), plat::CdMsf(0, 2, 0), plat::CdMsf(0, 1, 0)});
  struct Case {
    std::uint32_t from, to;
    std::uint32_t playsMs;  // until the end is reported
    std::uint32_t endsAt;   // device position at the end
  } cases[] = {
      {CdTmsf(1, 0, 0, 0), CdTmsf(2, 0, 0, 0), 1000, CdTmsf(2, 0, 0, 0)},
      {CdTmsf(2, 0, 1, 0), CdTmsf(3, 0, 0, 0), 1000, CdTmsf(3, 0, 0, 0)},
      {CdTmsf(3, 0, 0, 0), CdTmsf(4, 0, 0, 0), 1000, CdTmsf(3, 0, 1, 0)},   // no track 4: to the end
      {CdTmsf(2, 0, 0, 0), CdTmsf(9, 0, 0, 0), 3000, CdTmsf(3, 0, 1, 0)},
  };
  PlayerFixture cd({root_.str() + "/disc"});
  ASSERT_EQ(cd.player->ready, 1);
  ASSERT_EQ(CdAudioOpen(cd.player, 0), 0u);
  ASSERT_EQ(cd.player->trackCount, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.from << " " << c.to);
    g_ended.clear();
    // Its address serves as a context that the callback must get back unchanged.
    int context = 0;
    ASSERT_EQ(CdAudioPlay(cd.player, c.from, c.to, Record, &context), 0u);
    // Stopping 20 ms short proves the end is not reported early; the next 20 ms land exactly on
    // it.
    cd.Advance(c.playsMs - 20);
    EXPECT_TRUE(g_ended.empty());
    cd.Advance(20);
    ASSERT_EQ(g_ended.size(), 1u);
    EXPECT_EQ(g_ended[0].from, c.from);
    EXPECT_EQ(g_ended[0].to, c.to);
    EXPECT_EQ(g_ended[0].context, &context);
    EXPECT_EQ(cd.Position(), c.endsAt);
    EXPECT_EQ(cd.player->endCallback, nullptr);  // answered 0: not replayed
  }
}

TEST_F(CdPlayerTest, AFailedPlayKeepsTheEarlierRangeAndCallback) {
  cdtest::WriteDisc(root_, "disc", cdtest::Tracks(8, 1));
  PlayerFixture cd({root_.str() + "/disc"});
  // No device open yet.
  EXPECT_EQ(CdAudioPlay(cd.player, CdTmsf(1, 0, 0, 0), CdTmsf(2, 0, 0, 0), Other, nullptr), plat::kCdErrorNotReady);
  EXPECT_EQ(cd.player->lastError, plat::kCdErrorNotReady);
  EXPECT_EQ(cd.player->endCallback, nullptr);

  ASSERT_EQ(CdAudioOpen(cd.player, 0), 0u);
  ASSERT_EQ(CdAudioPlay(cd.player, CdTmsf(2, 0, 0, 0), CdTmsf(3, 0, 0, 0), Record, nullptr), 0u);
  // A start beyond the disc's 8 tracks is an error, unlike an end beyond the disc, which just
  // plays to the last track's end.
  EXPECT_EQ(CdAudioPlay(cd.player, CdTmsf(9, 0, 0, 0), CdTmsf(10, 0, 0, 0), Other, nullptr), plat::kCdErrorOutOfRange);
  EXPECT_EQ(cd.player->endCallback, &Record);
  EXPECT_EQ(cd.player->from, CdTmsf(2, 0, 0, 0));
  EXPECT_EQ(cd.player->to, CdTmsf(3, 0, 0, 0));
  cd.Advance(1000);  // the earlier range still plays and ends as before
  ASSERT_EQ(g_ended.size(), 1u);
  EXPECT_EQ(g_ended[0].from, CdTmsf(2, 0, 0, 0));
}

TEST_F(CdPlayerTest, LoopForeverRepeatsUntilStoppedOrReplaced) {
  cdtest::WriteDisc(root_, "disc", cdtest::Tracks(3, 1));
  PlayerFixture cd({root_.str() + "/disc"});
  ASSERT_EQ(CdAudioOpen(cd.player, -1), 0u);
  ASSERT_EQ(CdAudioPlay(cd.player, CdTmsf(2, 0, 0, 0), CdTmsf(3, 0, 0, 0), CdAudioLoopForever, nullptr), 0u);
  for (int round = 0; round < 3; ++round) {
    cd.Advance(600);
    // At 75 CD frames a second, 600 ms is frame 45.
    EXPECT_EQ(cd.Position(), CdTmsf(2, 0, 0, 45));
    cd.Advance(400);  // the end: the track starts again
    EXPECT_EQ(cd.Mode(), plat::CdMode::kPlaying);
    EXPECT_EQ(cd.Position(), CdTmsf(2, 0, 0, 0));
  }
  EXPECT_EQ(CdAudioStop(cd.player), 0u);
  // Twice the track's length, so a loop that survived the stop would show as playing.
  cd.Advance(2000);
  EXPECT_EQ(cd.Mode(), plat::CdMode::kStopped);

  // A new range replaces a looping one without its callback hearing of it.
  g_answer = 1;
  // With g_answer at 1, Record would ask for a repeat, so a callback left over from this range
  // would show up both in g_ended and in the mode.
  ASSERT_EQ(CdAudioPlay(cd.player, CdTmsf(1, 0, 0, 0), CdTmsf(2, 0, 0, 0), Record, nullptr), 0u);
  cd.Advance(500);
  ASSERT_EQ(CdAudioPlay(cd.player, CdTmsf(3, 0, 0, 0), CdTmsf(4, 0, 0, 0), Other, nullptr), 0u);
  cd.Advance(2000);
  EXPECT_TRUE(g_ended.empty());
  EXPECT_EQ(cd.Mode(), plat::CdMode::kStopped);
}

TEST_F(CdPlayerTest, PauseHoldsTheEndBackAndResumeGoesOn) {
  cdtest::WriteDisc(root_, "disc", cdtest::Tracks(3, 1));
  PlayerFixture cd({root_.str() + "/disc"});
  ASSERT_EQ(CdAudioOpen(cd.player, 0), 0u);
  ASSERT_EQ(CdAudioPlay(cd.player, CdTmsf(1, 0, 0, 0), CdTmsf(2, 0, 0, 0), Record, nullptr), 0u);
  cd.Advance(400);
  EXPECT_EQ(CdAudioPause(cd.player), 0u);
  EXPECT_EQ(cd.player->paused, 1);
  cd.Advance(5000);
  EXPECT_TRUE(g_ended.empty());
  // The position stays at 400 ms, which is frame 30, however long the pause lasts.
  EXPECT_EQ(cd.Position(), CdTmsf(1, 0, 0, 30));
  EXPECT_EQ(CdAudioResume(cd.player), 0u);
  EXPECT_EQ(cd.player->paused, 0);
  // 600 ms of the track were left at the pause: 580 here and the final 20 below.
  cd.Advance(580);
  EXPECT_TRUE(g_ended.empty());
  cd.Advance(20);
  EXPECT_EQ(g_ended.size(), 1u);

  // A play after a pause ends the pause: a later resume does nothing.
  ASSERT_EQ(CdAudioPlay(cd.player, CdTmsf(2, 0, 0, 0), CdTmsf(3, 0, 0, 0), Record, nullptr), 0u);
  ASSERT_EQ(CdAudioPause(cd.player), 0u);
  ASSERT_EQ(CdAudioPlay(cd.player, CdTmsf(3, 0, 0, 0), CdTmsf(4, 0, 0, 0), Record, nullptr), 0u);
  EXPECT_EQ(cd.player->paused, 0);
  cd.Advance(300);
  EXPECT_EQ(CdAudioResume(cd.player), 0u);
  // 300 ms is 22.5 CD frames, and the position counts whole ones only.
  EXPECT_EQ(cd.Position(), CdTmsf(3, 0, 0, 22));
}

TEST_F(CdPlayerTest, OpenMinusOneTakesTheFirstDriveWithAnAudioDisc) {
  cdtest::WriteDisc(root_, "audio", cdtest::Tracks(4, 1), "SECOND");
  // A folder without a disc manifest still counts as a drive, but has no audio tracks.
  root_.Write("data/readme.txt", "a data disc\n");
  {
    PlayerFixture cd({root_.str() + "/data", root_.str() + "/audio"});
    ASSERT_EQ(cd.player->driveCount, 2);
    EXPECT_EQ(cd.player->driveLetters[0], 'D');
    EXPECT_EQ(cd.player->driveLetters[1], 'E');
    // Success returns the index of the opened drive, so 1 here is the second drive and not an
    // error.
    EXPECT_EQ(CdAudioOpen(cd.player, -1), 1u);
    EXPECT_EQ(cd.player->openDrive, 1);
    EXPECT_EQ(cd.player->trackCount, 4);
    char identity[4];
    // Goes in as the buffer size and comes back as the characters stored without the terminator: 4
    // becomes 3 for "SEC".
    std::uint32_t length = sizeof identity;
    EXPECT_EQ(CdAudioMediaIdentity(cd.player, identity, &length), 0u);
    EXPECT_STREQ(identity, "SEC");
    EXPECT_EQ(length, 3u);
    std::uint32_t table[3] = {};
    // The result is the disc's track count, 4, even though the table has room for just 3 entries;
    // entry 2 is the length of track 3.
    EXPECT_EQ(CdAudioReadTrackTable(cd.player, table, 3), 4);
    EXPECT_EQ(table[2], plat::CdMsf(0, 1, 0));
    EXPECT_EQ(CdAudioOpen(cd.player, 2), plat::kCdErrorNoDevice);
  }
  {
    // No audio disc anywhere: drive 0 stays open without tracks, and plays fail.
    PlayerFixture cd({root_.str() + "/data", root_.str() + "/nothing"});
    // This 0 is the drive index, the same value as when a disc is found, so only trackCount shows
    // that there is nothing to play.
    EXPECT_EQ(CdAudioOpen(cd.player, -1), 0u);
    EXPECT_EQ(cd.player->openDrive, 0);
    EXPECT_EQ(cd.player->trackCount, 0);
    EXPECT_EQ(CdAudioPlay(cd.player, CdTmsf(1, 0, 0, 0), CdTmsf(2, 0, 0, 0), Record, nullptr),
              plat::kCdErrorOutOfRange);
  }
  {
    PlayerFixture cd({});
    EXPECT_EQ(CdAudioOpen(cd.player, -1), plat::kCdErrorNoDevice);
  }
}

TEST_F(CdPlayerTest, OneNotificationWindowPerProgram) {
  PlayerFixture first({});
  // Being ready depends on the notification window and not on having a drive.
  EXPECT_EQ(first.player->ready, 1);
  EXPECT_EQ(plat::WindowFind("CD"), first.player->window);
  CdAudioPlayer* second = CdAudioInit(nullptr);
  EXPECT_EQ(second->ready, 0);  // the class is taken
  EXPECT_EQ(second->classRegistered, 0);
  // The second player registered no class, so destroying it must leave the first one's window in
  // place.
  CdAudioDestroy(second);
  EXPECT_TRUE(plat::WindowExists(first.player->window));
  CdAudioDestroy(first.player);
  // Destroying the first player frees the class for a new one. Storing the new player in the
  // fixture lets the fixture's destructor destroy it, instead of the pointer already destroyed
  // above.
  first.player = CdAudioInit(nullptr);
  EXPECT_EQ(first.player->ready, 1);
}

}  // namespace
