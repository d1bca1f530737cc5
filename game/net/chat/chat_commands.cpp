// The chat's prefix language and word commands.
#include "game/net/chat/chat_commands.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "game/net/chat/chat.h"
#include "game/net/chat/action_words.h"
#include "game/net/chat/chat_names.h"
#include "game/net/chat/forget_list.h"
#include "game/net/chat/chat_messages.h"
#include "game/players/players.h"
#include "game/players/session/game_session.h"
#include "game/world/map/map_load.h"
#include "interface/game_object.h"
#include "interface/player.h"
#include "interface/vehicle.h"

namespace {

// Maps one complete run of prefix characters to a line kind. skip counts the characters to drop
// after the leading spaces; it is 0 for the listings, whose line is passed on whole or not read
// further.
struct PrefixEntry {
  const char* run;
  int kind;
  int skip;
};

// The slash forms; each has a backslash twin.
const PrefixEntry kPrefixes[] = {
    {"//", kChatLineTeam, 2},          {"'", kChatLineAction, 1},        {"/'", kChatLineActionPrivate, 2},
    {"/1=", kChatLineGroup1Define, 3}, {"/2=", kChatLineGroup2Define, 3}, {"/1", kChatLineGroup1, 2},
    {"/2", kChatLineGroup2, 2},        {"/", kChatLineWhisper, 1},       {"/?", kChatLinePlayers, 0},
    {"//?", kChatLineTeamList, 0},     {"/1?", kChatLineGroup1List, 0},  {"/2?", kChatLineGroup2List, 0},
    {"?", kChatLineHelp, 0},           {"'?", kChatLineLibrary, 0},
};

// strchr also finds the terminating zero of its string, so without the second test the scan in
// ChatClassifyPrefix would run past the end of the line.
bool IsPrefixChar(char c) { return std::strchr("/=\\?'12", c) != nullptr && c != '\0'; }

const char* SkipSpaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// Shows the line as this machine's own and sends it to the current addressees.
void ShowAndSend(const std::string& message) {
  // The addressees and kindByte must be set before this call, because both the shown line and
  // ChatSendLine read them from the name tables. The message is sent bare; only the local copy
  // carries the names.
  char shown[kChatFormatted];
  ChatPrintText(FormatChatLine(shown, LocalPlayerName(0), ChatNames().addressees.c_str(), message.c_str(),
                               ChatNames().kindByte));
  ChatSendLine(message.c_str());
}

// "pos": where local player 0's vehicle, or its bunker and carrier, stand, in map cells.
bool ShowPosition() {
  // False only without a participant, in which case ChatParse treats "pos" as an ordinary message.
  // With one the line counts as handled, even if there was nothing to print.
  const Participant* own = LocalPlayerParticipant(0);
  if (!own) return false;
  // A cell size of zero or less is replaced by 1 to avoid dividing by zero. The quotient is
  // truncated: at a cell size of 10, 257 gives cell 25.
  const float cell = g_map.cellSize > 0.0f ? g_map.cellSize : 1.0f;
  auto print = [&](const char* format, GameObject* object) {
    const Mat34* m = object ? object->GetMatrix() : nullptr;
    if (!m) return;
    ChatPrintf(format, int((*m)[9] / cell), int((*m)[11] / cell));
  };
  if (own->currentVehicle) {
    print("Vehicle at: %d %d", own->currentVehicle);
  } else {
    if (own->bunker) print("Bunker at: %d %d", own->bunker);
    if (own->carrier) print("Carrier at: %d %d", own->carrier);
  }
  return true;
}

void ListNames(const char* title, const std::string& names) { ChatPrintText((title + names).c_str()); }

}  // namespace

// Takes the longest run of prefix characters and compares it whole, so table order does not matter
// and "/12" matches nothing. Runs that ChatBeginsOneName accepts count as ordinary text.
int ChatClassifyPrefix(const char* line, int* skip) {
  const char* start = SkipSpaces(line);
  const char* end = start;
  while (IsPrefixChar(*end)) ++end;
  const std::string run(start, std::size_t(end - start));
  if (skip) *skip = 0;
  if (run.empty() || ChatBeginsOneName(run.c_str())) return kChatLineOrdinary;
  // A run is a slash form or its backslash twin as a whole: "/\\" is neither.
  for (const PrefixEntry& e : kPrefixes) {
    std::string twin = e.run;
    for (char& c : twin)
      if (c == '/') c = '\\';
    if (strcasecmp(e.run, run.c_str()) != 0 && strcasecmp(twin.c_str(), run.c_str()) != 0) continue;
    // The skip is measured from the start of the line, not of the run: "  /1=bob" has 2 leading
    // spaces plus 3 prefix characters, so 5, leaving "bob".
    if (skip) *skip = int(start - line) + e.skip;
    return e.kind;
  }
  return kChatLineOrdinary;
}

