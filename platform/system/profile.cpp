/*
 * Reads and writes single values in a text file of "[section]" headers and "key=value" lines.
 * Nothing is kept between calls: a read loads and splits the file anew, finds the span of lines
 * that belongs to the section, then looks for the key inside it. A write takes the same path,
 * changes or adds an entry in the list of lines and replaces the whole file, so unrelated lines
 * keep their text. Integers and raw bytes are turned into text and back on top of this.
 */
#include "platform/system/profile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/system/files.h"

namespace plat {
namespace {

// A profile is a settings file of a few kilobytes: anything far larger is not one.
constexpr std::size_t kProfileFileMax = std::size_t(4) << 20;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The result views the caller's characters, so it must not outlive them.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The file's lines without their line ends; nothing when it cannot be read.
std::optional<std::vector<std::string>> ReadLines(std::string_view file) {
  const auto size = FileSize(file);
  // The size is checked before reading, so an oversized file is not loaded; a file without a size
  // ends here too.
  if (!size || *size > kProfileFileMax) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes)) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = char(bytes[i]);
    if (c == '\n' || c == '\r') {
      lines.push_back(std::move(line));
      line.clear();
      // A "\r\n" pair counts as one line end, so "a\r\nb" gives two lines with no empty one
      // between them.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // Only a last line without a line end is still pending here; a file that ends in one gains no
  // extra empty line.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The name of a section header line, or nothing for any other line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text behind the bracket is ignored: "[ Video ] x" gives "Video".
  return Trim(line.substr(1, close - 1));
}

// The key of a "key=value" line and where its value starts, or nothing.
std::optional<std::string_view> KeyOf(std::string_view line, std::size_t* valueAt) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view key = Trim(line.substr(0, eq));
  if (key.empty() || key.front() == ';') return std::nullopt;
  // The offset counts in the untrimmed line: " a = b" has its '=' at 3, so the value starts at 4.
  // The first '=' splits, so a value may itself hold '='.
  if (valueAt) *valueAt = eq + 1;
  return key;
}

// Where a section's lines lie: its header's index and the index behind its last line.
struct SectionSpan {
  std::size_t header = 0, end = 0;
};
std::optional<SectionSpan> FindSection(const std::vector<std::string>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionOf(lines[i]);
    if (!name || !SameName(*name, section)) continue;
    SectionSpan span{i, i + 1};
    while (span.end < lines.size() && !SectionOf(lines[span.end])) ++span.end;
    return span;
  }
  return std::nullopt;
}

std::optional<std::string> FindValue(std::string_view file, std::string_view section, std::string_view key) {
  const auto lines = ReadLines(file);
  if (!lines) return std::nullopt;
  const auto span = FindSection(*lines, section);
  if (!span) return std::nullopt;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    std::size_t valueAt = 0;
    const auto name = KeyOf((*lines)[i], &valueAt);
    // The first matching key wins. The value is copied because the lines die with this call.
    if (name && SameName(*name, key)) return std::string(Trim(std::string_view((*lines)[i]).substr(valueAt)));
  }
  return std::nullopt;
}

bool FitsOnALine(std::string_view text) {
  return text.find('\n') == std::string_view::npos && text.find('\r') == std::string_view::npos &&
         text.find('\0') == std::string_view::npos;
}

// Accepts only names that read back unchanged: SectionOf and KeyOf trim blanks, ']' ends a section
// name, a leading '[' can turn an entry into a header, '=' would cut a key short and a leading ';'
// would hide it.
bool FitName(std::string_view name, bool isKey) {
  const std::string_view trimmed = Trim(name);
  if (trimmed.empty() || trimmed.size() != name.size() || !FitsOnALine(name) || name.front() == '[') return false;
  if (name.find(']') != std::string_view::npos) return false;
  return !isKey || (name.find('=') == std::string_view::npos && name.front() != ';');
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string ProfileGetString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view fallback) {
  std::string value(fallback);
  if (const auto found = FindValue(file, section, key)) {
    value = *found;
    // Two characters are needed so that a lone quote is not taken for both ends. Blanks inside the
    // quotes survive, since trimming came first.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
  }
  // The limit holds for the fallback as well.
  if (value.size() > kProfileStringMax) value.resize(kProfileStringMax);
  return value;
}

