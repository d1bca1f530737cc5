/*
 * Builds one shell command that runs the program under env and timeout, then reads its output,
 * errors and exit status back from files in a temporary folder that lives only for the call. Every
 * word from the caller is quoted, so the shell expands none of them.
 */
#include "tests/support/program/run_program.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace testsupport {

namespace {

// One word for the shell, taken literally.
std::string Quote(const std::string& word) {
  // A single quote cannot appear inside single quotes, so it closes them, adds an escaped quote
  // and reopens them: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int seconds) {
  TempFolder capture;
  const auto out = capture.path() / "out.txt";
  const auto err = capture.path() / "err.txt";
  const auto rc = capture.path() / "rc.txt";
  std::string command = "env";
  for (const auto& [name, value] : env) command += " " + Quote(name + "=" + value);
  // A program that goes on after the terminate at the time limit is killed 10 s later.
  command += " timeout -k 10 " + std::to_string(seconds) + " " + Quote(program);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " </dev/null >" + Quote(out.string()) + " 2>" + Quote(err.string()) + "; echo $? >" + Quote(rc.string());
  RunResult result;
  // The command ends with echo, so a program's failure does not show here, only in rc.txt. A
  // non-zero status means the shell or that last write failed, and exitCode stays -1.
  if (std::system(command.c_str()) != 0) return result;
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  result.exitCode = std::atoi(ReadAll(rc).c_str());
  return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace testsupport