// Tries the first word as a name. When found, it becomes the addressee and leaves the message:
// "bob hi" sends "hi". Otherwise a whisper is refused, while an open line goes out with no
// addressee and the word kept.
void ChatMessage(const char* text, bool whisper) {
  ChatNameTables& names = ChatNames();
  const char* at = SkipSpaces(text);
  const char* wordEnd = at;
  while (*wordEnd && *wordEnd != ' ') ++wordEnd;
  if (wordEnd == at) {
    ChatPrintf("Sorry, couldn't read name");
    return;
  }
  const std::string word(at, std::size_t(wordEnd - at));
  const char* rest = SkipSpaces(wordEnd);
  const char* found = FindChatName(word.c_str(), !whisper);
  std::string message;
  if (found) {
    names.addressees = found;
    message = rest;
  } else if (whisper) {
    ChatPrintf("Sorry, couldn't read name");
    return;
  } else {
    names.addressees.clear();
    // Rejoining leaves one space after the first word however many were typed, so a lone "hello"
    // becomes "hello " with a trailing space.
    message = word + " " + rest;
  }
  names.kindByte = whisper ? kChatKindPrivate : kChatKindOpen;
  ShowAndSend(message);
}

void ChatTeamMessage(const char* text) {
  ChatNameTables& names = ChatNames();
  names.addressees = ChatTeamNames();
  ChatTrimAddressees();
  names.kindByte = kChatKindPrivate;
  const std::string message = SkipSpaces(text);
  // With no game running the line is only shown here, without addressees, and nothing is sent.
  if (!g_currentGame) {
    char shown[kChatFormatted];
    ChatPrintText(FormatChatLine(shown, LocalPlayerName(0), "", message.c_str(), kChatKindPrivate));
    return;
  }
  ShowAndSend(message);
}

void ChatGroupMessage(int group, const char* text) {
  ChatNameTables& names = ChatNames();
  names.addressees = ChatGroupEntries(group);
  ChatTrimAddressees();
  // Tested after trimming, so a group whose entries were all removed is reported as missing too.
  if (names.addressees.empty()) {
    ChatPrintf("Group %d does not exist.", group);
    return;
  }
  names.kindByte = kChatKindPrivate;
  ShowAndSend(SkipSpaces(text));
}

Result ChatSendLine(const char* text) {
  // The copy makes the sending and the blocked notice work on the same addressees, whatever
  // happens to the tables in between. The result is kResultOk in all cases and says nothing about
  // delivery.
  const std::string addressees = ChatNames().addressees;
  ChatSendLineTo(text, addressees.c_str(), ChatNames().kindByte);
  ChatShowBlocked(addressees.c_str());
  return kResultOk;
}

// Handles one typed line: first the word commands, then the prefix. The names are rebuilt before
// any lookup, and addressees and kind are reset so that the previous line's target does not carry
// over; teamDefault does persist.
void ChatParse(const char* line) {
  ChatNameTables& names = ChatNames();
  ChatRebuildNames();
  names.addressees.clear();
  names.kindByte = kChatKindOpen;

  const char* at = SkipSpaces(line);
  const char* wordEnd = at;
  while (*wordEnd && *wordEnd != ' ') ++wordEnd;
  const std::string first(at, std::size_t(wordEnd - at));
  // The word commands are compared with the whole first word and come before the prefixes, so a
  // message starting with "forget" or "remember" cannot be sent as chat.
  if (strcasecmp(first.c_str(), "forget") == 0) return ChatForget(line);
  if (strcasecmp(first.c_str(), "remember") == 0) return ChatRemember(line);
  if (strcasecmp(first.c_str(), "pos") == 0 && ShowPosition()) return;

  int skip = 0;
  const int kind = ChatClassifyPrefix(line, &skip);
  const char* text = line + skip;
  switch (kind) {
    case kChatLineOrdinary:
      // A name in front wins over the team default: with it on, "bob hi" still goes to bob if that
      // name is found, while a line without a known name goes to the team.
      if (FindChatName(first.c_str(), true) || !names.teamDefault)
        ChatMessage(line, false);
      else
        ChatTeamMessage(line);
      return;
    case kChatLineTeam:
      // A bare "//" switches the default, while "//hi" sends "hi" to the team and leaves the
      // default alone.
      if (*text) {
        ChatTeamMessage(text);
        return;
      }
      names.teamDefault = !names.teamDefault;
      ChatPrintf(names.teamDefault ? "Messages default to team." : "Messages default to all players.");
      return;
    case kChatLineAction:
    case kChatLineActionPrivate:
      ChatAction(text, kind == kChatLineActionPrivate);
      return;
    case kChatLineGroup1Define:
    case kChatLineGroup2Define:
      // ChatDefineGroup receives the line kind itself, whereas ChatGroupMessage below takes the
      // group number 1 or 2.
      ChatDefineGroup(kind, text);
      return;
    case kChatLineGroup1:
    case kChatLineGroup2:
      ChatGroupMessage(kind == kChatLineGroup1 ? 1 : 2, text);
      return;
    case kChatLineWhisper:
      ChatMessage(text, true);
      return;
    case kChatLinePlayers:
      if (g_currentGame) ListNames("Players: ", ChatJoinNames(names.participants));
      return;
    case kChatLineTeamList:
      if (g_currentGame && LocalPlayerParticipant(0)) ListNames("Your team is: ", ChatTeamNames());
      return;
    case kChatLineGroup1List:
    case kChatLineGroup2List:
      ListNames(kind == kChatLineGroup1List ? "Group 1 is: " : "Group 2 is: ",
                ChatGroupEntries(kind == kChatLineGroup1List ? 1 : 2));
      return;
    case kChatLineHelp:
    case kChatLineLibrary:
      // The whole line is passed, because the library listing looks for a word after its prefix.
      ChatShowLibrary(kind, line);
      return;
    default:
      // Every kind in the prefix table has a case above, so this is reached only if a kind is
      // added without one.
      ChatPrintf("Error: ChatParse()");
      return;
  }
}
