// Sound output: sample buffers mixed in software onto one audio device.
//
// The shape follows the classic hardware-buffer sound interfaces the engine was
// written for: a device, a primary buffer whose volume is the master volume, static
// sample buffers that hold one sound's PCM data, and duplicates of them that share
// that data but have their own play cursor, volume, frequency and pan (one
// duplicate per voice). Buffers are played looping or once, stopped (keeping their
// position), asked for their status and position.
//
// Our own mixer does the work. With a real device, SDL's audio thread pulls mixed
// frames; every change made from the engine's (single) thread takes the mixer's
// lock, so the audio thread always sees whole changes. Under a fixed clock with SDL's
// disk driver asked for (SDL_AUDIODRIVER=disk), no SDL device opens: every move of
// the clock mixes its milliseconds' frames and writes them to SDL_DISKAUDIOFILE, so
// the file holds exactly the mix of the program's time. An offline device has no
// audio output at all: it mixes only when Render is called, which lets tests and
// benchmarks mix an exact span. With no audio device, SoundDevice::Open answers
// null and the caller runs silent.
//
// Units: volume and pan in hundredths of a decibel (0 full volume, -10000 silence;
// pan -10000 left only .. 0 centre .. 10000 right only), frequency in Hz (the
// playback rate of the buffer's frames; a rate other than the device's is
// resampled), positions in bytes of the buffer's data.
//
// Values out of range are clamped rather than refused: a volume below -10000 is
// silence, a frequency above the maximum plays at the maximum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/result.h"

namespace plat {

inline constexpr std::int32_t kSoundVolumeFull = 0;
inline constexpr std::int32_t kSoundVolumeSilent = -10000;
inline constexpr std::int32_t kSoundPanLeft = -10000;
inline constexpr std::int32_t kSoundPanCentre = 0;
inline constexpr std::int32_t kSoundPanRight = 10000;

inline constexpr std::uint32_t kSoundFrequencyOriginal = 0;  // SetFrequency: back to the data's own rate
inline constexpr std::uint32_t kSoundFrequencyMin = 100;
inline constexpr std::uint32_t kSoundFrequencyMax = 200000;

// GetStatus bits.
inline constexpr std::uint32_t kSoundStatusPlaying = 0x1;
inline constexpr std::uint32_t kSoundStatusLooping = 0x4;

// The device's default output: 44,100 Hz, 16-bit stereo.
inline constexpr std::uint32_t kSoundDeviceRate = 44100;

// Linear gain of a volume in hundredths of a decibel: 10^(v/2000), 0 at -10000.
float SoundVolumeToGain(std::int32_t volume);

// Format of PCM data: 8-bit unsigned or 16-bit signed little-endian samples, one or
// two channels interleaved (left first), at any rate the frequency range allows.
struct SoundFormat {
  std::uint32_t rate = 22050;
  std::uint16_t channels = 1;
  std::uint16_t bits = 16;

  bool Valid() const {
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= kSoundFrequencyMin &&
           rate <= kSoundFrequencyMax;
  }
  std::uint32_t FrameBytes() const { return std::uint32_t(channels) * (bits / 8u); }
  bool operator==(const SoundFormat&) const = default;
};

// What Lock hands out: the range asked for, as one or two regions (a range that
// runs past the end of the data continues at its start). The regions are a
// private copy: writes land in the buffer at Unlock, under the mixer's lock.
struct SoundLock {
  std::uint8_t* first = nullptr;
  std::uint32_t firstBytes = 0;
  std::uint8_t* second = nullptr;
  std::uint32_t secondBytes = 0;
};

// One buffer: the primary buffer or a sample buffer (or a duplicate of one).
// Release a buffer by destroying it; a duplicate keeps the shared data alive, so
// the original may go first. Every call answers kResultOk or a failure code.
class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;

