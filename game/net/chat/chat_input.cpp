// The chat's input line: keys, the sent-line history and name completion.
#include "game/net/chat/chat_input.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/core/console/console_commands.h"
#include "game/core/console/line_editor.h"
#include "game/core/screen/screen_binding.h"
#include "game/net/chat/chat.h"
#include "game/net/chat/chat_commands.h"
#include "game/net/chat/chat_names.h"
#include "platform/input/keys.h"

namespace {

// Slot 0 is always empty and stops the walk back; 1..24 hold the lines, oldest first.
std::string s_sent[kChatSentLines + 1];
// Slot that Up shows next, kept within 1..24. Remember sets it to the line just sent, Up lowers it
// after showing a line and Down raises it before showing one.
int s_recall = 1;

std::string Text(const TextInputLine* line) { return std::string(line->text, std::size_t(line->end - line->text)); }

// Fills the first empty slot, so the lines lie without gaps from slot 1; Up and Down rely on that
// when they take an empty neighbour for the end.
void Remember(const std::string& line) {
  int slot = 1;
  for (; slot <= kChatSentLines && !s_sent[slot].empty(); ++slot)
    if (s_sent[slot] == line) {
      // A repeated line is not stored twice and keeps its place; only the recall position moves,
      // so the next Up still brings back what was just sent.
      s_recall = slot;
      return;
    }
  if (slot > kChatSentLines) {
    // With all 24 slots taken the oldest line drops out: 2 moves to 1, 24 moves to 23, and slot 24
    // is free for the new line.
    for (int i = 1; i < kChatSentLines; ++i) s_sent[i] = std::move(s_sent[i + 1]);
    slot = kChatSentLines;
  }
  s_sent[slot] = line;
  s_recall = slot;
}

void Recall(TextInputLine* line, int slot) { LineEditSet(line, s_sent[slot].c_str()); }

// Shows first and steps back afterwards. After sending "a", "b", "c" the position is 3, so three
// presses show c, b, a, and further ones stay at a.
void Up(TextInputLine* line) {
  if (s_sent[s_recall].empty()) return;
  Recall(line, s_recall);
  if (s_recall > 1 && !s_sent[s_recall - 1].empty()) --s_recall;
}

// Past the newest line the input line empties and the position stays.
void Down(TextInputLine* line) {
  const int newer = s_recall + 1;
  if (newer <= kChatSentLines && !s_sent[newer].empty()) {
    s_recall = newer;
    Recall(line, s_recall);
    return;
  }
  LineEditClear(line);
}

// The line is stored as typed, prefix included, before ChatParse acts on it, so recall does not
// depend on what the command did.
void Enter(TextInputLine* line) {
  if (line->end == line->text) {
    ChatHide();  // an empty line closes the chat
    return;
  }
  const std::string text = Text(line);
  Remember(text);
  ChatParse(text.c_str());
  LineEditClear(line);
  ChatCloseInput();
}

// The message view scrolls with Page Up and Page Down: it holds the conversation.
void Scroll(const char* command) {
  View* view = ChatMessageView(0);
  if (view && g_screenApi.ViewSetData) g_screenApi.ViewSetData(view, command, nullptr);
}

void VirtualKey(TextInputLine* line, std::uint8_t key) {
  switch (key) {
    case plat::kKeyPause:
      ExecuteCommandLine("pause");
      break;
    case plat::kKeyLeft:
      if (line->cursor > line->text) --line->cursor;
      break;
    case plat::kKeyRight:
      if (line->cursor < line->end) ++line->cursor;
      break;
    case plat::kKeyUp:
      Up(line);
      break;
    case plat::kKeyDown:
      Down(line);
      break;
    case plat::kKeyDelete:
      LineEditDelete(line);
      break;
    case plat::kKeyPageUp:
      Scroll("u");
      break;
    case plat::kKeyPageDown:
      Scroll("d");
      break;
    default:
      break;
  }
}

void Character(TextInputLine* line, char c) {
  switch (c) {
    case 1:
      line->cursor = line->text;
      break;
    case 5:
      line->cursor = line->end;
      break;
    case 8:
      if (line->cursor > line->text) {
        // Backspace is a step left followed by the Delete key's operation; at the start of the
        // line nothing happens.
        --line->cursor;
        LineEditDelete(line);
      }
      break;
    case 9:
    // Tab and Escape are swallowed here, otherwise the default case would insert them as text.
    case 27:
      break;
    case 10:
    case 13:
      Enter(line);
      break;
    case 11:
      // Cuts the line at the cursor; the 0 byte must follow the new end, as the text is kept both
      // by its end pointer and as a C string.
      line->end = line->cursor;
      *line->end = '\0';
      break;
    case 21:
    case 24:
      LineEditClear(line);
      break;
    case '[':
      // The participant table may be older than the game's present players, so it is refilled
      // before the lookup. The "[" itself never reaches the line.
      ChatRebuildNames();
      ChatCompleteName();
      break;
    default:
      LineEditInsert(line, c);
      break;
  }
}

}  // namespace

// The second byte tells the two sorts of input apart: 0x0041 goes to Character as "A", 0x0125 goes
// to VirtualKey as 0x25, and 0x8125 is ignored because bit 0x8000 is set. Activity is noted even
// when no input line is open.
void ChatKeyInput(std::uint32_t code) {
  ChatNoteActivity();
  TextInputLine* line = ChatInputLine();
  if (!line) return;
  if ((code >> 8) & 0xFF) {
    if (!(code & 0x8000)) VirtualKey(line, std::uint8_t(code & 0xFF));
    return;
  }
  Character(line, char(code & 0xFF));
}

void ChatForgetSentLines() {
  for (std::string& line : s_sent) line.clear();
  s_recall = 1;
}

std::string ChatSentLine(int slot) { return slot >= 0 && slot <= kChatSentLines ? s_sent[slot] : std::string(); }
int ChatRecallSlot() { return s_recall; }

void ChatCompleteName() {
  TextInputLine* line = ChatInputLine();
  if (!line) return;
  const std::string copy = Text(line);
  // Leading slashes are tokens of their own; leading spaces go (a space made a slash
  // would turn an open line into a whisper).
  std::vector<std::string> tokens;
  const char* at = copy.c_str();
  while (*at == ' ' || *at == '/') {
    if (*at == '/') tokens.push_back("/");
    ++at;
  }
  std::string word;
  while (tokens.size() < 100 && NextChatWord(&at, &word)) tokens.push_back(word);
  if (tokens.empty() || (tokens.size() == 1 && tokens[0] == "/")) return;
  // The check above guarantees a second token whenever the first is a slash, so tokens[1] exists
  // here.
  std::string& started = tokens[0] == "/" ? tokens[1] : tokens[0];
  const char* name = FindChatName(started.c_str(), false);
  if (!name) return;
  started = name;
  std::string rebuilt;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    rebuilt += tokens[i];
    // No space goes behind the first slash, so the name stays attached to it: "/bo hi" splits into
    // "/", "bo", "hi" and comes back as "/BOB hi ". Runs of spaces between words shrink to one.
    if (!(i == 0 && tokens[i] == "/")) rebuilt += ' ';
  }
  LineEditSet(line, rebuilt.c_str());
}
