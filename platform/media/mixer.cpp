/*
 * Turns the playing voices into 16-bit stereo at the device rate. Render cuts a request into
 * blocks of at most kBlockFrames; for each one MixBlock clears the float accumulator, lets
 * MixVoice add the voices to it, then clamps and rounds the sums. MixVoice moves a voice's cursor
 * through its sample or its queue of pieces, while MixSpan interpolates. The step and gains it
 * reads are cached in the voice, so UpdateStep and UpdateGains must follow a change of frequency,
 * volume or pan.
 */
#include "platform/media/mixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace plat {

// Volumes are in hundredths of a decibel, hence the 2000: -2000 gives 0.1 and -600 about 0.5. The
// silent bound gives an exact 0, which MixVoice tests for.
float SoundVolumeToGain(std::int32_t volume) {
  if (volume <= kSoundVolumeSilent) return 0.0f;
  if (volume >= kSoundVolumeFull) return 1.0f;
  return std::pow(10.0f, float(volume) / 2000.0f);
}

namespace mixer {

static_assert(std::endian::native == std::endian::little, "16-bit samples are read in host order");

void UpdateGains(Voice& voice) {
  const float gain = SoundVolumeToGain(voice.volume);
  // A pan to one side lowers the other side by the pan's amount of attenuation.
  voice.gainLeft = gain * (voice.pan > 0 ? SoundVolumeToGain(-voice.pan) : 1.0f);
  voice.gainRight = gain * (voice.pan < 0 ? SoundVolumeToGain(voice.pan) : 1.0f);
}

void UpdateStep(Voice& voice, std::uint32_t deviceRate) {
  // 22050 Hz on a 44100 Hz device gives 0x80000000, half a source frame per output frame.
  voice.step = (std::uint64_t(voice.frequency) << 32) / deviceRate;
  // Only a frequency of 0 gets here with step 0; MixSpan divides by the step.
  if (voice.step == 0) voice.step = 1;
}

namespace {

constexpr float kFracScale = 1.0f / 4294967296.0f;

template <int Bits, int Channels>
inline void LoadFrame(const std::uint8_t* pcm, std::uint64_t index, float& left, float& right) {
  if constexpr (Bits == 16) {
    std::int16_t s[Channels];
    std::memcpy(s, pcm + index * (2 * Channels), sizeof s);
    left = float(s[0]);
    right = Channels == 2 ? float(s[Channels - 1]) : left;
  } else {
    // Unsigned 8-bit samples centre on 128 and are scaled to the 16-bit range: 0 becomes -32768,
    // 255 becomes 32512.
    const std::uint8_t* p = pcm + index * Channels;
    left = float((int(p[0]) - 128) * 256);
    right = Channels == 2 ? float((int(p[Channels - 1]) - 128) * 256) : left;
  }
}

// Mixes up to `n` output frames from one block of `frames` source frames, starting
// at `pos`. A looping block wraps (the frame after the last is the first); a
// non-looping one ends when `pos` passes its last frame. Answers the frames made.
template <int Bits, int Channels>
std::size_t MixSpan(const std::uint8_t* pcm, std::uint64_t frames, std::uint64_t& pos, std::uint64_t step,
                    bool loop, float gl, float gr, float* acc, std::size_t n) {
  const std::uint64_t end = frames << 32;
  const std::uint64_t safeEnd = (frames - 1) << 32;  // below it, frame index+1 is inside the block
  std::size_t done = 0;
  while (done < n) {
    if (pos >= end) {
      if (!loop) break;
      // A large step can pass a short block more than once, so a single subtraction would not do:
      // frame 9.5 in a block of 4 becomes 1.5.
      pos %= end;
    }
    if (pos < safeEnd) {
      // Steps until the cursor reaches the last frame, rounded up: from 0 to 3 in steps of 1.5
      // gives 2 (at 0 and 1.5), and 3 is left to the other branch. Counting first keeps the end
      // test out of the inner loop.
      std::uint64_t run = (safeEnd - pos + step - 1) / step;
      const std::size_t count = std::size_t(std::min<std::uint64_t>(run, n - done));
      float* out = acc + 2 * done;
      for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t index = pos >> 32;
        const float frac = float(std::uint32_t(pos)) * kFracScale;
        float l0, r0, l1, r1;
        LoadFrame<Bits, Channels>(pcm, index, l0, r0);
        LoadFrame<Bits, Channels>(pcm, index + 1, l1, r1);
        const float l = l0 + (l1 - l0) * frac;
        const float r = Channels == 2 ? r0 + (r1 - r0) * frac : l;
        out[2 * k] += l * gl;
        out[2 * k + 1] += r * gr;
        pos += step;
      }
      done += count;
    } else {
      // The last frame: it leans towards the first one when looping.
      const std::uint64_t index = pos >> 32;
      const float frac = float(std::uint32_t(pos)) * kFracScale;
      float l0, r0, l1, r1;
      LoadFrame<Bits, Channels>(pcm, index, l0, r0);
      // Without a loop the last frame is blended with itself, so nothing past the block is read.
      LoadFrame<Bits, Channels>(pcm, loop ? 0 : index, l1, r1);
      acc[2 * done] += (l0 + (l1 - l0) * frac) * gl;
      acc[2 * done + 1] += (r0 + (r1 - r0) * frac) * gr;
      pos += step;
      ++done;
    }
  }
  return done;
}

std::size_t MixSpanAny(const SoundFormat& format, const std::uint8_t* pcm, std::uint64_t frames, std::uint64_t& pos,
                       std::uint64_t step, bool loop, float gl, float gr, float* acc, std::size_t n) {
  if (format.bits == 16) {
    if (format.channels == 2) return MixSpan<16, 2>(pcm, frames, pos, step, loop, gl, gr, acc, n);
    return MixSpan<16, 1>(pcm, frames, pos, step, loop, gl, gr, acc, n);
  }
  if (format.channels == 2) return MixSpan<8, 2>(pcm, frames, pos, step, loop, gl, gr, acc, n);
  return MixSpan<8, 1>(pcm, frames, pos, step, loop, gl, gr, acc, n);
}

}  // namespace

