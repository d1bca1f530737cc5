// Pictures for the menu display's tests (and their screenshots to look at), written into a test's folder: a two-tone
// background, a sprite with a cyan keyed hole, a cursor of solid cells and a parts
// picture whose indicator cells each have a colour of their own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/writers/bmp_writer.h"
#include "platform/display/window.h"
#include "tests/support/temp_folder.h"

namespace menutest {

inline constexpr std::uint32_t kCyan = 0x00FFFF;
inline constexpr std::uint32_t kBackTop = 0x204080, kBackBottom = 0x802010;
inline constexpr std::uint32_t kSprite = 0xF0D020;
inline constexpr std::uint32_t kCursor = 0xF8F8F8;
// The lit cells at x 280, 294, 308, 322, 336 (rows 1..14) and the dark cell at 336
// (rows 15..28) of the parts picture.
inline constexpr std::uint32_t kLit[5] = {0x100800, 0x301800, 0x502800, 0x703800, 0x904800};
inline constexpr std::uint32_t kDark = 0x081018;

inline std::string WritePicture(const testsupport::TempFolder& folder, const std::string& name, const BmpPicture& p) {
  const auto bytes = EncodeBmp(p);
  return folder.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline BmpPicture Rgb(int width, int height, std::uint32_t (*colour)(int x, int y)) {
  BmpPicture p;
  p.Resize(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.SetRgb(x, y, colour(x, y));
  return p;
}

inline std::string Background(const testsupport::TempFolder& f) {
  return WritePicture(f, "back.bmp", Rgb(640, 480, [](int, int y) { return y < 240 ? kBackTop : kBackBottom; }));
}
// 40 x 40, a 10 x 10 keyed hole at 15..24.
inline std::string Sprite(const testsupport::TempFolder& f) {
  return WritePicture(f, "sprite.bmp", Rgb(40, 40, [](int x, int y) {
    return x >= 15 && x < 25 && y >= 15 && y < 25 ? kCyan : kSprite;
  }));
}
// Two cells of 16 x 16, solid but for a keyed top-right corner.
inline std::string Cursor(const testsupport::TempFolder& f) {
  return WritePicture(f, "cursor.bmp",
                      Rgb(32, 16, [](int x, int y) { return (x % 16) > 12 && y < 3 ? kCyan : kCursor; }));
}
inline std::string Parts(const testsupport::TempFolder& f) {
  BmpPicture p;
  p.Resize(400, 32, 8);
  p.palette[0] = kCyan;
  for (int i = 0; i < 5; ++i) p.palette[std::size_t(1 + i)] = kLit[i];
  p.palette[6] = kDark;
  p.colorsUsed = 7;
  p.paletteEntries = 7;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 400; ++x) {
      int index = 0;
      if (x >= 280 && x < 350 && y >= 1 && y < 15) index = 1 + (x - 280) / 14;
      if (x >= 336 && x < 350 && y >= 15 && y < 29) index = 6;
      p.SetIndex(x, y, std::uint8_t(index));
    }
  return WritePicture(f, "parts.bmp", p);
}

// With TARVEX_TEST_SHOTS set to a folder, a frame is kept there as a 24-bit picture to
// look at.
inline void KeepShot(const plat::Frame& frame, const char* name) {
  const char* folder = std::getenv("TARVEX_TEST_SHOTS");
  if (!folder) return;
  BmpPicture picture;
  picture.Resize(frame.width, frame.height, 24);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) picture.SetRgb(x, y, frame.pixels[std::size_t(y) * frame.width + x]);
  const auto bytes = EncodeBmp(picture);
  if (std::FILE* out = std::fopen((std::string(folder) + "/" + name).c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
}

}  // namespace menutest
