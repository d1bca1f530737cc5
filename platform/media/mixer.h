// The software mixer behind plat::SoundDevice (internal to the platform layer).
//
// A MixerCore holds the voices that can play and mixes them into 16-bit stereo at
// the device rate. Voices are resampled with linear interpolation from a 32.32
// fixed-point cursor. Everything in a Voice is read and written under the core's
// lock: the audio thread mixes under it, the engine changes voices under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/sound.h"

namespace plat::mixer {

// PCM data of a sample buffer, shared by the buffer and its duplicates.
struct SampleData {
  SoundFormat format;
  std::vector<std::uint8_t> bytes;  // a whole number of frames, at least one
  std::size_t frames = 0;
  // Locked for writing in place (under the mixer's lock): its voices are silent and
  // stand still until it is unlocked, so that nothing reads what is being written.
  bool held = false;
};

struct Voice {
  // Source: a sample (played from one block) or a stream of pieces.
  std::shared_ptr<SampleData> sample;
  std::vector<SoundStream::Piece> pieces;
  std::size_t piece = 0;          // current piece of a stream
  std::uint64_t piecesDone = 0;   // frames of the pieces already finished
  SoundFormat format;

  std::uint64_t pos = 0;   // 32.32 frame position in the sample or the current piece
  std::uint64_t step = 0;  // 32.32 source frames per output frame
  std::uint32_t frequency = 0;
  std::int32_t volume = kSoundVolumeFull;
  std::int32_t pan = kSoundPanCentre;
  bool playing = false;
  bool looping = false;
  bool finished = false;  // a stream that played its last piece
  bool useMaster = true;  // the master volume applies
  float gainLeft = 1.0f;  // volume and pan, without the master volume
  float gainRight = 1.0f;
};

// Recomputes the gains after a change of volume or pan.
void UpdateGains(Voice& voice);
// Recomputes the step after a change of frequency.
void UpdateStep(Voice& voice, std::uint32_t deviceRate);

class MixerCore {
 public:
  static constexpr std::size_t kBlockFrames = 512;

  explicit MixerCore(std::uint32_t rate) : rate_(rate) {}

  std::uint32_t rate() const { return rate_; }
  // Recursive, so that a caller holding it (a buffer's own call) can call again.
  std::recursive_mutex& mutex() { return mutex_; }

  // These take the lock themselves.
  void Add(Voice* voice);
  void Remove(Voice* voice);
  void Render(std::int16_t* out, std::size_t frames);

  // Under the lock.
  std::int32_t masterVolume() const { return masterVolume_; }
  void setMasterVolume(std::int32_t volume);

 private:
  void MixBlock(std::int16_t* out, std::size_t frames);

  const std::uint32_t rate_;
  std::recursive_mutex mutex_;
  std::vector<Voice*> voices_;
  std::int32_t masterVolume_ = kSoundVolumeFull;
  float masterGain_ = 1.0f;
  float accum_[kBlockFrames * 2] = {};
};

// Mixes `frames` output frames of one voice into `accum` (stereo floats) and moves
// it on; a voice that reaches its end stops. Exposed for the tests' benefit only
// through MixerCore::Render.
void MixVoice(Voice& voice, float masterGain, float* accum, std::size_t frames);

}  // namespace plat::mixer
