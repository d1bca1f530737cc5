#include "game/core/console/console_number.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

// The word without a leading '+', which the conversions below do not take; a word
// that is only a sign, or has a second one, stays a non-number.
const char* Digits(const char* word) {
  if (word && word[0] == '+' && word[1] != '-' && word[1] != '+') return word + 1;
  return word;
}

}  // namespace

std::optional<int> ConsoleInt(const char* word, int low, int high) {
  const char* p = Digits(word);
  if (!p || !*p) return std::nullopt;
  const char* end = p + std::strlen(p);
  long long v = 0;
  const auto [at, ec] = std::from_chars(p, end, v, 10);
  if (ec != std::errc() || at != end || v < low || v > high) return std::nullopt;
  return int(v);
}

std::optional<double> ConsoleReal(const char* word, double low, double high) {
  const char* p = Digits(word);
  if (!p || !*p) return std::nullopt;
  const char* end = p + std::strlen(p);
  double v = 0;
  // Fixed and scientific forms only: no hexadecimal, no "nan" or "inf".
  if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == '-')) return std::nullopt;
  const auto [at, ec] = std::from_chars(p, end, v, std::chars_format::general);
  if (ec != std::errc() || at != end || !std::isfinite(v) || v < low || v > high) return std::nullopt;
  return v;
}
