// game/app: the program on top of every subsystem (start-up, the main loop, the
// screen chooser, frame pacing, the program's arguments, the scripted runs, the game's
// console commands). The one folder that may call every other; nothing below calls it
// but through the crossings listed in tools/dev/layer_crossings.txt.
//
// The application shell: start-up, main loop and shutdown, the "quit" command and its
// prompt, and the program-wide state that the main loop, the menus, the game session
// and the network code hand each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "game/core/screen/app_state.h"
#include "interface/console_command.h"

namespace plat {
struct Window;
}
struct Prompt;

// Application states (g_appState). Below kAppStateMenusClosed the next frame opens
// the menus on the screen the state stands for.
enum AppState : std::int32_t {
  kAppStateLeaving = 1,
  kAppStateStart = 2,
  kAppStateLobbyHostMenus = 3,
  kAppStateLobbyHost = 4,
  kAppStateGameLeft = 6,
  kAppStateGameLeftToo = 7,
  kAppStateGameWon = 9,    // the end codes of a game: a side played here won,
  kAppStateGameLost = 10,  // another team won,
  kAppStateGameDrawn = 11, // nobody can win any more
  kAppStateCannotStart = 13,
  kAppStateCannotLoadMap = 14,
  kAppStateCannotJoin = 15,
  kAppStateMapDiffers = 16,
  kAppStateDisconnected = 17,
  kAppStateClientTooOld = 18,
  kAppStateHostTooOld = 19,
  kAppStateMenusClosed = 22,
  kAppStateStartGame = 23,
  kAppStateGameRuns = 24,
  kAppStateLobbyClient = 25,
};

extern std::int32_t g_appState;
extern std::int32_t g_requestedScreen;  // screen the next menu run opens; 0 none
extern std::int32_t g_returnScreen;     // second screen code handed with it (0 or 112)
extern std::int32_t g_menusActive;      // the menus' modal loop goes on while set
extern std::int32_t g_skipFrameTime;    // coming frames whose duration is dropped
extern float g_gameSpeed;               // real to game milliseconds; 1.0 at start
extern std::int32_t g_exitLaunch;       // 0 nothing, 1 "AUTORUN.EXE 1", 2 "MPlayNow.exe"; exit code
extern std::int32_t g_lobbyPrepared;    // the registry value "Lobby" as read at start
extern std::int32_t g_setupSwitch;      // the command line holds "-setup" (any case)
extern char g_screenModulePath[260];
extern char g_lobbyPlayerName[5];
extern Prompt* g_quitPrompt;

// Runs the program with its command line (the arguments joined with blanks); returns
// the exit code, g_exitLaunch.
int WinMain(const char* commandLine);

// The start-up in its order: 0 when the main loop may run; otherwise the step that
// failed has been reported and the caller goes straight to the shutdown.
Result StartUp(const char* commandLine);
// The main loop until g_quitFlag is set.
void MainLoop();
// One frame of the main loop.
void MainLoopFrame();
// One complete run of the menus.
void FrontEndStep();
// The menu screen a menu run opens on for an application state (0: the menus' default
// screen), with the screen that follows the first video in *returnScreen; message
// states point g_pMessageString at their text first.
int ScreenForState(std::int32_t state, std::int32_t* returnScreen);
// Takes everything down in reverse order (every step tolerates a service that never
// started), gives the screen-saver switch back and starts the program asked for.
void Shutdown();

// "quit": with the one argument "now" ends the program; otherwise opens the quit
// prompt unless one is open. 0.
Result QuitCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
// The quit prompt's answer: 6 quits, 7 leaves a running game, anything else only
// closes the prompt. 1.
int QuitPromptResult(std::uint32_t result, std::uint32_t user);

// Sets the step words of WorldSettings: ms, ms in seconds (0 becomes 0.1 s) and its
// inverse.
void SetTickTime(std::uint32_t ms);

// The folder of `path` (null: the program file) joined with the module's relative path
// ("Data\DLL\<name>.dll") into g_screenModulePath.
void MakeScreenModulePath(const char* path, const char* relative);

// The console lines of the command line, in their order: from the first " +" on, each
// piece begins at a "+" or "-" and ends where the next " -" begins, or, only when the
// piece holds no " -", the next " +"; the sign is dropped. Text before the first " +"
// never runs.
std::vector<std::string> CommandLinePieces(const char* commandLine);

// The words before the first " +" other than "-setup": nothing takes them.
std::vector<std::string> CommandLineUntaken(const char* commandLine);

// True when the command line holds the token "-setup" (any case).
bool CommandLineHasSetup(const char* commandLine);

// The frame clock of the main loop: real ms since the frame before (unsigned, across
// the wrap of the clock) scaled by g_gameSpeed and truncated; updates the timing words.
// Answers the real milliseconds.
std::uint32_t AdvanceFrameClock(std::uint32_t now);

// The program started at exit for an exit-launch value, beside the program (empty for
// 0): "MPlayNow.exe" (2) or "AUTORUN.EXE" with the argument "1" (1). Started only when
// that file exists; otherwise a line says it is not there. True when started.
bool StartExitProgram(int exitLaunch, const std::string& programFolder);
