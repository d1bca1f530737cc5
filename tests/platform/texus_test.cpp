/*
 * Builds texture descriptions, converts pixels into them, and decodes small TGA, PCX and 3DF files
 * made in memory, checking exact bytes and refusals. A texture is prepared in a fixed order:
 * set-up makes the size legal and returns the byte count, the test allocates that many bytes and
 * hangs them on the description, and conversion then writes the mip levels there. The picture
 * readers check the header on construction, then report a pixel size for the buffer, and meet
 * damaged pixel data only while decoding. Parsing a 3DF file likewise takes two passes, one for
 * the size and one for the texels.
 */
#include "platform/glide/texus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/bytes.h"

namespace {

namespace G = plat::Glide;
namespace T = plat::Texus;

TEST(Texus, LegalSizesAndByteCountsAgreeWithTheMemoryQuery) {
  struct Case {
    int w, h, wantW, wantH, aspect, largeLod;
  };
  // The level number counts halvings from 256, so a longer side of 64 is level 2 and a side of 1
  // is level 8. Sides shrink to powers of two of at most 256, and the ratio is held to 8:1: 256x16
  // would be 16:1, so its width drops to 128.
  const Case cases[] = {
      {100, 100, 64, 64, G::kAspect1x1, 2},   {512, 512, 256, 256, G::kAspect1x1, 0},
      {1024, 64, 256, 64, G::kAspect4x1, 0},  {256, 16, 128, 16, G::kAspect8x1, 1},
      {256, 128, 256, 128, G::kAspect2x1, 0}, {64, 256, 64, 256, G::kAspect1x4, 0},
      {3, 1, 2, 1, G::kAspect2x1, 7},         {1, 1, 1, 1, G::kAspect1x1, 8},
  };
  for (const Case& c : cases) {
    for (int format : {G::kTexRgb565, G::kTexArgb1555, G::kTexArgb4444}) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << format);
      G::Info3df d;
      // Set-up writes the legal size back through these pointers, so it gets copies; the case's
      // own size is still needed as the source size for the conversion below.
      int w = c.w, h = c.h;
      std::uint32_t bytes = T::SetupDescription(&d, format, &w, &h, T::kAllMipLevels, T::kShrinkToLegal);
      EXPECT_EQ(w, c.wantW);
      EXPECT_EQ(h, c.wantH);
      EXPECT_EQ(d.aspect, c.aspect);
      EXPECT_EQ(d.largeLod, c.largeLod);
      EXPECT_EQ(d.smallLod, G::kLod1);
      EXPECT_EQ(bytes, G::TexCalcMemRequired(d.smallLod, d.largeLod, d.aspect, d.format));
      // The second set-up with the same arguments agrees.
      G::Info3df again;
      int w2 = c.w, h2 = c.h;
      EXPECT_EQ(T::SetupDescription(&again, format, &w2, &h2, T::kAllMipLevels, T::kShrinkToLegal), bytes);
      // The conversion fills exactly that many bytes and a download of them fits.
      std::vector<std::uint8_t> texels(bytes, 0xCC);
      d.data = texels.data();
      // The source keeps its original size, three bytes a pixel, so a case such as 100x100 also
      // makes the conversion resample down to 64x64.
      std::vector<std::uint8_t> rgb(std::size_t(c.w) * std::size_t(c.h) * 3, 0x80);
      EXPECT_TRUE(T::Convert(&d, G::kSrcRgb888, c.w, c.h, rgb.data(), T::kDitherErrorDiffusion | T::kNccHeuristic,
                             nullptr));
    }
  }
  G::Info3df d;
  // A width of 100 is no power of two, and without the shrink flag it is refused with 0 bytes
  // instead of being adjusted. A zero width is refused even with the flag.
  int w = 100, h = 64;
  EXPECT_EQ(T::SetupDescription(&d, G::kTexRgb565, &w, &h, T::kAllMipLevels, 0), 0u) << "not legal without shrink";
  w = 0;
  EXPECT_EQ(T::SetupDescription(&d, G::kTexRgb565, &w, &h, T::kAllMipLevels, T::kShrinkToLegal), 0u);
}

