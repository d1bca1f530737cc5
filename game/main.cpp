// The program's entry: hands the joined command line to the game's start-up.
#include <cstdio>
#include <string>

#include "game/app/app.h"
#include "game/app/program_args.h"
#include "platform/display/window.h"

int main(int argc, char** argv) {
  if (AnswerInfoArgument(argc, argv, stdout)) return 0;
  // A request to stop during the start (SIGTERM, Ctrl+C) quits once the loop runs.
  plat::CatchStopSignals();
  // The arguments are one command-line text, as the game's rules expect.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return WinMain(commandLine.c_str());
}
