// gfxprobe: "Video Mode Setup". See video_mode_setup.h for the command line.
#include <string>
#include <vector>

#include "gfxprobe/video_mode_setup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return VideoModeSetupMain(args);
}
