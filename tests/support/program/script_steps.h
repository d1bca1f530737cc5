// The lines of a run script built from numbers: a step at a frame ("f<frame> ...") or
// at a moment of the program's clock ("t<ms> ..."), and a left click at a frame.
#pragma once

#include <string>

namespace testsupport {

// Steps counted in frames of the run.
namespace frame_steps {

inline std::string At(int frame, const std::string& step) { return "f" + std::to_string(frame) + " " + step + "\n"; }
// The left button down at (x, y) at `frame`, up there at the next frame.
inline std::string Click(int frame, int x, int y) {
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  return At(frame, "mouse " + at + " left down") + At(frame + 1, "mouse " + at + " left up");
}

}  // namespace frame_steps

// Steps at a moment of the program's clock, in ms from its start.
namespace clock_steps {

// The moment's prefix, "t<ms> ", for a step written after it.
inline std::string T(int ms) { return "t" + std::to_string(ms) + " "; }
inline std::string At(int ms, const std::string& step) { return T(ms) + step + "\n"; }

}  // namespace clock_steps

}  // namespace testsupport
