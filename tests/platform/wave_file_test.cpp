// The wave file reader: good files in their forms, damaged ones refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "platform/media/wave_file.h"

namespace {

using plat::SoundFormat;
using plat::WaveInfo;

// Steps of 7 wrap at 256 and give 256 different bytes before repeating, so data read from a
// slightly wrong offset doesn't match.
std::vector<std::uint8_t> Pcm(std::size_t n) {
  std::vector<std::uint8_t> pcm(n);
  for (std::size_t i = 0; i < n; ++i) pcm[i] = std::uint8_t(i * 7);
  return pcm;
}

// A wave file built chunk by chunk, for files the writer would never make.
struct Chunk {
  std::string id;
  std::vector<std::uint8_t> body;
  // When not negative, this is written as the chunk's length while the body keeps its real size,
  // which lets a header claim more than is there.
  std::int64_t lengthOverride = -1;
};
// The length at offset 4 is written as 0 and patched once the size is known. It leaves out the 8
// bytes of "RIFF" and of itself, unless riffOverride replaces it.
std::vector<std::uint8_t> Riff(const std::vector<Chunk>& chunks, std::int64_t riffOverride = -1) {
  ByteWriter w;
  w.Text("RIFF");
  w.U32(0);
  w.Text("WAVE");
  for (const Chunk& c : chunks) {
    w.Text(c.id);
    w.U32(c.lengthOverride >= 0 ? std::uint32_t(c.lengthOverride) : std::uint32_t(c.body.size()));
    w.Bytes(c.body.data(), c.body.size());
    // Chunks start at even offsets, and the pad byte isn't counted in the length: a body of 5
    // bytes says 5 and takes up 6.
    if (c.body.size() & 1) w.U8(0);
  }
  w.PatchU32(4, riffOverride >= 0 ? std::uint32_t(riffOverride) : std::uint32_t(w.size() - 8));
  return std::move(w.bytes());
}
// Builds the full 16 bytes, then cuts or zero-fills them to length: 14 drops the sample size, and
// 12 the frame size as well. A negative align means the frame size that fits the other values.
std::vector<std::uint8_t> Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                              std::size_t length = 16, std::int32_t align = -1) {
  ByteWriter w;
  w.U16(tag);
  w.U16(channels);
  w.U32(rate);
  w.U32(rate * channels * bits / 8);
  w.U16(align >= 0 ? std::uint16_t(align) : std::uint16_t(channels * bits / 8));
  w.U16(bits);
  auto b = std::move(w.bytes());
  b.resize(length, 0);
  return b;
}

TEST(WaveFileTest, WrittenFileReadsBack) {
  const SoundFormat format{22050, 2, 16};
  // 403 bytes at 4 bytes a frame are 100 whole frames and 3 bytes over.
  const auto pcm = Pcm(4 * 100 + 3);  // a partial frame at the end is dropped
  const auto file = plat::BuildWave(format, pcm);
  WaveInfo info;
  ASSERT_EQ(plat::ParseWave(file, &info), kResultOk);
  EXPECT_EQ(info.format, format);
  EXPECT_EQ(info.frames, 100u);
  EXPECT_EQ(info.dataBytes, 400u);
  EXPECT_EQ(0, std::memcmp(file.data() + info.dataOffset, pcm.data(), 400));
}

TEST(WaveFileTest, OtherChunksOddLengthsAndShortFormatAreRead) {
  // A 14-byte format record (no sample size: it follows from the frame size), an
  // odd-length chunk before the data, and chunks after it.
  auto fmt14 = Fmt(1, 1, 11025, 8, 14);
  // The bodies of 5 and 3 bytes are each followed by a pad byte; a reader that didn't skip it
  // would look for the next chunk one byte early. With one channel and a frame size of 1, the
  // sample size comes out as 8 bits.
  const auto file = Riff({{"LIST", Pcm(5)}, {"fmt ", fmt14}, {"junk", Pcm(3)}, {"data", Pcm(9)}, {"cue ", Pcm(4)}});
  WaveInfo info;
  std::string error;
  ASSERT_EQ(plat::ParseWave(file, &info, &error), kResultOk) << error;
  EXPECT_EQ(info.format, (SoundFormat{11025, 1, 8}));
  EXPECT_EQ(info.frames, 9u);
}

TEST(WaveFileTest, DamagedFilesAreRefused) {
  const auto good = Fmt(1, 1, 22050, 16);
  // Each file has one thing wrong. The length 0xFFFFFFF0 also tests for overflow: added to the
  // body's offset 20 in 32 bits it would wrap to 4 and seem to fit. The sum 4 + 8 + 16 + 8 + 4
  // ends the RIFF halfway through the 8 data bytes, although the file itself holds them all.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  } cases[] = {
      {"empty", {}},
      {"header cut short", {'R', 'I', 'F', 'F', 4, 0, 0}},
      {"not RIFF", [&] { auto f = Riff({{"fmt ", good}, {"data", Pcm(4)}}); f[0] = 'X'; return f; }()},
      {"not WAVE", [&] { auto f = Riff({{"fmt ", good}, {"data", Pcm(4)}}); f[8] = 'X'; return f; }()},
      {"RIFF length past the file", Riff({{"fmt ", good}, {"data", Pcm(4)}}, 1000)},
      {"data length past the file", Riff({{"fmt ", good}, {"data", Pcm(4), 5000}})},
      {"format length past the file", Riff({{"fmt ", good, 0xFFFFFFF0}})},
      {"RIFF length under WAVE", Riff({{"fmt ", good}, {"data", Pcm(8)}}, 2)},
      {"data outside the RIFF length", Riff({{"fmt ", good}, {"data", Pcm(8)}}, 4 + 8 + 16 + 8 + 4)},
      {"no format chunk", Riff({{"data", Pcm(8)}})},
      {"no data chunk", Riff({{"fmt ", good}})},
      {"format too short", Riff({{"fmt ", Fmt(1, 1, 22050, 16, 12)}, {"data", Pcm(8)}})},
      {"not PCM", Riff({{"fmt ", Fmt(3, 1, 22050, 32)}, {"data", Pcm(8)}})},
      {"24-bit", Riff({{"fmt ", Fmt(1, 1, 22050, 24)}, {"data", Pcm(9)}})},
      {"three channels", Riff({{"fmt ", Fmt(1, 3, 22050, 16)}, {"data", Pcm(12)}})},
      {"zero rate", Riff({{"fmt ", Fmt(1, 1, 0, 16)}, {"data", Pcm(8)}})},
      {"frame size wrong", Riff({{"fmt ", Fmt(1, 2, 22050, 16, 16, 2)}, {"data", Pcm(8)}})},
      {"zero-length data", Riff({{"fmt ", good}, {"data", {}}})},
      {"data under one frame", Riff({{"fmt ", Fmt(1, 2, 22050, 16)}, {"data", Pcm(3)}})},
  };
  for (const Case& c : cases) {
    WaveInfo info;
    // A marker no parse would leave by chance: a refused file must not change the caller's info,
    // even when its format chunk was good.
    info.frames = 77;
    std::string error;
    EXPECT_EQ(plat::ParseWave(c.file, &info, &error), kResultBadFileData) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(info.frames, 77u) << c.name;  // untouched
  }
}

}  // namespace
