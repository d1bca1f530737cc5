// Until the chat exists it has no views or texts, its input line takes no keys, and
// its one command "chat" only shows or hides the (empty) message views; a chat line
// goes to the console. Its start-up and shutdown succeed doing nothing more.
#include "game/net/chat/chat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/input/chat_hooks.h"

View* ChatInputView() { return nullptr; }
View* ChatFullScreenView() { return nullptr; }
View* ChatMessageView(int) { return nullptr; }

void ChatKeyInput(std::uint32_t) {}

// The engine asks the chat for its views and hands it the input line's keys.
[[maybe_unused]] const bool s_chatHooks =
    (SetChatHooks({ChatInputView, ChatFullScreenView, ChatMessageView, ChatKeyInput}), true);

void ChatPrintf(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  ConsolePrintf("%s", line);
}

void ChatShowMessages() { g_chatMessagesShown = true; }
bool ChatIsShown() { return g_chatMessagesShown; }

namespace {

const char kChatOwner[] = "chat";

// "chat on", "chat off", or "chat" alone to toggle.
Result ChatCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char word[8] = {};
  if (args) std::sscanf(args, " %7s", word);
  if (std::strcmp(word, "on") == 0)
    g_chatMessagesShown = true;
  else if (std::strcmp(word, "off") == 0)
    g_chatMessagesShown = false;
  else
    g_chatMessagesShown = !g_chatMessagesShown;
  return kResultOk;
}

const ConsoleCommandTable kChatCommands[] = {{"chat", ChatCommand, 0}, {nullptr, nullptr, 0}};

}  // namespace

Result ChatInit() { return RegisterCommandTable(kChatCommands, kChatOwner); }
Result ChatCreateViews() { return kResultOk; }
void ChatShutdown() { UnregisterCommands(kChatOwner); }
void ChatAutoHide() {}
Result LoadActionWords() { return kResultOk; }
Result LoadChatFile() { return kResultOk; }
