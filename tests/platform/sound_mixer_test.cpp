// The software mixer, driven through the synchronous render of an offline device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/media/sound.h"
#include "platform/system/system.h"
#include "tests/support/temp_folder.h"

namespace {

using plat::SoundBuffer;
using plat::SoundDevice;
using plat::SoundFormat;

constexpr std::uint32_t kRate = 44100;

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override { device_ = SoundDevice::OpenOffline(kRate); }

  // A sample buffer holding these 16-bit frames.
  std::unique_ptr<SoundBuffer> Sample(const std::vector<std::int16_t>& samples, std::uint32_t rate = kRate,
                                      std::uint16_t channels = 1) {
    std::unique_ptr<SoundBuffer> buffer;
    const auto bytes = std::uint32_t(samples.size() * 2);
    EXPECT_EQ(device_->CreateSampleBuffer(SoundFormat{rate, channels, 16}, bytes, &buffer), kResultOk);
    Fill(*buffer, samples.data(), bytes);
    return buffer;
  }
  static void Fill(SoundBuffer& buffer, const void* data, std::uint32_t bytes) {
    plat::SoundLock lock;
    ASSERT_EQ(buffer.Lock(0, 0, &lock), kResultOk);
    ASSERT_EQ(lock.firstBytes, bytes);
    std::memcpy(lock.first, data, bytes);
    ASSERT_EQ(buffer.Unlock(), kResultOk);
  }
  // Renders `frames` stereo frames; returns them interleaved.
  std::vector<std::int16_t> Render(std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2, 12345);
    device_->Render(out.data(), frames);
    return out;
  }
  static std::uint32_t PlayFrame(SoundBuffer& buffer) {
    std::uint32_t play = 0;
    EXPECT_EQ(buffer.GetCurrentPosition(&play, nullptr), kResultOk);
    SoundFormat format;
    buffer.GetFormat(&format);
    return play / format.FrameBytes();
  }
  static bool Playing(SoundBuffer& buffer) {
    std::uint32_t status = 0;
    EXPECT_EQ(buffer.GetStatus(&status), kResultOk);
    return status & plat::kSoundStatusPlaying;
  }

  std::unique_ptr<SoundDevice> device_;
};

// A block of `on` frames at `level` and then `off` frames of silence.
std::vector<std::int16_t> Burst(std::size_t on, std::size_t off, std::int16_t level) {
  std::vector<std::int16_t> s(on + off, 0);
  std::fill(s.begin(), s.begin() + std::ptrdiff_t(on), level);
  return s;
}

// Both channels of frames [from, to) equal `value`.
::testing::AssertionResult Span(const std::vector<std::int16_t>& out, std::size_t from, std::size_t to, int value,
                                int tolerance = 0) {
  for (std::size_t i = from; i < to; ++i)
    for (int c = 0; c < 2; ++c)
      if (std::abs(out[2 * i + std::size_t(c)] - value) > tolerance)
        return ::testing::AssertionFailure() << "frame " << i << " channel " << c << " is "
                                             << out[2 * i + std::size_t(c)] << ", expected " << value;
  return ::testing::AssertionSuccess();
}

TEST_F(MixerTest, LoopingSampleRepeatsItsLevelAndSilenceSpans) {
  auto buffer = Sample(Burst(100, 150, 10000));
  ASSERT_EQ(buffer->Play(true), kResultOk);
  const auto out = Render(700);
  for (std::size_t pass = 0; pass < 3; ++pass) {
    const std::size_t at = pass * 250;
    EXPECT_TRUE(Span(out, at, at + 99, 10000)) << "pass " << pass;
    EXPECT_TRUE(Span(out, at + 100, std::min<std::size_t>(at + 250, 700), 0)) << "pass " << pass;
  }
  EXPECT_TRUE(Playing(*buffer));
  EXPECT_EQ(PlayFrame(*buffer), 700u % 250u);
}

TEST_F(MixerTest, SampleThatDoesNotLoopEndsAndRewinds) {
  auto buffer = Sample(Burst(100, 0, 8000));
  buffer->Play(false);
  const auto out = Render(300);
  EXPECT_TRUE(Span(out, 0, 99, 8000));
  EXPECT_TRUE(Span(out, 100, 300, 0));
  EXPECT_FALSE(Playing(*buffer));
  EXPECT_EQ(PlayFrame(*buffer), 0u);
  // Played again it starts from its beginning.
  buffer->Play(false);
  EXPECT_TRUE(Span(Render(10), 0, 10, 8000));
}