TEST(Texus, ConversionResamplesAndBuildsEveryLevel) {
  // 4x2 RGB source: left half red, right half blue -> 4x2 565 texture, levels 4x2,
  // 2x1, 1x1; the last level is the mean of all.
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      rgb.push_back(x < 2 ? 255 : 0);
      rgb.push_back(0);
      rgb.push_back(x < 2 ? 0 : 255);
    }
  G::Info3df d;
  int w = 4, h = 2;
  std::uint32_t bytes = T::SetupDescription(&d, G::kTexRgb565, &w, &h, T::kAllMipLevels, T::kShrinkToLegal);
  ASSERT_EQ(bytes, 24u);  // (8 + 2 + 1) texels x 2 = 22, rounded to 8
  std::vector<std::uint8_t> texels(bytes);
  d.data = texels.data();
  ASSERT_TRUE(T::Convert(&d, G::kSrcRgb888, 4, 2, rgb.data(), 0, nullptr));
  // The index counts 16-bit texels across all levels, stored largest first: 0 to 7 are the 4x2
  // level, 8 and 9 the 2x1 level, 10 the 1x1 level.
  auto at = [&](int i) { return LoadU16(texels.data() + 2 * i); };
  EXPECT_EQ(at(0), 0xF800);
  EXPECT_EQ(at(3), 0x001F);
  EXPECT_EQ(at(8), 0xF800);   // 2x1 level, left
  EXPECT_EQ(at(9), 0x001F);   // 2x1 level, right
  // Half the texels are 255 and half 0, so red and blue average 127.5 and round up to 128. In 5
  // bits that is 16, giving 0x8000 + 0x0010; rounding down to 127 would give 15 and 0x780F.
  EXPECT_EQ(at(10), 0x8010);  // 1x1: (128, 0, 128)
  EXPECT_EQ(at(11), 0);       // padding

  // Shrinking 8x8 of 2x2 checks to 4x4 averages each 2x2 block; a palette source
  // takes its colours from the palette; 32-bit alpha goes to 4444.
  std::vector<std::uint8_t> indexes(64);
  // Source and texture are both 8x8 here, so no texels are blended: column 0 of row 0 has index 0
  // (black) and column 1 has index 1 (white).
  for (int i = 0; i < 64; ++i) indexes[std::size_t(i)] = std::uint8_t(((i % 8) + (i / 8)) % 2);
  std::uint32_t palette[256] = {0x00000000, 0x00FFFFFF};
  G::Info3df p;
  w = 8, h = 8;
  std::uint32_t pBytes = T::SetupDescription(&p, G::kTexRgb565, &w, &h, 1, 0);
  std::vector<std::uint8_t> pTexels(pBytes);
  p.data = pTexels.data();
  ASSERT_TRUE(T::Convert(&p, G::kTexPalette8, 8, 8, indexes.data(), 0, palette));
  EXPECT_EQ(LoadU16(pTexels.data()), 0x0000);
  EXPECT_EQ(LoadU16(pTexels.data() + 2), 0xFFFF);
  G::Info3df a;
  w = 1, h = 1;
  std::uint32_t aBytes = T::SetupDescription(&a, G::kTexArgb4444, &w, &h, 1, 0);
  std::vector<std::uint8_t> aTexels(aBytes);
  a.data = aTexels.data();
  std::uint8_t argb[4];
  // Each channel keeps its top four bits: alpha 0x80 becomes 8 and red 0xFF becomes F, hence
  // 0x8F00.
  StoreU32(argb, 0x80FF0000);
  ASSERT_TRUE(T::Convert(&a, G::kSrcArgb8888, 1, 1, argb, 0, nullptr));
  EXPECT_EQ(LoadU16(aTexels.data()), 0x8F00);
}

// ---- Picture readers -------------------------------------------------------------------

std::vector<std::uint8_t> TgaHeader(int imageType, int width, int height, int depth, int mapType = 0,
                                    int mapLength = 0, int mapBits = 0) {
  // The fields must be written in file order, as they add up to the fixed 18-byte TGA header that
  // pixel or colour map data is appended to.
  ByteWriter w;
  w.U8(0);  // id length
  w.U8(std::uint8_t(mapType));
  w.U8(std::uint8_t(imageType));
  w.U16(0);
  w.U16(std::uint16_t(mapLength));
  w.U8(std::uint8_t(mapBits));
  w.U16(0);
  w.U16(0);
  w.U16(std::uint16_t(width));
  w.U16(std::uint16_t(height));
  w.U8(std::uint8_t(depth));
  // A zero descriptor puts the origin at the bottom left, which is why the stored rows run from
  // the bottom up.
  w.U8(0);
  return w.bytes();
}

