// Language files: any text is read into the string table, and looking texts up never
// writes past the caller's buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "game/frontend/string_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StringTable table;
  StringTableAddText(&table, reinterpret_cast<const char*>(data), size);
  for (int number : {0, 1, 7, 201, 207, -1}) {
    for (std::size_t room : {std::size_t(1), std::size_t(16), std::size_t(256)}) {
      char* buffer = new char[room];  // exactly the room given, so that a write past it is seen
      int length = 0;
      const char* text = StringTableGet(table, number, buffer, room, "default text", &length);
      if (text && std::strlen(text) >= room) __builtin_trap();
      delete[] buffer;
    }
  }
  StringTableFree(&table);
  return 0;
}
