// The game's music CD: a manifest naming the disc and one wave file per track, each
// exactly as long as the game's table of track lengths says, so that the music
// recognises the disc. The tracks are short generated tunes: an arpeggio over a bass
// note, in a key of its own per track.
#include <cmath>

#include "common/bytes.h"
#include "game/core/sound/music_disc.h"
#include "platform/media/cd_audio.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The length of a table entry in CD frames (1/75 s).
std::uint64_t CdFrames(std::uint32_t msf) {
  return (std::uint64_t(msf & 0xFF) * 60 + ((msf >> 8) & 0xFF)) * plat::kCdFramesPerSecond + ((msf >> 16) & 0xFF);
}

double NoteHz(double rootHz, int semitones) { return rootHz * std::pow(2.0, semitones / 12.0); }

}  // namespace

bool GenerateCdManifest(Params& params, std::vector<std::uint8_t>& out) {
  plat::DiscManifest manifest;
  manifest.identity = params.Text("identity", "");
  manifest.trackCount = int(params.Integer("tracks", kGameDiscTrackCount, 1, plat::kCdMaxTracks));
  if (!params.error.empty()) return false;
  const std::string text = "# The game's music CD.\n" + plat::BuildDiscManifest(manifest);
  plat::DiscManifest check;
  std::string error;
  if (plat::ParseDiscManifest(text, &check, &error) != kResultOk) {
    params.error = error;
    return false;
  }
  out.assign(text.begin(), text.end());
  return true;
}

bool GenerateCdTrack(Params& params, std::vector<std::uint8_t>& out) {
  const long track = params.Integer("track", 1, 1, kGameDiscTrackCount);
  const long rate = params.Integer("rate", 11025, 7500, 44100);
  const double volume = params.Number("volume", 0.35);
  const long beatMs = params.Integer("beat_ms", 250, 50, 2000);
  if (!params.error.empty()) return false;
  if (rate % plat::kCdFramesPerSecond != 0) {
    params.error = "rate must be a multiple of 75, so that the track is exactly as long as the table says";
    return false;
  }
  if (volume <= 0 || volume > 1) {
    params.error = "volume must lie in 0..1";
    return false;
  }

  const std::uint64_t frames = CdFrames(GameDiscTrackTable[track - 1]) * std::uint64_t(rate) / plat::kCdFramesPerSecond;
  const std::uint32_t dataSize = std::uint32_t(frames);  // 8-bit mono: a byte per frame

  // Each track its own key (a fifth apart round the circle) and its own figure.
  static const int kFigures[4][8] = {
      {0, 4, 7, 12, 7, 4, 0, 7}, {0, 3, 7, 10, 12, 10, 7, 3}, {0, 7, 12, 14, 12, 7, 5, 4}, {0, 5, 9, 12, 9, 5, 2, 7}};
  const double root = NoteHz(196.0, int((track - 1) * 7 % 12));
  const int* figure = kFigures[(track - 1) % 4];
  const std::uint64_t beat = std::uint64_t(rate) * std::uint64_t(beatMs) / 1000;
  const std::uint64_t fade = std::uint64_t(rate) / 50;  // 20 ms at both ends: no clicks

  ByteWriter w;
  w.Text("RIFF");
  w.U32(36 + dataSize + (dataSize & 1));
  w.Text("WAVE");
  w.Text("fmt ");
  w.U32(16);
  w.U16(1);  // PCM
  w.U16(1);  // mono
  w.U32(std::uint32_t(rate));
  w.U32(std::uint32_t(rate));
  w.U16(1);
  w.U16(8);
  w.Text("data");
  w.U32(dataSize);
  for (std::uint64_t i = 0; i < frames; ++i) {
    const std::uint64_t note = i / beat;
    const double t = double(i % beat) / rate;  // time into the note
    const double lead = NoteHz(root * 2, figure[note % 8]);
    const double bass = NoteHz(root / 2, (note / 8) % 2 ? 5 : 0);
    const double time = double(i) / rate;
    double s = std::exp(-t * 6.0) * (std::sin(2 * kPi * lead * time) + 0.3 * std::sin(4 * kPi * lead * time));
    s += 0.6 * std::sin(2 * kPi * bass * time);
    double gain = volume / 1.9;
    if (i < fade) gain *= double(i) / double(fade);
    if (frames - 1 - i < fade) gain *= double(frames - 1 - i) / double(fade);
    const long sample = std::lround(128.0 + s * gain * 127.0);
    w.U8(std::uint8_t(sample < 0 ? 0 : sample > 255 ? 255 : sample));
  }
  if (dataSize & 1) w.U8(128);  // chunks keep an even length
  out = std::move(w.bytes());
  return true;
}

}  // namespace mkdata