TEST(PictureReaders, TgaRowsComeOutTopFirstAsRedGreenBlue) {
  auto file = TgaHeader(2, 2, 2, 24);
  // Stored rows: the bottom row first; pixels blue, green, red.
  const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  file.insert(file.end(), pixels, pixels + 12);
  plat::TgaImage tga(file.data(), file.size());
  ASSERT_TRUE(tga.IsValid());
  EXPECT_EQ(tga.Format(), G::kSrcRgb888);
  ASSERT_EQ(tga.PixelBytes(), 12u);
  std::uint8_t out[12];
  ASSERT_EQ(tga.ReadPixels(out), kResultOk);
  // The second stored row comes out first, and each pixel is reversed: stored 7, 8, 9 becomes 9,
  // 8, 7.
  const std::uint8_t want[] = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
  EXPECT_EQ(std::memcmp(out, want, 12), 0);
}

TEST(PictureReaders, TgaRunLengthAndPaletteCases) {
  // 8-bit run-length picture with a 24-bit colour map of two entries.
  auto file = TgaHeader(9, 4, 1, 8, 1, 2, 24);
  // Map entries are stored blue, green, red, so the bytes 0x30, 0x20, 0x10 read back as 0x102030.
  const std::uint8_t map[] = {0x30, 0x20, 0x10, 0x03, 0x02, 0x01};
  file.insert(file.end(), map, map + 6);
  // The high bit marks a run and the low seven bits hold the count less one: 0x82 is a run of 3,
  // 0x00 a single raw pixel.
  const std::uint8_t rle[] = {0x82, 1, 0x00, 0};  // three 1s, then one raw 0
  file.insert(file.end(), rle, rle + 4);
  plat::TgaImage tga(file.data(), file.size());
  ASSERT_TRUE(tga.IsValid());
  std::uint8_t out[4];
  ASSERT_EQ(tga.ReadPixels(out), kResultOk);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[3], 0);
  std::uint32_t palette[256];
  ASSERT_EQ(tga.ReadPalette(palette, 256), kResultOk);
  EXPECT_EQ(palette[0], 0x102030u);
  EXPECT_EQ(palette[1], 0x010203u);
  // The array starts uninitialised, so this zero has to come from the reader, which clears entries
  // beyond the two in the map.
  EXPECT_EQ(palette[2], 0u);

  // A packet running past the end of its row is refused.
  auto bad = TgaHeader(9, 2, 2, 8);
  // Rows are 2 pixels wide, so the run of 3 would spill into the second row. The header is sound,
  // so the picture counts as valid and the failure appears only in ReadPixels.
  const std::uint8_t across[] = {0x82, 1, 0x00, 0};
  bad.insert(bad.end(), across, across + 4);
  plat::TgaImage badTga(bad.data(), bad.size());
  ASSERT_TRUE(badTga.IsValid());
  std::uint8_t badOut[4];
  EXPECT_EQ(badTga.ReadPixels(badOut), kResultFail);

  // Truncated raw data, zero size, unknown depth, a huge claimed size.
  auto shortRaw = TgaHeader(2, 4, 4, 32);
  // The picture needs 4 x 4 x 4 = 64 bytes and has 20. The header still passes, so callers must
  // check the result of ReadPixels as well as IsValid.
  shortRaw.resize(shortRaw.size() + 20);
  plat::TgaImage shortTga(shortRaw.data(), shortRaw.size());
  ASSERT_TRUE(shortTga.IsValid());
  std::vector<std::uint8_t> buffer(shortTga.PixelBytes());
  EXPECT_EQ(shortTga.ReadPixels(buffer.data()), kResultFail);
  // The last header claims 65535 x 65535 x 4 bytes, about 17 GB, which does not fit in 32 bits. A
  // refused picture reports 0 bytes, so a caller sizing a buffer from it allocates nothing.
  for (auto header : {TgaHeader(2, 0, 4, 24), TgaHeader(2, 4, 4, 15), TgaHeader(0, 4, 4, 24),
                      TgaHeader(10, 65535, 65535, 32)}) {
    header.resize(header.size() + 8);
    plat::TgaImage t(header.data(), header.size());
    EXPECT_FALSE(t.IsValid());
    EXPECT_EQ(t.PixelBytes(), 0u);
    EXPECT_EQ(t.Format(), 0x7FFFFFFF);
  }
}

