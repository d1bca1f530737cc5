// The name tables every chat command works with: the current game's participant
// names, the two private groups, the forget list and the forgotten-by list; the
// addressee list and kind byte of the line being sent; name lookup (exact or by a
// unique beginning), word splitting and the addressee lists of a target.
#pragma once

#include <cstddef>
#include <string>

// Every table holds 16 names; an empty text is a free slot.
inline constexpr int kChatNameSlots = 16;
// NextChatWord's callers split words at 20 characters.
inline constexpr int kChatWordMax = 20;
// The addressee list of one line holds at most 255 characters.
inline constexpr std::size_t kChatAddresseesMax = 255;

struct ChatNameTables {
  std::string participants[kChatNameSlots];  // the names in play, in the game's order
  std::string groups[2][kChatNameSlots];     // entries "NAME " of groups 1 and 2
  std::string forget[kChatNameSlots];        // names this player has forgotten
  std::string forgottenBy[kChatNameSlots];   // names of players who have forgotten this one
  std::string addressees;                    // of the line being sent
  int kindByte = 0;                          // 0 open line, 1 private line
  bool teamDefault = false;                  // ordinary lines go to the own team
};

ChatNameTables& ChatNames();

// Fills the participant table from the current game: the named participants in play.
void ChatRebuildNames();
// The one participant name equal to `word` (exact) or beginning with it, case
// ignored; null when none or several match (and for an empty word).
const char* FindChatName(const char* word, bool exact);
// True when exactly one participant name begins with `word` (case ignored).
bool ChatBeginsOneName(const char* word);

// The next word from `*at`: skips spaces, takes up to the next space or the end but
// at most `most` characters, and leaves `*at` after them and one following space. A
// longer word is split: its next character starts the next word. False at the end.
bool NextChatWord(const char** at, std::string* word, int most = kChatWordMax);

// The target's display form into `out` and its names into the addressee list:
// 1 one player (by a unique beginning; both empty when none), 2 the own team, 7 and
// 8 the groups, 15 everybody. Other kinds print "Error: MakeNameList()".
void MakeNameList(int kind, const char* word, std::string* out);

// The own team's names in play (the sender too), each followed by a space; empty
// without a local participant.
std::string ChatTeamNames();
// A group's entries (group 1 or 2) joined, each "NAME ".
std::string ChatGroupEntries(int group);
// Each name of a table followed by a space.
std::string ChatJoinNames(const std::string (&table)[kChatNameSlots]);
// Whole-name test: true when `name` is one of the space-separated words of `list`.
bool ChatListHasName(const char* list, const char* name, bool ignoreCase);
// Appends `name` and a space to the addressee list while it stays within 255
// characters and does not hold the name yet.
void ChatAddAddressee(const std::string& name);
// Drops the addressee list's last space (a private line's list).
void ChatTrimAddressees();