void MixVoice(Voice& voice, float masterGain, float* accum, std::size_t frames) {
  if (!voice.playing || (voice.sample && voice.sample->held)) return;
  const float master = voice.useMaster ? masterGain : 1.0f;
  const float gl = voice.gainLeft * master, gr = voice.gainRight * master;

  if (voice.sample) {
    const SampleData& data = *voice.sample;
    const std::uint64_t end = std::uint64_t(data.frames) << 32;
    if (gl == 0.0f && gr == 0.0f) {
      // Silent: only the cursor moves.
      const std::uint64_t moved = voice.pos + voice.step * frames;
      if (moved < end) {
        voice.pos = moved;
      } else if (voice.looping) {
        voice.pos = moved % end;
      } else {
        voice.playing = false;
        voice.pos = 0;
      }
      return;
    }
    const std::size_t made = MixSpanAny(data.format, data.bytes.data(), data.frames, voice.pos, voice.step,
                                        voice.looping, gl, gr, accum, frames);
    // The second test catches a sample that ends exactly with the request: 512 frames at step 1
    // fill 512 output frames, so nothing is missing, yet the voice must stop reading as playing.
    if (made < frames || (!voice.looping && voice.pos >= end)) {
      voice.playing = false;
      voice.pos = 0;
    }
    return;
  }

  std::size_t done = 0;
  while (done < frames && voice.piece < voice.pieces.size()) {
    const SoundStream::Piece& piece = voice.pieces[voice.piece];
    const std::uint64_t end = std::uint64_t(piece.frames) << 32;
    // The carried cursor may already lie past a short piece: 1.5 carried into a piece of 1 frame
    // mixes nothing and carries 0.5 on. Empty pieces are passed the same way.
    if (piece.frames > 0 && voice.pos < end) {
      done += MixSpanAny(voice.format, piece.pcm, piece.frames, voice.pos, voice.step, false, gl, gr,
                         accum + 2 * done, frames - done);
    }
    if (voice.pos >= end) {
      voice.pos -= end;  // the fraction carries into the next piece
      voice.piecesDone += piece.frames;
      ++voice.piece;
    }
  }
  if (voice.piece >= voice.pieces.size()) {
    voice.playing = false;
    voice.finished = true;
    voice.pos = 0;
  }
}

void MixerCore::Add(Voice* voice) {
  std::lock_guard lock(mutex_);
  voices_.push_back(voice);
}

// The core holds bare pointers, so an owner must call this before its voice goes away. Taking the
// lock waits for a render in progress on another thread.
void MixerCore::Remove(Voice* voice) {
  std::lock_guard lock(mutex_);
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void MixerCore::setMasterVolume(std::int32_t volume) {
  masterVolume_ = std::clamp(volume, kSoundVolumeSilent, kSoundVolumeFull);
  masterGain_ = SoundVolumeToGain(masterVolume_);
}

void MixerCore::Render(std::int16_t* out, std::size_t frames) {
  std::lock_guard lock(mutex_);
  while (frames > 0) {
    const std::size_t n = std::min(frames, kBlockFrames);
    MixBlock(out, n);
    out += 2 * n;
    frames -= n;
  }
}

void MixerCore::MixBlock(std::int16_t* out, std::size_t frames) {
  std::fill(accum_, accum_ + 2 * frames, 0.0f);
  for (Voice* voice : voices_) MixVoice(*voice, masterGain_, accum_, frames);
  for (std::size_t i = 0; i < 2 * frames; ++i) {
    // Only the sum is limited: two voices at 30000 add up to 60000 and go out as 32767.
    const float v = std::clamp(accum_[i], -32768.0f, 32767.0f);
    out[i] = std::int16_t(std::lrint(v));
  }
}

}  // namespace mixer
}  // namespace plat
