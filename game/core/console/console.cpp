#include "game/core/console/console.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/input/chat_hooks.h"
#include "game/core/input/key_bindings.h"
#include "game/core/console/line_editor.h"
#include "game/core/screen/screen_binding.h"

View* g_consoleView = nullptr;
int g_textEntryMode = 0;
ConsoleSettings g_consoleSettings;

namespace {

constexpr std::uint16_t kEditCapacity = 256;

// Virtual-key codes the editor knows.
enum : std::uint8_t {
  kVkPageUp = 0x21,
  kVkPageDown = 0x22,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkDelete = 0x2E,
};

TextInputLine* s_edit = nullptr;
// Slot 0 is always empty and stops the walk back; slots 1..24 hold lines, oldest first.
char* s_history[kConsoleHistorySlots + 1];
int s_historyPos = 1;
bool s_netStarted = false;

void FreeHistory() {
  for (auto& slot : s_history) {
    std::free(slot);
    slot = nullptr;
  }
  s_historyPos = 1;
}

void FreeEditLine() {
  if (!s_edit) return;
  std::free(s_edit->text);
  delete s_edit;
  s_edit = nullptr;
}

void Scroll(const char* command) {
  if (g_consoleView && g_screenApi.ViewSetData) g_screenApi.ViewSetData(g_consoleView, command, nullptr);
}

void Remember(const char* line) {
  int slot = 1;
  for (; slot <= kConsoleHistorySlots && s_history[slot]; ++slot) {
    if (std::strcmp(s_history[slot], line) == 0) {
      s_historyPos = slot;
      return;
    }
  }
  if (slot > kConsoleHistorySlots) {
    std::free(s_history[1]);
    std::memmove(&s_history[1], &s_history[2], sizeof(char*) * (kConsoleHistorySlots - 1));
    s_history[kConsoleHistorySlots] = nullptr;
    slot = kConsoleHistorySlots;
  }
  std::size_t n = std::strlen(line) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (!copy) return;
  std::memcpy(copy, line, n);
  s_history[slot] = copy;
  s_historyPos = slot;
}

void EnterLine() {
  if (s_edit->end == s_edit->text) return;
  // Run a copy: the commands may change the edit line.
  char line[kEditCapacity];
  std::memcpy(line, s_edit->text, std::size_t(s_edit->end - s_edit->text) + 1);
  ConsoleSubmitLine(line);
  LineEditClear(s_edit);
}

void HistoryUp() {
  if (!s_history[s_historyPos]) return;
  LineEditSet(s_edit, s_history[s_historyPos]);
  if (s_historyPos > 1 && s_history[s_historyPos - 1]) --s_historyPos;
}

void HistoryDown() {
  int next = s_historyPos + 1;
  if (next > kConsoleHistorySlots || !s_history[next]) {
    LineEditClear(s_edit);
    return;
  }
  s_historyPos = next;
  LineEditSet(s_edit, s_history[next]);
}

void TypedCharacter(char c) {
  TextInputLine* l = s_edit;
  switch (c) {
    case 1:  // Ctrl+A
      l->cursor = l->text;
      break;
    case 5:  // Ctrl+E
      l->cursor = l->end;
      break;
    case 8:  // Backspace
      if (l->cursor > l->text) {
        --l->cursor;
        LineEditDelete(l);
      }
      break;
    case 11:  // Ctrl+K
      *l->cursor = '\0';
      l->end = l->cursor;
      break;
    case 21:  // Ctrl+U
    case 24:  // Ctrl+X
      LineEditClear(l);
      break;
    case 10:
    case 13:
      EnterLine();
      break;
    case 9:
    case 27:
    case '`':
      break;
    default:
      LineEditInsert(l, c);
      break;
  }
}

void PressedKey(std::uint8_t vk) {
  TextInputLine* l = s_edit;
  switch (vk) {
    case kVkPageUp:
      Scroll("u");
      break;
    case kVkPageDown:
      Scroll("d");
      break;
    case kVkLeft:
      if (l->cursor > l->text) --l->cursor;
      break;
    case kVkRight:
      if (l->cursor < l->end) ++l->cursor;
      break;
    case kVkUp:
      HistoryUp();
      break;
    case kVkDown:
      HistoryDown();
      break;
    case kVkDelete:
      LineEditDelete(l);
      break;
    default:
      break;
  }
}

}  // namespace

