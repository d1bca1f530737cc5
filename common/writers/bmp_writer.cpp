/*
 * Turns a picture held in memory into the bytes of a BMP file: file header, info header, colour
 * table, then padded pixel rows. Resize must size the pixel buffer before SetRgb writes into it,
 * and EncodeBmp only reads the picture.
 */
#include "common/writers/bmp_writer.h"

#include "common/bytes.h"

void BmpPicture::Resize(int w, int h, int bits) {
  width = w;
  height = h;
  bitsPerPixel = bits;
  // Depths other than 24 get one byte per pixel, the same choice EncodeBmp makes.
  pixels.assign(std::size_t(w) * h * (bits == 24 ? 3 : 1), 0);
}

void BmpPicture::SetRgb(int x, int y, std::uint32_t rgb) {
  // Needs a buffer sized for 24 bits and a point inside the picture; neither is checked.
  std::uint8_t* p = pixels.data() + (std::size_t(y) * width + x) * 3;
  p[0] = std::uint8_t(rgb);
  p[1] = std::uint8_t(rgb >> 8);
  p[2] = std::uint8_t(rgb >> 16);
}

std::vector<std::uint8_t> EncodeBmp(const BmpPicture& picture) {
  const int bytesPerPixel = picture.bitsPerPixel == 24 ? 3 : 1;
  // Rounds up to a multiple of 4: five 24-bit pixels take 15 bytes, stored as 16.
  const std::size_t rowBytes = (std::size_t(picture.width) * bytesPerPixel + 3) & ~std::size_t(3);
  const int tableEntries = picture.bitsPerPixel == 24 ? 0 : picture.paletteEntries;
  // With 256 table entries the pixels start at 14 + 40 + 1024 = 1078.
  const std::uint32_t pixelOffset = 14 + 40 + 4 * std::uint32_t(tableEntries);
  const std::size_t imageBytes = rowBytes * picture.height;

  ByteWriter out;
  out.U8('B');
  out.U8('M');
  out.U32(std::uint32_t(pixelOffset + imageBytes));
  out.U32(0);
  out.U32(pixelOffset);
  out.U32(40);
  out.I32(picture.width);
  out.I32(picture.topDown ? -picture.height : picture.height);
  out.U16(1);
  out.U16(std::uint16_t(picture.bitsPerPixel));
  out.U32(picture.compression);
  out.U32(std::uint32_t(imageBytes));
  out.U32(2835);  // 72 dots per inch
  out.U32(2835);
  out.U32(picture.colorsUsed);
  out.U32(0);
  for (int i = 0; i < tableEntries; ++i) {
    // The mask wraps the index, so more than 256 entries repeat the table instead of reading
    // beyond it.
    const std::uint32_t c = picture.palette[std::size_t(i) & 255];
    out.U8(std::uint8_t(c));
    out.U8(std::uint8_t(c >> 8));
    out.U8(std::uint8_t(c >> 16));
    out.U8(0);
  }
  const std::size_t pixelRow = std::size_t(picture.width) * bytesPerPixel;
  for (int i = 0; i < picture.height; ++i) {
    const int y = picture.topDown ? i : picture.height - 1 - i;
    const std::size_t at = std::size_t(y) * pixelRow;
    // A row the buffer does not fully hold is written as zeros, keeping the file as long as its
    // header says.
    if (at + pixelRow <= picture.pixels.size())
      out.Bytes(picture.pixels.data() + at, pixelRow);
    else
      out.Zeros(pixelRow);
    out.Zeros(rowBytes - pixelRow);
  }
  return std::move(out.bytes());
}
