// Reading and writing PCM wave files (RIFF "WAVE" with a "fmt " and a "data" chunk).
//
// The reader checks every length against the file: a RIFF or chunk length that runs
// past the file, a missing or short format chunk, a format other than 8- or 16-bit
// PCM in one or two channels, or an empty data chunk refuse the file with
// kResultBadFileData. Nothing is read outside the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/media/sound.h"

namespace plat {

struct WaveInfo {
  SoundFormat format;
  std::size_t dataOffset = 0;  // first byte of the sample data in the file
  std::size_t dataBytes = 0;   // a whole number of frames, at least one
  std::size_t frames = 0;
};

// Parses a whole wave file. On failure `info` is untouched and, when `error` is
// given, it receives a short reason ("data chunk runs past the file", ...).
Result ParseWave(std::span<const std::uint8_t> file, WaveInfo* info, std::string* error = nullptr);

// A canonical wave file of the given PCM data (a trailing partial frame dropped).
std::vector<std::uint8_t> BuildWave(const SoundFormat& format, std::span<const std::uint8_t> pcm);

}  // namespace plat
