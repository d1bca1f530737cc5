// Shared pieces of the sound engine tests: a recording sound device whose buffers
// play nothing but keep every setting, a file reader serving wave files from memory,
// and a fixture that opens a private sound manager on the fake device.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/sound/sound_manager.h"
#include "platform/media/sound.h"
#include "platform/media/wave_file.h"

namespace soundtest {

// Lets the sound manager run without audio hardware and shows what it did to its buffers. Buffers
// are handed out as owning pointers while the device keeps plain ones; a dying buffer takes itself
// off the device's records through Forget, so the device must outlive its buffers. Wave data
// follows the engine's own path, from g_files through the installed reader into SoundCreate. The
// globals are shared by all tests of a program, so the fixture resets them and installs its hooks
// before it opens the manager.
class FakeDevice;

class FakeBuffer final : public plat::SoundBuffer {
 public:
  FakeBuffer(FakeDevice* device, bool primary, plat::SoundFormat format, std::uint32_t bytes);
  ~FakeBuffer() override;

  Result Play(bool loop) override {
    // A forced failure leaves playing, looping and plays as they were, so plays counts successful
    // starts alone.
    if (failPlay) return kResultFail;
    playing = true;
    looping = loop;
    ++plays;
    return kResultOk;
  }
  Result Stop() override {
    playing = false;
    return kResultOk;
  }
  // The looping bit is reported only together with the playing bit: a looping buffer that was
  // stopped still has looping set, but its status is 0.
  Result GetStatus(std::uint32_t* status) override {
    if (failStatus) return kResultFail;
    *status = playing ? plat::kSoundStatusPlaying | (looping ? plat::kSoundStatusLooping : 0) : 0;
    return kResultOk;
  }
  Result GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override {
    if (play) *play = position;
    if (write) *write = position;
    return kResultOk;
  }
  Result SetCurrentPosition(std::uint32_t bytes) override {
    position = bytes;
    // Counts each call, whatever the target position, not just moves to 0.
    ++rewinds;
    return kResultOk;
  }
  Result GetVolume(std::int32_t* v) override {
    *v = volume;
    return kResultOk;
  }
  Result SetVolume(std::int32_t v) override {
    volume = v;
    return kResultOk;
  }
  Result GetPan(std::int32_t* p) override {
    *p = pan;
    return kResultOk;
  }
  Result SetPan(std::int32_t p) override {
    pan = p;
    return kResultOk;
  }
  Result GetFrequency(std::uint32_t* hz) override {
    *hz = frequency;
    return kResultOk;
  }
  Result SetFrequency(std::uint32_t hz) override {
    frequency = hz;
    return kResultOk;
  }
  Result GetFormat(plat::SoundFormat* f) override {
    *f = format;
    return kResultOk;
  }
  // Ignores the offset and length asked for and gives the whole block as the first part with an
  // empty second part, so a write never wraps. The pointer leads straight into data, where a test
  // can read the samples afterwards.
  Result Lock(std::uint32_t, std::uint32_t, plat::SoundLock* out) override {
    if (primary) return kResultFail;
    *out = plat::SoundLock{data.data(), std::uint32_t(data.size()), nullptr, 0};
    return kResultOk;
  }
  Result Unlock() override { return kResultOk; }
  bool IsPrimary() const override { return primary; }
  std::uint32_t SizeBytes() const override { return std::uint32_t(data.size()); }

  // The buffer reaches its end (or, looping, is told to stop by the test).
  void End() { playing = false; }

  FakeDevice* device;
  bool primary;
  plat::SoundFormat format;
  std::vector<std::uint8_t> data;
  bool playing = false;
  bool looping = false;
  std::uint32_t position = 0;
  std::int32_t volume = 0;
  std::int32_t pan = 0;
  std::uint32_t frequency = 0;
  int plays = 0;
  int rewinds = 0;
  bool failPlay = false;
  bool failStatus = false;
};

class FakeDevice final : public plat::SoundDevice {
 public:
  Result CreatePrimaryBuffer(std::unique_ptr<plat::SoundBuffer>* out) override {
    auto b = std::make_unique<FakeBuffer>(this, true, plat::SoundFormat{44100, 2, 16}, 0);
    // Copied once, so a test must set primaryStartVolume before the primary buffer is made.
    b->volume = primaryStartVolume;
    // The plain pointer is taken before the move below, which leaves b null.
    primary = b.get();
    *out = std::move(b);
    return kResultOk;
  }
  Result CreateSampleBuffer(const plat::SoundFormat& format, std::uint32_t bytes,
                            std::unique_ptr<plat::SoundBuffer>* out) override {
    auto b = std::make_unique<FakeBuffer>(this, false, format, bytes);
    b->frequency = format.rate;
    samples.push_back(b.get());
    *out = std::move(b);
    return kResultOk;
  }
  // A duplicate starts stopped at position 0 with the original's frequency, volume and pan. It
  // holds no sample bytes, so its SizeBytes is 0. The cast holds because this device makes nothing
  // but FakeBuffers.
  Result DuplicateBuffer(plat::SoundBuffer& original, std::unique_ptr<plat::SoundBuffer>* out) override {
    if (failDuplicate) return kResultFail;
    auto& o = static_cast<FakeBuffer&>(original);
    auto b = std::make_unique<FakeBuffer>(this, false, o.format, 0);
    b->frequency = o.frequency;
    b->volume = o.volume;
    b->pan = o.pan;
    voices.push_back(b.get());
    ++duplicates;
    *out = std::move(b);
    return kResultOk;
  }
  std::unique_ptr<plat::SoundStream> CreateStream() override { return nullptr; }
  void Render(std::int16_t*, std::size_t) override {}
  std::uint32_t Rate() const override { return 44100; }
  bool Offline() const override { return true; }

