// Numbers typed at the console or written in a command script, read whole: an optional
// sign, digits, and for a real number a fraction and an exponent, with nothing before
// or after them in the word. "", "abc", "5x", "1e", "nan" and "inf" are not numbers, and
// a number outside the range the caller gives is refused as well, so that a command
// changes nothing for a word it cannot mean (the game clock must never see a NaN).
#pragma once

#include <optional>

// A whole number in [low, high].
std::optional<int> ConsoleInt(const char* word, int low, int high);

// A finite real number in [low, high].
std::optional<double> ConsoleReal(const char* word, double low, double high);
