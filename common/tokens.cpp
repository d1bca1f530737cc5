/*
 * Splits text at white space and double quotes, either copying each token out or cutting the text
 * in place. NextToken works on constant text and advances the caller's cursor; CutToken overwrites
 * the character that ends a token, and SplitTokens calls it repeatedly to fill an array with
 * pointers into the same text.
 */
#include "common/tokens.h"

namespace {

// Plain comparisons keep bytes of 0x80 and above, negative where char is signed, as ordinary token
// characters.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* SkipSpace(const char* p) {
  while (*p && IsSpace(*p)) ++p;
  return p;
}

}  // namespace

char* NextToken(const char** cursor, char* out, std::size_t size) {
  const char* p = SkipSpace(*cursor);
  if (!*p) return nullptr;
  const char* start;
  const char* end;
  if (*p == '"') {
    start = p + 1;
    end = start;
    while (*end && *end != '"') ++end;
    *cursor = *end ? end + 1 : end;
  } else {
    start = p;
    end = p;
    while (*end && !IsSpace(*end)) ++end;
    *cursor = end;
  }
  // Room for size - 2 characters and the zero; a buffer below 2 holds only the zero.
  std::size_t room = size >= 2 ? size - 2 : 0;
  std::size_t n = std::size_t(end - start);
  // A longer token is cut: size 8 keeps six characters. The cursor has already passed the whole
  // token, so the rest is not returned by the next call.
  if (n > room) n = room;
  if (size == 0) return out;
  for (std::size_t i = 0; i < n; ++i) out[i] = start[i];
  out[n] = '\0';
  return out;
}

char* CutToken(char** cursor) {
  char* p = *cursor;
  while (*p && IsSpace(*p)) ++p;
  if (!*p) return nullptr;
  char* token;
  if (*p == '"') {
    token = p + 1;
    char* end = token;
    while (*end && *end != '"') ++end;
    if (*end) {
      *end = '\0';
      *cursor = end + 1;
    } else {
      *cursor = end;
    }
  } else {
    token = p;
    char* end = p;
    while (*end && !IsSpace(*end)) ++end;
    // At the end of the text there is nothing to overwrite; the cursor stays on the final zero and
    // the next call returns null.
    if (*end) {
      *end = '\0';
      *cursor = end + 1;
    } else {
      *cursor = end;
    }
  }
  return token;
}

int SplitTokens(char* text, int max, char** args) {
  if (max >= 1) args[0] = nullptr;
  if (max < 2) return 0;
  int count = 0;
  char* cursor = text;
  // With max 4 at most three tokens are stored, and after the third args[3] is left unwritten, so
  // go by the returned count.
  while (count < max - 1) {
    args[count] = nullptr;
    while (*cursor && IsSpace(*cursor)) ++cursor;
    if (!*cursor) break;
    char* token = CutToken(&cursor);
    if (!token) break;
    args[count++] = token;
  }
  return count;
}
