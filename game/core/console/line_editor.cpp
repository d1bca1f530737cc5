/*
 * Edits zero-terminated text in place through two pointers, with text <= cursor <= end and end on
 * the closing zero. Each edit keeps that order, which the move lengths rely on.
 */
#include "game/core/console/line_editor.h"

#include <cstring>

void LineEditInsert(TextInputLine* line, char c) {
  if (!line || !line->text || c == '\0') return;
  if (line->end - line->text >= line->capacity - 1) return;
  // The extra byte carries the closing zero along with the tail.
  std::memmove(line->cursor + 1, line->cursor, std::size_t(line->end - line->cursor) + 1);
  *line->cursor++ = c;
  ++line->end;
}

void LineEditDelete(TextInputLine* line) {
  if (!line || !line->text || line->cursor >= line->end) return;
  // From cursor + 1, this count covers the rest of the text and its zero.
  std::memmove(line->cursor, line->cursor + 1, std::size_t(line->end - line->cursor));
  --line->end;
}

void LineEditSet(TextInputLine* line, const char* text) {
  if (!line || !line->text || line->capacity == 0) return;
  std::size_t n = text ? std::strlen(text) : 0;
  if (n > std::size_t(line->capacity - 1)) n = line->capacity - 1;
  if (n) std::memcpy(line->text, text, n);
  line->text[n] = '\0';
  line->cursor = line->end = line->text + n;
}

void LineEditClear(TextInputLine* line) { LineEditSet(line, ""); }
