/*
 * Prepares a private copy of the program folder once, then runs the program in it as often as a
 * test asks. The constructor fills the copy and stores the module choice in the object's own home
 * folder. Run hands script, home and trace paths to the program through environment variables and
 * gathers its output and trace. Copy and home live as long as the object, so files one run leaves
 * there are still present for the next.
 */
#include "tests/support/program/scripted_program.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/registry.h"
#include "platform/system/system.h"

namespace fs = std::filesystem;

namespace testsupport {

// The target must not hold these files yet: a plain copy_file throws when the destination exists.
void CopyProgramFolder(const fs::path& to, const std::vector<std::string>& modules, const fs::path& binaries) {
  const fs::path from = TARVEX_TEST_GAME_DIR;
  fs::copy_file(binaries / "TarvexII", to / "TarvexII");
  for (const auto& entry : fs::directory_iterator(binaries))
    if (entry.path().extension() == ".so") fs::copy_file(entry.path(), to / entry.path().filename());
  fs::copy(from / "Data", to / "Data", fs::copy_options::recursive);
  for (const auto& entry : fs::directory_iterator(to / "Data" / "DLL")) {
    const std::string stem = entry.path().stem().string();
    // Names match on the whole stem: with {"gfx_glide"}, gfx_soft is deleted. Data came from the
    // default folder, so a kept module is overwritten when `binaries` is another one.
    if (std::find(modules.begin(), modules.end(), stem) == modules.end())
      fs::remove(entry.path());
    else if (binaries != from)
      fs::copy_file(binaries / "Data" / "DLL" / entry.path().filename(), entry.path(),
                    fs::copy_options::overwrite_existing);
  }
}

bool ScriptRun::HasLine(std::string_view line) const {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Searches the raw output, so `part` may span a line break, unlike in HasLine.
bool ScriptRun::Contains(std::string_view part) const { return result.out.find(part) != std::string::npos; }

ScriptedProgram::ScriptedProgram(const std::string& module, const fs::path& binaries) {
  CopyProgramFolder(program_.path(), {module}, binaries);
  // The module is chosen in this program's own user folder.
  const std::optional<std::string> before = plat::GetEnv("TARVEX_HOME");
  // The variable belongs to the whole test process, so it is changed only around this write and
  // then put back, or unset if it was absent.
  plat::SetEnv("TARVEX_HOME", home_.str());
  RegSetString("GfxDLL", module.c_str());
  if (before)
    plat::SetEnv("TARVEX_HOME", *before);
  else
    plat::UnsetEnv("TARVEX_HOME");
}

ScriptRun ScriptedProgram::Run(std::string_view script, const ScriptRunOptions& options) {
  ++runs_;
  // Numbered names (run1, run2) keep a later run from overwriting an earlier script or trace.
  const std::string name = "run" + std::to_string(runs_);
  const std::string scriptPath = work_.Write(name + ".txt", script);
  const fs::path tracePath = work_.path() / (name + ".trace");
  std::map<std::string, std::string> env = {
      {"TARVEX_HOME", home_.str()},        {"SDL_VIDEODRIVER", "offscreen"},
      {"SDL_AUDIODRIVER", "dummy"},        {"TARVEX_RUN_SCRIPT", scriptPath},
      {"TARVEX_TRACE", tracePath.string()}};
  if (options.frameMs > 0) env["TARVEX_FRAME_MS"] = std::to_string(options.frameMs);
  // Applied last, so a caller's entry replaces a default above, the video driver for instance.
  for (const auto& [key, value] : options.env) env[key] = value;

  ScriptRun run;
  run.result = RunProgram((program_.path() / "TarvexII").string(), options.args, env, options.seconds);
  run.lines = SplitLines(run.result.out);
  // If the program wrote no trace file, the text simply stays empty.
  std::ifstream in(tracePath);
  std::stringstream text;
  text << in.rdbuf();
  run.trace = SplitLines(text.str());
  return run;
}

}  // namespace testsupport
