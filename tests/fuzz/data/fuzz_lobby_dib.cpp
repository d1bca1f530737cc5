// The lobby plug-in's BMP reader over arbitrary bytes: a picture it takes holds
// exactly its size in pixels, and nothing is read past the bytes.
#include <cstdint>
#include <vector>

#include "lobbylink/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);  // exactly `size` bytes
  lobby::Dib dib;
  if (lobby::DecodeDib(bytes.data(), bytes.size(), dib)) {
    if (dib.width < 1 || dib.height < 1 || dib.width > lobby::kDibMaxSide || dib.height > lobby::kDibMaxSide ||
        dib.pixels.size() != std::size_t(dib.width) * std::size_t(dib.height) || dib.colourCount > 256)
      __builtin_trap();
    std::uint32_t sum = 0;
    for (std::uint32_t p : dib.pixels) sum |= p;
    if (sum > 0xFFFFFF) __builtin_trap();  // 0x00RRGGBB only
  }
  return 0;
}
