// What the engine needs of the chat, which lives in the game above it: its views, which
// the console hides when it opens and a Return key press switches off, and the key
// handler of its input line. The chat fills the hooks at start-up; until it does, the
// chat has no views and its input line takes no keys.
#pragma once

#include <cstdint>

struct View;

struct ChatHooks {
  View* (*inputView)() = nullptr;       // the input line's view; null until created
  View* (*fullScreenView)() = nullptr;  // the full-screen text view; null until created
  View* (*messageView)(int which) = nullptr;  // message views 0 and 1; null until created
  // The input line's key handler while g_textEntryMode is 2: key event codes of
  // presses and releases (bit 9 set) and typed characters (bits 8 and up clear).
  void (*keyInput)(std::uint32_t code) = nullptr;
};

// Fills in the chat's hooks (a copy is kept).
void SetChatHooks(const ChatHooks& hooks);

// The hooks' answers; null views and no key handling where a hook is not filled.
View* ChatHookInputView();
View* ChatHookFullScreenView();
View* ChatHookMessageView(int which);
void ChatHookKeyInput(std::uint32_t code);

// Set while the chat's message views are shown.
extern bool g_chatMessagesShown;
