// The menus' text files ("credits.dat") and the credits' scroller: a text typed line
// by line at the bottom of the screen, the finished lines moving up, the whole text
// starting again from the top after it has run out.
#pragma once

#include <cstddef>
#include <string>

// Reads "Data\UIArt\" + name (resolved as every data file) into `buffer`, at most
// `size` bytes from its start, and ends the data read with a zero (the buffer holds
// size + 1 bytes). A text beginning "**ENC**" is unscrambled in place behind the
// marker and cut 8 bytes before the end of the data read, never before its eighth
// byte (a scrambled file of fewer than 16 bytes gives an empty text). 1 on success,
// 0 when the file cannot be read (the buffer then holds an empty text).
int ReadUiTextFile(const char* name, char* buffer, std::size_t size);

// Where the text of a buffer filled by ReadUiTextFile begins: behind the marker of a
// scrambled text.
const char* UiTextStart(const char* buffer);

class CreditsScroller {
 public:
  static constexpr int kSlots = 40, kSlotChars = 80, kRows = 40;
  static constexpr int kTypedRow = 29;     // the row a finished line enters at
  static constexpr int kLineChars = 65;    // characters of the text on one line
  static constexpr int kBlankLinesAtEnd = 40;  // the countdown: 41 blank lines, then the start

  // The text (zero-ended) stays the caller's.
  explicit CreditsScroller(const char* text = "") : text_(text ? text : "") { Reset(); }
  void SetText(const char* text) { text_ = text ? text : ""; }

  // Back to the start of the text; the typed line is " ", the rows cleared.
  void Reset();
  // The rows emptied, the next slot 0, the end of the text not reached.
  void Clear();
  // The typed line goes into the next slot and enters at row 29 as the rows move up;
  // `line` becomes the line being typed.
  void Push(const std::string& line);
  // One step once the line being typed is fully shown: the next line of the text (or
  // a blank one after its end) is pushed. True when a new line is to be typed.
  bool Step();

  // The line being typed, and the slot's line shown at a row (null for an empty row).
  const std::string& typing() const { return typing_; }
  const char* RowLine(int row) const;
  bool endOfText() const { return endOfText_; }
  int countdown() const { return countdown_; }
  int nextSlot() const { return next_; }

 private:
  std::string NextTextLine();
  void Advance() { next_ = (next_ + 1) % kSlots; }

  const char* text_;
  std::size_t readPos_ = 0;
  char slots_[kSlots][kSlotChars] = {};
  int rows_[kRows];
  int next_ = 0;
  bool endOfText_ = false;
  int countdown_ = kBlankLinesAtEnd;
  std::string typing_ = " ";
};
