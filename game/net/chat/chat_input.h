// The chat's input line while the player types (text-input mode 2): its keys, the
// 24 remembered sent lines with Up and Down, sending on Enter, and completing a
// started player name with "[". ChatKeyInput itself is declared in game/net/chat/chat.h.
#pragma once

#include <string>

inline constexpr int kChatSentLines = 24;

// A remembered sent line, 1 the oldest .. 24 (empty where none; 0 is always empty),
// and the recall position.
std::string ChatSentLine(int slot);
int ChatRecallSlot();

// Completes the started player name of the input line when exactly one participant
// name begins with it: "/bo" becomes "/BOB ", "bo" becomes "BOB ".
void ChatCompleteName();
