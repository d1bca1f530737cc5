// Runs a program as a child process through the shell, with its standard output and
// standard error captured in temporary files, for the tests that start the real game.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
  int exitCode = -1;  // 124 when the time limit ended it
  std::string out;
  std::string err;
};

// Runs `program` with the words of `args` (each passed as one argument) and the extra
// environment variables, ended after `seconds`.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int seconds = 60);

// The lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace testsupport
