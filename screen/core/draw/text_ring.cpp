// The console text's ring of bytes and ring of line starts.
#include "screen/core/draw/text_ring.h"

#include <cstring>
#include <new>

namespace {

// The most a text view may ask for; larger asks are answered as out of memory.
constexpr int kMaxRingBytes = 1 << 22;
constexpr int kMaxLines = 32767;
// Space is freed in steps of at least this many bytes, so that a full ring does not drop lines
// again for each new byte.
constexpr int kDropStep = 128;

}  // namespace

TextRing::~TextRing() {
  delete[] ring_;
  delete[] lineStart_;
}

Result TextRing::AllocateRing(int bufferBytes, int lines) {
  if (lines < 2) lines = 2;
  if (bufferBytes < 2) bufferBytes = 2;
  if (lines > kMaxLines || bufferBytes > kMaxRingBytes) return kResultOutOfMemory;
  // Each array is allocated only when missing. If the ring fails after the index succeeded, the
  // index stays and a later call tries the ring alone. The index must come first, because
  // EmptyRing writes its first entry.
  if (!lineStart_) {
    lineStart_ = new (std::nothrow) int[std::size_t(lines)];
    if (!lineStart_) return kResultOutOfMemory;
    lineCap_ = lines;
    for (int i = 0; i < lineCap_; ++i) lineStart_[i] = -1;
  }
  if (!ring_) {
    ring_ = new (std::nothrow) char[std::size_t(bufferBytes)];
    if (!ring_) return kResultOutOfMemory;
    ringSize_ = bufferBytes;
    EmptyRing();
  }
  return kResultOk;
}

void TextRing::EmptyRing() {
  for (int i = 0; i < lineCap_; ++i) lineStart_[i] = -1;
  oldest_ = end_ = cursor_ = 0;
  first_ = newest_ = bottom_ = 0;
  // An emptied ring still has one line, empty and starting at offset 0, so LineCount gives 1 and
  // the writers always find a newest line.
  if (lineCap_ > 0) lineStart_[0] = 0;
}

int TextRing::LineCount() const {
  if (!lineStart_ || lineStart_[first_] < 0) return 0;
  // The index may wrap: with 8 entries, first 6 and newest 1 this is (1 - 6 + 8) % 8 + 1 = 4.
  return (newest_ - first_ + lineCap_) % lineCap_ + 1;
}

int TextRing::DropOldestLines(int n) {
  const int count = LineCount();
  // The newest line is never dropped on its own: when nothing would remain, the whole ring is
  // reset and its full size is reported as freed.
  if (count < n + 1) {
    if (count > 0) EmptyRing();
    return ringSize_;
  }
  int freed = 0;
  for (int k = 0; k < n; ++k) {
    const int next = NextLine(first_);
    const int start = lineStart_[first_], nextStart = lineStart_[next];
    // A line may run over the end of the ring: from 250 to 10 in a ring of 256 it frees 16 bytes.
    freed += nextStart >= start ? nextStart - start : nextStart + ringSize_ - start;
    lineStart_[first_] = -1;
    // A view scrolled up to the dropped line moves on with it, so bottom_ never names an unused
    // entry.
    if (bottom_ == first_) bottom_ = next;
    first_ = next;
  }
  oldest_ = Wrap(oldest_ + freed % ringSize_);
  return freed;
}

int TextRing::WordBreak(int start, int at) const {
  const int last = at == 0 ? ringSize_ - 1 : at - 1;
  // A line such as "hello wor" from 0 with `at` 9 finds its blank at 5 and goes on at 6, taking
  // "wor" along to the next line.
  if (ring_[last] == ' ') return at;
  for (int p = last; p != start;) {
    p = p == 0 ? ringSize_ - 1 : p - 1;
    if (ring_[p] == ' ') return Wrap(p + 1);
  }
  return at;
}

void TextRing::StartNewLine() { StartNewLine(cursor_); }

void TextRing::StartNewLine(int at) {
  const int next = NextLine(newest_);
  while (next == first_ && LineCount() > 1) DropOldestLines(1);
  if (next == first_) {
    // A single line filled the whole index: the text so far is let go.
    EmptyRing();
    lineStart_[0] = cursor_;
    oldest_ = end_ = cursor_;
    return;
  }
  // The view follows new lines only while it shows the newest one; when scrolled up it stays where
  // it is.
  if (bottom_ == newest_) bottom_ = next;
  lineStart_[next] = at;
  newest_ = next;
}

