/*
 * Loads a text file into a caller's buffer and feeds it line by line to a rolling display.
 * Finished lines are stored in a ring of slots, while rows_ holds slot numbers, so moving the rows
 * up shifts integers and copies no text. Step pushes the finished line and then advances the ring.
 */
#include "game/frontend/screens/credits/ui_text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "game/core/data/data_files.h"
#include "game/core/data/db_schema.h"
#include "game/frontend/screens/screen_common.h"
#include "platform/system/files.h"

namespace {

constexpr char kScrambledMark[] = "**ENC**";
constexpr std::size_t kMarkLength = sizeof kScrambledMark - 1;
// What a scrambled text carries behind its last character.
constexpr std::size_t kScrambledTail = 8;

}  // namespace

// The buffer is emptied before anything can fail. For scrambled data of 100 bytes the closing zero
// lands at 92; for 12 bytes it lands at 7, right behind the mark.
int ReadUiTextFile(const char* name, char* buffer, std::size_t size) {
  if (!buffer) return 0;
  buffer[0] = '\0';
  if (!name) return 0;
  const std::string game = std::string(kUiArtFolder) + name;
  const char* path = ResolveDataPath(game.c_str());
  const auto file = path ? plat::MappedFile::Open(path) : nullptr;
  if (!file) return 0;
  const std::size_t length = std::min(file->size(), size);
  if (length) std::memcpy(buffer, file->data(), length);
  buffer[length] = '\0';
  // The unscrambler answers the text behind the mark, or the buffer it was given.
  if (DecodeDataBuffer(buffer, length, nullptr) != buffer)
    buffer[std::max(length - std::min(length, kScrambledTail), kMarkLength)] = '\0';
  return 1;
}

const char* UiTextStart(const char* buffer) {
  if (!buffer) return "";
  return std::strncmp(buffer, kScrambledMark, kMarkLength) == 0 ? buffer + kMarkLength : buffer;
}

void CreditsScroller::Reset() {
  readPos_ = std::size_t(UiTextStart(text_) - text_);
  typing_ = " ";
  Clear();
}

// The slots keep their old text; a row of -1 is what hides it.
void CreditsScroller::Clear() {
  std::fill(std::begin(rows_), std::end(rows_), -1);
  next_ = 0;
  endOfText_ = false;
  countdown_ = kBlankLinesAtEnd;
}

// Stores typing_, not `line`, and leaves next_ alone, so the caller must call Advance afterwards.
// A slot is reused after 40 pushes, but its row has dropped out after 30.
void CreditsScroller::Push(const std::string& line) {
  char* slot = slots_[next_];
  const std::size_t n = std::min(typing_.size(), std::size_t(kSlotChars - 1));
  std::memcpy(slot, typing_.data(), n);
  slot[n] = '\0';
  // Rows 1 to 38 move up one; row 0 drops out; the finished line enters at row 29.
  for (int r = 0; r < kRows - 2; ++r) rows_[r] = rows_[r + 1];
  rows_[kTypedRow] = next_;
  typing_ = line;
}

std::string CreditsScroller::NextTextLine() {
  std::string line;
  while (line.size() < std::size_t(kLineChars)) {
    const char c = text_[readPos_];
    if (c == '\0') break;
    ++readPos_;
    if (c == '\n') break;
    // Spaces stay; tabs, carriage returns and the other white space go.
    if (c == '\t' || c == '\r' || c == '\v' || c == '\f') continue;
    line += c;
  }
  // The added blank means a line is never empty, even for an empty line of text.
  return line + " ";
}

bool CreditsScroller::Step() {
  if (!endOfText_) {
    std::string line;
    if (text_[readPos_] == '\0') {
      endOfText_ = true;
      line = " ";
    } else {
      line = NextTextLine();
    }
    Push(line);
    Advance();
    return true;
  }
  Push(" ");
  Advance();
  if (--countdown_ < 0) Reset();
  return true;
}

const char* CreditsScroller::RowLine(int row) const {
  if (row < 0 || row >= kRows || rows_[row] < 0) return nullptr;
  return slots_[rows_[row]];
}