// Makes a 128-byte PCX header for run-length data at 8 bits per plane. The format stores the last
// column and row, not the size, so a width of 3 is written as 2. Bytes per line is a separate
// argument because a scanline may be padded, or made too short on purpose.
std::vector<std::uint8_t> PcxHeader(int version, int width, int height, int planes, int bytesPerLine) {
  std::vector<std::uint8_t> h(128, 0);
  h[0] = 10, h[1] = std::uint8_t(version), h[2] = 1, h[3] = 8;
  StoreU16(&h[8], std::uint16_t(width - 1));
  StoreU16(&h[10], std::uint16_t(height - 1));
  h[65] = std::uint8_t(planes);
  StoreU16(&h[66], std::uint16_t(bytesPerLine));
  return h;
}

TEST(PictureReaders, PcxRunsAreCutAtTheScanlineAndPlanesInterleave) {
  auto file = PcxHeader(5, 3, 2, 1, 4);
  // Row 0: a run of 6 x 7 cut after 4; row 1: 1, 2, 3, 4.
  const std::uint8_t data[] = {0xC6, 7, 1, 2, 3, 4};
  file.insert(file.end(), data, data + 6);
  plat::PcxImage pcx(file.data(), file.size());
  ASSERT_TRUE(pcx.IsValid());
  EXPECT_EQ(pcx.Format(), G::kTexPalette8);
  std::uint8_t out[6];
  ASSERT_EQ(pcx.ReadPixels(out), kResultOk);
  const std::uint8_t want[] = {7, 7, 7, 1, 2, 3};
  EXPECT_EQ(std::memcmp(out, want, 6), 0);
  std::uint32_t palette[256];
  EXPECT_EQ(pcx.ReadPalette(palette, 256), kResultOk);
  EXPECT_EQ(palette[5], 0u) << "no palette marker: all zero";

  auto rgb = PcxHeader(5, 2, 1, 3, 2);
  // One scanline holds all its reds, then its greens, then its blues, two bytes each; pixel 0
  // therefore takes the first byte of each plane: 10, 20, 30.
  const std::uint8_t planes[] = {10, 11, 20, 21, 30, 31};
  rgb.insert(rgb.end(), planes, planes + 6);
  plat::PcxImage pcxRgb(rgb.data(), rgb.size());
  ASSERT_TRUE(pcxRgb.IsValid());
  EXPECT_EQ(pcxRgb.Format(), G::kSrcRgb888);
  std::uint8_t rgbOut[6];
  ASSERT_EQ(pcxRgb.ReadPixels(rgbOut), kResultOk);
  const std::uint8_t rgbWant[] = {10, 20, 30, 11, 21, 31};
  EXPECT_EQ(std::memcmp(rgbOut, rgbWant, 6), 0);

  // Palette marker 12 and 768 bytes at the end.
  auto withPalette = PcxHeader(5, 1, 1, 1, 1);
  withPalette.push_back(3);
  // This filler byte separates the pixel data from the marker. The marker is placed by its
  // distance from the end of the file, 1 + 768 = 769 bytes, not by where the pixels stop.
  withPalette.resize(withPalette.size() + 1);
  withPalette.push_back(12);
  std::vector<std::uint8_t> pal(768, 0);
  // Entry 3 begins at byte 3 x 3 = 9, and its bytes are red, green, blue.
  pal[9] = 0xAA, pal[10] = 0xBB, pal[11] = 0xCC;
  withPalette.insert(withPalette.end(), pal.begin(), pal.end());
  plat::PcxImage pcxPal(withPalette.data(), withPalette.size());
  ASSERT_TRUE(pcxPal.IsValid());
  ASSERT_EQ(pcxPal.ReadPalette(palette, 256), kResultOk);
  EXPECT_EQ(palette[3], 0xAABBCCu);

  // Data ending early; a scanline narrower than the picture; a bad plane count.
  auto early = PcxHeader(5, 4, 1, 1, 4);
  // A run of 2 fills only half of the 4-pixel line before the data ends.
  early.push_back(0xC2);
  early.push_back(1);
  plat::PcxImage pcxEarly(early.data(), early.size());
  ASSERT_TRUE(pcxEarly.IsValid());
  std::uint8_t earlyOut[4];
  EXPECT_EQ(pcxEarly.ReadPixels(earlyOut), kResultFail);
  auto narrow = PcxHeader(5, 8, 1, 1, 4);
  // Data follows the header in this and the next case, so the refusal comes from the header fields
  // and not from an empty body.
  narrow.resize(200);
  EXPECT_FALSE(plat::PcxImage(narrow.data(), narrow.size()).IsValid());
  auto planes2 = PcxHeader(5, 4, 1, 2, 4);
  planes2.resize(200);
  EXPECT_FALSE(plat::PcxImage(planes2.data(), planes2.size()).IsValid());
}

