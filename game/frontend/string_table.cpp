#include "game/frontend/string_table.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/core/console/console_print.h"
#include "game/core/data/data_files.h"
#include "platform/system/files.h"

StringTable g_stringTable;

namespace {

char* CopyText(const char* text) {
  const std::size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(std::calloc(n + 1, 1));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// A field of an entry line: [begin, end) of the text, without its "|".
struct Field {
  const char* begin;
  const char* end;
};

// The next non-empty field from *cursor on (empty fields are passed over, as the
// standard tokenizer does); false at the end of the line.
bool NextField(const char** cursor, Field* field) {
  const char* p = *cursor;
  while (*p == '|') ++p;
  if (!*p) return false;
  const char* end = p;
  while (*end && *end != '|') ++end;
  *field = {p, end};
  *cursor = end;
  return true;
}

bool FieldIs(const Field& field, const char* word) {
  const std::size_t n = std::strlen(word);
  return std::size_t(field.end - field.begin) == n && std::memcmp(field.begin, word, n) == 0;
}

// The field read as a decimal integer (leading blanks and a sign allowed, anything
// after the digits ignored); false when it holds no number or one beyond an int.
bool FieldNumber(const Field& field, int* value) {
  char digits[32];
  const std::size_t n = std::min<std::size_t>(std::size_t(field.end - field.begin), sizeof digits - 1);
  std::memcpy(digits, field.begin, n);
  digits[n] = '\0';
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(digits, &end, 10);
  if (end == digits || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
  *value = int(parsed);
  return true;
}

// Finds the first "STRING" entry of the number; its text field (empty when the entry
// has none) in *text.
bool FindEntry(const StringTable& table, int number, Field* text) {
  for (const TextEntry* entry = StringTableFirst(table); entry; entry = StringTableNext(entry)) {
    if (!entry->text) continue;
    const char* cursor = entry->text;
    Field keyword, value;
    int entryNumber = 0;
    if (!NextField(&cursor, &keyword) || !FieldIs(keyword, "STRING")) continue;
    if (!NextField(&cursor, &value) || !FieldNumber(value, &entryNumber) || entryNumber != number) continue;
    if (!NextField(&cursor, text)) *text = {cursor, cursor};
    return true;
  }
  return false;
}

}  // namespace

TextEntry* TextEntryCreate(const char* text) {
  auto* entry = new (std::nothrow) TextEntry;
  if (!entry) return nullptr;
  entry->node.owner = entry;
  if (text && !(entry->text = CopyText(text))) {
    delete entry;
    return nullptr;
  }
  return entry;
}

bool TextEntrySetText(TextEntry* entry, const char* text) {
  if (!entry) return false;
  std::free(entry->text);
  entry->text = nullptr;
  if (!text) return true;
  entry->text = CopyText(text);
  return entry->text != nullptr;
}

void TextEntryDestroy(TextEntry* entry) {
  if (!entry) return;
  std::free(entry->text);
  ListNodeUnlink(&entry->node);
  delete entry;
}

// The program's table is emptied at exit as well, should shutdown not have run.
StringTable::~StringTable() { StringTableFree(this); }

int StringTableAddText(StringTable* table, const char* text, std::size_t size) {
  if (!table || !text) return 0;
  int added = 0;
  char piece[kLanguageLineMax + 1];
  std::size_t at = 0;
  while (at < size) {
    // One piece: up to the line feed, at most kLanguageLineMax characters.
    std::size_t n = 0;
    bool endsLine = false;
    while (at < size && n < kLanguageLineMax) {
      const char c = text[at++];
      if (c == '\n') {
        endsLine = true;
        break;
      }
      piece[n++] = c;
    }
    // A line of exactly the longest length still has its line feed to come.
    if (!endsLine && at < size && text[at] == '\n' && n == kLanguageLineMax) {
      ++at;
      endsLine = true;
    }
    if (endsLine && n > 0 && piece[n - 1] == '\r') --n;
    piece[n] = '\0';
    if (piece[0] == '\0' || piece[0] == '/') continue;
    TextEntry* entry = TextEntryCreate(piece);
    if (!entry) break;
    table->entries.AddTail(&entry->node);
    ++added;
  }
  return added;
}

Result LoadLanguageFile(const char* path) {
  const char* resolved = ResolveDataPath(path);
  if (!resolved) return kResultOk;
  std::vector<std::uint8_t> bytes;
  if (!plat::ReadWholeFile(plat::ResolvePath(resolved), bytes)) return kResultOk;
  StringTableAddText(&g_stringTable, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return kResultOk;
}

char* StringTableGet(const StringTable& table, int number, char* buffer, std::size_t bufferSize,
                     const char* defaultText, int* length) {
  Field text;
  if (!FindEntry(table, number, &text)) {
    if (!defaultText || !buffer || bufferSize == 0) return nullptr;
    std::size_t n = std::strlen(defaultText);
    if (n > bufferSize - 1) n = bufferSize - 1;
    std::memmove(buffer, defaultText, n);
    buffer[n] = '\0';
    return buffer;
  }
  if (!buffer || bufferSize == 0) return nullptr;
  std::size_t n = 0;
  bool cut = false;
  for (const char* p = text.begin; p < text.end; ++p) {
    if (n == bufferSize - 1) {
      cut = true;
      break;
    }
    if (p[0] == '\\' && p + 1 < text.end && p[1] == 'n') {
      buffer[n++] = '\n';
      ++p;
    } else {
      buffer[n++] = *p;
    }
  }
  buffer[n] = '\0';
  if (cut) ConsolePrintf("Warning: text %d of the language file cut to %zu characters\n", number, n);
  if (length) *length = int(n);
  return buffer;
}

char* GetString(int number, char* buffer, std::size_t bufferSize, const char* defaultText, int* length) {
  return StringTableGet(g_stringTable, number, buffer, bufferSize, defaultText, length);
}

Result StringTableFree(StringTable* table) {
  if (!table) return kResultOk;
  while (TextEntry* entry = table->entries.FirstOwner<TextEntry>()) TextEntryDestroy(entry);
  return kResultOk;
}

Result FreeStringTable() { return StringTableFree(&g_stringTable); }

const TextEntry* StringTableFirst(const StringTable& table) { return table.entries.FirstOwner<TextEntry>(); }

const TextEntry* StringTableNext(const TextEntry* entry) {
  return entry ? ListHead::NextOwner<TextEntry>(&entry->node) : nullptr;
}