TEST_F(MixerTest, VolumeIsInHundredthsOfADecibel) {
  struct Case {
    std::int32_t volume, master;
    double gain;
  } cases[] = {
      {0, 0, 1.0},         {-600, 0, 0.50119},   {-2000, 0, 0.1},  {-6000, 0, 0.001},
      {-10000, 0, 0.0},    {-20000, 0, 0.0},     {500, 0, 1.0},    // outside the range: clamped
      {-600, -600, 0.2512}, {0, -10000, 0.0},
  };
  std::unique_ptr<SoundBuffer> primary;
  ASSERT_EQ(device_->CreatePrimaryBuffer(&primary), kResultOk);
  auto buffer = Sample(std::vector<std::int16_t>(64, 20000));
  buffer->Play(true);
  for (const Case& c : cases) {
    buffer->SetVolume(c.volume);
    primary->SetVolume(c.master);
    const int expected = int(std::lround(20000 * c.gain));
    EXPECT_TRUE(Span(Render(32), 0, 32, expected, 1)) << "volume " << c.volume << " master " << c.master;
  }
  std::int32_t volume = 1;
  buffer->SetVolume(-20000);
  buffer->GetVolume(&volume);
  EXPECT_EQ(volume, plat::kSoundVolumeSilent);
}

TEST_F(MixerTest, PanLowersTheOtherSide) {
  struct Case {
    std::int32_t pan;
    double left, right;
  } cases[] = {
      {0, 1.0, 1.0}, {-10000, 1.0, 0.0}, {10000, 0.0, 1.0}, {-600, 1.0, 0.50119}, {2000, 0.1, 1.0},
  };
  auto buffer = Sample(std::vector<std::int16_t>(64, 20000));
  buffer->Play(true);
  for (const Case& c : cases) {
    buffer->SetPan(c.pan);
    const auto out = Render(16);
    EXPECT_NEAR(out[0], 20000 * c.left, 1.0) << "pan " << c.pan;
    EXPECT_NEAR(out[1], 20000 * c.right, 1.0) << "pan " << c.pan;
  }
}

