// The real program driven by a run script: a copy of the program folder with one
// screen module, a fresh user folder, and a helper that writes a script, runs the
// program headless with a fixed frame time and reads back its log and trace.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/program/run_program.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

// Copies the built program folder (program, libraries, Data) to `to`, keeping only the
// screen modules named in `modules` ("gfx_glide", ...; none when empty). The program,
// its libraries and the modules come from `binaries` (another build's program folder:
// the same game and data in another build).
void CopyProgramFolder(const std::filesystem::path& to, const std::vector<std::string>& modules,
                       const std::filesystem::path& binaries = TARVEX_TEST_GAME_DIR);

struct ScriptRun {
  RunResult result;
  std::vector<std::string> lines;  // standard output, line by line
  std::vector<std::string> trace;  // the TARVEX_TRACE lines
  // True when a line of the log is exactly `line` / holds `part`.
  bool HasLine(std::string_view line) const;
  bool Contains(std::string_view part) const;
};

struct ScriptRunOptions {
  int frameMs = 40;                       // TARVEX_FRAME_MS; 0 leaves it unset
  std::vector<std::string> args;          // command-line words
  std::map<std::string, std::string> env;  // more environment
  int seconds = 240;                       // limit of the run
};

class ScriptedProgram {
 public:
  // A program folder with `module` as its only screen module, chosen in the user's
  // settings of a user folder of its own; the binaries from `binaries`.
  explicit ScriptedProgram(const std::string& module, const std::filesystem::path& binaries = TARVEX_TEST_GAME_DIR);

  // Writes the script into the work folder and runs the program with it. Relative
  // screenshot paths of the script land in the work folder.
  ScriptRun Run(std::string_view script, const ScriptRunOptions& options = {});

  const std::filesystem::path& work() const { return work_.path(); }
  const std::filesystem::path& home() const { return home_.path(); }
  const std::filesystem::path& program() const { return program_.path(); }

 private:
  TempFolder program_;
  TempFolder home_;
  TempFolder work_;
  int runs_ = 0;
};

}  // namespace testsupport