void ConsoleSubmitLine(const char* line) {
  if (!line || !*line) return;
  Remember(line);
  ConsolePrintf("]%s", line);
  Scroll("b");
  ExecuteCommandLine(line);
}

TextInputLine* ConsoleEditLine() { return s_edit; }

const void* ConsoleTag() { return ConsoleLineBuffer(); }

void ConsoleEditKey(std::uint16_t key) {
  if (!s_edit || (key & 0x8000)) return;
  if ((key >> 8) == 0)
    TypedCharacter(char(key & 0xFF));
  else
    PressedKey(std::uint8_t(key & 0xFF));
}

Result EchoCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command) {
  ConsolePrintf("%s", args ? args : "");
  return kResultOk;
}

Result ConCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command) {
  if (!g_consoleView) return kResultOk;
  char* tokens[1];
  int count = SplitArguments(args, tokens, 1);
  bool show;
  if (count == 0) {
    show = g_textEntryMode == 0;
  } else {
    const char* word = tokens[0];
    if (*word == '*') ++word;
    if (strcasecmp(word, "on") == 0) {
      show = true;
    } else if (strcasecmp(word, "off") == 0) {
      show = false;
    } else {
      ConsolePrintf("Usage: %s [on|off]", name);
      return kResultOk;
    }
  }
  g_textEntryMode = show ? 1 : 0;
  g_screenApi.ViewOn(g_consoleView, show ? 1 : 0);
  if (View* v = ChatHookInputView()) g_screenApi.ViewOn(v, 0);
  if (View* v = ChatHookFullScreenView()) g_screenApi.ViewOn(v, 0);
  if (show) {
    const ConsoleSettings& s = g_consoleSettings;
    const int rect[4] = {s.x, s.y, s.x + s.width - 1, s.y + s.height - 1};
    g_screenApi.ViewSetRect(g_consoleView, rect);
    // Sizes 0 keep the text and renew only glyph size, edit line, panel and colour.
    g_screenApi.ViewSetText(g_consoleView, 0, 0, s.char_w, s.char_h, s_edit, 1, kConsoleColour);
  }
  return kResultOk;
}

Result VersionCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command) {
  ConsolePrintf(
      "\nTarvex II (tm) Version: %s\nQ5E(tm) Version: %s\n"
      "Copyright (c) Quendral Games. All rights reserved.\n"
      "Made by its players, for its players.\n\n",
      VersionLabel(), ScreenModuleVersionText());
  return kResultOk;
}

Result ConsoleInit() {
  // The network layer needs no start-up of its own here; remember it as started so that
  // shutdown mirrors it.
  s_netStarted = true;
  static const ConsoleCommandTable kCommands[] = {
      {"echo", EchoCommand, 0},
      {"con", ConCommand, 0},
      {"version", VersionCommand, 0},
  };
  Result r = kResultOk;
  for (const auto& row : kCommands) {
    r = RegisterCommand(row.name, row.handler, row.user, ConsoleTag());
    if (r != kResultOk) break;
  }
  if (r == kResultOk) r = BindKey("TAB", "con");
  if (r == kResultOk) {
    char* buffer = static_cast<char*>(std::calloc(kEditCapacity, 1));
    s_edit = buffer ? new (std::nothrow) TextInputLine{buffer, buffer, buffer, kEditCapacity} : nullptr;
    if (!s_edit) {
      std::free(buffer);
      r = kResultOutOfMemory;
    }
  }
  if (r != kResultOk) {
    UnregisterCommands(ConsoleTag());
    FreeHistory();
    s_netStarted = false;
    FreeEditLine();
  }
  return r;
}

Result ConsoleCreateView() {
  if (!g_screenApi.ViewCreate || !g_screenApi.ViewSetText) return kResultFail;
  const ConsoleSettings& s = g_consoleSettings;
  View* view = g_screenApi.ViewCreate(s.x, s.y, s.width, s.height, s.pri);
  if (!view) return kResultFail;
  Result r = g_screenApi.ViewSetText(view, 16384, 256, s.char_w, s.char_h, s_edit, 1, kConsoleColour);
  if (r != kResultOk) return r;
  g_consoleView = view;
  return kResultOk;
}

void ConsoleShutdown() {
  UnregisterCommands(ConsoleTag());
  FreeHistory();
  s_netStarted = false;
  FreeEditLine();
  g_consoleView = nullptr;
}
