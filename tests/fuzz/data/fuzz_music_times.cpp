// The music's time texts ("track:minutes:seconds.frames", two to a value) over
// arbitrary bytes: each read stays inside the text and ends on a blank, a tab or
// the end of the text.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/core/sound/music.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A private zero-terminated copy of exactly the input, so that any over-read is caught.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const char* const end = text.data() + std::strlen(text.data());
  std::uint32_t from = 0, to = 0;
  const char* rest = ParseTmsfTime(text.data(), &from);
  if (rest < text.data() || rest > end || (*rest && *rest != ' ' && *rest != '\t')) __builtin_trap();
  const char* last = ParseTmsfTime(rest, &to);
  if (last < rest || last > end) __builtin_trap();
  return 0;
}