  // Starts playing from the current position. On a buffer that already plays this
  // only changes the looping. The primary buffer always "plays".
  virtual Result Play(bool looping) = 0;
  // Stops; the position stays where it was. A non-looping buffer that reaches its
  // end stops by itself and goes back to position 0.
  virtual Result Stop() = 0;
  virtual Result GetStatus(std::uint32_t* status) = 0;          // kSoundStatus* bits
  virtual Result GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) = 0;  // bytes; either may be null
  virtual Result SetCurrentPosition(std::uint32_t bytes) = 0;   // rounded down to a whole frame

  virtual Result GetVolume(std::int32_t* volume) = 0;
  virtual Result SetVolume(std::int32_t volume) = 0;  // on the primary buffer: the master volume
  virtual Result GetPan(std::int32_t* pan) = 0;
  virtual Result SetPan(std::int32_t pan) = 0;
  virtual Result GetFrequency(std::uint32_t* hz) = 0;
  virtual Result SetFrequency(std::uint32_t hz) = 0;  // kSoundFrequencyOriginal restores the data's rate
  virtual Result GetFormat(SoundFormat* format) = 0;

  // Locks `bytes` bytes from `offset` (bytes 0: the whole buffer). The primary
  // buffer cannot be locked. One lock at a time per buffer.
  virtual Result Lock(std::uint32_t offset, std::uint32_t bytes, SoundLock* out) = 0;
  virtual Result Unlock() = 0;

  virtual bool IsPrimary() const = 0;
  virtual std::uint32_t SizeBytes() const = 0;  // 0 for the primary buffer
};

// A voice fed with a sequence of PCM pieces played one after the other, all in one
// format (the tracks of a music CD). It ends by itself after the last piece.
// The master volume does not apply to it (CD music has its own volume).
class SoundStream {
 public:
  struct Piece {
    std::shared_ptr<const void> keep;  // keeps the memory of `pcm` alive while it plays
    const std::uint8_t* pcm = nullptr;
    std::size_t frames = 0;
  };

  virtual ~SoundStream() = default;
  // Replaces whatever was queued and starts playing the pieces from their start.
  virtual Result Start(const SoundFormat& format, std::vector<Piece> pieces) = 0;
  // Queues the pieces after those still queued, keeping the position: a stream fed as
  // it plays (a video's sound, frame by frame). A stream that had played to its end
  // (or never started) goes on with them at once, a paused one stays paused. Pieces of
  // another format than those still queued are refused.
  virtual Result Append(const SoundFormat& format, std::vector<Piece> pieces) = 0;
  virtual void Pause() = 0;   // keeps the position
  virtual void Resume() = 0;  // goes on from it
  virtual void Clear() = 0;   // stops and forgets the pieces
  // Source frames played since the last Start (it stops growing at the end).
  virtual std::uint64_t FramesPlayed() = 0;
  virtual bool Finished() = 0;  // played to the end of its last piece
  virtual bool Playing() = 0;
  virtual void SetVolume(std::int32_t volume) = 0;
};

struct SoundDeviceOptions {
  std::uint32_t rate = kSoundDeviceRate;
  std::uint16_t frames = 1024;  // frames per device period
};

class SoundDevice {
 public:
  // The audio device through SDL. Null when there is none (the caller runs silent;
  // the reason is written to the platform log).
  static std::unique_ptr<SoundDevice> Open(const SoundDeviceOptions& options = {});
  // A mixer without any audio output: it mixes only through Render.
  static std::unique_ptr<SoundDevice> OpenOffline(std::uint32_t rate = kSoundDeviceRate);

  virtual ~SoundDevice() = default;

  virtual Result CreatePrimaryBuffer(std::unique_ptr<SoundBuffer>* out) = 0;
  // A static sample buffer of `bytes` bytes of silence in `format` (at least one
  // whole frame; a trailing partial frame is dropped).
  virtual Result CreateSampleBuffer(const SoundFormat& format, std::uint32_t bytes,
                                    std::unique_ptr<SoundBuffer>* out) = 0;
  // A new voice on the same data: position 0, stopped, with the original's
  // volume, pan and frequency.
  virtual Result DuplicateBuffer(SoundBuffer& original, std::unique_ptr<SoundBuffer>* out) = 0;
  // A streamed voice; null when this device cannot stream.
  virtual std::unique_ptr<SoundStream> CreateStream() = 0;

  // Mixes `frames` stereo frames (left, right interleaved) into `out` and moves
  // every playing voice on by that span. For offline devices; on a real device it
  // competes with the audio thread.
  virtual void Render(std::int16_t* out, std::size_t frames) = 0;

  virtual std::uint32_t Rate() const = 0;
  virtual bool Offline() const = 0;
};

}  // namespace plat