TEST_F(MixerTest, FrequencyIsResampled) {
  // A ramp recorded at 22,050 Hz takes twice as many device frames at 44,100 Hz,
  // the frames between two recorded ones interpolated.
  std::vector<std::int16_t> ramp(100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::int16_t(i * 100);
  auto slow = Sample(ramp, 22050);
  slow->Play(false);
  auto out = Render(10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[2 * std::size_t(i)], i * 50) << "frame " << i;
  EXPECT_EQ(PlayFrame(*slow), 5u);
  Render(190);
  EXPECT_FALSE(Playing(*slow));

  // Set to twice its rate, it plays every other recorded frame.
  slow->SetFrequency(44100);
  slow->Play(false);
  out = Render(10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[2 * std::size_t(i)], i * 100) << "frame " << i;
  slow->SetFrequency(88200);
  Render(40);
  EXPECT_EQ(PlayFrame(*slow), 90u);

  std::uint32_t hz = 0;
  slow->SetFrequency(1);
  slow->GetFrequency(&hz);
  EXPECT_EQ(hz, plat::kSoundFrequencyMin);
  slow->SetFrequency(plat::kSoundFrequencyOriginal);
  slow->GetFrequency(&hz);
  EXPECT_EQ(hz, 22050u);
}

TEST_F(MixerTest, DuplicatesShareTheDataWithTheirOwnCursors) {
  auto original = Sample(Burst(50, 50, 4000));
  std::unique_ptr<SoundBuffer> dup;
  original->SetVolume(-600);
  ASSERT_EQ(device_->DuplicateBuffer(*original, &dup), kResultOk);
  std::int32_t volume = 0;
  dup->GetVolume(&volume);
  EXPECT_EQ(volume, -600);  // settings are copied, then the voice's own
  dup->SetVolume(0);

  dup->Play(false);
  Render(30);
  EXPECT_EQ(PlayFrame(*dup), 30u);
  EXPECT_EQ(PlayFrame(*original), 0u);

  // New data written through the original is heard by the duplicate.
  Fill(*original, std::vector<std::int16_t>(100, -3000).data(), 200);
  auto out = Render(10);
  EXPECT_TRUE(Span(out, 0, 10, -3000));

  // Both play at once, each from its own place; the sum is mixed.
  original->SetVolume(0);
  original->Play(false);
  out = Render(10);
  EXPECT_TRUE(Span(out, 0, 10, -6000));
  EXPECT_EQ(PlayFrame(*dup), 50u);
  EXPECT_EQ(PlayFrame(*original), 10u);

  // The duplicate keeps the data when the original goes.
  original.reset();
  EXPECT_TRUE(Span(Render(10), 0, 10, -3000));
  EXPECT_TRUE(Playing(*dup));

  std::unique_ptr<SoundBuffer> primary;
  device_->CreatePrimaryBuffer(&primary);
  EXPECT_NE(device_->DuplicateBuffer(*primary, &dup), kResultOk);
  EXPECT_EQ(dup, nullptr);
}

TEST_F(MixerTest, StopKeepsThePositionAndPlayGoesOnFromIt) {
  std::vector<std::int16_t> ramp(200);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::int16_t(i * 10);
  auto buffer = Sample(ramp);
  buffer->Play(true);
  Render(30);
  buffer->Stop();
  EXPECT_FALSE(Playing(*buffer));
  EXPECT_EQ(PlayFrame(*buffer), 30u);
  EXPECT_TRUE(Span(Render(20), 0, 20, 0));
  EXPECT_EQ(PlayFrame(*buffer), 30u);
  buffer->Play(true);
  EXPECT_EQ(Render(1)[0], 300);

  // Play on a playing buffer changes only the looping.
  std::uint32_t status = 0;
  buffer->Play(false);
  buffer->GetStatus(&status);
  EXPECT_EQ(status, plat::kSoundStatusPlaying);
  EXPECT_EQ(PlayFrame(*buffer), 31u);

  EXPECT_EQ(buffer->SetCurrentPosition(0), kResultOk);
  EXPECT_EQ(Render(1)[0], 0);
  EXPECT_NE(buffer->SetCurrentPosition(400), kResultOk);  // past the end
}

TEST_F(MixerTest, EightBitAndStereoFormats) {
  // 8-bit is unsigned around 128; a stereo frame is left then right.
  std::unique_ptr<SoundBuffer> buffer;
  ASSERT_EQ(device_->CreateSampleBuffer(SoundFormat{kRate, 2, 8}, 8, &buffer), kResultOk);
  const std::uint8_t frames[8] = {228, 28, 228, 28, 228, 28, 228, 28};
  Fill(*buffer, frames, 8);
  buffer->Play(true);
  const auto out = Render(8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(out[2 * std::size_t(i)], 100 * 256);
    EXPECT_EQ(out[2 * std::size_t(i) + 1], -100 * 256);
  }
  // A new 8-bit buffer holds silence (128), not the most negative level.
  std::unique_ptr<SoundBuffer> quiet;
  device_->CreateSampleBuffer(SoundFormat{kRate, 1, 8}, 16, &quiet);
  buffer->Stop();
  quiet->Play(true);
  EXPECT_TRUE(Span(Render(8), 0, 8, 0));
}

TEST_F(MixerTest, MixIsClampedToSixteenBits) {
  auto a = Sample(std::vector<std::int16_t>(16, 30000));
  auto b = Sample(std::vector<std::int16_t>(16, 30000));
  a->Play(true);
  b->Play(true);
  EXPECT_TRUE(Span(Render(8), 0, 8, 32767));
}

TEST_F(MixerTest, LockHandsOutTwoRegionsWhenTheRangeWraps) {
  auto buffer = Sample(std::vector<std::int16_t>{1, 2, 3, 4});
  plat::SoundLock lock;
  ASSERT_EQ(buffer->Lock(6, 4, &lock), kResultOk);
  ASSERT_EQ(lock.firstBytes, 2u);
  ASSERT_EQ(lock.secondBytes, 2u);
  EXPECT_NE(buffer->Lock(0, 0, &lock), kResultOk);  // one lock at a time
  std::int16_t v = 0;
  std::memcpy(&v, lock.first, 2);
  EXPECT_EQ(v, 4);
  std::memcpy(&v, lock.second, 2);
  EXPECT_EQ(v, 1);
  const std::int16_t last = 40, first = 10;
  std::memcpy(lock.first, &last, 2);
  std::memcpy(lock.second, &first, 2);
  ASSERT_EQ(buffer->Unlock(), kResultOk);
  buffer->Play(false);
  const auto out = Render(4);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[6], 40);

  EXPECT_NE(buffer->Lock(8, 2, &lock), kResultOk);
  EXPECT_NE(buffer->Lock(0, 10, &lock), kResultOk);
  EXPECT_NE(buffer->Unlock(), kResultOk);
}

