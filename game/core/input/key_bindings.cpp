#include "game/core/input/key_bindings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ascii.h"
#include "common/tokens.h"
#include "game/core/screen/app_state.h"
#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/input/chat_hooks.h"
#include "game/core/screen/screen_binding.h"
#include "platform/input/keys.h"

CommandList* g_keyBindings[256] = {};

namespace {

// Rows with code 0 take their code from the keyboard layout.
KeyName s_keyNames[kKeyNameCount + 1] = {
    {"ESC", 0x1B},
    {"1", 0x31}, {"2", 0x32}, {"3", 0x33}, {"4", 0x34}, {"5", 0x35},
    {"6", 0x36}, {"7", 0x37}, {"8", 0x38}, {"9", 0x39}, {"0", 0x30},
    {"A", 0x41}, {"B", 0x42}, {"C", 0x43}, {"D", 0x44}, {"E", 0x45}, {"F", 0x46}, {"G", 0x47},
    {"H", 0x48}, {"I", 0x49}, {"J", 0x4A}, {"K", 0x4B}, {"L", 0x4C}, {"M", 0x4D}, {"N", 0x4E},
    {"O", 0x4F}, {"P", 0x50}, {"Q", 0x51}, {"R", 0x52}, {"S", 0x53}, {"T", 0x54}, {"U", 0x55},
    {"V", 0x56}, {"W", 0x57}, {"X", 0x58}, {"Y", 0x59}, {"Z", 0x5A},
    {"`", 0}, {"-", 0}, {"=", 0},
    {"BACKSPACE", 0x08},
    {"TAB", 0x09},
    {"[", 0}, {"]", 0}, {"\\", 0},
    {"CAPLOCK", 0x14},
    {";", 0}, {"'", 0},
    {"RETURN", 0x0D},
    {"LSHIFT", 0xA0},
    {",", 0}, {".", 0}, {"/", 0},
    {"RSHIFT", 0xA1},
    {"LCONTROL", 0xA2},
    {"LWIN", 0x5B},
    {"SPACE", 0x20},
    {"RWIN", 0x5C},
    {"APPS", 0x5D},
    {"RCONTROL", 0xA3},
    {"F1", 0x70}, {"F2", 0x71}, {"F3", 0x72}, {"F4", 0x73}, {"F5", 0x74}, {"F6", 0x75},
    {"F7", 0x76}, {"F8", 0x77}, {"F9", 0x78}, {"F10", 0x79}, {"F11", 0x7A}, {"F12", 0x7B},
    {"F13", 0x7C}, {"F14", 0x7D}, {"F15", 0x7E}, {"F16", 0x7F},
    {"INSERT", 0x2D},
    {"DELETE", 0x2E},
    {"HOME", 0x24},
    {"END", 0x23},
    {"PGUP", 0x21},
    {"PGDOWN", 0x22},
    {"LEFTARROW", 0x25}, {"UPARROW", 0x26}, {"RIGHTARROW", 0x27}, {"DOWNARROW", 0x28},
    {"SCROLL", 0x91},
    {"NUM_1", 0x61}, {"NUM_2", 0x62}, {"NUM_3", 0x63}, {"NUM_4", 0x64}, {"NUM_5", 0x65},
    {"NUM_6", 0x66}, {"NUM_7", 0x67}, {"NUM_8", 0x68}, {"NUM_9", 0x69}, {"NUM_0", 0x60},
    {"NUM_-", 0x6D},
    {"NUM_+", 0x6B},
    {"NUM_.", 0x6E},
    {"NUM_*", 0x6A},
    {"NUM_/", 0x6F},
    {"LBUTTON", 0x01},
    {"RBUTTON", 0x02},
    {"PAUSE", 0x13},
    {nullptr, 0},
};

const char s_keyBindTag = 0;
std::uint8_t s_consoleKey = 0;

// Sizes of the token buffers of "bind" and "lock".
constexpr std::size_t kKeyTokenSize = 32;
constexpr std::size_t kCommandTokenSize = 256;

// The typed-word trigger: an upper-case word and its command; s_lockAt is the
// position in the word the next key must match, -1 while no trigger is armed.
char* s_lockWord = nullptr;
char* s_lockCommand = nullptr;
int s_lockAt = -1;

// Enabled listeners, highest priority first.
ListHead s_listeners;
bool s_listenersPresent = false;

// Set when a key press was taken by a listener or ran a binding: the character the
// same press makes is dropped.
bool s_swallowChar = false;

int s_mouseX = 0;
int s_mouseY = 0;

void DropTrigger() {
  std::free(s_lockWord);
  std::free(s_lockCommand);
  s_lockWord = nullptr;
  s_lockCommand = nullptr;
  s_lockAt = -1;
}

void FreeBindings() {
  for (CommandList*& slot : g_keyBindings) {
    if (slot) FreeCommandList(slot);
    slot = nullptr;
  }
}

// NextToken that also tells whether the token was longer than the buffer holds.
char* NextTokenChecked(const char** cursor, char* out, std::size_t size, bool* cut) {
  const char* p = *cursor;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  char* token = NextToken(cursor, out, size);
  if (!token) return nullptr;
  std::size_t raw = std::size_t(*cursor - p);
  if (*p == '"') raw -= (raw >= 2 && (*cursor)[-1] == '"') ? 2 : 1;
  *cut = raw > std::strlen(token);
  return token;
}

void ReportLongCommand(const char* command) {
  ConsolePrintf("ERROR: Command text longer than %d characters: \"%.40s...\"", int(kCommandTokenSize - 2), command);
}

// The line editor that is open, if any.
void ToLineEditor(KeyEventCode code) {
  if (g_textEntryMode == 1)
    ConsoleEditKey(std::uint16_t(code));
  else if (g_textEntryMode == 2)
    ChatHookKeyInput(code);
}

// Asks the listeners in order; true when one took the code. The next listener is
// fetched before each call, so a callback may remove its own listener.
bool AskListeners(KeyEventCode code) {
  for (ListNode* n = s_listeners.first(); n->next;) {
    ListNode* next = n->next;
    KeyListener* l = n->Owner<KeyListener>();
    if (l->callback && l->callback(code, l->context) == 0) return true;
    n = next;
  }
  return false;
}

// The typed-word trigger sees every key press.
void AdvanceTrigger(std::uint8_t key) {
  if (s_lockAt < 0 || !s_lockWord) return;
  if (key != static_cast<unsigned char>(s_lockWord[s_lockAt])) {
    s_lockAt = 0;
    return;
  }
  ++s_lockAt;
  if (s_lockWord[s_lockAt] != '\0') return;
  s_lockAt = 0;
  // The command may rearm or drop the trigger while it runs: run a copy.
  char line[kCommandTokenSize];
  std::snprintf(line, sizeof line, "%s", s_lockCommand ? s_lockCommand : "");
  ExecuteCommandLine(line);
}

void HideChat() {
  if (g_screenApi.ViewOn) {
    View* views[4] = {ChatHookInputView(), ChatHookMessageView(0), ChatHookMessageView(1), ChatHookFullScreenView()};
    for (View* v : views)
      if (v) g_screenApi.ViewOn(v, 0);
  }
  g_chatMessagesShown = false;
}

plat::LResult KeyMessage(std::uint32_t message, std::uint8_t key, std::uint32_t lParam) {
  s_swallowChar = false;
  const KeyEventCode code = KeyEventCodeOf(key, lParam);
  if (s_listenersPresent && AskListeners(code)) {
    s_swallowChar = true;
    return 0;
  }
  // TAB, the key that opens the console, closes it too: the line editor has no use
  // for it.
  const bool consoleTab = g_textEntryMode == 1 && key == plat::kKeyTab;
  if (g_textEntryMode != 0 && key != s_consoleKey && key != plat::kKeyEscape && !consoleTab &&
      !(key >= plat::kKeyF1 && key <= plat::kKeyF24)) {
    ToLineEditor(code);
    return 0;
  }
  const bool press = message == plat::kMsgKeyDown;
  if (!(press && (lParam & plat::kKeyBitWasDown))) {
    const bool extended = (lParam & plat::kKeyBitExtended) != 0;
    if (key == plat::kKeyShift)
      key = plat::KeyScanCode(lParam) == 0x36 ? plat::kKeyRShift : plat::kKeyLShift;
    else if (key == plat::kKeyControl)
      key = extended ? plat::kKeyRControl : plat::kKeyLControl;
    else if (key == plat::kKeyAlt)
      key = extended ? plat::kKeyRAlt : plat::kKeyLAlt;
    if (press) AdvanceTrigger(key);
    if (CommandList* list = g_keyBindings[key]) {
      s_swallowChar = true;
      if (press)
        ButtonCommandDown(list);
      else
        ButtonCommandUp(list);
    }
  }
  if (press && key == plat::kKeyReturn) HideChat();
  return 0;
}

}  // namespace

