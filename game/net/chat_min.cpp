// Until the chat exists it has no views.
#include "game/net/chat.h"

View* ChatInputView() { return nullptr; }
View* ChatFullScreenView() { return nullptr; }
