// The player and team colour tables: 17 entries each (16 stands for no colour), each
// naming one colour of the fixed 26-colour palette, with its value and float form.
#pragma once

#include <cstdint>

#include "common/result.h"

struct ColorEntry {
  std::uint8_t number = 0;   // palette colour 0..25
  std::uint32_t value = 0;   // 0x00RRGGBB
  float rgb[3] = {};         // component / 256
};

inline constexpr int kColorEntryCount = 17;
inline constexpr int kPaletteCount = 26;

extern ColorEntry PlayerColorTable[kColorEntryCount];
extern ColorEntry TeamColorTable[kColorEntryCount];
// Float forms of the 26 palette colours.
extern float ColorPaletteFloats[kPaletteCount][3];

// The palette's float forms, then both tables: entry i = palette colour i for 0..15,
// entry 16 = palette colour 25 (black). Answers the last entry's result (0).
Result SetupColorTables();
