/*
 * Gathers console output in one process-wide list: while the hook is set, Take appends a copy of
 * each text it is handed, and the query functions search or join that list, which outlasts the
 * hook until cleared.
 */
#include "tests/support/program/console_capture.h"

#include "game/core/console/console_output.h"

namespace testsupport {
namespace {

std::vector<std::string> s_lines;

void Take(const char* text, void*) { s_lines.emplace_back(text); }

}  // namespace

void CaptureConsole() {
  s_lines.clear();
  SetConsoleOutputHook(Take, nullptr);
}

void StopCapturingConsole() { SetConsoleOutputHook(nullptr, nullptr); }

// The reference is to the live list, so later output or a clear changes what the caller sees.
const std::vector<std::string>& ConsoleLines() { return s_lines; }

void ClearConsoleLines() { s_lines.clear(); }

int CountConsoleLines(const std::string& text) {
  int n = 0;
  for (const auto& l : s_lines) n += l.find(text) != std::string::npos;
  return n;
}

std::string ConsoleText() {
  std::string all;
  for (const auto& l : s_lines) all += l;
  return all;
}

}  // namespace testsupport
