// Until the chat exists it has no views and its input line takes no keys.
#include "game/net/chat.h"

bool g_chatMessagesShown = false;

View* ChatInputView() { return nullptr; }
View* ChatFullScreenView() { return nullptr; }
View* ChatMessageView(int) { return nullptr; }

void ChatKeyInput(std::uint32_t) {}
