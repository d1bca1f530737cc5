// datascramble <plain file> <scrambled file>: writes the "**ENC**" form of a data text
// file with the game's built-in key, as the game reads it back.
#include <cstdio>
#include <vector>

#include "game/core/data/db_schema.h"
#include "platform/system/files.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: datascramble <plain file> <scrambled file>\n");
    return 2;
  }
  std::vector<std::uint8_t> plain;
  if (!plat::ReadWholeFile(argv[1], plain)) {
    std::fprintf(stderr, "datascramble: can't read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> scrambled(plain.size() + 7);
  EncodeDataBuffer(plain.data(), plain.size(), nullptr, scrambled.data());
  if (!plat::WriteFileAtomic(argv[2], scrambled.data(), scrambled.size())) {
    std::fprintf(stderr, "datascramble: can't write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
