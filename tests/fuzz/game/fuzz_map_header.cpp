// Map headers from damaged map files: LoadMapFile's reading of an open stream.
#include <cstdint>
#include <cstdio>

#include "game/core/data/data_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!stream) return 0;
  if (std::uint8_t* header = MapHeaderRead(stream, "Fuzz")) {
    // The block holds its header and a terminated name.
    volatile std::uint32_t sum = MapHeaderSize(header);
    for (const char* p = MapHeaderName(header); *p; ++p) sum = sum + std::uint8_t(*p);
    FreeMapFile(header);
  }
  std::fclose(stream);
  return 0;
}
