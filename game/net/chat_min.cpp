// Until the chat exists it has no views, commands or texts, and its input line takes
// no keys; its start-up and shutdown succeed doing nothing.
#include "game/net/chat.h"

bool g_chatMessagesShown = false;

View* ChatInputView() { return nullptr; }
View* ChatFullScreenView() { return nullptr; }
View* ChatMessageView(int) { return nullptr; }

void ChatKeyInput(std::uint32_t) {}

Result ChatInit() { return kResultOk; }
Result ChatCreateViews() { return kResultOk; }
void ChatShutdown() {}
void ChatAutoHide() {}
Result LoadActionWords() { return kResultOk; }
Result LoadChatFile() { return kResultOk; }
