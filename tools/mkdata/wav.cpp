// Sounds: RIFF/WAVE files of 16-bit PCM made from a simple synthesiser: a tone (sine,
// square or sawtooth) that may glide from one pitch to another, or a noise burst, with
// an optional exponential decay and a short fade at both ends so that it starts and
// stops without a click. A sound meant to loop (fade_ms=0, a whole number of cycles)
// runs round without a seam.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/bytes.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A small fixed generator so that every build makes the same noise.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
  double Next() {  // -1 .. 1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return double(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

}  // namespace

bool GenerateWav(Params& params, std::vector<std::uint8_t>& out) {
  const long rate = params.Integer("rate", 22050, 8000, 48000);
  const long channels = params.Integer("channels", 1, 1, 2);
  const long ms = params.Integer("ms", 300, 1, 60000);
  const std::string wave = params.Text("wave", "sine");
  const double tone = params.Number("tone", 880);
  const double toneEnd = params.Number("tone_end", tone);
  const double volume = params.Number("volume", 0.4);
  const long fadeMs = params.Integer("fade_ms", 10, 0, 1000);
  const long decayMs = params.Integer("decay_ms", 0, 0, 60000);
  const long seed = params.Integer("seed", 1, 1, 1000000);
  // Noise is low-passed by a one-pole filter; 1 leaves it white.
  const double smooth = params.Number("smooth", 1.0);
  if (!params.error.empty()) return false;
  if (wave != "sine" && wave != "square" && wave != "saw" && wave != "noise") {
    params.error = "wave must be sine, square, saw or noise";
    return false;
  }
  if (tone <= 0 || tone >= rate / 2.0 || toneEnd <= 0 || toneEnd >= rate / 2.0 || volume < 0 || volume > 1) {
    params.error = "tone and tone_end must lie below half the rate and volume in 0..1";
    return false;
  }
  if (smooth <= 0 || smooth > 1) {
    params.error = "smooth must lie in 0..1 (1: white noise)";
    return false;
  }

  const std::uint32_t frames = std::uint32_t(rate * ms / 1000);
  const std::uint32_t fade = std::uint32_t(rate * fadeMs / 1000);
  const std::uint16_t blockAlign = std::uint16_t(channels * 2);
  const std::uint32_t dataSize = frames * blockAlign;

  ByteWriter w;
  w.Text("RIFF");
  w.U32(36 + dataSize);
  w.Text("WAVE");
  w.Text("fmt ");
  w.U32(16);
  w.U16(1);  // PCM
  w.U16(std::uint16_t(channels));
  w.U32(std::uint32_t(rate));
  w.U32(std::uint32_t(rate) * blockAlign);
  w.U16(blockAlign);
  w.U16(16);
  w.Text("data");
  w.U32(dataSize);
  Noise noise{std::uint32_t(seed)};
  // The filter takes power away: its output keeps smooth / (2 - smooth) of it, which
  // this gives back so that every noise sound has the loudness its volume asks for.
  const double noiseGain = 1.0 / std::sqrt(smooth / (2.0 - smooth));
  double phase = 0;     // cycles
  double filtered = 0;  // the noise after the filter
  for (std::uint32_t i = 0; i < frames; ++i) {
    double gain = volume;
    if (fade > 0 && i < fade) gain *= double(i) / fade;
    if (fade > 0 && frames - 1 - i < fade) gain *= double(frames - 1 - i) / fade;
    if (decayMs > 0) gain *= std::exp(-double(i) * 1000.0 / (double(rate) * double(decayMs)));
    double s;
    if (wave == "noise") {
      filtered += smooth * (noise.Next() - filtered);
      s = filtered * noiseGain;
    } else {
      // A steady tone takes its phase from the frame number, exactly: summed steps
      // drift, and a cycle would then now and then begin a frame late (a loop's cycles
      // must all be alike).
      const double cycle = toneEnd == tone ? std::fmod(double(i) * tone, double(rate)) / rate
                                           : phase - std::floor(phase);
      if (wave == "sine")
        s = std::sin(2 * kPi * cycle);
      else if (wave == "square")
        s = cycle < 0.5 ? 1.0 : -1.0;
      else
        s = 2.0 * cycle - 1.0;
      const double hz = tone + (toneEnd - tone) * (frames > 1 ? double(i) / (frames - 1) : 0.0);
      phase += hz / rate;
    }
    const auto sample = std::int16_t(std::lround(std::clamp(s * gain, -1.0, 1.0) * 32767));
    for (long c = 0; c < channels; ++c) w.I16(sample);
  }
  out = std::move(w.bytes());
  return true;
}

}  // namespace mkdata
