// Map-file heads through the settings dialog's player count reader: from the bytes
// and from a file holding them, the count is the byte at offset 134 or 0 when the
// file is shorter, never a read past the end; and the list entry made of any count
// gives the map's name back.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "lobbylink/settings_dialog.h"
#include "tests/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = fuzzsupport::ScratchFolder("lobby_map_count") / "Head.map";
  const int count = lobby::MapPlayerCount(data, size);
  const int expected = size > lobby::kMapPlayerCountOffset ? int(data[lobby::kMapPlayerCountOffset]) : 0;
  if (count != expected) __builtin_trap();
  fuzzsupport::WriteInput(file, data, size);
  if (lobby::MapFilePlayerCount(file.string()) != count) __builtin_trap();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%2d: %s", count, "Head");
  if (lobby::MapListEntryName(entry) != "Head") __builtin_trap();
  return 0;
}
