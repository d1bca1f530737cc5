// CD audio over disc folders: status, play ranges, notices, pause and resume, and
// drives without (good) discs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/cd_audio.h"
#include "platform/media/sound.h"
#include "platform/system/system.h"
#include "platform/media/wave_file.h"
#include "tests/support/temp_folder.h"

namespace {

using plat::CdAudio;
using plat::CdMode;
using plat::CdTmsf;

// 7,500 Hz: one CD frame (1/75 s) is 100 sample frames, and an offline device at
// that rate renders one sample frame per output frame.
constexpr std::uint32_t kRate = 7500;
// One second of sound in sample frames. Every expected length below is built from this and
// kCdFrame, so a run can be checked exactly, with no tolerance.
constexpr std::size_t kSecond = kRate;
constexpr std::size_t kCdFrame = kRate / 75;

// Track t holds the level t * 1000 throughout, so the output tells which plays.
void WriteDisc(const testsupport::TempFolder& root, const std::string& folder, const std::vector<std::size_t>& frames,
               const std::string& identity = "DISC0001") {
  // t counts from 0 but tracks count from 1, so frames[0] becomes track 1 at level 1000. Levels
  // are 16-bit, which limits a disc made here to 32 tracks.
  for (std::size_t t = 0; t < frames.size(); ++t) {
    std::vector<std::int16_t> pcm(frames[t], std::int16_t((t + 1) * 1000));
    // The wave builder takes bytes, and each mono 16-bit sample is two of them, hence size() * 2.
    const auto file = plat::BuildWave(plat::SoundFormat{kRate, 1, 16},
                                      {reinterpret_cast<const std::uint8_t*>(pcm.data()), pcm.size() * 2});
    root.Write(folder + "/" + plat::CdTrackFileName(int(t + 1)),
               std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  }
  // The manifest's track count comes from the same list as the files, so a disc written here is
  // consistent. Tests that need a bad one damage it afterwards.
  root.Write(folder + "/" + plat::kCdManifestName, plat::BuildDiscManifest({identity, int(frames.size())}));
}

// Gives each test an open drive 0 holding tracks of 1, 2 and 1 seconds. The device is offline, so
// play advances only when a test renders, and notices arrive only when it polls. Results therefore
// don't depend on real time.
class CdAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures this fixture, so TearDown must remove it before the fixture goes away.
    plat::SetLogSink([this](std::string_view line) { log_ += std::string(line) + "\n"; });
    WriteDisc(root_, "disc", {kSecond, 2 * kSecond, kSecond});
    plat::SetCdDriveFolders({root_.str() + "/disc"});
    device_ = plat::SoundDevice::OpenOffline(kRate);
    // The player gets a plain pointer to the device, which must therefore outlive it.
    cd_ = std::make_unique<CdAudio>(device_.get());
    cd_->SetNoticeHandler([this](std::uint32_t n) { notices_.push_back(n); });
    ASSERT_EQ(cd_->Open(0), 0u);
    // Positions are compared as track, minute, second and frame throughout, so the format has to
    // be set before any test asks for one.
    ASSERT_EQ(cd_->SetTimeFormat(plat::CdTimeFormat::kTmsf), 0u);
  }
  // The player goes first, while its device still exists. The drive folders and the log sink are
  // global settings and would otherwise leak into the next test.
  void TearDown() override {
    cd_.reset();
    plat::ResetCdDriveFolders();
    plat::SetLogSink(nullptr);
  }

  // Output is interleaved stereo, two values per frame.
  std::vector<std::int16_t> Render(std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2);
    device_->Render(out.data(), frames);
    return out;
  }
  // The levels heard, one entry per run of equal frames: {level, frames}.
  std::vector<std::pair<int, std::size_t>> Heard(std::size_t frames) {
    // Only the left value of each frame is looked at. Left values 1000, 1000, 0 give {1000, 2},
    // {0, 1}: a changed level opens a run of length 0, and the increment then counts the frame
    // itself.
    const auto out = Render(frames);
    std::vector<std::pair<int, std::size_t>> runs;
    for (std::size_t i = 0; i < frames; ++i) {
      if (runs.empty() || runs.back().first != out[2 * i]) runs.push_back({out[2 * i], 0});
      ++runs.back().second;
    }
    return runs;
  }
  // Polls first, because that is what calls the handler, then empties the list. Each call thus
  // returns only what came since the one before.
  std::vector<std::uint32_t> Notices() {
    cd_->Poll();
    auto n = notices_;
    notices_.clear();
    return n;
  }
  // The status call is expected to succeed in every state, including with no disc or after Close;
  // those states are reported as modes, not errors.
  CdMode Mode() {
    CdMode mode{};
    EXPECT_EQ(cd_->StatusMode(&mode), 0u);
    return mode;
  }

  testsupport::TempFolder root_;
  std::string log_;
  std::unique_ptr<plat::SoundDevice> device_;
  std::unique_ptr<CdAudio> cd_;
  std::vector<std::uint32_t> notices_;
};