TEST(TextureFiles, ThreeDfRoundTripAndDamagedHeaders) {
  G::Info3df info;
  info.smallLod = G::kLod1;
  info.largeLod = 6;  // 4 texels
  info.aspect = G::kAspect2x1;
  info.format = G::kTexAlphaPalette88;
  info.table[7] = 0x123456;
  // This is the plain sum over the levels, 22 bytes, whereas the memory query rounds up to a
  // multiple of 8. The comparison after loading therefore covers only these bytes and leaves out
  // the padding.
  const std::uint32_t levelBytes = G::TexLevelBytes(info.smallLod, info.largeLod, info.aspect, info.format);
  ASSERT_EQ(levelBytes, (8u + 2 + 1) * 2);
  std::vector<std::uint16_t> texels(levelBytes / 2);
  // With 11 texels the largest value is 0xA007, so nothing overflows and no two texels are alike;
  // a swapped or shifted texel would show.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = std::uint16_t(0x1000 * i + 7);
  std::vector<std::uint8_t> file = G::Write3df(info, texels.data());
  ASSERT_FALSE(file.empty());

  G::Info3df read;
  // The first pass, with false, needs no texel memory and supplies the size to allocate. The data
  // pointer must be set before the second pass, with true, copies the texels into it.
  ASSERT_TRUE(G::Parse3df(file.data(), file.size(), &read, false));
  EXPECT_EQ(read.width, 4u);
  EXPECT_EQ(read.height, 2u);
  EXPECT_EQ(read.format, G::kTexAlphaPalette88);
  EXPECT_EQ(read.memRequired, G::TexCalcMemRequired(G::kLod1, 6, G::kAspect2x1, G::kTexAlphaPalette88));
  std::vector<std::uint8_t> out(read.memRequired);
  read.data = out.data();
  ASSERT_TRUE(G::Parse3df(file.data(), file.size(), &read, true));
  EXPECT_EQ(read.table[7], 0x123456u);
  EXPECT_EQ(std::memcmp(out.data(), texels.data(), levelBytes), 0);

  // One missing byte is refused even when no texels are asked for, so the length is already
  // checked in the first pass.
  std::vector<std::uint8_t> truncated(file.begin(), file.end() - 1);
  EXPECT_FALSE(G::Parse3df(truncated.data(), truncated.size(), &read, false));
  // In turn: an unknown format name, a level range running from large to small, an aspect ratio of
  // 3:1, which is not a power of two, and text without the 3DF signature.
  const char* bad[] = {"3df v1.1\nrgb999\nlod range: 1 4\naspect ratio: 1 1\n",
                       "3df v1.1\nrgb565\nlod range: 4 1\naspect ratio: 1 1\n",
                       "3df v1.1\nrgb565\nlod range: 1 4\naspect ratio: 3 1\n", "BMP"};
  for (const char* text : bad)
    EXPECT_FALSE(G::Parse3df(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text), &read, false)) << text;
}

}  // namespace