bool ProfileWriteString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value) {
  if (!FitName(section, false) || !FitName(key, true) || !FitsOnALine(value)) return false;
  std::vector<std::string> lines;
  if (FileExists(file)) {
    auto read = ReadLines(file);
    // A file that is there but cannot be read is not replaced by one of a single value.
    if (!read) return false;
    lines = std::move(*read);
  }
  const std::string entry = std::string(key) + "=" + std::string(value);
  if (const auto span = FindSection(lines, section)) {
    std::size_t insertAt = span->header + 1;
    bool replaced = false;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
      // The name views into this very line, so the new text must be complete before it is assigned
      // over the old.
      const auto name = KeyOf(lines[i], nullptr);
      if (name && SameName(*name, key)) {
        // The key keeps its spelling and its place; only the value changes.
        lines[i] = std::string(*name) + "=" + std::string(value);
        replaced = true;
        break;
      }
      // A new entry goes behind the last non-blank line: with the header at 0, "a=1" at 1 and a
      // blank at 2, it lands at 2 and the blank still separates the next section.
      if (!Trim(lines[i]).empty()) insertAt = i + 1;
    }
    if (!replaced) lines.insert(lines.begin() + std::ptrdiff_t(insertAt), entry);
  } else {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  std::string text;
  // Every line gets "\r\n", whatever ended it before.
  for (const std::string& line : lines) text += line + "\r\n";
  return WriteFileAtomic(file, text.data(), text.size());
}

long ProfileGetInt(std::string_view file, std::string_view section, std::string_view key, long fallback) {
  const auto found = FindValue(file, section, key);
  if (!found) return fallback;
  std::string_view text = *found;
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // At least one digit must follow the sign. Reading stops at the first other character, so
  // "12abc" gives 12 and "0x10" gives 0.
  if (text.empty() || text.front() < '0' || text.front() > '9') return fallback;
  // Wraps like a 32-bit word on overflow rather than overflowing a signed long.
  unsigned long value = 0;
  for (; !text.empty() && text.front() >= '0' && text.front() <= '9'; text.remove_prefix(1))
    value = value * 10u + unsigned(text.front() - '0');
  if (negative) value = 0ul - value;
  // Unsigned arithmetic keeps the low 32 bits right for any number of digits: "4294967295" gives
  // -1 and "4294967297" gives 1.
  return long(std::int32_t(std::uint32_t(value)));
}

bool ProfileWriteInt(std::string_view file, std::string_view section, std::string_view key, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  return ProfileWriteString(file, section, key, text);
}

bool ProfileGetStruct(std::string_view file, std::string_view section, std::string_view key, void* out,
                      std::size_t size) {
  const auto found = FindValue(file, section, key);
  // Two digits per byte plus two for the checksum: a size of 3 needs exactly 8. Bytes are decoded
  // aside, so `out` stays untouched on failure.
  if (!found || !out || found->size() != 2 * (size + 1)) return false;
  std::vector<std::uint8_t> bytes(size + 1);
  for (std::size_t i = 0; i <= size; ++i) {
    const int hi = HexDigit((*found)[2 * i]), lo = HexDigit((*found)[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = std::uint8_t(hi * 16 + lo);
  }
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum = std::uint8_t(sum + bytes[i]);
  if (sum != bytes[size]) return false;
  if (size) std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(size), static_cast<std::uint8_t*>(out));
  return true;
}

bool ProfileWriteStruct(std::string_view file, std::string_view section, std::string_view key, const void* data,
                        std::size_t size) {
  if (!data && size) return false;
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * (size + 1));
  std::uint8_t sum = 0;
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i <= size; ++i) {
    // The extra last round emits the sum modulo 256 of the bytes before it: 01 FF 10 is written as
    // "01FF1010".
    const std::uint8_t b = i < size ? p[i] : sum;
    if (i < size) sum = std::uint8_t(sum + b);
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return ProfileWriteString(file, section, key, text);
}

}  // namespace plat
