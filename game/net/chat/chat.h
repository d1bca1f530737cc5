// What the engine needs of the chat: its views, which the console hides when it opens
// and a Return key press switches off, and the key handler of its input line.
#pragma once

#include <cstdint>

struct View;

// The chat's input-line view and its full-screen text view; null until the chat
// created its views.
View* ChatInputView();
View* ChatFullScreenView();
// The chat's two message views (0 and 1); null until the chat created its views.
View* ChatMessageView(int which);

// Set while the chat's message views are shown (the engine's, game/core/input/chat_hooks.h).
extern bool g_chatMessagesShown;

// What the game session prints into the chat and asks of it: a line for everyone's
// message views, showing the message views, and whether they are shown.
void ChatPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ChatShowMessages();
bool ChatIsShown();

// The input line's key handler while g_textEntryMode is 2: key event codes of
// presses and releases (bit 9 set) and typed characters (bits 8 and up clear).
void ChatKeyInput(std::uint32_t code);

#include "common/result.h"

// Start-up: the chat's commands ("chat" on or off shows or hides the messages) and
// its input line. 0 or the failure (undone).
Result ChatInit();
// After the screen module started: the chat's four views. 0 or the failure.
Result ChatCreateViews();
// Removes the chat's commands and frees its lines.
void ChatShutdown();
// Once per frame: hides the chat views some time after the last line.
void ChatAutoHide();
// Loads "DATA\ACTION.TXT" (action words) / "DATA\CHAT.TXT" (canned lines); start-up
// ignores the results.
Result LoadActionWords();
Result LoadChatFile();