using Runs = std::vector<std::pair<int, std::size_t>>;

TEST_F(CdAudioTest, StatusOfTheDisc) {
  std::uint32_t count = 0, length = 0, position = 0;
  EXPECT_EQ(Mode(), CdMode::kStopped);
  EXPECT_EQ(cd_->StatusTrackCount(&count), 0u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(cd_->StatusTrackLength(2, &length), 0u);
  EXPECT_EQ(length, plat::CdMsf(0, 2, 0));
  EXPECT_EQ(cd_->StatusPosition(&position), 0u);
  EXPECT_EQ(position, CdTmsf(1, 0, 0, 0));
  std::string identity;
  EXPECT_EQ(cd_->MediaIdentity(&identity), 0u);
  EXPECT_EQ(identity, "DISC0001");
  // Track numbers run from 1 to 3 on this disc, so the values just outside both ends are tried.
  EXPECT_EQ(cd_->StatusTrackLength(0, &length), plat::kCdErrorOutOfRange);
  EXPECT_EQ(cd_->StatusTrackLength(4, &length), plat::kCdErrorOutOfRange);

  // A long track's length runs into minutes; lengths are whole CD frames.
  WriteDisc(root_, "long", {61 * kSecond + 10 * kCdFrame + 50});
  plat::SetCdDriveFolders({root_.str() + "/long"});
  // The player is opened again so that it takes up the new folder.
  ASSERT_EQ(cd_->Open(0), 0u);
  EXPECT_EQ(cd_->StatusTrackLength(1, &length), 0u);
  // The track lasts 61 seconds, 10 CD frames and 50 sample frames. The last 50 are half a CD frame
  // and are dropped, giving 1:01:10.
  EXPECT_EQ(length, plat::CdMsf(1, 1, 10));
}

TEST_F(CdAudioTest, PlayRanges) {
  // The end of a range is exclusive: playing to the start of track 3 stops after track 2. In the
  // case that runs past its track, 1 s 50 frames is CD frame 125; track 1 takes 75 of them, so
  // play starts at frame 50 of track 2 and lasts 10 frames to frame 60.
  struct Case {
    const char* name;
    std::uint32_t from;
    std::optional<std::uint32_t> to;
    Runs heard;  // followed by silence
  } cases[] = {
      {"one track", CdTmsf(2, 0, 0, 0), CdTmsf(3, 0, 0, 0), {{2000, 2 * kSecond}}},
      {"last track to the end of the disc", CdTmsf(3, 0, 0, 0), std::nullopt, {{3000, kSecond}}},
      {"across tracks", CdTmsf(1, 0, 0, 30), CdTmsf(3, 0, 0, 5),
       {{1000, kSecond - 30 * kCdFrame}, {2000, 2 * kSecond}, {3000, 5 * kCdFrame}}},
      {"a time past its track runs into the next", CdTmsf(1, 0, 1, 50), CdTmsf(2, 0, 0, 60),
       {{2000, 10 * kCdFrame}}},
      {"a time past the disc is its end", CdTmsf(3, 0, 0, 0), CdTmsf(3, 5, 0, 0), {{3000, kSecond}}},
      {"empty range", CdTmsf(2, 0, 1, 0), CdTmsf(2, 0, 1, 0), {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(cd_->Play(c.from, c.to, true), 0u) << c.name;
    Runs expected = c.heard;
    // Half a second more is rendered than the range holds, to show that play really stops there.
    // For the empty range this silence is all that is expected.
    expected.push_back({0, kSecond / 2});
    std::size_t total = 0;
    for (const auto& run : expected) total += run.second;
    EXPECT_EQ(Heard(total), expected) << c.name;
    EXPECT_EQ(Mode(), CdMode::kStopped) << c.name;
    // Exactly one notice per play, and the empty range also counts as a success.
    EXPECT_EQ(Notices(), std::vector<std::uint32_t>{plat::kCdNoticeSuccessful}) << c.name;
  }
  // The position stays at the end of the last range.
  std::uint32_t position = 0;
  cd_->StatusPosition(&position);
  // The last case was the empty range at 1 second into track 2, so even a play with nothing to
  // render moves the position.
  EXPECT_EQ(position, CdTmsf(2, 0, 1, 0));
}

TEST_F(CdAudioTest, NoticesSuccessfulSupersededAborted) {
  // Superseded by a new play: the new one goes on.
  cd_->Play(CdTmsf(1, 0, 0, 0), CdTmsf(2, 0, 0, 0), true);
  Render(100);
  cd_->Play(CdTmsf(3, 0, 0, 0), std::nullopt, true);
  // The first play had 1 second to go and only 100 frames were rendered, so it was replaced while
  // still running.
  EXPECT_EQ(Notices(), std::vector<std::uint32_t>{plat::kCdNoticeSuperseded});
  EXPECT_EQ(Mode(), CdMode::kPlaying);
  EXPECT_EQ(Heard(100), (Runs{{3000, 100}}));

  // Aborted by stop; stop keeps the position.
  cd_->Stop();
  EXPECT_EQ(Notices(), std::vector<std::uint32_t>{plat::kCdNoticeAborted});
  EXPECT_EQ(Heard(50), (Runs{{0, 50}}));
  std::uint32_t position = 0;
  cd_->StatusPosition(&position);
  EXPECT_EQ(position, CdTmsf(3, 0, 0, 1));  // 100 frames in

  // A play without notify reports nothing; nor does stopping it.
  cd_->Play(CdTmsf(1, 0, 0, 0), CdTmsf(1, 0, 0, 10), false);
  // The range is 1,000 frames long, so this passes its end; neither that end nor the Stop after it
  // may produce a notice.
  Render(kSecond);
  cd_->Stop();
  EXPECT_TRUE(Notices().empty());

  // An end that was noticed but not yet delivered when a new play came is not a
  // success of the new play.
  cd_->Play(CdTmsf(1, 0, 0, 0), CdTmsf(1, 0, 0, 10), true);
  Render(kSecond);
  // Asking for the mode makes the player notice the end, but the notice waits for a poll. The next
  // Play comes before that poll, which is the case under test.
  EXPECT_EQ(Mode(), CdMode::kStopped);
  cd_->Play(CdTmsf(2, 0, 0, 0), std::nullopt, true);
  EXPECT_EQ(Notices(), std::vector<std::uint32_t>{plat::kCdNoticeSuperseded});

  // Closing the device aborts the play.
  cd_->Close();
  // The abort is still delivered by a poll made after the close.
  EXPECT_EQ(Notices(), std::vector<std::uint32_t>{plat::kCdNoticeAborted});
  EXPECT_EQ(Mode(), CdMode::kNotReady);
}

// The handler calls Play from inside Poll, so the player must accept a new play while it is
// delivering a notice.
TEST_F(CdAudioTest, HandlerMayPlayAgainToLoop) {
  int ends = 0;
  cd_->SetNoticeHandler([&](std::uint32_t n) {
    // The first two successes start the range again and the third doesn't, so the range is heard
    // three times in all: passes 0 to 2 sound, passes 3 and 4 are silent.
    if (n == plat::kCdNoticeSuccessful && ++ends < 3) cd_->Play(CdTmsf(2, 0, 0, 0), CdTmsf(2, 0, 0, 10), true);
  });
  cd_->Play(CdTmsf(2, 0, 0, 0), CdTmsf(2, 0, 0, 10), true);
  for (int pass = 0; pass < 5; ++pass) {
    EXPECT_EQ(Heard(10 * kCdFrame), (Runs{{pass < 3 ? 2000 : 0, 10 * kCdFrame}})) << "pass " << pass;
    cd_->Poll();
  }
  EXPECT_EQ(ends, 3);
}

TEST_F(CdAudioTest, PauseAndResume) {
  cd_->Play(CdTmsf(1, 0, 0, 0), CdTmsf(2, 0, 0, 0), true);
  Render(kSecond / 2);
  EXPECT_EQ(cd_->Pause(), 0u);
  EXPECT_EQ(Mode(), CdMode::kPaused);
  // Rendering while paused gives silence and must not use up any of the track.
  EXPECT_EQ(Heard(kSecond), (Runs{{0, kSecond}}));
  std::uint32_t position = 0;
  cd_->StatusPosition(&position);
  EXPECT_EQ(position, CdTmsf(1, 0, 0, 37));  // 3,750 frames: 37.5 CD frames
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(cd_->Resume(), 0u);
  // Exactly the remaining 3,750 frames are heard. Resuming from the reported position, CD frame
  // 37, would give 3,800, so the player has to keep its place more finely than it reports it.
  EXPECT_EQ(Heard(kSecond), (Runs{{1000, kSecond / 2}, {0, kSecond / 2}}));
  EXPECT_EQ(Notices(), std::vector<std::uint32_t>{plat::kCdNoticeSuccessful});
  // Resume when not paused does nothing.
  EXPECT_EQ(cd_->Resume(), 0u);
  EXPECT_EQ(Mode(), CdMode::kStopped);

  // Play with no start goes on from where a pause left it, to the new end.
  cd_->Play(CdTmsf(2, 0, 0, 0), std::nullopt, true);
  Render(kSecond);
  cd_->Pause();
  cd_->Play(std::nullopt, CdTmsf(2, 0, 1, 30), true);
  // A paused play that is replaced counts as superseded, just like a running one.
  EXPECT_EQ(Notices(), std::vector<std::uint32_t>{plat::kCdNoticeSuperseded});
  // The pause came 1 second into track 2 and the new end is 30 CD frames later, so 3,000 frames
  // sound and 4,500 are silent.
  EXPECT_EQ(Heard(kSecond), (Runs{{2000, 30 * kCdFrame}, {0, kSecond - 30 * kCdFrame}}));
  EXPECT_EQ(Notices(), std::vector<std::uint32_t>{plat::kCdNoticeSuccessful});
}

TEST_F(CdAudioTest, BadTrackNumbersLeaveThePlayAsItWas) {
  cd_->Play(CdTmsf(2, 0, 0, 0), std::nullopt, true);
  Render(100);
  for (std::uint32_t from : {CdTmsf(0, 0, 0, 0), CdTmsf(4, 0, 0, 0), CdTmsf(9, 0, 0, 0)})
    EXPECT_EQ(cd_->Play(from, std::nullopt, true), plat::kCdErrorOutOfRange);
  // A track number beyond the disc is refused, even as an end, whereas a time beyond the last
  // track is cut to the disc's end (see PlayRanges).
  EXPECT_EQ(cd_->Play(CdTmsf(1, 0, 0, 0), CdTmsf(4, 0, 0, 0), true), plat::kCdErrorOutOfRange);
  EXPECT_EQ(cd_->Play(CdTmsf(2, 0, 0, 0), CdTmsf(1, 0, 0, 0), true), plat::kCdErrorOutOfRange);  // backwards
  EXPECT_EQ(Mode(), CdMode::kPlaying);
  // No superseded notice: a range has to be checked before the running play is touched.
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(Heard(100), (Runs{{2000, 100}}));
}

TEST_F(CdAudioTest, DrivesWithoutADisc) {
  root_.Write("empty/readme.txt", "not a disc");
  // Drive 0 is a folder without a manifest, drive 1 a folder that doesn't exist. Both behave as a
  // drive with nothing in it.
  plat::SetCdDriveFolders({root_.str() + "/empty", root_.str() + "/missing"});
  for (int drive : {0, 1}) {
    ASSERT_EQ(cd_->Open(drive), 0u) << drive;
    EXPECT_EQ(Mode(), CdMode::kNoDisc);
    // 99 is a marker: the failing call must leave the caller's value alone.
    std::uint32_t count = 99;
    EXPECT_EQ(cd_->StatusTrackCount(&count), plat::kCdErrorNotReady);
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(cd_->Play(CdTmsf(1, 0, 0, 0), std::nullopt, true), plat::kCdErrorNotReady);
    std::string identity;
    EXPECT_EQ(cd_->MediaIdentity(&identity), plat::kCdErrorNotReady);
  }
  EXPECT_EQ(cd_->Open(2), plat::kCdErrorNoDevice);
  EXPECT_EQ(cd_->Open(-1), plat::kCdErrorNoDevice);
  EXPECT_EQ(log_, "");  // an empty drive is nothing to report

  cd_->Close();
  // A closed player reports a different mode from an open one without a disc, though play fails
  // with the same error in both.
  EXPECT_EQ(Mode(), CdMode::kNotReady);
  EXPECT_EQ(cd_->Play(CdTmsf(1, 0, 0, 0), std::nullopt, true), plat::kCdErrorNotReady);
  EXPECT_EQ(cd_->Stop(), plat::kCdErrorNotReady);
}

TEST_F(CdAudioTest, DamagedDiscsAreRefusedWithAnError) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
  } cases[] = {
      {"bad manifest", [&](const std::string& f) { root_.Write(f + "/disc.txt", "identity X\ntracks 0\n"); }},
      {"missing track", [&](const std::string& f) { std::filesystem::remove(root_.path() / f / "TRACK02.WAV"); }},
      {"damaged track", [&](const std::string& f) { root_.Write(f + "/TRACK03.WAV", "RIFFjunk"); }},
      {"mixed formats",
       [&](const std::string& f) {
         // 128 is silence in 8-bit samples. The file is a valid wave, so only its difference from
         // the 16-bit tracks around it can make the disc bad.
         const std::vector<std::uint8_t> pcm(200, 128);
         const auto file = plat::BuildWave({kRate, 1, 8}, pcm);
         root_.Write(f + "/TRACK02.WAV", std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
       }},
  };
  // Each case gets a folder of its own, so damage from one can't affect the next.
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "bad" + std::to_string(n++);
    WriteDisc(root_, folder, {kSecond, kSecond, kSecond});
    c.damage(folder);
    plat::SetCdDriveFolders({root_.str() + "/" + folder});
    // Only what is logged from the open onwards counts.
    log_.clear();
    ASSERT_EQ(cd_->Open(0), 0u) << c.name;
    EXPECT_EQ(Mode(), CdMode::kNoDisc) << c.name;
    // rfind with position 0 matches only at the start, so the log must begin with the error.
    EXPECT_EQ(log_.rfind("ERROR: ", 0), 0u) << c.name << ": " << log_;
  }
}

TEST_F(CdAudioTest, ReopeningFindsTheDiscAgainAndNamesMatchIgnoringCase) {
  // The key is in capitals and followed by two spaces, yet the identity keeps its own case and
  // inner spaces.
  root_.Write("lower/disc.txt", "# made by hand\nIDENTITY  Lower Case 1\ntracks 1\n");
  WriteDisc(root_, "tmp", {kSecond});
  // The track is built under its usual name and then moved to a lower-case one, which an exact
  // lookup would miss on a case-sensitive file system.
  std::filesystem::rename(root_.path() / "tmp" / "TRACK01.WAV", root_.path() / "lower" / "track01.wav");
  plat::SetCdDriveFolders({root_.str() + "/disc", root_.str() + "/lower"});
  ASSERT_EQ(cd_->Open(1), 0u);
  std::string identity;
  EXPECT_EQ(cd_->MediaIdentity(&identity), 0u);
  EXPECT_EQ(identity, "Lower Case 1");
  // Drives are switched without a Close in between.
  ASSERT_EQ(cd_->Open(0), 0u);
  std::uint32_t count = 0;
  cd_->StatusTrackCount(&count);
  EXPECT_EQ(count, 3u);
}

TEST(CdAudioSilentTest, WithoutASoundDevicePlayIsTimedByTheClock) {
  testsupport::TempFolder root;
  WriteDisc(root, "disc", {kSecond, kSecond});
  plat::SetCdDriveFolders({root.str() + "/disc"});
  // The clock counts milliseconds and is 256 short of wrapping, so the first step below carries it
  // past zero. Elapsed time must come from unsigned differences, not from comparing clock values.
  std::uint32_t now = 0xFFFFFF00u;  // the clock wraps during the play
  CdAudio cd(nullptr, [&] { return now; });
  std::vector<std::uint32_t> notices;
  cd.SetNoticeHandler([&](std::uint32_t n) { notices.push_back(n); });
  ASSERT_EQ(cd.Open(0), 0u);
  cd.SetTimeFormat(plat::CdTimeFormat::kTmsf);
  ASSERT_EQ(cd.Play(CdTmsf(1, 0, 0, 0), std::nullopt, true), 0u);
  now += 1500;
  cd.Pause();
  now += 5000;
  std::uint32_t position = 0;
  cd.StatusPosition(&position);
  // 1,500 ms covers the 1 second of track 1 and half a second of track 2, which is 37.5 CD frames,
  // cut to 37. The 5,000 ms spent paused don't count.
  EXPECT_EQ(position, CdTmsf(2, 0, 0, 37));
  cd.Resume();
  // 500 ms of the 2-second disc are left, so 499 must not end the play and one more must.
  now += 499;
  cd.Poll();
  EXPECT_TRUE(notices.empty());
  now += 1;
  cd.Poll();
  EXPECT_EQ(notices, std::vector<std::uint32_t>{plat::kCdNoticeSuccessful});
  plat::ResetCdDriveFolders();
}

TEST(CdDriveTest, TheDefaultDriveIsTarvexCd) {
  // The variable may be set on the machine running the tests, so its value is kept and put back at
  // the end, or unset again if there was none.
  const auto old = plat::GetEnv("TARVEX_CD");
  plat::ResetCdDriveFolders();
  plat::UnsetEnv("TARVEX_CD");
  EXPECT_TRUE(plat::CdDriveFolders().empty());
  plat::SetEnv("TARVEX_CD", "/some/cd");
  // The variable was changed after the reset and is still seen, so it is read when the folders are
  // asked for.
  EXPECT_EQ(plat::CdDriveFolders(), std::vector<std::string>{"/some/cd"});
  plat::SetCdDriveFolders({"/a", "/b"});
  // Folders set explicitly take precedence over the variable, which is still set here.
  EXPECT_EQ(plat::CdDriveFolders().size(), 2u);
  plat::ResetCdDriveFolders();
  if (old) plat::SetEnv("TARVEX_CD", *old); else plat::UnsetEnv("TARVEX_CD");
}

TEST(DiscManifestTest, ParsesAndRefuses) {
  // Accepted texts show that key order, key case, tabs, CRLF line ends, unknown keys and a missing
  // last newline don't matter. Refused are a missing, empty or repeated key, track counts of 0 or
  // 100, trailing junk in a number, and an identity that is overlong or holds a control character.
  struct Case {
    const char* text;
    bool ok;
    const char* identity;
    int tracks;
  } cases[] = {
      {"identity ABC\ntracks 23\n", true, "ABC", 23},
      {"# comment\r\n\r\n  Tracks\t7\r\nidentity  two words \r\nfuture key\n", true, "two words", 7},
      {"tracks 1\nidentity x", true, "x", 1},
      {"identity ABC\n", false, "", 0},
      {"tracks 5\n", false, "", 0},
      {"identity ABC\ntracks 0\n", false, "", 0},
      {"identity ABC\ntracks 100\n", false, "", 0},
      {"identity ABC\ntracks 9x\n", false, "", 0},
      {"identity ABC\ntracks -3\n", false, "", 0},
      {"identity\ntracks 3\n", false, "", 0},
      {"identity A\nidentity B\ntracks 3\n", false, "", 0},
      {"identity ABC\ntracks 3\ntracks 4\n", false, "", 0},
      {"identity A\x01Z\ntracks 3\n", false, "", 0},
      {"identity 0123456789012345678901234567890123456789012345678901234567890123\ntracks 3\n", false, "", 0},
  };
  for (const Case& c : cases) {
    plat::DiscManifest m;
    std::string error;
    EXPECT_EQ(plat::ParseDiscManifest(c.text, &m, &error) == kResultOk, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(m.identity, c.identity);
      EXPECT_EQ(m.trackCount, c.tracks);
    } else {
      // A refusal must also say why.
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
  // The same text gives a different result with a null target than with a real one, so the
  // argument is checked before the text is judged.
  EXPECT_EQ(plat::ParseDiscManifest(std::string(5000, '#'), nullptr), kResultBadArgument);
  plat::DiscManifest m;
  EXPECT_EQ(plat::ParseDiscManifest(std::string(5000, '#'), &m), kResultBadFileData);
  // Track numbers are padded to two digits.
  EXPECT_EQ(plat::CdTrackFileName(7), "TRACK07.WAV");
}

}  // namespace
