/*
 * Walks an effect text one character at a time, so that the argument readers see inline segments
 * and shared strings as one run of characters. The cursor's mode tells where the current character
 * comes from: NextReference picks the source, and Settle corrects the mode after a step.
 * EffectTextStart has to come first, and an ended cursor stays ended however often it is stepped.
 */
#include "game/world/effects/strings/effect_text.h"

#include "game/world/map/map_load.h"

namespace {

constexpr int kSaturate = 1000000000;

// The byte at the reference pointer, 0 past the bound.
int ReferenceByte(const EffectTextCursor& c, int ahead = 0) {
  if (c.referenceEnd && c.reference + ahead >= c.referenceEnd) return 0;
  return c.reference[ahead];
}

// Makes the current character valid: an inline segment that ends passes on to the
// blank or the text's end, a shared string that ends to the blank.
void Settle(EffectTextCursor* c) {
  if (c->mode == kCursorInline) {
    const int b = ReferenceByte(*c);
    if (b == 1) {
      // The closing mark is skipped now, so the pointer already stands on the next reference while
      // the blank is read. The blank comes even before the end: 1, 'A', 1, 0 reads as 'A', a
      // blank, the end.
      ++c->reference;
      c->mode = kCursorBetween;
    } else if (b == 0) {
      c->mode = kCursorEnded;
    }
  } else if (c->mode == kCursorShared) {
    if ((c->stringEnd && c->string >= c->stringEnd) || *c->string == 0) c->mode = kCursorBetween;
  }
}

// Reads the reference at the reference pointer.
void NextReference(EffectTextCursor* c) {
  const int b = ReferenceByte(*c);
  if (b == 0) {
    c->mode = kCursorEnded;
    return;
  }
  if (b == 1) {
    ++c->reference;
    c->mode = kCursorInline;
    Settle(c);
    return;
  }
  int index;
  if (b < 128) {
    index = b - 2;
    ++c->reference;
  } else {
    if (c->referenceEnd && c->reference + 1 >= c->referenceEnd) {
      c->mode = kCursorEnded;
      return;
    }
    // Unlike the short form, nothing is subtracted here: 129, 4 gives 1 * 256 + 4 = 260.
    index = ((b & 127) << 8) | c->reference[1];
    c->reference += 2;
  }
  const EffectSharedStrings& s = c->shared;
  if (!s.start || !s.index || index >= s.count) {
    c->mode = kCursorEnded;
    return;
  }
  const std::uint32_t offset = s.index[index];
  if (s.bytes && offset >= s.bytes) {
    c->mode = kCursorEnded;
    return;
  }
  c->string = s.start + offset;
  c->stringEnd = s.bytes ? s.start + s.bytes : nullptr;
  // An empty shared string ends the text.
  c->mode = *c->string ? kCursorShared : kCursorEnded;
}

bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }
bool WordEnds(int ch) { return ch == 0 || ch == ' '; }

}  // namespace

EffectSharedStrings EffectMapSharedStrings() {
  // Without a map the null start stays, and a reference to a shared string then ends its text.
  EffectSharedStrings s;
  if (g_mapSubsStart && g_mapSubsIndex && g_mapSubsCount > 0) {
    s.start = g_mapSubsStart;
    s.count = g_mapSubsCount;
    s.index = g_mapSubsIndex;
  }
  return s;
}

// The cursor keeps pointers into the text and the shared block, so both must outlive it. The first
// reference is read here, so the first character can be peeked at once.
void EffectTextStart(EffectTextCursor* cursor, const std::uint8_t* text, const std::uint8_t* end,
                     const EffectSharedStrings& shared) {
  *cursor = EffectTextCursor{};
  cursor->shared = shared;
  if (!text) return;
  cursor->reference = text;
  cursor->referenceEnd = end;
  NextReference(cursor);
}

void EffectTextNext(EffectTextCursor* c) {
  switch (c->mode) {
    case kCursorShared:
      ++c->string;
      Settle(c);
      break;
    case kCursorInline:
      ++c->reference;
      Settle(c);
      break;
    case kCursorBetween:
      NextReference(c);
      break;
    default:
      break;
  }
}

void EffectTextSkipBlanks(EffectTextCursor* c) {
  while (EffectTextPeek(*c) == ' ') EffectTextNext(c);
}

void EffectTextSkipWord(EffectTextCursor* c) {
  while (!WordEnds(EffectTextPeek(*c))) EffectTextNext(c);
}

bool EffectReadInteger(EffectTextCursor* c, int* value) {
  bool negative = false;
  if (EffectTextPeek(*c) == '-') {
    negative = true;
    EffectTextNext(c);
  }
  if (!IsDigit(EffectTextPeek(*c))) return false;
  int v = 0;
  // Testing before multiplying keeps v within an int: 123456789 is read exactly, and one more
  // digit gives 1000000000, where it stays.
  for (int ch; IsDigit(ch = EffectTextPeek(*c)); EffectTextNext(c)) v = v >= kSaturate / 10 ? kSaturate : v * 10 + (ch - '0');
  *value = negative ? -v : v;
  return true;
}

bool EffectReadDecimal(EffectTextCursor* c, float* value) {
  bool negative = false, digits = false;
  if (EffectTextPeek(*c) == '-') {
    negative = true;
    EffectTextNext(c);
  }
  double v = 0.0;
  for (int ch; IsDigit(ch = EffectTextPeek(*c)); EffectTextNext(c)) {
    // From 1e9 on, digits are consumed but not counted: 12345678901 leaves v at 1234567890.
    if (v < 1e9) v = v * 10.0 + (ch - '0');
    digits = true;
  }
  if (EffectTextPeek(*c) == '.') {
    EffectTextNext(c);
    double place = 0.1;
    for (int ch; IsDigit(ch = EffectTextPeek(*c)); EffectTextNext(c)) {
      v += (ch - '0') * place;
      place *= 0.1;
      digits = true;
    }
  }
  if (!digits) return false;
  *value = float(negative ? -v : v);
  return true;
}

// Nothing is reset here, so values the word does not name stay as the caller set them: "12#3x.5"
// sets lead 12, count 3 and scale 0.5 and leaves time and d alone.
int EffectReadArgs(EffectTextCursor* c, EffectArgs* args) {
  EffectReadInteger(c, &args->lead);
  for (;;) {
    const int ch = EffectTextPeek(*c);
    if (WordEnds(ch)) return 0;
    // Stepping before the switch puts an unknown character behind the cursor by the time it is
    // answered; an ending blank is left unread.
    EffectTextNext(c);
    switch (ch) {
      case '#': EffectReadInteger(c, &args->count); break;
      case '*': EffectReadInteger(c, &args->time); break;
      case 'D':
      case 'd': EffectReadInteger(c, &args->d); break;
      case 'X':
      case 'x': EffectReadDecimal(c, &args->scale); break;
      default: return ch;
    }
  }
}