  // Called from the buffer's destructor. When a voice is released, the later ones in voices move
  // down one index.
  void Forget(FakeBuffer* b) {
    std::erase(samples, b);
    std::erase(voices, b);
    if (primary == b) primary = nullptr;
  }

  FakeBuffer* primary = nullptr;
  std::vector<FakeBuffer*> samples;  // live sample buffers
  std::vector<FakeBuffer*> voices;   // live voice buffers, in order of making
  int duplicates = 0;
  bool failDuplicate = false;
  std::int32_t primaryStartVolume = 0;
};

inline FakeBuffer::FakeBuffer(FakeDevice* d, bool p, plat::SoundFormat f, std::uint32_t bytes)
    : device(d), primary(p), format(f), data(bytes) {}
// Defined after FakeDevice because the call to Forget needs the complete class.
inline FakeBuffer::~FakeBuffer() { device->Forget(this); }

// Wave files by sample name, and how often each name was asked for.
inline std::map<std::string, std::vector<std::uint8_t>> g_files;
// A name is counted even when it has no file, so failed attempts show up too.
inline std::map<std::string, int> g_reads;
inline int g_frees = 0;

// A name loads a malloc copy that the caller must hand back; a null name frees the block in *data
// and clears the pointer. An unknown name fails with data and size untouched.
inline int MemoryReader(const char* name, void** data, std::uint32_t* size) {
  if (!name) {
    std::free(*data);
    *data = nullptr;
    ++g_frees;
    return 0;
  }
  ++g_reads[name];
  auto it = g_files.find(name);
  if (it == g_files.end()) return int(kResultFail);
  *data = std::malloc(it->second.size());
  std::memcpy(*data, it->second.data(), it->second.size());
  *size = std::uint32_t(it->second.size());
  return 0;
}

// A wave file of `frames` mono 16-bit frames at `rate`, every frame `value`.
inline std::vector<std::uint8_t> Wave(std::uint32_t rate = 22050, std::size_t frames = 1000,
                                      std::int16_t value = 1000) {
  std::vector<std::uint8_t> pcm(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    // Low byte first, as wave files store 16-bit samples: 1000 is 0x03E8 and becomes E8 03.
    pcm[2 * i] = std::uint8_t(value & 0xFF);
    pcm[2 * i + 1] = std::uint8_t((value >> 8) & 0xFF);
  }
  return plat::BuildWave(plat::SoundFormat{rate, 1, 16}, pcm);
}

// A listener frame placed at a point.
inline Frame At(float x, float y, float z) {
  Frame f{};
  // Elements 0 to 8 form an identity rotation, so the frame is unturned; 9 to 11 hold the
  // position.
  f.matrix[0] = f.matrix[4] = f.matrix[8] = 1;
  f.matrix[9] = x;
  f.matrix[10] = y;
  f.matrix[11] = z;
  return f;
}

inline std::vector<std::string> g_lines;
inline void CaptureLines(const char* text, void*) {
  std::string t = text;
  // Drops a single line end, so tests can compare the bare text.
  if (!t.empty() && t.back() == '\n') t.pop_back();
  g_lines.push_back(t);
}

// A search that starts at 0 can match only at the front, so a line with the prefix further on is
// not counted.
inline int ErrorLines() {
  return int(std::count_if(g_lines.begin(), g_lines.end(),
                           [](const std::string& l) { return l.rfind("ERROR: ", 0) == 0; }));
}

class SoundEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_files = {{"engine", Wave()}, {"boom", Wave(11025, 500)}};
    g_reads.clear();
    g_frees = 0;
    g_lines.clear();
    SetConsoleOutputHook(CaptureLines, nullptr);
    SetSoundFileReader(MemoryReader);
    auto device = std::make_unique<FakeDevice>();
    // Borrowed: the manager takes ownership in the call below.
    device_ = device.get();
    ASSERT_EQ(sm_.SoundManagerInitDevice(nullptr, std::move(device)), kResultOk);
    ASSERT_EQ(sm_.enabled, 1);
  }
  void TearDown() override {
    // Must run while MemoryReader is still installed, because the manager gives loaded files back
    // through the reader.
    sm_.SoundManagerFree();
    SetSoundFileReader(nullptr);
    SetConsoleOutputHook(nullptr, nullptr);
  }

  Sound* Template(const char* text) {
    Sound* t = sm_.SoundCreate(text);
    // EXPECT, since ASSERT returns without a value and cannot be used in a function that returns
    // one.
    EXPECT_NE(t, nullptr) << text;
    return t;
  }
  // A persistent copy; looping unless told otherwise.
  Sound* Voice(Sound* tmpl, int looping = 1) {
    Sound* v = nullptr;
    EXPECT_EQ(sm_.SoundVoiceCreate(&v, tmpl, looping), kResultOk);
    return v;
  }
  static FakeBuffer* BufferOf(Sound* s) { return static_cast<FakeBuffer*>(s->buffer.get()); }
  std::size_t Count(const ListHead& list) const { return list.Count(); }

  SoundManager sm_;
  FakeDevice* device_ = nullptr;
};

}  // namespace soundtest