const KeyName* KeyNameTable() { return s_keyNames; }

int FindKeyName(const char* upperName) {
  if (!upperName) return -1;
  for (int i = 0; s_keyNames[i].name; ++i)
    if (std::strcmp(s_keyNames[i].name, upperName) == 0) return i;
  return -1;
}

std::uint8_t ConsoleKey() { return s_consoleKey; }

const void* KeyBindTag() { return &s_keyBindTag; }

Result BindKey(const char* name, const char* command) {
  char upper[kKeyTokenSize];
  std::size_t n = 0;
  for (; name && name[n] && n + 1 < sizeof upper; ++n) upper[n] = AsciiUpper(name[n]);
  upper[n] = '\0';
  const bool longName = name && name[n] != '\0';
  const int row = longName ? -1 : FindKeyName(upper);
  if (row < 0) {
    ConsolePrintf("ERROR: Unknown keyname \"%s\".", upper);
    return kResultFail;
  }
  // The new command is compiled first, so that a binding that fails (too long, no
  // memory) leaves the key as it was.
  CommandList* list = nullptr;
  if (command && *command) {
    const Result r = CompileCommandList(command, &list);
    if (r != kResultOk) return r;
  }
  CommandList*& slot = g_keyBindings[s_keyNames[row].code];
  FreeCommandList(slot);  // a list that is running is freed when its run ends
  slot = list;
  return kResultOk;
}

