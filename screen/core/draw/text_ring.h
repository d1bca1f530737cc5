// The text of a console view: a ring of bytes split into lines by a ring of line
// starts. Lines break at line feeds and after `columns` characters, behind the line's
// last blank so that words stay whole (a line without a blank breaks where it is
// full); when the bytes or the line starts run out, whole oldest lines are dropped.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

class TextRing {
 public:
  TextRing() = default;
  TextRing(const TextRing&) = delete;
  TextRing& operator=(const TextRing&) = delete;
  ~TextRing();

  // The line index and the ring, when not there yet (lines at least 2); 0x8007000E
  // when memory runs out or the sizes are beyond any view's.
  Result AllocateRing(int bufferBytes, int lines);
  // Writes the text at the cursor: form feeds are skipped, a carriage return goes back
  // to the start of the newest line (which is then overwritten).
  void Append(const char* text);
  // Removes the n oldest lines (all of them when fewer than n + 1 exist); the bytes freed.
  int DropOldestLines(int n);
  void StartNewLine();
  // The same with the new line beginning at ring offset `at` (behind the cursor).
  void StartNewLine(int at);
  // Splits the kept bytes into lines again (after a change of columns).
  void Reflow();
  void ScrollDown();
  void ScrollUp();
  void ScrollToNewest();
  void Clear();
  // Replaces the whole text by `text` as one line (the stats line's refresh).
  void SetSingleLine(const char* text);

  // The kept lines, oldest first (the newest, possibly empty, last); how many; how far
  // the line shown at the bottom is from the newest.
  std::vector<std::string> Lines() const;
  int LineCount() const;
  int BottomFromNewest() const;
  int RingBytes() const { return ringSize_; }
  int LineCapacity() const { return lineCap_; }

  int columns = 80;

 protected:
  int Wrap(int offset) const { return offset >= ringSize_ ? offset - ringSize_ : offset; }
  int Used() const { return end_ >= oldest_ ? end_ - oldest_ : end_ + ringSize_ - oldest_; }
  int NextLine(int i) const { return i + 1 == lineCap_ ? 0 : i + 1; }
  int PrevLine(int i) const { return i == 0 ? lineCap_ - 1 : i - 1; }
  void EmptyRing();
  // Where a full line that begins at `start` goes on, when the byte before `at` is its
  // last: behind its last blank, or at `at` itself when it ends in a blank or holds none.
  int WordBreak(int start, int at) const;
  // The bytes of line i (the ring unwrapped), without its line feed.
  std::string LineText(int i) const;

  char* ring_ = nullptr;
  int ringSize_ = 0;
  int oldest_ = 0, end_ = 0, cursor_ = 0;  // offsets into the ring
  int* lineStart_ = nullptr;               // -1: not in use
  int lineCap_ = 0;
  int first_ = 0, newest_ = 0, bottom_ = 0;
};
