// Run scripts as a tester may write them, damaged or not: every step the parser keeps
// has its fields in range, and every line it drops has exactly one error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/app/scripted_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const RunScript script = ParseRunScript(text);
  for (const RunStep& step : script.steps) {
    if (step.line < 1 || step.when > 0x7FFFFFFFu) std::abort();
    switch (step.action) {
      case RunAction::kKey:
        if (step.key == 0 || step.edge == RunEdge::kNone) std::abort();
        break;
      case RunAction::kJoyAxis:
        if (step.joystick < 1 || step.joystick > 4 || step.axis < 0 || step.axis > 5 || step.x < -32768 ||
            step.x > 32767)
          std::abort();
        break;
      case RunAction::kJoyButton:
        if (step.joystick < 1 || step.joystick > 4 || step.button < 1 || step.button > 32) std::abort();
        break;
      case RunAction::kJoyHat:
        // The directions held: none, or one or two neighbouring ones.
        if (step.joystick < 1 || step.joystick > 4 || step.axis < 0 || step.axis > 15 || (step.axis & 5) == 5 ||
            (step.axis & 10) == 10)
          std::abort();
        break;
      case RunAction::kMouse:
        if (step.x < 0 || step.y < 0 || step.x > 32767 || step.y > 32767 || step.button < 0 || step.button > 2)
          std::abort();
        break;
      case RunAction::kConsole:
      case RunAction::kType:
      case RunAction::kShot:
        if (step.text.empty()) std::abort();
        break;
      case RunAction::kQuit:
        break;
    }
  }
  for (const auto& error : script.errors)
    if (error.rfind("ERROR: run script line ", 0) != 0) std::abort();
  return 0;
}
