// The forget list (players whose lines are not shown here; they are told so by a
// forget notice), the forgotten-by list learnt from the others' notices, and the two
// private groups.
#pragma once

class NetMessageBuffer;

// The word commands "forget" and "remember": the whole typed line.
void ChatForget(const char* line);
void ChatRemember(const char* line);
// The /1= and /2= lines (kind 5 or 6): the text after the prefix.
void ChatDefineGroup(int kind, const char* text);

// After every sent line: "Message blocked by: " and the addressees (everybody for an
// empty list) that have forgotten this player.
void ChatShowBlocked(const char* addressees);
// A forget notice from `sender`: whether this player's whole name is in `list`.
void ChatForgetNotice(const char* sender, const char* list);
// A received forget notice (message 7): it counts only under its machine's name (in
// a game a participant the machine plays, between games its session player); lists of more than 16 names or of names over 4 letters, and fields
// past the message, are dropped with a warning. True when it was taken.
bool ChatReceiveForgetNotice(NetMessageBuffer* message);
