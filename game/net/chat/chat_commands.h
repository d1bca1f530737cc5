// What a typed chat line does: the prefix language (open lines, whispers, team and
// group messages, action words, group definitions, the listings) and the word
// commands "forget", "remember" and "pos".
#pragma once

// The line kinds the prefix gives (the run of / = \ ? ' 1 2 after the leading spaces).
enum ChatLineKind {
  kChatLineOrdinary = 1,
  kChatLineTeam = 2,       // "//"; alone it toggles the default target
  kChatLineAction = 3,     // "'"
  kChatLineActionPrivate = 4,  // "/'"
  kChatLineGroup1Define = 5,   // "/1="
  kChatLineGroup2Define = 6,   // "/2="
  kChatLineGroup1 = 7,     // "/1"
  kChatLineGroup2 = 8,     // "/2"
  kChatLineWhisper = 9,    // "/"
  kChatLinePlayers = 10,   // "/?"
  kChatLineTeamList = 11,  // "//?"
  kChatLineGroup1List = 12,  // "/1?"
  kChatLineGroup2List = 13,  // "/2?"
  kChatLineHelp = 14,      // "?"
  kChatLineLibrary = 22,   // "'?"
};

// The kind of a line's prefix and, in `skip` (may be null), where the prefix ends
// (the leading spaces included) for the kinds that skip it. Every slash form has a
// backslash twin; a run that begins exactly one participant name is ordinary.
int ChatClassifyPrefix(const char* line, int* skip);

// Carries out one typed line.
void ChatParse(const char* line);

// An open line (to everybody, or to the player named exactly first) or a whisper (to
// the one player the first word begins); the team's and a group's messages.
void ChatMessage(const char* text, bool whisper);
void ChatTeamMessage(const char* text);
void ChatGroupMessage(int group, const char* text);
