// The chat: its four text views (the input line, the message view of the running
// conversation, the personal view above it for lines addressed to this player, the
// full-screen view of help and listings), the printing operations every part of the
// game puts a line into the chat with, the five most recent lines, and the chat's
// start-up, reset and shutdown.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "interface/text_input_line.h"

struct View;

// The chat's input-line view and its full-screen text view; null until the chat
// created its views.
View* ChatInputView();
View* ChatFullScreenView();
// The message view (0) and the personal view (1); null until created.
View* ChatMessageView(int which);

// Set while the chat's views are shown (the engine's, game/core/input/chat_hooks.h).
extern bool g_chatMessagesShown;

// The longest printed text; a line feed follows it.
inline constexpr int kChatLineMax = 254;
inline constexpr int kRecentChatLines = 5;

// Printing: each formats with printf's rules, cuts the text to 254 characters, adds a
// line feed, records the activity and sets the chat shown. A view not created is
// skipped; the line is still recorded.
// The general print: the message view and the recent lines (not personal).
Result ChatPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text as it stands (never a format): what the chat built itself.
Result ChatPrintText(const char* text);
// A line received from the network (personal: addressed to this player, kept in the
// personal view once five newer lines pushed it out) or an announcement (personal 0).
Result ChatShowReceived(int personal, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The personal view / the full-screen view; not entered into the recent lines.
Result ChatPrintPersonal(const char* format, ...) __attribute__((format(printf, 1, 2)));
Result ChatPrintFull(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The message view (not the recent lines) and, in a network game, to the others.
Result ChatAnnounce(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Updates the activity, shows the message and personal views, hides the full-screen
// view, and places the two views.
void ChatShowMessages();
bool ChatIsShown();
// Once per frame: hides the chat views 15 s after the last activity, unless the
// chat stays open or the console has the keyboard.
void ChatAutoHide();
// Records chat activity (the quiet time starts anew) and sets the chat shown.
void ChatNoteActivity();
// After a line was sent: closes the input line unless the chat stays open.
void ChatCloseInput();
// Hides all four views, gives the keys back to their bindings, clears shown.
void ChatHide();

// Where the chat is placed: 80 while local player 0 drives in a running game, else 450.
int ChatPlacedY();
// The chat's current vertical position (465 at start), its input line (null before
// ChatInit), its stays-open flag (set at start; "chat quick on" clears it).
std::int32_t ChatY();
TextInputLine* ChatInputLine();
bool ChatStaysOpen();
// A recent line, 0 the newest (null where none) and its personal flag.
const char* RecentChatLine(int index, bool* personal);

// The input line's key handler while g_textEntryMode is 2: key event codes of
// presses and releases (bit 9 set) and typed characters (bits 8 and up clear).
void ChatKeyInput(std::uint32_t code);

// Start-up: the commands "chat" and "getname" and the input line. 0 or the failure
// (undone).
Result ChatInit();
// After the screen module started: the chat's four views. 0 or the input view's
// failure; a later view's failure stops there.
Result ChatCreateViews();
// Removes the chat's commands and frees its lines.
void ChatShutdown();
// Clears every view and forgets the chat's names; at each game start and end.
void ChatReset();

// Sends a typed line to the chat's current addressees (game/net/chat/chat_messages.h has
// the messages); the line is not shown here, the caller shows its own.
Result ChatSendLine(const char* text);
// Forgets the remembered sent lines / the chat's name tables.
void ChatForgetSentLines();
void ChatForgetNames();
// True when `name` is in this player's forget list (case ignored).
bool ChatForgetListHas(const char* name);
// A received forget notice: `sender` (its machine's name) forgets the names of the
// list (each followed by a space).
void ChatForgetNotice(const char* sender, const char* forgetList);

// Loads "DATA\ACTION.TXT" (action words) / "DATA\CHAT.TXT" (the help text of the ?
// listing); start-up ignores the results.
Result LoadActionWords();
Result LoadChatFile();
