// The language of the effect strings: the cursor that reads an effect text (inline
// segments and references to the map's shared strings, one blank between two
// references) and the readers of a command's arguments.
//
// An effect text is a byte sequence of references: 0 ends it; 1 starts an inline
// segment that ends at a byte 1 (the next reference follows) or 0 (the text ends);
// 2..127 names shared string b - 2; 128..255 with the next byte names shared string
// ((b & 127) << 8) | next. A reference past the table or to an empty string ends the
// text. Nothing is read past the text's bound or a shared string's end.
#pragma once

#include <cstdint>

// The shared strings a text's references name: zero-ended strings at the offsets of
// the index, all inside `bytes` bytes from `start`.
struct EffectSharedStrings {
  const char* start = nullptr;
  std::int32_t count = 0;
  const std::uint16_t* index = nullptr;
  std::uint32_t bytes = 0;  // 0: the strings are known to end inside the block
};

// The loaded map's shared strings ("SUBS"); none without a map.
EffectSharedStrings EffectMapSharedStrings();

enum EffectCursorMode : std::uint8_t {
  kCursorEnded = 0,
  kCursorShared = 1,   // in a shared string
  kCursorInline = 2,   // in inline text
  kCursorBetween = 3,  // between references: the next character is the blank
};

struct EffectTextCursor {
  const std::uint8_t* reference = nullptr;     // into the reference list
  const std::uint8_t* referenceEnd = nullptr;  // its bound, null when it is known to end
  const char* string = nullptr;                // into the current shared string
  const char* stringEnd = nullptr;             // the shared block's end, null when unbounded
  std::uint8_t mode = kCursorEnded;
  EffectSharedStrings shared;
};

// Starts reading `text` (null: an empty text), bounded by `end` when not null.
void EffectTextStart(EffectTextCursor* cursor, const std::uint8_t* text, const std::uint8_t* end,
                     const EffectSharedStrings& shared);
// The current character, 0 once the text has ended.
inline int EffectTextPeek(const EffectTextCursor& c) {
  switch (c.mode) {
    case kCursorShared: return std::uint8_t(*c.string);
    case kCursorInline: return *c.reference;
    case kCursorBetween: return ' ';
    default: return 0;
  }
}
// Steps past the current character.
void EffectTextNext(EffectTextCursor* cursor);
inline bool EffectTextEnded(const EffectTextCursor& c) { return c.mode == kCursorEnded; }

// Skips blanks; the rest of a word (up to the next blank).
void EffectTextSkipBlanks(EffectTextCursor* cursor);
void EffectTextSkipWord(EffectTextCursor* cursor);

// An optional '-' and decimal digits: true with the value when a digit was read
// (saturated at +-1e9); a '-' without digits is consumed and the value kept.
bool EffectReadInteger(EffectTextCursor* cursor, int* value);
// An optional '-', digits, and an optional '.' with digits (".5" is 0.5): true with
// the value when a digit was read; otherwise the value is kept.
bool EffectReadDecimal(EffectTextCursor* cursor, float* value);

// The values a command's arguments set, reset before every command.
struct EffectArgs {
  int lead;
  int d;
  int count;
  int time;
  float scale;
};

// Reads a command's arguments after its letter: the lead, then '#' count, '*' time,
// 'D'/'d' D and 'X'/'x' scale. At any other character the word's reading stops with
// that character answered (the arguments read so far stay); 0 when the word ended.
int EffectReadArgs(EffectTextCursor* cursor, EffectArgs* args);
