// The sound device, its buffers and streams over the software mixer; the SDL audio
// device that pulls the mix (or, for SDL's disk driver under a fixed clock, the
// clock that pulls it into the driver's file).
#include "platform/media/sound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/system/clock.h"
#include "platform/media/mixer.h"
#include "platform/system/system.h"

namespace plat {
namespace {

using mixer::MixerCore;
using mixer::SampleData;
using mixer::Voice;

// SDL's audio subsystem, shared by every user in the process: the first opens it,
// the last closes it.
std::mutex g_audioInitMutex;
int g_audioInitCount = 0;

// Each success must be paired with one ReleaseAudioSubsystem. A failed start leaves the count at
// 0, so the next caller tries again.
bool AcquireAudioSubsystem() {
  std::lock_guard lock(g_audioInitMutex);
  if (g_audioInitCount == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  ++g_audioInitCount;
  return true;
}

void ReleaseAudioSubsystem() {
  std::lock_guard lock(g_audioInitMutex);
  if (g_audioInitCount > 0 && --g_audioInitCount == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Bounds the device rate as well as a buffer's frequency.
std::uint32_t ClampFrequency(std::uint32_t hz) { return std::clamp(hz, kSoundFrequencyMin, kSoundFrequencyMax); }

// Stands for the mix itself and holds no samples. Its volume is the master volume; Play and Stop
// succeed without effect, the status reads as looping all the time, and calls that would need a
// cursor, a pan, another rate or bytes to lock are refused.
class PrimaryBuffer final : public SoundBuffer {
 public:
  explicit PrimaryBuffer(std::shared_ptr<MixerCore> core) : core_(std::move(core)) {}

  Result Play(bool) override { return kResultOk; }
  Result Stop() override { return kResultOk; }
  Result GetStatus(std::uint32_t* status) override {
    if (!status) return kResultBadArgument;
    *status = kSoundStatusPlaying | kSoundStatusLooping;
    return kResultOk;
  }
  Result GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override {
    if (play) *play = 0;
    if (write) *write = 0;
    return kResultOk;
  }
  Result SetCurrentPosition(std::uint32_t) override { return kResultFail; }
  Result GetVolume(std::int32_t* volume) override {
    if (!volume) return kResultBadArgument;
    std::lock_guard lock(core_->mutex());
    *volume = core_->masterVolume();
    return kResultOk;
  }
  Result SetVolume(std::int32_t volume) override {
    std::lock_guard lock(core_->mutex());
    // The core clamps the value and recomputes the master gain, which the next block mixed uses.
    // Stream voices ignore it.
    core_->setMasterVolume(volume);
    return kResultOk;
  }
  Result GetPan(std::int32_t* pan) override {
    if (!pan) return kResultBadArgument;
    *pan = kSoundPanCentre;
    return kResultOk;
  }
  Result SetPan(std::int32_t) override { return kResultFail; }
  Result GetFrequency(std::uint32_t* hz) override {
    if (!hz) return kResultBadArgument;
    *hz = core_->rate();
    return kResultOk;
  }
  Result SetFrequency(std::uint32_t) override { return kResultFail; }
  Result GetFormat(SoundFormat* format) override {
    if (!format) return kResultBadArgument;
    *format = SoundFormat{core_->rate(), 2, 16};
    return kResultOk;
  }
  Result Lock(std::uint32_t, std::uint32_t, SoundLock*) override { return kResultFail; }
  Result Unlock() override { return kResultFail; }
  bool IsPrimary() const override { return true; }
  std::uint32_t SizeBytes() const override { return 0; }

 private:
  std::shared_ptr<MixerCore> core_;
};

// One voice over sample data that duplicates may share: the bytes are common, while cursor,
// volume, pan and frequency belong to each buffer. The core keeps the address of the voice, so it
// is registered for the buffer's whole life.
class SampleBuffer final : public SoundBuffer {
 public:
  SampleBuffer(std::shared_ptr<MixerCore> core, std::shared_ptr<SampleData> data) : core_(std::move(core)) {
    voice_.sample = std::move(data);
    voice_.format = voice_.sample->format;
    voice_.frequency = voice_.format.rate;
    mixer::UpdateStep(voice_, core_->rate());
    mixer::UpdateGains(voice_);
    // Added last: from here on the audio thread may visit the voice, so its sample, step and gains
    // must be complete.
    core_->Add(&voice_);
  }
  ~SampleBuffer() override {
    if (direct_) {  // a duplicate made during the lock keeps the bytes: it plays again
      std::lock_guard lock(core_->mutex());
      voice_.sample->held = false;
    }
    // Done in the destructor's body, while the voice still exists; the core would otherwise mix
    // from a dead pointer.
    core_->Remove(&voice_);
  }

  MixerCore* core() const { return core_.get(); }
  const std::shared_ptr<SampleData>& data() const { return voice_.sample; }
  // The settings a duplicate starts with; under the lock.
  void CopySettingsTo(SampleBuffer& other) {
    // One lock covers both voices, as DuplicateBuffer has checked that they belong to the same
    // core. Cursor, looping and playing are not copied, so the duplicate starts stopped at its
    // first frame.
    std::lock_guard lock(core_->mutex());
    other.voice_.volume = voice_.volume;
    other.voice_.pan = voice_.pan;
    other.voice_.frequency = voice_.frequency;
    mixer::UpdateGains(other.voice_);
    mixer::UpdateStep(other.voice_, core_->rate());
  }

  // Does not rewind: a stopped buffer goes on from its cursor, and one that ran to its end starts
  // over because the mixer put the cursor back to 0. On a playing buffer only the looping changes.
  Result Play(bool looping) override {
    std::lock_guard lock(core_->mutex());
    voice_.looping = looping;
    voice_.playing = true;
    return kResultOk;
  }
  Result Stop() override {
    std::lock_guard lock(core_->mutex());
    voice_.playing = false;
    return kResultOk;
  }
  Result GetStatus(std::uint32_t* status) override {
    if (!status) return kResultBadArgument;
    std::lock_guard lock(core_->mutex());
    *status = voice_.playing ? (kSoundStatusPlaying | (voice_.looping ? kSoundStatusLooping : 0)) : 0;
    return kResultOk;
  }
  Result GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override {
    std::lock_guard lock(core_->mutex());
    // Whole frames only: frame 100.5 of 16-bit stereo reads as byte 400. Both positions are the
    // same, the point the mixer has reached.
    const std::uint32_t bytes = std::uint32_t(voice_.pos >> 32) * voice_.format.FrameBytes();
    if (play) *play = bytes;
    if (write) *write = bytes;
    return kResultOk;
  }
  Result SetCurrentPosition(std::uint32_t bytes) override {
    std::lock_guard lock(core_->mutex());
    // Rounds down to a whole frame: byte 10 with 4-byte frames is frame 2. A position at or past
    // the end is refused and leaves the cursor alone.
    const std::uint64_t frame = bytes / voice_.format.FrameBytes();
    if (frame >= voice_.sample->frames) return kResultBadArgument;
    voice_.pos = frame << 32;
    return kResultOk;
  }
  Result GetVolume(std::int32_t* volume) override {
    if (!volume) return kResultBadArgument;
    std::lock_guard lock(core_->mutex());
    *volume = voice_.volume;
    return kResultOk;
  }
  Result SetVolume(std::int32_t volume) override {
    std::lock_guard lock(core_->mutex());
    voice_.volume = std::clamp(volume, kSoundVolumeSilent, kSoundVolumeFull);
    mixer::UpdateGains(voice_);
    return kResultOk;
  }
  Result GetPan(std::int32_t* pan) override {
    if (!pan) return kResultBadArgument;
    std::lock_guard lock(core_->mutex());
    *pan = voice_.pan;
    return kResultOk;
  }
  Result SetPan(std::int32_t pan) override {
    std::lock_guard lock(core_->mutex());
    voice_.pan = std::clamp(pan, kSoundPanLeft, kSoundPanRight);
    mixer::UpdateGains(voice_);
    return kResultOk;
  }
  Result GetFrequency(std::uint32_t* hz) override {
    if (!hz) return kResultBadArgument;
    std::lock_guard lock(core_->mutex());
    *hz = voice_.frequency;
    return kResultOk;
  }
  Result SetFrequency(std::uint32_t hz) override {
    std::lock_guard lock(core_->mutex());
    // The original-rate value is tested before the clamp, which could turn it into an ordinary
    // frequency. The cursor stays, so a playing sound changes pitch without a jump.
    voice_.frequency = hz == kSoundFrequencyOriginal ? voice_.format.rate : ClampFrequency(hz);
    mixer::UpdateStep(voice_, core_->rate());
    return kResultOk;
  }
  Result GetFormat(SoundFormat* format) override {
    if (!format) return kResultBadArgument;
    *format = voice_.format;
    return kResultOk;
  }

  // Hands out a range that may wrap past the end as two parts: in 1000 bytes, offset 800 and
  // length 300 give 200 bytes from 800 and 100 from 0. One lock at a time; it lasts until Unlock,
  // and the core's mutex is held only within each call.
  Result Lock(std::uint32_t offset, std::uint32_t bytes, SoundLock* out) override {
    if (!out || locked_) return kResultBadArgument;
    std::lock_guard lock(core_->mutex());
    const std::vector<std::uint8_t>& data = voice_.sample->bytes;
    const std::size_t total = data.size();
    // A length of 0 asks for the whole sample, whatever the offset.
    if (bytes == 0) {
      offset = 0;
      bytes = std::uint32_t(total);
    }
    if (offset >= total || bytes > total) return kResultBadArgument;
    const std::size_t first = std::min<std::size_t>(bytes, total - offset);
    const std::size_t second = bytes - first;
    lockOffset_ = offset;
    locked_ = true;
    *out = SoundLock{};
    // A lock in one piece of a sample that no other buffer shares and that is not
    // playing (a sound being loaded) hands out the sample's own bytes: no copy to
    // make and copy back. Its voices stay silent until the unlock.
    if (second == 0 && voice_.sample.use_count() == 1 && !voice_.playing) {
      // The mixer skips held data, so the caller can write without keeping the mutex. The pointer
      // stays good because the byte vector keeps its size once CreateSampleBuffer has filled it.
      voice_.sample->held = true;
      direct_ = true;
      out->first = voice_.sample->bytes.data() + offset;
      out->firstBytes = std::uint32_t(first);
      return kResultOk;
    }
    // The copy starts with the present contents, since Unlock writes the whole range back and
    // bytes the caller left alone must survive. Until then the mixer goes on playing the old
    // bytes.
    staging_.assign(data.begin() + std::ptrdiff_t(offset), data.begin() + std::ptrdiff_t(offset + first));
    staging_.insert(staging_.end(), data.begin(), data.begin() + std::ptrdiff_t(second));
    out->first = staging_.data();
    out->firstBytes = std::uint32_t(first);
    if (second) {
      out->second = staging_.data() + first;
      out->secondBytes = std::uint32_t(second);
    }
    return kResultOk;
  }
  Result Unlock() override {
    if (!locked_) return kResultBadArgument;
    std::lock_guard lock(core_->mutex());
    locked_ = false;
    // The bytes are already in place, so ending the hold is all that is left to do.
    if (direct_) {
      direct_ = false;
      voice_.sample->held = false;
      return kResultOk;
    }
    std::vector<std::uint8_t>& data = voice_.sample->bytes;
    // Finds the split again from the saved offset: 300 staged bytes at offset 800 of 1000 give 200
    // for the end and 100 for the start. Without a wrap the second copy is of 0 bytes.
    const std::size_t first = std::min(staging_.size(), data.size() - lockOffset_);
    std::memcpy(data.data() + lockOffset_, staging_.data(), first);
    std::memcpy(data.data(), staging_.data() + first, staging_.size() - first);
    staging_.clear();
    staging_.shrink_to_fit();
    return kResultOk;
  }
  bool IsPrimary() const override { return false; }
  std::uint32_t SizeBytes() const override { return std::uint32_t(voice_.sample->bytes.size()); }

 private:
  std::shared_ptr<MixerCore> core_;
  Voice voice_;
  std::vector<std::uint8_t> staging_;
  std::size_t lockOffset_ = 0;
  bool locked_ = false;
  bool direct_ = false;  // the lock handed out the sample's own bytes
};

// A voice that plays queued pieces instead of a sample. It is in one of three states: playing,
// paused (neither playing nor finished) or finished. The master volume does not apply to it.
class StreamVoice final : public SoundStream {
 public:
  explicit StreamVoice(std::shared_ptr<MixerCore> core) : core_(std::move(core)) {
    voice_.useMaster = false;
    // A new stream counts as finished, so that the first Append sets it playing and a Resume
    // before that does nothing.
    voice_.finished = true;
    mixer::UpdateGains(voice_);
    core_->Add(&voice_);
  }
  ~StreamVoice() override { core_->Remove(&voice_); }

  // Drops whatever was queued and plays the new pieces at once. The checks come first, so a
  // refused call leaves the earlier play untouched. A piece without data is accepted when it has
  // no frames, as the mixer steps over it.
  Result Start(const SoundFormat& format, std::vector<Piece> pieces) override {
    if (!format.Valid()) return kResultBadArgument;
    for (const Piece& p : pieces)
      if (p.frames > 0 && !p.pcm) return kResultBadArgument;
    std::vector<Piece> old;
    {
      std::lock_guard lock(core_->mutex());
      old.swap(voice_.pieces);
      voice_.pieces = std::move(pieces);
      voice_.format = format;
      voice_.frequency = format.rate;
      mixer::UpdateStep(voice_, core_->rate());
      voice_.piece = 0;
      voice_.piecesDone = 0;
      voice_.pos = 0;
      // An empty list ends the old play and leaves the stream finished.
      voice_.finished = voice_.pieces.empty();
      voice_.playing = !voice_.finished;
    }
    return kResultOk;  // `old` (and the memory it kept) goes here, outside the lock
  }
  Result Append(const SoundFormat& format, std::vector<Piece> pieces) override {
    if (!format.Valid()) return kResultBadArgument;
    for (const Piece& p : pieces)
      if (p.frames > 0 && !p.pcm) return kResultBadArgument;
    std::lock_guard lock(core_->mutex());
    // A voice has a single format and step for its whole queue, so the format may change only once
    // no piece is left to play.
    const bool queued = voice_.piece < voice_.pieces.size();
    if (queued && !(format == voice_.format)) return kResultBadArgument;
    if (pieces.empty()) return kResultOk;
    if (!(format == voice_.format)) {
      voice_.format = format;
      voice_.frequency = format.rate;
      mixer::UpdateStep(voice_, core_->rate());
    }
    if (voice_.finished) {
      // Played to the end (or never started): the new pieces play from their start.
      voice_.pos = 0;
      // Played pieces stay in the list until Start or Clear, so the cursor is set behind them,
      // where the new ones land. The count of finished frames is kept, and FramesPlayed runs on
      // across the gap. A paused stream does not come through here and stays paused.
      voice_.piece = voice_.pieces.size();
      voice_.finished = false;
      voice_.playing = true;
    }
    for (Piece& p : pieces) voice_.pieces.push_back(std::move(p));
    return kResultOk;
  }
  void Pause() override {
    std::lock_guard lock(core_->mutex());
    voice_.playing = false;
  }
  void Resume() override {
    std::lock_guard lock(core_->mutex());
    // Without the test a finished stream would read as playing until the next block.
    if (!voice_.finished) voice_.playing = true;
  }
  void Clear() override {
    // Declared before the lock, so it is destroyed after the lock is released and the pieces'
    // memory is freed without holding up the mixer.
    std::vector<Piece> old;
    std::lock_guard lock(core_->mutex());
    old.swap(voice_.pieces);
    voice_.playing = false;
    voice_.finished = true;
    voice_.piece = 0;
    voice_.piecesDone = 0;
    voice_.pos = 0;
  }
  std::uint64_t FramesPlayed() override {
    std::lock_guard lock(core_->mutex());
    if (voice_.piece >= voice_.pieces.size()) return voice_.piecesDone;
    // The cursor can carry past a short piece that has not been mixed yet; the limit keeps the
    // count from running ahead of the piece's length.
    const std::uint64_t inPiece = std::min<std::uint64_t>(voice_.pos >> 32, voice_.pieces[voice_.piece].frames);
    return voice_.piecesDone + inPiece;
  }
  bool Finished() override {
    std::lock_guard lock(core_->mutex());
    return voice_.finished;
  }
  bool Playing() override {
    std::lock_guard lock(core_->mutex());
    return voice_.playing;
  }
  void SetVolume(std::int32_t volume) override {
    std::lock_guard lock(core_->mutex());
    voice_.volume = std::clamp(volume, kSoundVolumeSilent, kSoundVolumeFull);
    mixer::UpdateGains(voice_);
  }

 private:
  std::shared_ptr<MixerCore> core_;
  Voice voice_;
};

// Owns the mixer core together with its buffers and streams, which may therefore outlive it. The
// mix is pulled in one of three ways: by SDL's audio thread, by the fixed clock into a file, or by
// the caller through Render when neither is open.
class MixerDevice final : public SoundDevice {
 public:
  explicit MixerDevice(std::uint32_t rate) : core_(std::make_shared<MixerCore>(rate)) {}
  ~MixerDevice() override {
    if (device_) {
      SDL_CloseAudioDevice(device_);  // waits for the audio thread to leave the callback
      ReleaseAudioSubsystem();
    }
    if (recording_) {
      // The listener goes before the file is closed, so that no clock move can write to a closed
      // file or reach a device that is gone.
      ClearFixedClockListener(this);
      std::fclose(recording_);
    }
    // For runs without a sound card (the dummy driver): proof that something was heard.
    if ((device_ || recording_) && GetEnv("TARVEX_SOUND_REPORT"))
      Log("Sound: loudest sample sent to the device: " + std::to_string(loudest_.load()));
  }

  // On failure nothing stays held: the subsystem is given back when the device does not open, and
  // the reason is logged.
  bool OpenOutput(const SoundDeviceOptions& options) {
    if (FixedClockStep() != 0 && GetEnv("SDL_AUDIODRIVER") == "disk") return OpenRecording();
    if (!AcquireAudioSubsystem()) {
      Log(std::string("Sound: no audio device (") + SDL_GetError() + "); sound is off.");
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = int(core_->rate());
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = options.frames ? options.frames : 1024;
    want.callback = &MixerDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The 0 for allowed changes makes SDL convert to whatever the hardware wants, so the callback
    // gets exactly the format asked for and can count on 4 bytes a frame.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      Log(std::string("Sound: no audio device (") + SDL_GetError() + "); sound is off.");
      ReleaseAudioSubsystem();
      return false;
    }
    // SDL opens a device paused; the callback runs from here on.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  Result CreatePrimaryBuffer(std::unique_ptr<SoundBuffer>* out) override {
    if (!out) return kResultBadArgument;
    *out = std::make_unique<PrimaryBuffer>(core_);
    return kResultOk;
  }
  Result CreateSampleBuffer(const SoundFormat& format, std::uint32_t bytes,
                            std::unique_ptr<SoundBuffer>* out) override {
    if (!out) return kResultBadArgument;
    out->reset();
    if (!format.Valid()) return kResultBadArgument;
    // A partial frame at the end is dropped: 10 bytes of 4-byte frames make 2 frames and 8 bytes.
    // Less than one frame is refused, as the mixer needs at least one.
    const std::size_t frames = bytes / format.FrameBytes();
    if (frames == 0) return kResultBadArgument;
    auto data = std::make_shared<SampleData>();
    data->format = format;
    data->frames = frames;
    // Starts as silence: 0x80 is the midpoint of unsigned 8-bit samples and loads as 0.
    data->bytes.assign(frames * format.FrameBytes(), format.bits == 8 ? 0x80 : 0x00);
    *out = std::make_unique<SampleBuffer>(core_, std::move(data));
    return kResultOk;
  }
  Result DuplicateBuffer(SoundBuffer& original, std::unique_ptr<SoundBuffer>* out) override {
    if (!out) return kResultBadArgument;
    out->reset();
    // The cast turns away a primary buffer, and the core test a buffer of another device, whose
    // voice is under a different lock.
    auto* source = dynamic_cast<SampleBuffer*>(&original);
    if (!source || source->core() != core_.get()) return kResultBadArgument;
    // Shares the bytes rather than copying them, so a later write through either buffer is heard
    // in both. The extra owner also makes later locks work on a copy while both live.
    auto copy = std::make_unique<SampleBuffer>(core_, source->data());
    source->CopySettingsTo(*copy);
    *out = std::move(copy);
    return kResultOk;
  }
  std::unique_ptr<SoundStream> CreateStream() override { return std::make_unique<StreamVoice>(core_); }

  void Render(std::int16_t* out, std::size_t frames) override {
    if (out) core_->Render(out, frames);
  }
  std::uint32_t Rate() const override { return core_->rate(); }
  bool Offline() const override { return device_ == 0 && !recording_; }

 private:
  // SDL's disk driver under a fixed clock: the mix is pulled by the clock, not by a
  // device thread on the real clock, and written where that driver would write it,
  // in the device's format (16-bit stereo in host order at the device rate). Every
  // millisecond of program time is then exactly its share of frames of the file,
  // however fast or slow the machine runs the program.
  bool OpenRecording() {
    const std::string path = GetEnv("SDL_DISKAUDIOFILE").value_or("sdlaudio.raw");
    recording_ = std::fopen(path.c_str(), "wb");
    if (!recording_) {
      Log("Sound: no audio device (\"" + path + "\" cannot be written); sound is off.");
      return false;
    }
    recordingPath_ = path;
    // Registered only once the file is open, so a failed open leaves no listener behind.
    SetFixedClockListener(&MixerDevice::ClockMoved, this);
    return true;
  }

  // Renders the frames of `ms` more milliseconds of program time, the fraction of a
  // frame carried to the next move, and writes them.
  static void ClockMoved(void* context, std::uint32_t ms) {
    auto* self = static_cast<MixerDevice*>(context);
    // Counts in thousandths of a frame: at 44100 Hz, 16 ms is 705600, so 705 frames are rendered
    // and 600 carried; the next 16 ms come to 706200, giving 706 frames. Nothing is lost to
    // rounding over a long run.
    const std::uint64_t due = self->carry_ + std::uint64_t(ms) * self->core_->rate();
    self->carry_ = due % 1000;
    std::int16_t block[2 * MixerCore::kBlockFrames];
    for (std::size_t left = std::size_t(due / 1000); left > 0;) {
      const std::size_t n = std::min(left, MixerCore::kBlockFrames);
      self->core_->Render(block, n);
      self->NoteLoudest(block, n);
      // A failed write is logged once, and rendering goes on, so the voices still advance and
      // sounds still end on time.
      if (self->recording_ && std::fwrite(block, 4, n, self->recording_) != n && !self->writeFailed_) {
        self->writeFailed_ = true;
        Log("ERROR: Sound: the recording \"" + self->recordingPath_ + "\" cannot be written; its rest is lost.");
      }
      left -= n;
    }
  }

  // Runs on SDL's audio thread and waits for the core's lock in Render, so a long hold of that
  // lock elsewhere delays the sound. The length is in bytes: 4096 is 1024 stereo frames.
  static void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<MixerDevice*>(userdata);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t frames = std::size_t(len) / 4;
    self->core_->Render(samples, frames);
    self->NoteLoudest(samples, frames);
  }

  void NoteLoudest(const std::int16_t* samples, std::size_t frames) {
    int loudest = loudest_.load(std::memory_order_relaxed);
    // Widened to int before taking the absolute value, since 32768 does not fit in 16 bits.
    for (std::size_t i = 0; i < frames * 2; ++i) loudest = std::max(loudest, std::abs(int(samples[i])));
    loudest_.store(loudest, std::memory_order_relaxed);
  }

  std::shared_ptr<MixerCore> core_;
  SDL_AudioDeviceID device_ = 0;
  std::FILE* recording_ = nullptr;  // the disk driver's file, under a fixed clock
  std::string recordingPath_;
  std::uint64_t carry_ = 0;  // thousandths of a frame not yet rendered
  bool writeFailed_ = false;
  std::atomic<int> loudest_{0};  // the loudest sample value sent to the device
};

}  // namespace

// A rate of 0 means the default, and others are clamped. When no output opens, the result is null
// and the discarded device has nothing to close.
std::unique_ptr<SoundDevice> SoundDevice::Open(const SoundDeviceOptions& options) {
  const std::uint32_t rate = ClampFrequency(options.rate ? options.rate : kSoundDeviceRate);
  auto device = std::make_unique<MixerDevice>(rate);
  if (!device->OpenOutput(options)) return nullptr;
  return device;
}

// Opens no output and so cannot fail for want of a sound card; voices advance only as the caller
// asks for frames with Render.
std::unique_ptr<SoundDevice> SoundDevice::OpenOffline(std::uint32_t rate) {
  return std::make_unique<MixerDevice>(ClampFrequency(rate ? rate : kSoundDeviceRate));
}

}  // namespace plat
