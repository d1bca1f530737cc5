// game/core/input: the input area of the engine (keys and their bindings, vehicle
// control bindings, joysticks, force feedback). It calls the platform, common/ and the
// other core areas only.
//
// Key bindings, keyboard listeners and the mouse.
//
// The game window's keyboard and mouse messages become console commands here: every
// key code (0..255) can carry one compiled command list, run on press and on
// release. Scripts name keys through the key-name table ("ESC", "A", "F1",
// "LBUTTON", ...); the commands "bind" and "lock" set bindings and the typed-word
// trigger. On-screen prompts take keys before anything else through a chain of key
// listeners, and typed text goes to the console's or the chat's line editor while
// one of them is open (g_textEntryMode). GameWindowProc is the hook the screen
// module calls for the messages of the game window.
//
// The mouse cursor is read once per frame and offered in -1..1 for joystick axes
// that take their value from the mouse.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/result.h"
#include "interface/console_command.h"
#include "platform/display/window.h"

struct CommandList;

// One row of the key-name table: a name as scripts write it and its key code. Rows
// whose key types a character that moves between keyboard layouts get their code
// from the current layout in KeyBindInit (0 until then).
struct KeyName {
  const char* name;
  std::uint8_t code;
};

inline constexpr int kKeyNameCount = 105;

// The key-name table: kKeyNameCount rows, then a row whose name is null.
const KeyName* KeyNameTable();

// The row of an upper-case key name, or -1.
int FindKeyName(const char* upperName);

// The key that types the backquote on the current layout (set by KeyBindInit): the
// console key, which still runs its binding while a line editor is open.
std::uint8_t ConsoleKey();

// The compiled binding of every key code; null = unbound.
extern CommandList* g_keyBindings[256];

// Binds the key of that name (upper-cased first) to the command text; a null or
// empty command unbinds it. 0; kResultFail with "ERROR: Unknown keyname" for a name
// not in the table; CompileCommandList's failure. A failure changes nothing.
Result BindKey(const char* name, const char* command);

// Frees every binding and the typed-word trigger (shutdown). The commands stay.
void UnbindAllKeys();

// After the main window exists: registers "bind" and "lock" and takes the layout's
// codes for the layout-dependent rows and the console key. kResultFail without a
// main window; a registration failure frees every binding and is returned.
Result KeyBindInit();

// The owner tag of "bind" and "lock".
const void* KeyBindTag();

// "bind <key> [command]": binds or unbinds a key; no key name shows "help bind".
Result BindCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
// "lock <word> <command>": runs the command whenever the keys of the word are typed
// in a row; either missing shows "help lock" and leaves no trigger armed.
Result LockCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);

// What listeners and the line editors receive. For a key message: bits 0..7 the key
// code, bit 9 always set, and bits 8 and 10..15 taken from lParam's bits 24..31
// (0x100 extended key, 0x2000 alt held, 0x4000 already down, 0x8000 released). For
// a character message: the character itself (bits 8 and up clear). A key press
// (its repeats too) has bits 8..15, read as a signed byte, above 0.
using KeyEventCode = std::uint32_t;
inline constexpr KeyEventCode kKeyEventBit = 0x200;
inline constexpr KeyEventCode kKeyEventExtended = 0x100;
inline constexpr KeyEventCode kKeyEventAlt = 0x2000;
inline constexpr KeyEventCode kKeyEventRepeat = 0x4000;
inline constexpr KeyEventCode kKeyEventReleased = 0x8000;

constexpr KeyEventCode KeyEventCodeOf(std::uint8_t key, std::uint32_t lParam) {
  return key | kKeyEventBit | ((lParam >> 16) & 0xF900);
}
constexpr bool KeyEventIsPress(KeyEventCode code) { return std::int8_t((code >> 8) & 0xFF) > 0; }

// A listener answers 0 to take the key (nothing else sees it).
using KeyListenerCallback = int (*)(KeyEventCode code, std::uintptr_t context);

// A key listener, allocated and owned by its user (a prompt).
struct KeyListener {
  ListNode node;                  // link in the listener list; owner = the listener
  std::int32_t priority;          // higher priorities are asked first
  std::uintptr_t context;         // handed to the callback unchanged
  KeyListenerCallback callback;
};

void KeyListenerInit(KeyListener* listener, KeyListenerCallback callback, std::uintptr_t context);
// Enables (behind every listener of equal or higher priority) or disables it.
void KeyListenerEnable(KeyListener* listener, int enable, std::int32_t priority);
// Takes it out of the list; the caller frees the record.
void KeyListenerRemove(KeyListener* listener);
// Unlinks every listener still enabled (program exit).
void KeyListenersUnlinkAll();

// The game window's hook: 0 when the message was handled, 1 when the default window
// procedure is to handle it; for a system command the default procedure's answer.
plat::LResult GameWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam,
                             plat::LParam lParam);

// Reads the cursor once per frame (pixels of the game's 640 x 480 screen).
void PollMouse();
// The cursor as if the screen were 640 x 480: -1 at pixel 0, +1 at 640 (x) or 480
// (y); not clamped.
float MouseX();
float MouseY();
// Puts the cursor in the middle of the 640 x 480 screen.
void MouseCenter();
