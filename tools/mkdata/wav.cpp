// Sounds: RIFF/WAVE files of 16-bit PCM, a sine tone with a short fade at both
// ends so that it starts and stops without a click.
#include <cmath>

#include "common/bytes.h"
#include "tools/mkdata/generators.h"

namespace mkdata {

bool GenerateWav(Params& params, std::vector<std::uint8_t>& out) {
  const long rate = params.Integer("rate", 22050, 8000, 48000);
  const long channels = params.Integer("channels", 1, 1, 2);
  const long ms = params.Integer("ms", 300, 1, 60000);
  const double tone = params.Number("tone", 880);
  const double volume = params.Number("volume", 0.4);
  const long fadeMs = params.Integer("fade_ms", 10, 0, 1000);
  if (!params.error.empty()) return false;
  if (tone <= 0 || tone >= rate / 2.0 || volume < 0 || volume > 1) {
    params.error = "tone must lie below half the rate and volume in 0..1";
    return false;
  }

  const std::uint32_t frames = std::uint32_t(rate * ms / 1000);
  const std::uint32_t fade = std::uint32_t(rate * fadeMs / 1000);
  const std::uint16_t blockAlign = std::uint16_t(channels * 2);
  const std::uint32_t dataSize = frames * blockAlign;
  constexpr double kPi = 3.14159265358979323846;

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
  for (std::uint32_t i = 0; i < frames; ++i) {
    double gain = volume;
    if (fade > 0 && i < fade) gain *= double(i) / fade;
    if (fade > 0 && frames - 1 - i < fade) gain *= double(frames - 1 - i) / fade;
    const double s = std::sin(2 * kPi * tone * i / rate) * gain;
    const auto sample = std::int16_t(std::lround(s * 32767));
    for (long c = 0; c < channels; ++c) w.I16(sample);
  }
  out = std::move(w.bytes());
  return true;
}

}  // namespace mkdata