void UnbindAllKeys() {
  FreeBindings();
  DropTrigger();
}

Result KeyBindInit() {
  if (!g_mainWindow) return kResultFail;
  Result r = RegisterCommand("bind", BindCommand, 0, KeyBindTag());
  if (r == kResultOk) r = RegisterCommand("lock", LockCommand, 0, KeyBindTag());
  if (r != kResultOk) {
    FreeBindings();
    DropTrigger();
    return r;
  }
  for (KeyName* row = s_keyNames; row->name; ++row) {
    if (row->code != 0) continue;
    const int code = plat::KeyCodeForChar(row->name[0]);
    if (code > 0) row->code = std::uint8_t(code);
  }
  const int console = plat::KeyCodeForChar('`');
  s_consoleKey = console > 0 ? std::uint8_t(console) : 0;
  return kResultOk;
}

Result BindCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command) {
  const char* cursor = args ? args : "";
  char key[kKeyTokenSize];
  char text[kCommandTokenSize];
  bool cut = false;
  if (!NextToken(&cursor, key, sizeof key)) return ExecuteCommandLine("help bind");
  const char* bound = NextTokenChecked(&cursor, text, sizeof text, &cut);
  if (bound && cut) {
    // A cut-off command would do something other than what was written.
    ReportLongCommand(bound);
    return kResultBadArgument;
  }
  return BindKey(key, bound);
}

