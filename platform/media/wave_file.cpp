/*
 * Finds the format and samples of a PCM wave file, and builds such a file from raw samples. The
 * parser copies no sample data: it checks the outer header, walks the chunks, checks the format
 * against the frame size, and fills the result only after the last check has passed. The writer
 * puts a 44-byte header before the whole frames.
 */
#include "platform/media/wave_file.h"

#include <cstring>

#include "common/bytes.h"

namespace plat {
namespace {

constexpr std::uint16_t kWaveFormatPcm = 1;

bool IdIs(std::span<const std::uint8_t> id, const char* text) {
  return id.size() == 4 && std::memcmp(id.data(), text, 4) == 0;
}

Result Refuse(std::string* error, const char* reason) {
  if (error) *error = reason;
  return kResultBadFileData;
}

}  // namespace

Result ParseWave(std::span<const std::uint8_t> file, WaveInfo* info, std::string* error) {
  if (!info) return kResultBadArgument;
  ByteReader header(file);
  const auto riff = header.Span(4);
  const std::uint32_t riffSize = header.U32();
  const auto wave = header.Span(4);
  if (!header.ok() || !IdIs(riff, "RIFF") || !IdIs(wave, "WAVE")) return Refuse(error, "not a RIFF WAVE file");
  // The 12 header bytes already read keep file.size() - 8 from wrapping. A 48-byte file may state
  // a length of 4 to 40.
  if (riffSize < 4 || riffSize > file.size() - 8) return Refuse(error, "RIFF length runs past the file");

  // Chunks lie between byte 12 and the end of the RIFF chunk.
  ByteReader chunks(file.data(), std::size_t(riffSize) + 8);
  chunks.Seek(12);
  bool haveFormat = false, haveData = false;
  std::uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
  std::uint32_t rate = 0;
  std::size_t dataOffset = 0, dataBytes = 0;
  // Format and data may come in either order. The first of each counts, and nothing after the
  // second one found is looked at.
  while (chunks.remaining() >= 8 && !(haveFormat && haveData)) {
    const auto id = chunks.Span(4);
    const std::uint32_t length = chunks.U32();
    if (length > chunks.remaining()) return Refuse(error, "chunk runs past the file");
    const std::size_t body = chunks.position();
    if (IdIs(id, "fmt ") && !haveFormat) {
      // 14 bytes reach through the frame size. With no sample size given, 4-byte frames of 2
      // channels make 4 * 8 / 2 = 16 bits.
      if (length < 14) return Refuse(error, "format chunk too short");
      ByteReader fmt(file.data() + body, length);
      tag = fmt.U16();
      channels = fmt.U16();
      rate = fmt.U32();
      fmt.U32();  // bytes per second: derived, not trusted
      blockAlign = fmt.U16();
      // A 14-byte format record has no sample size: it follows from the frame size.
      bits = length >= 16 ? fmt.U16() : (channels ? std::uint16_t(blockAlign * 8 / channels) : 0);
      haveFormat = true;
    } else if (IdIs(id, "data") && !haveData) {
      dataOffset = body;
      dataBytes = length;
      haveData = true;
    }
    chunks.Skip(length);
    if (length & 1) chunks.Skip(chunks.remaining() ? 1 : 0);  // pad byte; a last one may be missing
  }
  if (!haveFormat) return Refuse(error, "no format chunk");
  if (!haveData) return Refuse(error, "no data chunk");
  if (tag != kWaveFormatPcm) return Refuse(error, "not PCM");
  const SoundFormat format{rate, channels, bits};
  if (!format.Valid()) return Refuse(error, "unsupported PCM format");
  if (blockAlign != format.FrameBytes()) return Refuse(error, "frame size does not match the format");
  // Rounds down: 10 bytes in 4-byte frames are 2 frames, so dataBytes below becomes 8.
  const std::size_t frames = dataBytes / format.FrameBytes();
  if (frames == 0) return Refuse(error, "empty data chunk");

  info->format = format;
  info->dataOffset = dataOffset;
  info->frames = frames;
  info->dataBytes = frames * format.FrameBytes();
  return kResultOk;
}

std::vector<std::uint8_t> BuildWave(const SoundFormat& format, std::span<const std::uint8_t> pcm) {
  const std::uint32_t frameBytes = format.FrameBytes() ? format.FrameBytes() : 1;
  const std::size_t dataBytes = pcm.size() / frameBytes * frameBytes;
  ByteWriter w;
  w.Text("RIFF");
  // Counts what follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data header,
  // then data and pad. Five bytes of 8-bit mono give 42, while the data length stays 5.
  w.U32(std::uint32_t(36 + dataBytes + (dataBytes & 1)));
  w.Text("WAVE");
  w.Text("fmt ");
  w.U32(16);
  w.U16(kWaveFormatPcm);
  w.U16(format.channels);
  w.U32(format.rate);
  w.U32(format.rate * frameBytes);
  w.U16(std::uint16_t(frameBytes));
  w.U16(format.bits);
  w.Text("data");
  w.U32(std::uint32_t(dataBytes));
  w.Bytes(pcm.data(), dataBytes);
  if (dataBytes & 1) w.U8(0);
  return std::move(w.bytes());
}

}  // namespace plat
