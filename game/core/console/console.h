// game/core/console: the console area of the engine (the registry of commands and
// variables, console scripts, printed output, the line editor, the terminal console).
// It calls the platform, common/ and the other core areas only.
//
// The console: its view (a text view of the screen module showing the printed lines
// with the edit line under them), the line editor with its history, the commands
// "echo", "con" and "version", and the console's start-up and shutdown.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "interface/console_command.h"
#include "interface/text_input_line.h"

struct View;

// The console's view; null until ConsoleCreateView succeeded.
extern View* g_consoleView;

// Where typed keys go: 0 their key bindings, 1 the console's line editor, 2 the chat.
extern int g_textEntryMode;

// The console's place in the virtual 640 x 480 screen (settings section "console").
struct ConsoleSettings {
  std::int16_t x = 10;
  std::int16_t y = 10;
  std::int16_t width = 300;
  std::int16_t height = 220;
  std::int16_t pri = 3000;    // z order
  std::int16_t char_w = 0;    // 0: the screen module's default of 8
  std::int16_t char_h = 0;
};
extern ConsoleSettings g_consoleSettings;

// The console view's colour and the history's size.
inline constexpr std::uint32_t kConsoleColour = 0xff101010;
inline constexpr int kConsoleHistorySlots = 24;

// Start-up before the screen module: the console's commands, TAB bound to "con", the
// edit line. 0, or the failure with every step undone.
Result ConsoleInit();

// Creates the (hidden) console view after the screen module started. 0;
// kResultFail when no view is made; ViewSetText's failure.
Result ConsoleCreateView();

// Removes the console's commands, frees the history and the edit line.
void ConsoleShutdown();

// One key of the line editor: high byte 0: a typed character in the low byte; high
// byte non-zero with bit 15 clear: a pressed key's virtual-key code in the low byte;
// bit 15 set: a released key (ignored).
void ConsoleEditKey(std::uint16_t key);

// The console's edit line (null before ConsoleInit).
TextInputLine* ConsoleEditLine();
// A line entered at the console: kept in the history, echoed behind "]" and run.
void ConsoleSubmitLine(const char* line);

// The console's owner tag for its commands.
const void* ConsoleTag();

Result EchoCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result ConCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result VersionCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