Result LockCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command) {
  DropTrigger();
  const char* cursor = args ? args : "";
  char word[kKeyTokenSize];
  char text[kCommandTokenSize];
  bool cut = false;
  if (!NextToken(&cursor, word, sizeof word) || !NextTokenChecked(&cursor, text, sizeof text, &cut))
    return ExecuteCommandLine("help lock");
  if (cut) {
    ReportLongCommand(text);
    return kResultBadArgument;
  }
  for (char* c = word; *c; ++c) *c = AsciiUpper(*c);
  s_lockWord = strdup(word);
  s_lockCommand = strdup(text);
  if (!s_lockWord || !s_lockCommand) {
    DropTrigger();
    return kResultOutOfMemory;
  }
  s_lockAt = 0;
  return kResultOk;
}

void KeyListenerInit(KeyListener* listener, KeyListenerCallback callback, std::uintptr_t context) {
  listener->node = ListNode{};
  listener->node.owner = listener;
  listener->priority = 0;
  listener->context = context;
  listener->callback = callback;
}

void KeyListenerEnable(KeyListener* listener, int enable, std::int32_t priority) {
  listener->priority = priority;
  ListNodeUnlink(&listener->node);
  if (enable) {
    s_listeners.InsertOrdered(&listener->node, [](const ListNode* existing, const ListNode* node) {
      return existing->Owner<KeyListener>()->priority < node->Owner<KeyListener>()->priority;
    });
    s_listenersPresent = true;
  } else {
    s_listenersPresent = !s_listeners.empty();
  }
}

void KeyListenerRemove(KeyListener* listener) {
  ListNodeUnlink(&listener->node);
  s_listenersPresent = !s_listeners.empty();
}

void KeyListenersUnlinkAll() {
  while (!s_listeners.empty()) ListNodeUnlink(s_listeners.first());
  s_listenersPresent = false;
}

plat::LResult GameWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam,
                             plat::LParam lParam) {
  const auto bits = std::uint32_t(lParam);
  switch (message) {
    case plat::kMsgLButtonDown:
    case plat::kMsgRButtonDown:
      if (CommandList* list = g_keyBindings[message == plat::kMsgLButtonDown ? plat::kKeyLButton : plat::kKeyRButton])
        ButtonCommandDown(list);
      return 0;
    case plat::kMsgLButtonUp:
    case plat::kMsgRButtonUp:
      if (CommandList* list = g_keyBindings[message == plat::kMsgLButtonUp ? plat::kKeyLButton : plat::kKeyRButton])
        ButtonCommandUp(list);
      return 0;
    case plat::kMsgSysKeyDown:
      // Alt+F4 is the escape key; every other system key (F10, alt combinations)
      // never reaches a binding.
      if (wParam == plat::kKeyF4) return KeyMessage(plat::kMsgKeyDown, plat::kKeyEscape, bits);
      return 0;
    case plat::kMsgSysKeyUp:
      return 0;
    case plat::kMsgSysCommand:
      // Neither the screen saver nor the monitor's power-down starts during a game.
      if ((wParam & 0xFFF0) == plat::kSysCommandScreenSave || (wParam & 0xFFF0) == plat::kSysCommandMonitorPower)
        return 0;
      return plat::DefaultWindowProc(window, message, wParam, lParam);
    case plat::kMsgActivateApp:
      // The player may switch to another program: the game does not take the
      // keyboard back (the platform releases held keys when the focus goes).
      return 1;
    case plat::kMsgKeyDown:
    case plat::kMsgKeyUp:
      return KeyMessage(message, std::uint8_t(wParam), bits);
    case plat::kMsgChar: {
      if (s_swallowChar) {
        s_swallowChar = false;
        return 0;
      }
      const KeyEventCode ch = KeyEventCode(wParam & 0xFF);
      if (s_listenersPresent) AskListeners(ch);
      ToLineEditor(ch);
      return 0;
    }
    default:
      return 1;
  }
}

void PollMouse() { plat::GetCursorPos(s_mouseX, s_mouseY); }

float MouseX() { return float(s_mouseX) * 0.003125f - 1.0f; }

float MouseY() { return float(s_mouseY) * 0.004166667f - 1.0f; }

void MouseCenter() { plat::SetCursorPos(320, 240); }
