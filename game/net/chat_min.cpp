// Until the chat's input commands and forget list exist: typed characters edit the
// input line; Enter shows the line in the message view, sends it to everybody and
// closes the input unless the chat stays open; Enter on a blank line closes the chat.
// The forget list is empty; no names or action words are kept.
#include <cstring>

#include "game/core/console/line_editor.h"
#include "game/net/chat/chat.h"
#include "game/net/chat/chat_messages.h"
#include "game/players/players.h"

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
    char shown[kChatFormatted];
    ChatPrintText(FormatChatLine(shown, LocalPlayerName(0), "", text, kChatKindOpen));
    ChatSendLine(text);
    ChatCloseInput();
  } else if (static_cast<unsigned char>(c) >= 0x20) {
    LineEditInsert(line, c);
  }
}

Result ChatSendLine(const char* text) { return ChatSendLineTo(text, "", kChatKindOpen); }
void ChatForgetSentLines() {}
void ChatForgetNames() {}
bool ChatForgetListHas(const char*) { return false; }
void ChatForgetNotice(const char*, const char*) {}
Result LoadActionWords() { return kResultOk; }
