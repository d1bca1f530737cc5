/*
 * Formats text into one shared line buffer, then sends that buffer to the console view, standard
 * output and an optional hook, in that order. The other print functions all end in ConsoleVPrintf,
 * so the buffer holds the last printed line until the next print replaces it. The buffer, the hook
 * and the debug mask are plain globals without a lock.
 */
#include "game/core/console/console_output.h"

#include <cstdio>
#include <cstring>

#include "game/core/console/console.h"
#include "game/core/screen/screen_binding.h"
#include "platform/system/files.h"

std::uint32_t g_debugClassMask = 0;

namespace {

// Room for 254 characters, the added line feed and the closing zero.
char s_consoleLine[256];
ConsoleOutputHook s_hook = nullptr;
void* s_hookUser = nullptr;

void SendLine() {
  if (g_consoleView && g_screenApi.ViewSendText) g_screenApi.ViewSendText(g_consoleView, s_consoleLine);
  std::fputs(TerminalSafeText(s_consoleLine).c_str(), stdout);
  std::fflush(stdout);
  // The hook gets the shared buffer itself, unescaped; a print from inside the hook would
  // overwrite it and call the hook again.
  if (s_hook) s_hook(s_consoleLine, s_hookUser);
}

}  // namespace

std::string TerminalSafeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control characters;
    // as unsigned values they pass unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out;
}

const char* ConsoleLineBuffer() { return s_consoleLine; }

void SetConsoleOutputHook(ConsoleOutputHook hook, void* user) {
  s_hook = hook;
  s_hookUser = user;
}

Result ConsoleVPrintf(const char* format, va_list args) {
  // Formatted apart first: the arguments may point into the line buffer itself.
  char text[kConsoleLineMax + 1];
  int n = format ? std::vsnprintf(text, sizeof text, format, args) : 0;
  if (n < 0) n = 0;
  // vsnprintf returns the length the uncut text would have had: 300 becomes 254, the line feed
  // goes to index 254 and the zero to 255.
  if (n > kConsoleLineMax) n = kConsoleLineMax;
  std::memcpy(s_consoleLine, text, std::size_t(n));
  // A text that already ends its line gets no second line feed (no empty line behind).
  if (n == 0 || s_consoleLine[n - 1] != '\n') s_consoleLine[n++] = '\n';
  s_consoleLine[n] = '\0';
  SendLine();
  return kResultOk;
}

Result ConsolePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(format, args);
  va_end(args);
  return kResultOk;
}

Result ConsoleDebugPrintf(std::uint32_t classes, const char* format, ...) {
  if (!(g_debugClassMask & classes)) return kResultOk;
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(format, args);
  va_end(args);
  return kResultOk;
}

void ConsolePrintLines(const char* text) {
  if (!text) return;
  const char* piece = text;
  const char* p = text;
  for (;;) {
    if (*p == '\0' || (p[0] == '\\' && p[1] == 'n')) {
      int length = int(p - piece);
      // An empty piece between two pairs prints an empty line, an empty piece at the end prints
      // nothing.
      if (*p || length > 0) ConsolePrintf("%.*s", length > 79 ? 79 : length, piece);
      if (!*p) return;
      p += 2;
      piece = p;
    } else {
      ++p;
    }
  }
}

int PrintTextFile(const char* path) {
  if (!path) return -1;
  std::FILE* f = std::fopen(plat::ResolvePath(path).c_str(), "r");
  if (!f) return -1;
  char line[512];
  // Lines of up to 510 characters; a longer line comes in pieces, each printed whole.
  while (std::fgets(line, 511, f)) {
    std::size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
      line[--n] = '\0';
      if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
    }
    ConsolePrintf("%s", line);
  }
  // The error flag belongs to the stream, so it is read before fclose.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    ConsolePrintf("ERROR: Reading file \"%s\".", path);
    return -2;
  }
  return 0;
}