// A sound being loaded (idle, not shared) is written in place; nothing plays what is
// being written: a duplicate made during the lock is silent and stands still until
// the unlock, or until the locked buffer goes. A playing sample is locked through a
// copy and keeps sounding.
TEST_F(MixerTest, LockWritesInPlaceOnlyWhereNothingPlaysTheBytes) {
  for (const bool originalGoes : {false, true}) {
    SCOPED_TRACE(originalGoes ? "the locked buffer goes" : "it is unlocked");
    auto buffer = Sample(std::vector<std::int16_t>(8, 1000));
    plat::SoundLock lock;
    ASSERT_EQ(buffer->Lock(0, 0, &lock), kResultOk);
    std::unique_ptr<SoundBuffer> dup;
    ASSERT_EQ(device_->DuplicateBuffer(*buffer, &dup), kResultOk);
    dup->Play(true);
    std::vector<std::int16_t> half(4, 2000);
    std::memcpy(lock.first, half.data(), 8);
    EXPECT_TRUE(Span(Render(4), 0, 4, 0));
    EXPECT_EQ(PlayFrame(*dup), 0u);
    if (originalGoes) {
      buffer.reset();
    } else {
      ASSERT_EQ(buffer->Unlock(), kResultOk);
    }
    const auto out = Render(8);
    EXPECT_TRUE(Span(out, 0, 4, 2000));
    EXPECT_TRUE(Span(out, 4, 8, 1000));
  }

  auto playing = Sample(std::vector<std::int16_t>(8, 500));
  playing->Play(true);
  plat::SoundLock lock;
  ASSERT_EQ(playing->Lock(0, 0, &lock), kResultOk);
  std::vector<std::int16_t> loud(8, -700);
  std::memcpy(lock.first, loud.data(), 16);
  EXPECT_TRUE(Span(Render(4), 0, 4, 500)) << "the bytes that play are not the ones being written";
  ASSERT_EQ(playing->Unlock(), kResultOk);
  EXPECT_TRUE(Span(Render(4), 0, 4, -700));
}

TEST_F(MixerTest, BadBufferRequestsAreRefused) {
  std::unique_ptr<SoundBuffer> buffer;
  EXPECT_NE(device_->CreateSampleBuffer(SoundFormat{kRate, 3, 16}, 64, &buffer), kResultOk);
  EXPECT_NE(device_->CreateSampleBuffer(SoundFormat{kRate, 1, 24}, 64, &buffer), kResultOk);
  EXPECT_NE(device_->CreateSampleBuffer(SoundFormat{50, 1, 16}, 64, &buffer), kResultOk);
  EXPECT_NE(device_->CreateSampleBuffer(SoundFormat{kRate, 2, 16}, 3, &buffer), kResultOk);  // under one frame
  EXPECT_EQ(buffer, nullptr);
  ASSERT_EQ(device_->CreateSampleBuffer(SoundFormat{kRate, 2, 16}, 9, &buffer), kResultOk);
  EXPECT_EQ(buffer->SizeBytes(), 8u);
}

