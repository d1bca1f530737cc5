// Music by game situation: the time texts, finding the game's music CD, the state
// machine driven by cues, the player's own CD, failures, pause and restart.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/sound/cd_audio.h"
#include "game/core/data/db_schema.h"
#include "game/core/sound/music.h"
#include "game/core/sound/music_disc.h"
#include "game/frontend/ui_data.h"
#include "game/players/session/game_session.h"
#include "platform/system/system.h"
#include "tests/core/sound/cd_test_util.h"

// Runs the music code on simulated CD drives whose clock moves only when a test advances it. The
// fixture puts the shared globals into a known state, writes discs as folders and points g_cdAudio
// at the player. A test then calls MusicStart, raises cues, steps frames, and compares
// g_music.state with the range last given to the device. Settings and UI choices have to be in
// place before MusicStart. PrintTo stays outside the unnamed namespace because GoogleTest finds it
// by argument-dependent lookup, in the namespace of MusicSegment.
void PrintTo(const MusicSegment& s, std::ostream* out) { *out << std::hex << s.from << ".." << s.to << std::dec; }

namespace {

using plat::CdTmsf;

// Object types, as MusicSetVehicle and MusicCueDeath take them. They are not the indices of
// g_music.vehicle, where the tank is 3 and the jet kMusicJet.
constexpr int kHeli = 13, kJet = 14, kTank = 16, kJeep = 17;

// Returns a copy, so a test can lengthen or alter the table without touching the shared one.
std::vector<std::uint32_t> GameDisc() {
  return std::vector<std::uint32_t>(GameDiscTrackTable, GameDiscTrackTable + kGameDiscTrackCount);
}

TEST(ParseTmsfTime, ReadsTrackMinutesSecondsFrames) {
  struct Case {
    const char* text;
    std::uint32_t value;
    std::size_t rest;  // where the answer points
  } cases[] = {
      {"3", 3, 1},
      {"3:1:2.3", 3 + 1 * 256 + 2 * 65536 + 3 * 16777216u, 7},
      {"300", 44, 3},
      {" \t02:00:05.30 03:00:00.00", CdTmsf(2, 0, 5, 30), 13},
      {"7:12", CdTmsf(7, 12, 0, 0), 4},
      {"4x:9 5", 4, 4},
      {"", 0, 0},
  };
  // A time packs track, minutes, seconds and frames into one byte each, track lowest. So 300 keeps
  // only its low 8 bits, 300 - 256 = 44. The answer points at the blank or end after the whole
  // word, even when reading stopped earlier: "4x:9 5" gives track 4 and index 4. Starting from
  // 0xDEAD shows that an empty text still writes 0.
  for (const Case& c : cases) {
    std::uint32_t value = 0xDEAD;
    const char* rest = ParseTmsfTime(c.text, &value);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(std::size_t(rest - c.text), c.rest) << c.text;
  }
}

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are global and some tests overwrite their texts, so they are kept here and put
    // back in TearDown.
    saved_ = g_worldSettings.music;
    g_music = MusicVariables{};
    g_musicEnabled = 1;
    g_pUiData = nullptr;
    g_currentGame = &game_;
    // The sink captures this fixture, so TearDown has to remove it before the fixture is gone.
    plat::SetLogSink([this](std::string_view line) { log_ += std::string(line) + "\n"; });
  }
  void TearDown() override {
    cd_.reset();
    g_cdAudio = nullptr;
    g_currentGame = nullptr;
    g_pUiData = nullptr;
    g_worldSettings.music = saved_;
    plat::SetLogSink(nullptr);
  }

  // An empty track list writes no disc but still names the drive, which makes an empty drive. All
  // folders lie under one root, so a test that calls this repeatedly needs a new prefix each time,
  // or an empty drive would find the disc of an earlier call.
  void UseDrives(const std::vector<std::vector<std::uint32_t>>& discs, const std::string& prefix = "drive") {
    std::vector<std::string> drives;
    for (std::size_t i = 0; i < discs.size(); ++i) {
      const std::string name = prefix + std::to_string(i);
      if (!discs[i].empty()) cdtest::WriteDisc(root_, name, discs[i]);
      drives.push_back(root_.str() + "/" + name);
    }
    cd_ = std::make_unique<cdtest::PlayerFixture>(drives);
    g_cdAudio = cd_->player;
    g_worldSettings.frameRealTimeMs = cd_->now;
  }
  // A frame of the program: the clock moves on, messages are pumped, the music updates.
  void Frame(std::uint32_t ms = 50) {
    cd_->Advance(ms);
    g_worldSettings.frameRealTimeMs = cd_->now;
    MusicUpdate();
  }
  // What plays: the range last started, or none when the device stands.
  MusicSegment Playing() {
    // The player's from and to are read only while the device plays. An empty answer therefore
    // also shows that a segment ended and nothing followed it.
    if (cd_->Mode() != plat::CdMode::kPlaying) return {};
    return {g_cdAudio->from, g_cdAudio->to};
  }

  GameSession game_;
  WorldSection_music saved_;
  testsupport::TempFolder root_;
  std::unique_ptr<cdtest::PlayerFixture> cd_;
  std::string log_;
};


