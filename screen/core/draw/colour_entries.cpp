/*
 * Keeps two tables that map an index to a palette colour, each entry holding its own copy of the
 * colour's number, packed value and floats. SetupColorTables must run before the setters are used,
 * since they copy from the floats it fills. The setters refuse an index or colour out of range,
 * while the getters clamp the index.
 */
#include "screen/core/draw/colour_entries.h"

#include <algorithm>

#include "interface/screen_exports.h"
#include "screen/core/draw/colour_tables.h"

ColorEntry PlayerColorTable[kColorEntryCount];
ColorEntry TeamColorTable[kColorEntryCount];
float ColorPaletteFloats[kPaletteCount][3];

namespace {

void SetEntry(ColorEntry& e, int colour) {
  e.number = std::uint8_t(colour);
  e.value = ColorPalette[std::size_t(colour)];
  for (int c = 0; c < 3; ++c) e.rgb[c] = ColorPaletteFloats[colour][c];
}

Result SetTableEntry(ColorEntry* table, int index, int colour) {
  // Both ranges are checked before anything is written, so a refused call leaves the entry as it
  // was.
  if (index < 0 || index >= kColorEntryCount || colour < 0 || colour >= kPaletteCount) return kResultBadArgument;
  SetEntry(table[index], colour);
  return kResultOk;
}

const ColorEntry& Clamped(const ColorEntry* table, int index) {
  // Index -1 reads entry 0 and index 40 reads entry 16.
  return table[std::clamp(index, 0, kColorEntryCount - 1)];
}

}  // namespace

Result SetupColorTables() {
  for (int i = 0; i < kPaletteCount; ++i) {
    const std::uint32_t v = ColorPalette[std::size_t(i)];
    // Dividing by 256 keeps each component below 1: 0xFF gives 0.99609375.
    ColorPaletteFloats[i][0] = float((v >> 16) & 0xFF) / 256.0f;
    ColorPaletteFloats[i][1] = float((v >> 8) & 0xFF) / 256.0f;
    ColorPaletteFloats[i][2] = float(v & 0xFF) / 256.0f;
  }
  Result r = kResultOk;
  for (int i = 0; i < kColorEntryCount; ++i) {
    const int colour = i < 16 ? i : 25;
    r = SetPlayerColorEntry(i, colour);
    if (r == kResultOk) r = SetTeamColorEntry(i, colour);
  }
  return r;
}

std::uint32_t GetPlayerColorValue(int index) { return Clamped(PlayerColorTable, index).value; }
int GetPlayerColorEntry(int index) { return Clamped(PlayerColorTable, index).number; }
Result SetPlayerColorEntry(int index, int entry) { return SetTableEntry(PlayerColorTable, index, entry); }
std::uint32_t GetTeamColorValue(int index) { return Clamped(TeamColorTable, index).value; }
int GetTeamColorEntry(int index) { return Clamped(TeamColorTable, index).number; }
Result SetTeamColorEntry(int index, int entry) { return SetTableEntry(TeamColorTable, index, entry); }
