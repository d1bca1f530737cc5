// Console printing. Every printed line also goes to standard output.
#pragma once

// Prints formatted text to the console, line by line.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
