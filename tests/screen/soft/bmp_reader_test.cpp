/*
 * Checks the BMP reader's result codes and the texture records it fills, using pictures encoded in
 * memory. The tests build a picture, turn it into file bytes and damage or patch those bytes where
 * a case needs it. The reader then gets them directly or through a file in a temporary folder. A
 * reader is initialised before it loads, and pixels are compared with the source picture, whose
 * row zero is the top one.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/bytes.h"
#include "tests/screen/soft/soft_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

using softtest::Picture8;

std::vector<std::uint8_t> Bytes(const BmpPicture& p) { return EncodeBmp(p); }

// The reader is local, so only the result code outlives the call; tests that look at pixels keep a
// reader of their own.
int Load(const std::vector<std::uint8_t>& bytes) {
  BmpReader reader;
  BmpReaderInit(&reader);
  return BmpReaderLoadBytes(&reader, bytes.data(), bytes.size());
}

TEST(BmpReader, ResultCodes) {
  auto plain = [](int w, int h) { return Picture8(w, h, [](int x, int y) { return x + y; }); };
  BmpPicture rgb = plain(64, 32);
  rgb.Resize(64, 32, 24);
  BmpPicture rle = plain(64, 32);
  // Only the compression field changes, so this case differs from the plain 64 x 32 picture in the
  // header alone.
  rle.compression = 1;
  std::vector<std::uint8_t> shortHeader = Bytes(plain(64, 32));
  shortHeader.resize(30);
  std::vector<std::uint8_t> shortTable = Bytes(plain(64, 32));
  // 54 header bytes and 500 of the colour table's 1024.
  shortTable.resize(54 + 500);
  std::vector<std::uint8_t> shortPixels = Bytes(plain(64, 32));
  // Leaves 1983 of the 2048 pixel bytes: 30 whole rows and 63 bytes of the next.
  shortPixels.resize(shortPixels.size() - 65);
  // Sizes written into the header that the file does not have.
  auto withSize = [&](std::int32_t w, std::int32_t h) {
    // Only 16 pixel bytes follow the header, whatever size is patched in. 4096 x 4096 has
    // acceptable sides and so fails on length, while 65536 x 65536, whose product wraps to 0 in 32
    // bits, must be refused for its size.
    auto b = Bytes(plain(4, 4));
    StoreU32(b.data() + 18, std::uint32_t(w));
    StoreU32(b.data() + 22, std::uint32_t(h));
    return b;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int expected;
  } cases[] = {
      {"64x32 8-bit", Bytes(plain(64, 32)), kBmpLoaded},
      {"1x1", Bytes(plain(1, 1)), kBmpLoaded},
      {"48x32", Bytes(plain(48, 32)), kBmpNotSupported},
      {"64x48", Bytes(plain(64, 48)), kBmpNotSupported},
      {"24-bit", Bytes(rgb), kBmpNotSupported},
      {"RLE", Bytes(rle), kBmpCompressed},
      {"header cut", shortHeader, kBmpTooShort},
      {"colour table cut", shortTable, kBmpTooShort},
      {"pixels cut", shortPixels, kBmpTooShort},
      {"empty", {}, kBmpTooShort},
      {"width 0", withSize(0, 4), kBmpNotSupported},
      {"negative width", withSize(-4, 4), kBmpNotSupported},
      {"height 0", withSize(4, 0), kBmpNotSupported},
      {"65536 x 65536", withSize(65536, 65536), kBmpNotSupported},
      {"height INT_MIN", withSize(4, INT_MIN), kBmpNotSupported},
      {"claims 4096 x 4096", withSize(4096, 4096), kBmpTooShort},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.bytes), c.expected) << c.name;
}

TEST(BmpReader, MissingFileIsNotOpened) {
  testsupport::TempFolder folder;
  BmpReader reader;
  BmpReaderInit(&reader);
  EXPECT_EQ(BmpReaderLoad(&reader, folder.str() + "/nothing.bmp"), kBmpNotOpened);
  EXPECT_EQ(BmpReaderTextureObject(&reader)->complete, 0);
}

TEST(BmpReader, FillsTheTextureRecordsWithRowZeroAtTheTop) {
  testsupport::TempFolder folder;
  // The rows differ, so a flipped picture shows: the first pixel is 0 at the top but 217 (31 * 7)
  // in the bottom row.
  const auto picture = Picture8(64, 32, [](int x, int y) { return (x * 3 + y * 7) & 255; });
  const auto bytes = EncodeBmp(picture);
  const std::string path = folder.Write("Tex.bmp", std::string(bytes.begin(), bytes.end()));
  BmpReader reader;
  BmpReaderInit(&reader);
  ASSERT_EQ(BmpReaderLoad(&reader, path), kBmpLoaded);
  const TextureObject* object = BmpReaderTextureObject(&reader);
  EXPECT_EQ(object->complete, 1);
  EXPECT_EQ(object->wrapS, kGlRepeat);
  EXPECT_EQ(object->minFilter, kGlNearest);
  ASSERT_NE(object->level, nullptr);
  EXPECT_EQ(object->level->format, kGlColorIndex);
  EXPECT_EQ(object->level->width, 64);
  EXPECT_EQ(object->level->height, 32);
  EXPECT_EQ(object->level->log2Width, 6);
  EXPECT_EQ(object->level->log2Height, 5);
  EXPECT_EQ(std::vector<std::uint8_t>(object->level->pixels, object->level->pixels + 64 * 32), picture.pixels);
}

TEST(BmpReader, TopDownAndBottomUpFilesGiveTheSamePixels) {
  auto picture = Picture8(64, 64, [](int x, int y) { return (x ^ (y * 5)) & 255; });
  auto bottomUp = softtest::Texture(picture);
  picture.topDown = true;
  auto topDown = softtest::Texture(picture);
  EXPECT_EQ(topDown->height, 64);
  EXPECT_EQ(0, std::memcmp(topDown->level.pixels, bottomUp->level.pixels, 64 * 64));
  // Equal buffers could both be upside down; this pixel is 1 in the top row and 58 in the bottom
  // one.
  EXPECT_EQ(topDown->level.pixels[1], picture.pixels[1]);
}

TEST(BmpReader, SkipsTheFillBytesOfNarrowRows) {
  // 2 pixels a row, filled to 4 bytes: every row is followed by 2 bytes that are not pixels.
  const auto picture = Picture8(2, 4, [](int x, int y) { return 10 * y + x + 1; });
  auto bytes = EncodeBmp(picture);
  for (int row = 0; row < 4; ++row) {
    // Pixel data starts at 1078, after 54 header bytes and 256 table entries of 4 bytes. The
    // pixels run from 1 to 32, so a stray 0xEE cannot pass for one.
    bytes[1078 + row * 4 + 2] = 0xEE;
    bytes[1078 + row * 4 + 3] = 0xEE;
  }
  BmpReader reader;
  BmpReaderInit(&reader);
  ASSERT_EQ(BmpReaderLoadBytes(&reader, bytes.data(), bytes.size()), kBmpLoaded);
  EXPECT_EQ(std::vector<std::uint8_t>(reader.level.pixels, reader.level.pixels + 8), picture.pixels);
}

}  // namespace
