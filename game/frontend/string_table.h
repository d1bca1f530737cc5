// The string table: the lines of the language file, read at start-up, through which
// the menus and the game look up their texts by number.
//
// The language file ("Data\UIArt\English.lng") is a text file of lines. A line that
// begins with "/" is a comment and an empty line is skipped; every other line is kept
// whole, in file order. Fields within a line are separated by "|" (empty fields do not
// count). A text entry reads
//     STRING|<decimal number>|<text>
// where a backslash followed by the letter n in the text stands for a line break. The
// menus' tooltip lines ("FOOLTIP|...") and any other lines are kept as they are for the
// readers that walk the table.
#pragma once

#include <cstddef>

#include "common/list.h"
#include "common/result.h"

// One line of text in an intrusive list: the drop lists and the options lists use the
// same entry.
struct TextEntry {
  ListNode node;        // owner: the entry itself
  char* text = nullptr;  // heap copy, zero-terminated; may be null
};

// A new entry holding a copy of text (null leaves the text null); null when out of
// memory. The entry is not linked anywhere.
TextEntry* TextEntryCreate(const char* text);
// Replaces the entry's text with a copy of text (null for a null text). False when
// the copy cannot be made; the entry then holds no text.
bool TextEntrySetText(TextEntry* entry, const char* text);
// Frees the text, unlinks the entry when it is linked and frees the entry.
void TextEntryDestroy(TextEntry* entry);

// The entries of a language file, in file order.
struct StringTable {
  ListHead entries;

  StringTable() = default;
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;
  ~StringTable();
};

// The program's one table, empty until LoadLanguageFile fills it.
extern StringTable g_stringTable;

// Longest piece of a line the language file is read in: a longer line is cut into
// several pieces, each kept as a line of its own.
inline constexpr std::size_t kLanguageLineMax = 999;

// Appends one entry per kept line of a language text (size bytes, no end mark needed)
// to the table; returns how many were added. A line feed ends a line and a carriage
// return before it is dropped. Stops at the first entry that cannot be allocated.
int StringTableAddText(StringTable* table, const char* text, std::size_t size);

// Reads the language file (resolved with ResolveDataPath, so the CD copy is used when
// the local one is missing) into g_stringTable. A file that cannot be opened adds
// nothing. Returns 0.
Result LoadLanguageFile(const char* path);

// The text of entry `number`: the first "STRING" entry of that number, with each
// backslash-n turned into a line feed, written to buffer and ended by a zero; *length
// (when length is not null) receives its length. Without such an entry the default
// text is copied unchanged (length untouched), or null is answered when the default
// is null. A text longer than the buffer holds is cut to bufferSize - 1 characters;
// a file text cut so prints a warning line. Answers buffer, or null when there is
// nothing to answer or no room at all (bufferSize 0).
char* StringTableGet(const StringTable& table, int number, char* buffer, std::size_t bufferSize,
                     const char* defaultText, int* length);
char* GetString(int number, char* buffer, std::size_t bufferSize, const char* defaultText,
                int* length = nullptr);

// Unlinks and destroys every entry of the table, first to last. Returns 0.
Result StringTableFree(StringTable* table);
// The same on g_stringTable; called at shutdown.
Result FreeStringTable();

// Walking the table: the first entry, the entry after `entry`, null at the end.
const TextEntry* StringTableFirst(const StringTable& table);
const TextEntry* StringTableNext(const TextEntry* entry);