TEST_F(MixerTest, StreamPlaysItsPiecesInTurnAndEnds) {
  auto stream = device_->CreateStream();
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->Finished());
  auto a = std::make_shared<std::vector<std::int16_t>>(30, 1000);
  auto b = std::make_shared<std::vector<std::int16_t>>(20, -2000);
  std::vector<plat::SoundStream::Piece> pieces{
      {a, reinterpret_cast<const std::uint8_t*>(a->data()), a->size()},
      {b, reinterpret_cast<const std::uint8_t*>(b->data()), b->size()},
  };
  ASSERT_EQ(stream->Start(SoundFormat{kRate, 1, 16}, std::move(pieces)), kResultOk);
  a.reset();  // the stream keeps the memory
  b.reset();
  std::unique_ptr<SoundBuffer> primary;
  device_->CreatePrimaryBuffer(&primary);
  primary->SetVolume(plat::kSoundVolumeSilent);  // the master volume is not the stream's

  auto out = Render(25);
  EXPECT_EQ(stream->FramesPlayed(), 25u);
  stream->Pause();
  EXPECT_TRUE(Span(Render(10), 0, 10, 0));
  EXPECT_EQ(stream->FramesPlayed(), 25u);
  stream->Resume();
  out = Render(40);
  EXPECT_TRUE(Span(out, 0, 5, 1000));
  EXPECT_TRUE(Span(out, 5, 25, -2000));
  EXPECT_TRUE(Span(out, 25, 40, 0));
  EXPECT_TRUE(stream->Finished());
  EXPECT_FALSE(stream->Playing());
  EXPECT_EQ(stream->FramesPlayed(), 50u);
}

// A stream fed as it plays (a video's sound): Append keeps what is queued and the
// position, and a stream that had run dry goes on with what comes after.
TEST_F(MixerTest, AppendQueuesBehindWhatPlaysAndRestartsADryStream) {
  auto stream = device_->CreateStream();
  ASSERT_NE(stream, nullptr);
  const SoundFormat format{kRate, 1, 16};
  auto piece = [](std::size_t frames, std::int16_t level) {
    auto pcm = std::make_shared<std::vector<std::int16_t>>(frames, level);
    return plat::SoundStream::Piece{pcm, reinterpret_cast<const std::uint8_t*>(pcm->data()), frames};
  };
  // Never started: the first append starts it.
  ASSERT_EQ(stream->Append(format, {piece(20, 1000)}), kResultOk);
  EXPECT_TRUE(stream->Playing());
  EXPECT_TRUE(Span(Render(10), 0, 10, 1000));
  // Appended while playing: heard after the rest of the first piece, nothing restarts.
  ASSERT_EQ(stream->Append(format, {piece(10, -500)}), kResultOk);
  auto out = Render(30);
  EXPECT_TRUE(Span(out, 0, 10, 1000));
  EXPECT_TRUE(Span(out, 10, 20, -500));
  EXPECT_TRUE(Span(out, 20, 30, 0));
  EXPECT_TRUE(stream->Finished());
  EXPECT_EQ(stream->FramesPlayed(), 30u);
  // Run dry, then fed again: it plays the new piece from its start and counts on.
  ASSERT_EQ(stream->Append(format, {piece(5, 2000)}), kResultOk);
  EXPECT_FALSE(stream->Finished());
  EXPECT_TRUE(Span(Render(8), 0, 5, 2000));
  EXPECT_EQ(stream->FramesPlayed(), 35u);
  // Paused streams stay paused; pieces of another format than those queued are refused.
  ASSERT_EQ(stream->Append(format, {piece(10, 700)}), kResultOk);
  stream->Pause();
  ASSERT_EQ(stream->Append(format, {piece(10, 700)}), kResultOk);
  EXPECT_FALSE(stream->Playing());
  EXPECT_TRUE(Span(Render(5), 0, 5, 0));
  EXPECT_EQ(stream->Append(SoundFormat{22050, 1, 8}, {piece(10, 0)}), kResultBadArgument);
  EXPECT_EQ(stream->Append(SoundFormat{1, 1, 16}, {}), kResultBadArgument);
  stream->Resume();
  EXPECT_TRUE(Span(Render(25), 0, 20, 700));
  EXPECT_EQ(stream->FramesPlayed(), 55u);
}

