// The console's printed lines, collected for a test to look through: a fixture
// starts collecting in its set-up and stops in its tear-down.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Forgets what was collected and hooks the console's output.
void CaptureConsole();
// Unhooks the console's output (the lines stay).
void StopCapturingConsole();
// Every line printed since CaptureConsole or the last ClearConsoleLines.
const std::vector<std::string>& ConsoleLines();
void ClearConsoleLines();
// How many collected lines hold `text`.
int CountConsoleLines(const std::string& text);
inline bool ConsoleSaid(const std::string& text) { return CountConsoleLines(text) > 0; }
// All collected lines run together, for a failure message.
std::string ConsoleText();

}  // namespace testsupport
