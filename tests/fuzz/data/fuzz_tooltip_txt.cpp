// The tooltip lines ("TOOLTIP.TXT") of any text: every line the table gives lies inside
// the text and ends inside it; there are as many as the text has carriage returns.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "game/frontend/controls/button_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = std::make_unique<char[]>(size + 1);
  if (size) std::memcpy(text.get(), data, size);
  text[size] = 0;
  const char* begin = text.get();
  TextLineTable table;
  const int count = TextLineTableFromText(&table, std::move(text), size);
  int returns = 0;
  for (std::size_t i = 0; i < size; ++i) returns += data[i] == '\r';
  if (count != returns) std::abort();
  for (int n = 0; n < count; ++n) {
    const char* line = TextLineTableLine(&table, n);
    if (!line || line < begin || line > begin + size || line + std::strlen(line) > begin + size) std::abort();
  }
  if (TextLineTableLine(&table, count) || TextLineTableLine(&table, -1)) std::abort();
  return 0;
}
