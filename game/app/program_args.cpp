/*
 * Answers the two terminal arguments that need no game, by comparing the first argument with fixed
 * words and printing to the stream the caller passes in. The usage text is one literal joined from
 * adjacent pieces, so it can be printed before anything else is set up.
 */
#include "game/app/program_args.h"

#include <cstring>

#include "game/core/screen/screen_binding.h"

const char* ProgramUsage() {
  return "Usage: TarvexII [-setup] [+command [arguments]] ...\n"
         "\n"
         "Starts Tarvex II with the screen module chosen by gfxprobe (stored as GfxDLL).\n"
         "  -setup              choose the screen module again before starting\n"
         "  +command arguments  runs a console command after the start-up scripts,\n"
         "                      for example: TarvexII +echo hello +screenshot\n"
         "  --help              prints this text and ends\n"
         "  --version           prints the version and ends\n"
         "\n"
         "In the game the Tab key opens and closes the console; \"help\" lists its commands.\n"
         "When started from a terminal, lines typed there run as console commands.\n"
         "\n"
         "Environment:\n"
         "  TARVEX_HOME      the folder for settings and everything the game writes\n"
         "                   (else $XDG_CONFIG_HOME/tarvexii, $XDG_DATA_HOME/tarvexii\n"
         "                   and $XDG_CACHE_HOME/tarvexii)\n"
         "  TARVEX_CD        the folder standing in the CD drive (the music CD)\n"
         "  SDL_VIDEODRIVER  offscreen: run without a display\n"
         "  SDL_AUDIODRIVER  dummy: run without a sound card\n";
}

bool AnswerInfoArgument(int argc, const char* const* argv, std::FILE* out) {
  // With nothing typed, argc is 1, and strcmp must not be given a null pointer. The match is
  // exact, case included, and looks at argv[1] alone: "+echo --help" has "+echo" there, so the
  // answer is false and the start goes on.
  if (argc < 2 || !argv[1]) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(ProgramUsage(), out);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::fprintf(out, "Tarvex II (tm) Version: %s\n", VersionLabel());
    return true;
  }
  return false;
}
