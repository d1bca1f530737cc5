// Until the console view exists, printed lines go to standard output only.
#include <cstdarg>
#include <cstdio>

#include "game/core/console_print.h"

void ConsolePrintf(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fputs(line, stdout);
  std::size_t n = 0;
  while (line[n]) ++n;
  if (n == 0 || line[n - 1] != '\n') std::fputc('\n', stdout);
  std::fflush(stdout);
}
