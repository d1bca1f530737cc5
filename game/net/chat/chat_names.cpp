// The chat's name tables and the name matching of every chat command.
#include "game/net/chat/chat_names.h"

#include <cstring>
#include <strings.h>

#include "game/net/chat/chat.h"
#include "game/players/players.h"
#include "game/players/session/game_session.h"
#include "interface/player.h"

namespace {

// Holds the one set of chat names that the functions here share with the other chat code through
// ChatNames. ChatRebuildNames copies the players in play from the current game, and lookups search
// that copy rather than the game, so it must be refilled after players change. Words of a typed
// line are matched against it by unique beginning, and MakeNameList turns a target into the
// addressee list, adding team and group names one by one without repeats.
ChatNameTables s_names;

bool InPlay(const Participant& p) { return p.bunker && !ParticipantIsFree(p); }

// The name field holds four characters and need not end in a 0 byte, hence the bounded length.
std::string NameOf(const Participant& p) { return std::string(p.name, strnlen(p.name, 4)); }

// The participant names beginning with (or equal to) `word`, case ignored.
int Matches(const char* word, bool exact, const char** found) {
  // Counts every match instead of stopping at the first, because callers accept a name only when
  // the count is 1. With BO and BOB in play, "bo" counts 2 as a beginning but 1 as an exact name.
  // An empty word would match every name, so callers must refuse it first.
  int count = 0;
  const std::size_t n = std::strlen(word);
  for (const std::string& name : s_names.participants) {
    if (name.empty() || name.size() < n) continue;
    if (exact && name.size() != n) continue;
    if (strncasecmp(name.c_str(), word, n) != 0) continue;
    if (found) *found = name.c_str();
    ++count;
  }
  return count;
}

}  // namespace

ChatNameTables& ChatNames() { return s_names; }

void ChatForgetNames() {
  const bool teamDefault = s_names.teamDefault;
  // Empties the groups, both forget lists and the addressees along with the participants.
  s_names = ChatNameTables{};
  s_names.teamDefault = teamDefault;  // a setting of the player, not of the game
}

bool ChatForgetListHas(const char* name) {
  if (!name || !*name) return false;
  for (const std::string& n : s_names.forget)
    if (!n.empty() && strcasecmp(n.c_str(), name) == 0) return true;
  return false;
}

void ChatRebuildNames() {
  // Cleared before the game check, so no names linger once there is no game. Players beyond the
  // sixteenth are left out.
  for (std::string& name : s_names.participants) name.clear();
  if (!g_currentGame) return;
  int slot = 0;
  for (const Participant& p : g_currentGame->participants)
    if (InPlay(p) && slot < kChatNameSlots) s_names.participants[slot++] = NameOf(p);
}

// The answer points into the participant table; copy it before the table is rebuilt or cleared.
const char* FindChatName(const char* word, bool exact) {
  if (!word || !*word) return nullptr;
  const char* found = nullptr;
  return Matches(word, exact, &found) == 1 ? found : nullptr;
}

bool ChatBeginsOneName(const char* word) { return word && *word && Matches(word, false, nullptr) == 1; }

bool NextChatWord(const char** at, std::string* word, int most) {
  const char* p = *at;
  while (*p == ' ') ++p;
  if (!*p) {
    *at = p;
    return false;
  }
  const char* start = p;
  while (*p && *p != ' ' && p - start < most) ++p;
  // With the limit at 20, a word of 25 characters yields 20 now and the other 5 on the next call.
  word->assign(start, std::size_t(p - start));
  if (*p == ' ') ++p;
  *at = p;
  return true;
}

std::string ChatTeamNames() {
  std::string out;
  const Participant* own = LocalPlayerParticipant(0);
  if (!g_currentGame || !own) return out;
  for (const Participant& p : g_currentGame->participants)
    if (InPlay(p) && p.team == own->team) out += NameOf(p) + " ";
  return out;
}

std::string ChatGroupEntries(int group) {
  std::string out;
  if (group < 1 || group > 2) return out;
  // Entries already end in a space, so they are joined as they are, unlike the bare names
  // ChatJoinNames takes.
  for (const std::string& entry : s_names.groups[group - 1]) out += entry;
  return out;
}

std::string ChatJoinNames(const std::string (&table)[kChatNameSlots]) {
  std::string out;
  for (const std::string& name : table)
    if (!name.empty()) out += name + " ";
  return out;
}

bool ChatListHasName(const char* list, const char* name, bool ignoreCase) {
  if (!list || !name || !*name) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = list; *p;) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    // Comparing lengths first keeps BO from matching inside BOB. A trailing space in the list
    // gives a word of length 0, which never equals a name.
    if (std::size_t(end - p) == n && (ignoreCase ? strncasecmp(p, name, n) : std::strncmp(p, name, n)) == 0)
      return true;
    p = end;
  }
  return false;
}

void ChatAddAddressee(const std::string& name) {
  if (name.empty() || ChatListHasName(s_names.addressees.c_str(), name.c_str(), true)) return;
  // The 1 is for the space behind the name: at 250 characters a four-letter name still fits,
  // making 255, while at 251 it is left out silently.
  if (s_names.addressees.size() + name.size() + 1 > kChatAddresseesMax) return;
  s_names.addressees += name + " ";
}

void ChatTrimAddressees() {
  if (!s_names.addressees.empty() && s_names.addressees.back() == ' ') s_names.addressees.pop_back();
}

void MakeNameList(int kind, const char* word, std::string* out) {
  const char* at = nullptr;
  std::string name;
  switch (kind) {
    case 1: {
      const char* found = FindChatName(word, false);
      *out = found ? found : "";
      // One player replaces the addressee list, and an unknown or ambiguous word empties it; the
      // team and group kinds add to what is there.
      s_names.addressees = *out;
      return;
    }
    case 2:
      name = ChatTeamNames();
      break;
    case 7:
    case 8:
      name = ChatGroupEntries(kind == 7 ? 1 : 2);
      break;
    case 15:
      *out = "everyone";
      return;
    default:
      ChatPrintf("Error: MakeNameList()");
      return;
  }
  // A trailing space of a private list goes before names are added behind it.
  if (!s_names.addressees.empty() && s_names.addressees.back() != ' ') s_names.addressees += ' ';
  // Adding one by one skips names already listed: "BOB" with the team "AL BOB " becomes "BOB AL ".
  at = name.c_str();
  std::string one;
  while (NextChatWord(&at, &one)) ChatAddAddressee(one);
  *out += "everyone";
}