constexpr MusicSegment Seg(std::uint32_t from, std::uint32_t to) { return {from, to}; }
const MusicSegment kBunker = Seg(CdTmsf(1, 0, 0, 0), CdTmsf(2, 0, 0, 0));
const MusicSegment kTankSeg = Seg(CdTmsf(4, 0, 0, 0), CdTmsf(5, 0, 0, 0));
// The sting is the first 5 seconds of the tank's own track. It starts where kTankSeg starts, so
// only the end tells the two apart.
const MusicSegment kTankDeath = Seg(CdTmsf(4, 0, 0, 0), CdTmsf(4, 0, 5, 0));
const MusicSegment kJeepSeg = Seg(CdTmsf(7, 0, 0, 0), CdTmsf(8, 0, 0, 0));
const MusicSegment kJeepFlag = Seg(CdTmsf(8, 0, 0, 0), CdTmsf(9, 0, 0, 0));
const MusicSegment kJeepFlagDeath = Seg(CdTmsf(9, 0, 0, 0), CdTmsf(10, 0, 0, 0));
const MusicSegment kHeliSeg = Seg(CdTmsf(3, 0, 0, 0), CdTmsf(4, 0, 0, 0));
const MusicSegment kJetSeg = Seg(CdTmsf(2, 0, 0, 0), CdTmsf(3, 0, 0, 0));
const MusicSegment kFlagExposed = Seg(CdTmsf(10, 0, 0, 0), CdTmsf(11, 0, 0, 0));
const MusicSegment kFlagReturn = Seg(CdTmsf(11, 0, 0, 0), CdTmsf(12, 0, 0, 0));
// The disc has 23 tracks, so this end names the track after the last one.
const MusicSegment kSub = Seg(CdTmsf(23, 0, 0, 0), CdTmsf(24, 0, 0, 0));

// One game tick's cues, as the game raises them: the tick resets the per-tick cues,
// the human participant names its vehicle, events add theirs.
struct Tick {
  const char* what;
  int vehicle;        // object type, 0 none
  bool flagCarried;   // a jeep carrying a flag (instead of the vehicle)
  bool sub;
  std::function<void()> events;
  std::uint32_t ms;   // the frame's length before the update
  MusicState state;   // after the update
  MusicSegment playing;
};