TEST(SoundDeviceTest, NoAudioDeviceMeansNoDevice) {
  const auto old = plat::GetEnv("SDL_AUDIODRIVER");
  plat::SetLogSink([](std::string_view) {});
  plat::SetEnv("SDL_AUDIODRIVER", "no_such_driver");
  EXPECT_EQ(SoundDevice::Open(), nullptr);
  if (old) plat::SetEnv("SDL_AUDIODRIVER", *old); else plat::UnsetEnv("SDL_AUDIODRIVER");
  plat::SetLogSink(nullptr);
}

TEST(SoundDeviceTest, DummyDriverGivesARealDevice) {
  const auto driver = plat::GetEnv("SDL_AUDIODRIVER");
  if (!driver || *driver != "dummy") GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
  auto device = SoundDevice::Open();
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->Offline());
  std::unique_ptr<SoundBuffer> buffer;
  ASSERT_EQ(device->CreateSampleBuffer(SoundFormat{22050, 1, 16}, 4410, &buffer), kResultOk);
  EXPECT_EQ(buffer->Play(true), kResultOk);
  device.reset();
  EXPECT_EQ(buffer->Stop(), kResultOk);  // a buffer may outlive its device
  buffer.reset();
  // The audio subsystem closed with the last user and opens again for the next.
  EXPECT_NE(SoundDevice::Open(), nullptr);
}

// Under a fixed clock SDL's disk driver is written by the clock: each move of it adds
// exactly its milliseconds' frames of the mix (the fraction of a frame carried on),
// the same frames an offline mix of that span makes, whatever the machine's speed.
TEST(SoundDeviceTest, UnderAFixedClockTheDiskRecordingIsTheMixOfTheClocksTime) {
  testsupport::TempFolder folder;
  const std::string file = (folder.path() / "mix.raw").string();
  const std::optional<std::string> oldDriver = plat::GetEnv("SDL_AUDIODRIVER"),
                                   oldFile = plat::GetEnv("SDL_DISKAUDIOFILE");
  plat::SetEnv("SDL_AUDIODRIVER", "disk");
  plat::SetEnv("SDL_DISKAUDIOFILE", file);
  plat::SetFixedClock(20, 5000);

  // A looping ramp at a rate of its own (so it is resampled), on the recorded device
  // and on an offline one.
  const SoundFormat format{22050, 1, 16};
  std::vector<std::int16_t> ramp(257);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::int16_t(int(i) * 97 - 12000);
  auto play = [&](SoundDevice& device) {
    std::unique_ptr<SoundBuffer> buffer;
    EXPECT_EQ(device.CreateSampleBuffer(format, std::uint32_t(ramp.size() * 2), &buffer), kResultOk);
    plat::SoundLock lock;
    EXPECT_EQ(buffer->Lock(0, 0, &lock), kResultOk);
    std::memcpy(lock.first, ramp.data(), lock.firstBytes);
    EXPECT_EQ(buffer->Unlock(), kResultOk);
    EXPECT_EQ(buffer->SetVolume(-600), kResultOk);
    EXPECT_EQ(buffer->Play(true), kResultOk);
    return buffer;
  };

  auto device = SoundDevice::Open();
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->Offline());
  auto recorded = play(*device);
  for (int i = 0; i < 5; ++i) plat::StepFixedClock();
  for (int i = 0; i < 3; ++i) plat::SleepMs(3);  // 3 ms is 132.3 frames: the fractions add up
  for (int i = 0; i < 2; ++i) plat::StepFixedClock();
  device.reset();  // closes the file; the clock writes nothing more
  plat::StepFixedClock();
  plat::SetFixedClock(0);
  if (oldDriver) plat::SetEnv("SDL_AUDIODRIVER", *oldDriver); else plat::UnsetEnv("SDL_AUDIODRIVER");
  if (oldFile) plat::SetEnv("SDL_DISKAUDIOFILE", *oldFile); else plat::UnsetEnv("SDL_DISKAUDIOFILE");

  constexpr std::size_t kFrames = 149 * kRate / 1000;  // 149 ms of program time
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), kFrames * 4);

  auto offline = SoundDevice::OpenOffline(kRate);
  auto reference = play(*offline);
  std::vector<std::int16_t> expected(kFrames * 2);
  offline->Render(expected.data(), kFrames);
  EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);
  EXPECT_NE(expected[kFrames], 0);  // it is a sound, not silence
}

}  // namespace
