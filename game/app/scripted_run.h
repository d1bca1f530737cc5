// Scripted runs: the real program driven by time, for tests and whole-program
// benchmarks. Everything here is idle unless its environment variable is set:
//
//   TARVEX_FRAME_MS=<n>      the clock advances exactly n ms (1..1000) per frame of the
//                            main loop and never sleeps;
//   TARVEX_RUN_SCRIPT=<file> timed steps, one a line: "<when> <action>", '#' comments;
//   TARVEX_TRACE=<file>      one line per simulated tick: "<tick> <game ms> <hash>".
//
// <when> is f<frame> (frames since the main loop began, the first is f0), t<ms>
// (program milliseconds since the main loop began; with a fixed step frame k begins at
// k times the step) or g<ms> (game milliseconds: due once a game is in play and its
// clock has come to it; in a network game the lock-step clock, which every machine
// shares however loaded it is, so network runs on the real clock time their steps by it)
// or j<ms> (game milliseconds since this machine's first game began: due once that
// game's clock has run that long past the game time at which it began here; a machine
// that joins a running game late begins at the host's game time, so its steps keep
// their spacing to its own join however late it came; once that game has gone, the
// clock goes on with the program's time, so steps behind its end still come). Frames are all frames the program presents: those of the main
// loop and those of the loops that run inside one of its frames (the fades and the
// menus). Steps run in file order, each at the start of the first frame at which its
// time has come. A dialog's modal loop runs them too, and its frames count, except
// console and joystick steps: those wait (with the steps behind them) until the dialog
// has ended; a dialog before the main loop starts the count. During a scripted run
// dialogs are drawn in memory even without a display. Actions:
//   con <console line>                     run as if typed at the console
//   key <name> down|up|tap                 a key of the key-binding table; a tap
//                                          releases it one frame later
//   type <text>                            each character as a key tap with its
//                                          character message
//   mouse <x> <y> [left|right down|up]     move the mouse (game pixels), press or
//                                          release a button there
//   mouse <x> <y> wheel <notches>          move it there and turn the wheel
//                                          (positive: away from the player)
//   joy <n> axis <x|y|z|r|u|v> <value>     a virtual joystick n (1..4) that the game
//   joy <n> button <1..32> down|up         enumerates like a real one (one hat)
//   joy <n> hat centre|up|up-right|right|down-right|down|down-left|left|up-left
//   shot <file.bmp>                        the screen module's screenshot into that
//                                          host path (relative: to the script's folder);
//                                          while the menus show, their window's frame
//                                          as a 24-bit picture
//   quit                                   end the program after this frame
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class RunAction : std::uint8_t { kConsole, kKey, kType, kMouse, kJoyAxis, kJoyButton, kJoyHat, kShot, kQuit };
enum class RunEdge : std::uint8_t { kNone, kDown, kUp, kTap };

struct RunStep {
  int line = 0;            // line number in the script, from 1
  bool atFrame = false;    // f<frame>
  bool atGameTime = false; // g<ms> or j<ms>; neither: t<ms>
  bool sinceGameStart = false;  // j<ms>: game time counted from this machine's game start
  std::uint32_t when = 0;  // frame number or program milliseconds
  RunAction action = RunAction::kQuit;
  RunEdge edge = RunEdge::kNone;
  std::uint8_t key = 0;    // kKey: the key code
  int button = 0;          // kMouse: 1 left, 2 right (0 none); kJoyButton: 1..32
  int joystick = 0;        // 1..4
  int axis = 0;            // 0..5: x, y, z, r, u, v; kJoyHat: the directions held
  int x = 0, y = 0;        // kMouse: position; kJoyAxis: x is the value
  int wheel = 0;           // kMouse: wheel notches turned (positive away from the player)
  std::string text;        // kConsole line, kType text, kShot path
};

struct RunScript {
  std::vector<RunStep> steps;
  std::vector<std::string> errors;  // "ERROR: run script line N: ..." each
};

// Parses a script. Bad steps are left out with one error line each; the others stay.
RunScript ParseRunScript(std::string_view text);

// Reads the environment: switches the clock to fixed steps for TARVEX_FRAME_MS and
// opens the trace file. First thing of the program.
void ScriptedRunConfigure();
// Reads the script of TARVEX_RUN_SCRIPT (errors go to the console) and attaches the
// virtual joysticks it uses. In the start-up, after the key bindings, before the
// joysticks are enumerated.
void ScriptedRunLoad();
// At the start of every frame (of the main loop and of the loops inside it): advances
// a fixed clock, runs the steps whose time has come.
void ScriptedRunFrame();
// After the main loop: the "run:" summary line of a scripted or fixed-step run.
void ScriptedRunFinish();
// At the end of the shutdown: detaches the virtual joysticks, closes the trace.
void ScriptedRunShutdown();

// True when a scripted or fixed-step run is in progress.
bool ScriptedRunActive();

// The trace of simulated ticks: one line per tick with the world's hash, written only
// while TARVEX_TRACE names a file.
bool RunTraceActive();
void RunTraceTick(std::uint32_t tick, std::uint32_t gameMs, std::uint64_t worldHash);
// Another line of the trace (the network game's lines of shared state).
void RunTraceText(const char* line);