class MusicCueTest : public MusicTest {
 protected:
  void Run(const std::vector<Tick>& ticks) {
    // The ASSERTs below leave only Run, not the test that called it.
    UseDrives({GameDisc()});
    MusicStart();
    ASSERT_EQ(g_music.state, kMusicBunker);
    ASSERT_EQ(Playing(), kBunker);
    for (const Tick& t : ticks) {
      SCOPED_TRACE(t.what);
      // Cues last until they are reset, so without this the vehicle of the previous tick would
      // still count.
      MusicResetCues();
      if (t.flagCarried) MusicCueFlagCarried();
      else if (t.vehicle) MusicSetVehicle(t.vehicle);
      if (t.sub) MusicCueSub();
      if (t.events) t.events();
      Frame(t.ms);
      EXPECT_EQ(g_music.state, t.state);
      EXPECT_EQ(Playing(), t.playing);
    }
  }
};

// The player's tank explodes: its death sting, then the bunker again.
TEST_F(MusicCueTest, AVehicleAndItsDeath) {
  // The death sting starts in the update of its own tick, so the next two frames bring it to 4000
  // + 1000 = 5000 ms, exactly its length.
  Run({
      {"tank chosen", kTank, false, false, nullptr, 50, kMusicVehicle, kTankSeg},
      {"tank drives", kTank, false, false, nullptr, 3000, kMusicVehicle, kTankSeg},
      {"another kind does not interrupt", kHeli, false, false, nullptr, 50, kMusicVehicle, kTankSeg},
      {"tank destroyed", 0, false, false, [] { MusicCueDeath(kTank); }, 50, kMusicDeath, kTankDeath},
      {"sting plays", 0, false, false, nullptr, 4000, kMusicDeath, kTankDeath},
      {"sting ends: bunker", 0, false, false, nullptr, 1000, kMusicBunker, kBunker},
      {"the next vehicle", kHeli, false, false, nullptr, 50, kMusicVehicle, kHeliSeg},
      {"it leaves play without a death", 0, false, false, nullptr, 50, kMusicBunker, kBunker},
  });
}

TEST_F(MusicCueTest, TheJeepWithTheFlag) {
  // The last tick names no vehicle. The same jeep death gives the flag carrier's sting on track 9
  // because the flag music was playing before it.
  Run({
      {"jeep", kJeep, false, false, nullptr, 50, kMusicVehicle, kJeepSeg},
      {"it takes the flag", 0, true, false, nullptr, 50, kMusicFlagCarried, kJeepFlag},
      {"it drops the flag", kJeep, false, false, nullptr, 50, kMusicVehicle, kJeepSeg},
      {"it takes it again", 0, true, false, nullptr, 50, kMusicFlagCarried, kJeepFlag},
      {"destroyed with it", 0, false, false, [] { MusicCueDeath(kJeep); }, 50, kMusicDeath, kJeepFlagDeath},
  });
}

// The flag return interrupts everything and the end screen waits for it; a flag
// exposed while the submarine plays is dropped.
TEST_F(MusicCueTest, FlagsAndTheSubmarine) {
  Run({
      {"tank", kTank, false, false, nullptr, 50, kMusicVehicle, kTankSeg},
      {"submarine", kTank, false, true, nullptr, 50, kMusicSub, kSub},
      {"flag exposed under the sub", kTank, false, true, [] { MusicCueFlagExposed(); }, 50, kMusicSub, kSub},
      {"the sub goes: the tank again, no flag music", kTank, false, false, nullptr, 50, kMusicVehicle, kTankSeg},
      {"flag exposed", kTank, false, false, [] { MusicCueFlagExposed(); }, 50, kMusicFlagExposed, kFlagExposed},
      {"flag exposed goes on", kTank, false, false, nullptr, 50, kMusicFlagExposed, kFlagExposed},
      {"the team wins", kTank, false, true, [] { MusicCueFlagReturn(); }, 50, kMusicFlagReturn, kFlagReturn},
      {"nothing interrupts it", kTank, false, true, [] { MusicCueFlagReturn(); }, 50, kMusicFlagReturn,
       kFlagReturn},
  });
  // Answers 1 while the flag return plays, and 0 once the bunker has taken over.
  EXPECT_EQ(MusicEndReached(), 1);
  // Clears the tank, submarine and flag cues of the last tick, which would otherwise decide the
  // next choice instead of the bunker.
  MusicResetCues();
  // A CD second has 75 frames, so 7 s 27 frames is 7360 ms. The segment is already 50 ms in, and
  // 7550 ms is past its end.
  Frame(7500);  // the segment ends (track 11 is 7 s 27 frames): Idle, then chosen again
  EXPECT_EQ(MusicEndReached(), 0);
  EXPECT_EQ(g_music.state, kMusicBunker);
}