void TextRing::Append(const char* text) {
  if (!text || !ring_ || !lineStart_) return;
  const int length = int(std::strlen(text));
  // One byte always stays unused, because end_ equal to oldest_ has to mean an empty ring.
  const int freeBytes = ringSize_ - 1 - Used();
  const int shortfall = length - freeBytes;
  if (shortfall >= 0) {
    // Rounds to the next multiple of 128 above the shortfall: 0 and 5 both give 128, and 128 gives
    // 256.
    const int wanted = (shortfall + kDropStep) / kDropStep * kDropStep;
    int freed = 0;
    while (freed < wanted && LineCount() > 0) {
      const int before = LineCount();
      freed += DropOldestLines(1);
      // Dropping the last line empties the ring but leaves one line counted, so a text longer than
      // the ring would loop here for good without this exit.
      if (before == 1) break;
    }
  }
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (c == 12) continue;
    if (c == '\r') {
      cursor_ = lineStart_[newest_] >= 0 ? lineStart_[newest_] : cursor_;
      continue;
    }
    ring_[cursor_] = c;
    // After a carriage return the cursor is behind end_, so bytes are overwritten without
    // lengthening the text: "abc", a return and "X" leave "Xbc".
    const bool atEnd = cursor_ == end_;
    cursor_ = Wrap(cursor_ + 1);
    if (atEnd) end_ = cursor_;
    if (end_ == oldest_) {
      // The ring is full: whole oldest lines go, at least 128 bytes at a time.
      int freed = 0;
      while (end_ == oldest_ || freed < kDropStep) {
        if (LineCount() <= 1) {
          // One line holds the whole ring: it starts again from this byte.
          EmptyRing();
          oldest_ = end_ = cursor_ = lineStart_[0] = Wrap(cursor_);
          break;
        }
        freed += DropOldestLines(1);
      }
    }
    const int start = lineStart_[newest_];
    const int written = cursor_ >= start ? cursor_ - start : cursor_ + ringSize_ - start;
    // The line feed is tested first, so one that lands exactly on the last column starts one new
    // line and not two.
    if (c == '\n')
      StartNewLine();
    else if (written >= columns)
      StartNewLine(WordBreak(start, cursor_));
  }
}

void TextRing::Reflow() {
  if (!ring_ || !lineStart_) return;
  for (int i = 0; i < lineCap_; ++i) lineStart_[i] = -1;
  first_ = newest_ = bottom_ = 0;
  lineStart_[0] = oldest_;
  // The bytes stay where they are and only the index is rebuilt. The end is fixed beforehand,
  // while StartNewLine may drop the oldest lines when the index runs out.
  const int stop = end_;
  int run = 0;
  for (int at = oldest_; at != stop; at = Wrap(at + 1)) {
    ++run;
    const int after = Wrap(at + 1);
    if (ring_[at] == '\n') {
      // StartNewLine begins the line at cursor_, so it has to be moved here first.
      cursor_ = after;
      StartNewLine();
      run = 0;
    } else if (run >= columns) {
      cursor_ = after;
      const int start = WordBreak(lineStart_[newest_], after);
      StartNewLine(start);
      // The word carried over already counts in the new line: with 10 columns "hello worl" breaks
      // at 6, and the run goes on from 4.
      run = after >= start ? after - start : after + ringSize_ - start;
    }
  }
  cursor_ = end_;
}

void TextRing::ScrollDown() {
  if (bottom_ != newest_ && lineStart_[NextLine(bottom_)] >= 0) bottom_ = NextLine(bottom_);
}

void TextRing::ScrollUp() {
  if (bottom_ != first_ && lineStart_[PrevLine(bottom_)] >= 0) bottom_ = PrevLine(bottom_);
}

void TextRing::ScrollToNewest() { bottom_ = newest_; }

void TextRing::Clear() {
  if (ring_ && lineStart_) EmptyRing();
}

void TextRing::SetSingleLine(const char* text) {
  if (!ring_ || !lineStart_) return;
  EmptyRing();
  const int n = int(std::strlen(text));
  // Text that does not fit is cut to leave the one unused byte. No column break is made, so the
  // result is one line however long it is.
  const int keep = n < ringSize_ - 1 ? n : ringSize_ - 1;
  std::memcpy(ring_, text, std::size_t(keep));
  end_ = cursor_ = keep;
}

std::string TextRing::LineText(int i) const {
  std::string out;
  const int start = lineStart_[i];
  if (start < 0) return out;
  const int next = NextLine(i);
  // The newest line ends where the text ends, any other where its successor starts. Its line feed
  // is part of that range and is taken off below.
  const int stop = (i == newest_ || lineStart_[next] < 0) ? end_ : lineStart_[next];
  for (int at = start; at != stop; at = Wrap(at + 1)) out.push_back(ring_[at]);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::vector<std::string> TextRing::Lines() const {
  std::vector<std::string> out;
  const int count = LineCount();
  for (int k = 0, i = first_; k < count; ++k, i = NextLine(i)) out.push_back(LineText(i));
  return out;
}

// The divisor of 1 avoids a division by zero before the index is allocated.
int TextRing::BottomFromNewest() const { return (newest_ - bottom_ + lineCap_) % (lineCap_ ? lineCap_ : 1); }

