// The sound engine on the real software mixer, rendered synchronously: a looping
// sample keeps its level and silence spans across the loop, the master volume scales
// it, and a released loop plays its pass to the end and falls silent.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/core/sound/sound_test_util.h"

namespace {

using namespace soundtest;

constexpr std::size_t kLoud = 100, kQuiet = 60;  // frames of the pattern
constexpr std::int16_t kLevel = 12000;

// 100 frames at kLevel, then 60 frames of silence, at the device's own rate.
std::vector<std::uint8_t> Pattern() {
  std::vector<std::uint8_t> pcm;
  for (std::size_t i = 0; i < kLoud + kQuiet; ++i) {
    const std::int16_t v = i < kLoud ? kLevel : 0;
    pcm.push_back(std::uint8_t(v & 0xFF));
    pcm.push_back(std::uint8_t((v >> 8) & 0xFF));
  }
  return plat::BuildWave(plat::SoundFormat{44100, 1, 16}, pcm);
}

class SoundRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_files = {{"pattern", Pattern()}};
    SetSoundFileReader(MemoryReader);
    ASSERT_EQ(sm_.SoundManagerInitDevice(nullptr, plat::SoundDevice::OpenOffline(44100)), kResultOk);
  }
  void TearDown() override {
    sm_.SoundManagerFree();
    SetSoundFileReader(nullptr);
  }
  // `frames` frames of the left channel (a mono sample plays the same on both).
  std::vector<std::int16_t> Render(std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2);
    sm_.device()->Render(out.data(), frames);
    std::vector<std::int16_t> left(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      EXPECT_EQ(out[2 * i], out[2 * i + 1]) << i;
      left[i] = out[2 * i];
    }
    return left;
  }
  // Checks the pattern at `level` from the pattern's frame `phase` on.
  static void ExpectPattern(const std::vector<std::int16_t>& left, std::size_t phase, double level) {
    for (std::size_t i = 0; i < left.size(); ++i) {
      const bool loud = (phase + i) % (kLoud + kQuiet) < kLoud;
      EXPECT_NEAR(left[i], loud ? level : 0.0, 2.0) << "frame " << i;
    }
  }
  SoundManager sm_;
};

TEST_F(SoundRenderTest, LoopingSampleKeepsItsLevelAndSilenceSpans) {
  Sound* t = sm_.SoundCreate("pattern");
  ASSERT_NE(t, nullptr);
  Sound* v = nullptr;
  ASSERT_EQ(sm_.SoundVoiceCreate(&v, t, 1), kResultOk);
  EXPECT_EQ(Render(50), std::vector<std::int16_t>(50, 0));  // nothing before the scheduler ran
  sm_.SoundManagerUpdate();
  ASSERT_EQ(v->state, kSoundPlaying);

  // Five passes and a bit: the loop comes round without a gap.
  ExpectPattern(Render(5 * (kLoud + kQuiet) + 30), 0, kLevel);
  sm_.SoundManagerUpdate();
  EXPECT_EQ(v->state, kSoundPlaying);

  ASSERT_EQ(sm_.SoundSetMasterVolume(0.5f), kResultOk);  // -602: about half the amplitude
  ExpectPattern(Render(320), 30, kLevel * std::pow(10.0, -602 / 2000.0));
  sm_.SoundSetMasterVolume(1.0f);

  // Released while playing: the current pass plays to its end, then silence.
  sm_.SoundVoiceRelease(v);
  const std::size_t phase = (5 * (kLoud + kQuiet) + 30 + 320) % (kLoud + kQuiet);
  const std::size_t rest = kLoud + kQuiet - phase;
  const auto tail = Render(rest + 400);
  ExpectPattern(std::vector<std::int16_t>(tail.begin(), tail.begin() + std::ptrdiff_t(rest)), phase, kLevel);
  EXPECT_EQ(std::vector<std::int16_t>(tail.begin() + std::ptrdiff_t(rest), tail.end()),
            std::vector<std::int16_t>(400, 0));
  sm_.SoundManagerUpdate();
  EXPECT_EQ(sm_.playingCount, 0);
  EXPECT_TRUE(sm_.playing.empty());  // deleted after its end
}

TEST_F(SoundRenderTest, LevelOffSilencesTheMixAndPitchResamples) {
  Sound* t = sm_.SoundCreate("pattern f*0.5 F*1.0");
  ASSERT_NE(t, nullptr);
  Sound* v = nullptr;
  ASSERT_EQ(sm_.SoundVoiceCreate(&v, t, 1), kResultOk);
  sm_.SoundManagerUpdate();
  v->SoundSetPitch(1.0f);  // half the rate: every span lasts twice as long
  const auto slow = Render(2 * (kLoud + kQuiet));
  for (std::size_t i = 4; i < 2 * kLoud - 4; ++i) EXPECT_NEAR(slow[i], kLevel, 2.0) << i;
  for (std::size_t i = 2 * kLoud + 4; i < 2 * (kLoud + kQuiet) - 4; ++i) EXPECT_NEAR(slow[i], 0, 2.0) << i;

  sm_.SoundSetLevel(0);
  EXPECT_EQ(v->state, kSoundIdle);
  EXPECT_EQ(Render(500), std::vector<std::int16_t>(500, 0));
}

}  // namespace
