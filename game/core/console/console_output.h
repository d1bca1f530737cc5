// Console output: every part of the game prints through these. A printed text is one
// console line of at most 254 characters (a longer one is cut), ended by a line
// feed (added unless the text ends with one); it may hold further line feeds. It goes
// to the console view once that exists, and always to standard output, so that a
// player who starts the program from a terminal sees it too.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

// Prints one formatted console line; returns 0.
Result ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
Result ConsoleVPrintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Prints like ConsolePrintf only when the debug mask has one of the given class bits.
Result ConsoleDebugPrintf(std::uint32_t classes, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The debug-class mask: 0, every class off; nothing in the game changes it.
extern std::uint32_t g_debugClassMask;

// Prints a text as several lines, broken at every backslash-n pair (two characters);
// each piece is cut to 79 characters and printed as text, not as a format.
void ConsolePrintLines(const char* text);

// Prints a text file (a game name relative to the working folder) line by line.
// 0; -1 when it cannot be opened (nothing printed); -2 after a read error.
int PrintTextFile(const char* path);

// The longest console line, in characters.
inline constexpr int kConsoleLineMax = 254;

// Sees every printed text as it is sent on (with its final line feed). For tests and
// tools; null removes it.
using ConsoleOutputHook = void (*)(const char* text, void* user);
void SetConsoleOutputHook(ConsoleOutputHook hook, void* user);

// The console line buffer (256 bytes): the last printed text; its address is also the
// console's owner tag for its commands.
const char* ConsoleLineBuffer();

// The text as it goes to standard output: control characters other than tab and line
// feed (escape sequences, carriage returns, bells from scripts and files) become
// "\xNN", so that they cannot drive the terminal.
std::string TerminalSafeText(std::string_view text);