TEST_F(MusicTest, TheGameDiscIsTheOneWhoseTrackTableMatches) {
  std::vector<std::uint32_t> longer = GameDisc();
  longer.push_back(plat::CdMsf(0, 1, 0));
  longer.push_back(plat::CdMsf(0, 1, 0));
  std::vector<std::uint32_t> differs = GameDisc();
  // Index 21 is the 22nd length, the last one that is compared.
  differs[21] = plat::CdMsf(0, 3, 0);
  std::vector<std::uint32_t> lastDiffers = GameDisc();
  lastDiffers[22] = plat::CdMsf(0, 3, 0);  // the 23rd length is not compared
  struct Case {
    const char* what;
    std::vector<std::vector<std::uint32_t>> drives;
    MusicState state;
    int openDrive;
  } cases[] = {
      {"the game disc", {GameDisc()}, kMusicBunker, 0},
      {"in the second drive", {cdtest::Tracks(5, 1), GameDisc()}, kMusicBunker, 1},
      {"the last length is not compared", {lastDiffers}, kMusicBunker, 0},
      {"25 tracks", {longer}, kMusicOff, -1},
      {"one length differs", {differs}, kMusicOff, -1},
      {"an empty drive", {{}}, kMusicOff, -1},
      {"no drive", {}, kMusicOff, -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cd_.reset();
    // Starts each case from a blank state, so that kMusicOff or kMusicBunker comes from this
    // case's MusicStart.
    g_music = MusicVariables{};
    UseDrives(c.drives, "case" + std::to_string(n++) + "_");
    MusicStart();
    EXPECT_EQ(g_music.state, c.state);
    EXPECT_EQ(g_cdAudio->openDrive, c.openDrive);
  }
}

TEST_F(MusicTest, TheSampleMusicCdIsTheGameDisc) {
  cd_ = std::make_unique<cdtest::PlayerFixture>(std::vector<std::string>{std::string(TARVEX_TEST_GAME_DIR) + "/CD"});
  g_cdAudio = cd_->player;
  MusicStart();
  EXPECT_EQ(g_music.state, kMusicBunker);
  char identity[64];
  std::uint32_t length = sizeof identity;
  EXPECT_EQ(CdAudioMediaIdentity(g_cdAudio, identity, &length), 0u);
  EXPECT_STREQ(identity, "TARVEXII-MUSIC-01");
  EXPECT_EQ(log_, "");
}

TEST_F(MusicTest, SegmentsComeFromTheSettings) {
  // Each text holds the start and the end of a segment, separated by blanks. Parts left out are 0,
  // so the bare "2" below means the start of track 2.
  std::strcpy(g_worldSettings.music.bunker, "05:00:01.10 05:00:02");
  std::strcpy(g_worldSettings.music.jet_death, "  2 3:0:5.30");
  UseDrives({GameDisc()});
  MusicStart();
  EXPECT_EQ(g_music.bunker, Seg(CdTmsf(5, 0, 1, 10), CdTmsf(5, 0, 2, 0)));
  EXPECT_EQ(g_music.death[1], Seg(CdTmsf(2, 0, 0, 0), CdTmsf(3, 0, 5, 30)));
  EXPECT_EQ(g_music.sub, kSub);
  EXPECT_EQ(Playing(), g_music.bunker);
}

TEST_F(MusicTest, JetOnlyGamesPlayOnlyTheJet) {
  // In this mode the jet plays from the start without any vehicle cue, and flag and death cues
  // change nothing.
  game_.info.mode = 4;
  UseDrives({GameDisc()});
  MusicStart();
  EXPECT_EQ(g_music.state, kMusicVehicle);
  EXPECT_EQ(Playing(), kJetSeg);
  MusicCueFlagReturn();
  MusicCueDeath(kJet);
  Frame();
  EXPECT_EQ(Playing(), kJetSeg);
  Frame(7000);  // the jet segment ended: it starts again
  EXPECT_EQ(g_music.state, kMusicVehicle);
  // The range is the same as before, but Playing would be empty if the device had stopped at the
  // end, so this shows the restart.
  EXPECT_EQ(Playing(), kJetSeg);
  EXPECT_EQ(g_music.segmentIndex, kMusicJet);
}

TEST_F(MusicTest, ThePlayersOwnCd) {
  UiData ui;
  ui.cdOwnDisc = 1;
  ui.cdTrackJet = 5;
  ui.cdTrackBunker = 2;
  g_pUiData = &ui;
  // With the own disc chosen, the 8-track disc is accepted although it does not match the game's
  // table, and the empty first drive is passed over.
  UseDrives({{}, cdtest::Tracks(8, 2)});
  // A chosen track n becomes the range n to n + 1. The range 7 to 9 cannot arise that way, so
  // finding it afterwards proves the entry was left alone.
  g_music.vehicle[3] = Seg(7, 9);  // word 240 is negative: the tank keeps it
  MusicStart();
  EXPECT_EQ(g_cdAudio->openDrive, 1);
  EXPECT_EQ(g_music.vehicle[kMusicJet], Seg(5, 6));
  EXPECT_EQ(g_music.vehicle[3], Seg(7, 9));
  EXPECT_EQ(g_music.flagReturn, MusicSegment{});
  for (const MusicSegment& death : g_music.death) EXPECT_EQ(death, MusicSegment{});
  EXPECT_EQ(g_music.state, kMusicBunker);
  EXPECT_EQ(Playing(), Seg(2, 3));

  MusicSetVehicle(kJet);
  Frame();
  EXPECT_EQ(Playing(), Seg(5, 6));
  // Destroyed: no sting on this disc; the choice goes on to the bunker track.
  MusicResetCues();
  MusicCueDeath(kJet);
  Frame();
  EXPECT_EQ(g_music.state, kMusicBunker);
  EXPECT_EQ(Playing(), Seg(2, 3));
  // A flag return has nothing to play either.
  MusicCueFlagReturn();
  Frame();
  EXPECT_EQ(g_music.state, kMusicBunker);
  // With no flag return segment there is nothing for the end screen to wait for.
  EXPECT_EQ(MusicEndReached(), 0);
}

TEST_F(MusicTest, AFailedPlayRetriesLaterOrTurnsTheMusicOff) {
  std::strcpy(g_worldSettings.music.bunker, "30:00:00.00 31:00:00.00");  // no track 30
  UseDrives({GameDisc()});
  MusicStart();
  EXPECT_EQ(g_music.state, kMusicIdle);
  EXPECT_EQ(g_music.failed, 1);
  EXPECT_EQ(g_music.retryTime, cd_->now + MusicRetryDelay);
  // The two frames add up to 4000 ms, so the retry falls due after 3900 ms and no later than 4000
  // ms.
  Frame(3900);  // before the retry time nothing is tried
  EXPECT_EQ(g_music.state, kMusicIdle);
  Frame(100);  // the update fails again: off
  EXPECT_EQ(g_music.state, kMusicOff);
  Frame(5000);
  EXPECT_EQ(g_music.state, kMusicOff);

  std::strcpy(g_worldSettings.music.bunker, "01:00:00.00 02:00:00.00");
  // Acts only while the failed flag is set, and reads the corrected text again. Success clears the
  // flag, so the second call below does nothing.
  MusicBegin();  // set up again after the failure
  EXPECT_EQ(g_music.state, kMusicBunker);
  EXPECT_EQ(g_music.failed, 0);
  MusicBegin();  // no failure: nothing
  EXPECT_EQ(Playing(), kBunker);
}

TEST_F(MusicTest, PauseRestartAndStop) {
  UseDrives({GameDisc()});
  MusicStart();
  // Raised before the pause and never reset, so the tank is still chosen in the first frame after
  // MusicResume.
  MusicSetVehicle(kTank);
  MusicPause();
  EXPECT_EQ(g_cdAudio->paused, 1);
  Frame(60000);  // paused: no choice, no end
  EXPECT_EQ(g_music.state, kMusicBunker);
  MusicResume();
  EXPECT_EQ(cd_->Mode(), plat::CdMode::kPlaying);
  Frame();
  EXPECT_EQ(Playing(), kTankSeg);

  MusicRestart(1);  // already on: nothing
  EXPECT_EQ(Playing(), kTankSeg);
  MusicRestart(0);
  EXPECT_EQ(MusicEnabled(), 0);
  EXPECT_EQ(g_music.state, kMusicOff);
  EXPECT_EQ(cd_->Mode(), plat::CdMode::kStopped);
  // Switching on again begins with the bunker, not with the tank segment that played before.
  MusicRestart(1);
  EXPECT_EQ(MusicEnabled(), 1);
  EXPECT_EQ(g_music.state, kMusicBunker);
  EXPECT_EQ(Playing(), kBunker);

  MusicStop();
  EXPECT_EQ(g_music.state, kMusicOff);
  EXPECT_EQ(cd_->Mode(), plat::CdMode::kStopped);
  Frame();
  EXPECT_EQ(g_music.state, kMusicOff);
}

// Without any CD (TARVEX_CD unset, or naming an empty folder) the game is silent and
// says nothing.
TEST_F(MusicTest, WithoutADiscTheMusicIsSilentlyOff) {
  // The variable belongs to the whole process, so the end of the test restores it, set or unset.
  // The checks in between are all EXPECTs, so a failed one does not skip that.
  const auto savedCd = plat::GetEnv("TARVEX_CD");
  for (const char* cdFolder : {"", "empty"}) {
    SCOPED_TRACE(cdFolder);
    if (*cdFolder) {
      root_.Write(std::string(cdFolder) + "/notes.txt", "x\n");
      plat::SetEnv("TARVEX_CD", root_.str() + "/" + cdFolder);
    } else {
      plat::UnsetEnv("TARVEX_CD");
    }
    // Comes after the variable changes and before the player is made, so that each pass uses its
    // own setting.
    plat::ResetCdDriveFolders();
    testing::internal::CaptureStdout();
    g_cdAudio = CdAudioInit(nullptr);
    CdAudioOpen(g_cdAudio, -1);
    MusicStart();
    MusicSetVehicle(kTank);
    MusicCueFlagReturn();
    MusicUpdate();
    MusicPause();
    MusicResume();
    plat::PumpWindowMessages();
    MusicStop();
    EXPECT_EQ(g_music.state, kMusicOff);
    // This player is made here and not by the fixture, so the loop destroys it itself. Doing so
    // before the capture ends means output from the destruction would be caught too.
    CdAudioDestroy(g_cdAudio);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(log_, "");
  }
  // And without a player at all.
  g_cdAudio = nullptr;
  MusicStart();
  MusicUpdate();
  EXPECT_EQ(g_music.state, kMusicOff);
  if (savedCd) plat::SetEnv("TARVEX_CD", *savedCd);
  else plat::UnsetEnv("TARVEX_CD");
}

}  // namespace
