/*
 * Passes each chat request to the function stored for it, testing that pointer on every call, so
 * the hooks may be filled partly or replaced later.
 */
#include "game/core/input/chat_hooks.h"

bool g_chatMessagesShown = false;

namespace {

ChatHooks s_hooks;

}  // namespace

void SetChatHooks(const ChatHooks& hooks) { s_hooks = hooks; }

View* ChatHookInputView() { return s_hooks.inputView ? s_hooks.inputView() : nullptr; }
View* ChatHookFullScreenView() { return s_hooks.fullScreenView ? s_hooks.fullScreenView() : nullptr; }
View* ChatHookMessageView(int which) { return s_hooks.messageView ? s_hooks.messageView(which) : nullptr; }
void ChatHookKeyInput(std::uint32_t code) {
  if (s_hooks.keyInput) s_hooks.keyInput(code);
}
