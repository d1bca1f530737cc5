// Action words: canned emotes read from "DATA\ACTION.TXT". Typing ' and a word shows
// the sender its "self" text and sends the targets its "player" text (or everybody
// its "action" text), with "%1" words made the sender's name and "%2" words the
// target's. Also the chat's full-screen listings: the help text and the library.
#pragma once

#include <cstddef>
#include <string>

// One entry of the library, in file order. Every text is the file's words after its
// keyword, each followed by one space; the word itself is kept without the space.
struct ActionWord {
  std::string word, action, player, self, whisper, team, group;
};

// A word of the file holds at most 99 characters (a longer one is split), a text at
// most 103 (words beyond that are dropped).
inline constexpr std::size_t kActionFileWordMax = 99;
inline constexpr std::size_t kActionTextMax = 103;

// Reads the library from a file's bytes: whitespace-separated words; the keywords
// "word:", "action:", "player:", "self:", "whisper:", "team:" and "group:" in any
// case; words before the first "word:" are dropped. Answers the entries read.
int ActionWordsRead(const char* data, std::size_t size);
int ActionWordCount();
// An entry (null past the last).
const ActionWord* ActionWordAt(int index);
// The first entry whose word begins with `typed` (case ignored), or null.
const ActionWord* FindActionWord(const char* typed);

// The ' (private false) and /' (private true) lines: the text after the prefix.
void ChatAction(const char* text, bool isPrivate);
// The self text shown here, the player text sent to one target (kind 1 a player, 2
// the team, 7 and 8 a group), the action text sent to everybody.
void ActionShowSelf(int kind, const char* target, const ActionWord& entry, bool isPrivate);
void ActionSendToTarget(int kind, const char* target, const ActionWord& entry, bool isPrivate);
void ActionSendToAll(const ActionWord& entry);

// The full-screen listings: 14 the help text of "DATA\CHAT.TXT", 22 the action word
// library or, with a word after "'?", one entry's overview.
void ChatShowLibrary(int kind, const char* line);
