// Until the chat's input commands and its network messages exist: typed characters
// edit the input line, Enter shows the line in the message view and closes the input
// unless the chat stays open, Enter on a blank line closes the chat; nothing is sent, no names or files are kept.
#include <cstring>

#include "game/core/console/line_editor.h"
#include "game/net/chat.h"

void ChatKeyInput(std::uint32_t code) {
  TextInputLine* line = ChatInputLine();
  if (!line || code > 0xFF) return;
  const char c = char(code);
  if (c == 8) {
    if (line->cursor > line->text) {
      --line->cursor;
      LineEditDelete(line);
    }
  } else if (c == 13 || c == 10) {
    if (line->end == line->text) {
      ChatHide();  // Enter on a blank line closes the chat
      return;
    }
    char text[256];
    std::memcpy(text, line->text, std::size_t(line->end - line->text) + 1);
    LineEditClear(line);
    ChatSendLine(text);
    ChatCloseInput();
  } else if (static_cast<unsigned char>(c) >= 0x20) {
    LineEditInsert(line, c);
  }
}

Result ChatSendLine(const char* text) { return ChatPrintText(text); }
void ChatSendAnnouncement(const char*) {}
void ChatForgetSentLines() {}
void ChatForgetNames() {}
Result LoadActionWords() { return kResultOk; }
Result LoadChatFile() { return kResultOk; }
