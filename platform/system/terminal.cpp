#include "platform/system/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace plat {

namespace {

struct TerminalState {
  bool checked = false;
  bool terminal = false;
  bool ended = false;
  std::string pending;  // read but not yet a whole line
};

TerminalState& T() {
  static TerminalState state;
  return state;
}

constexpr std::size_t kLineMax = 1023;

// Moves the first whole line of the pending text to `line`.
bool TakeLine(TerminalState& t, std::string& line) {
  const std::size_t end = t.pending.find('\n');
  if (end == std::string::npos) {
    // A line with no end in sight is cut, so the buffer never grows without bound.
    if (t.pending.size() < kLineMax) return false;
    line = t.pending.substr(0, kLineMax);
    t.pending.erase(0, kLineMax);
    return true;
  }
  line = t.pending.substr(0, std::min(end, kLineMax));
  t.pending.erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

bool StandardInputIsTerminal() {
  TerminalState& t = T();
  if (!t.checked) {
    t.checked = true;
    t.terminal = isatty(STDIN_FILENO) == 1;
  }
  return t.terminal;
}

bool ReadTerminalLine(std::string& line) {
  TerminalState& t = T();
  if (!StandardInputIsTerminal()) return false;
  if (TakeLine(t, line)) return true;
  if (t.ended) return false;
  // A background process reading its terminal would be stopped: only the foreground
  // one reads.
  if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return false;
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (p.revents & (POLLERR | POLLNVAL)) {
      t.ended = true;
      break;
    }
    char buffer[512];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // End of input (Ctrl+D at an empty line, or the terminal went away): what was
      // typed without a line end still counts as a line.
      t.ended = true;
      if (!t.pending.empty()) t.pending += '\n';
      break;
    }
    t.pending.append(buffer, std::size_t(n));
    if (t.pending.find('\n') != std::string::npos) break;
  }
  return TakeLine(t, line);
}

}  // namespace plat
