// The forget list, the forgotten-by list, the forget notices and the two groups.
#include "game/net/chat/forget_list.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/net/chat/chat.h"
#include "game/net/chat/chat_names.h"
#include "game/net/chat/chat_messages.h"
#include "game/net/transport/net_buffer.h"
#include "game/players/players.h"
#include "game/players/session/game_session.h"
#include "platform/system/clock.h"

namespace {

// The words of a text, every character that is neither a letter nor a digit a space.
std::vector<std::string> AlnumWords(const char* text) {
  std::string rest(text ? text : "");
  for (char& c : rest)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = ' ';
  std::vector<std::string> words;
  const char* at = rest.c_str();
  std::string word;
  while (NextChatWord(&at, &word)) words.push_back(word);
  return words;
}

// The line after its first word (the command's).
const char* AfterFirstWord(const char* line) {
  while (*line == ' ') ++line;
  while (*line && *line != ' ') ++line;
  return line;
}

// "all", unless it begins exactly one participant name (a player called ALLY).
bool IsAll(const std::string& word) { return strcasecmp(word.c_str(), "all") == 0 && !ChatBeginsOneName("all"); }

bool InTable(const std::string (&table)[kChatNameSlots], const char* name) {
  for (const std::string& n : table)
    if (!n.empty() && strcasecmp(n.c_str(), name) == 0) return true;
  return false;
}

// The first free slot, or -1.
int FreeSlot(const std::string (&table)[kChatNameSlots]) {
  for (int i = 0; i < kChatNameSlots; ++i)
    if (table[i].empty()) return i;
  return -1;
}

void SendNotice() { ChatSendForgetNotice(ChatJoinNames(ChatNames().forget).c_str()); }

void PrintForgetList() {
  const std::string list = ChatJoinNames(ChatNames().forget);
  if (list.empty())
    ChatPrintf("Forget list empty.");
  else
    ChatPrintText(("Forget list: " + list).c_str());
}

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// At most one warning a second for a machine that floods bad notices.
void Warn(const char* what, std::uint32_t sender) {
  static std::uint32_t last = 0;
  static bool warned = false;
  const std::uint32_t now = plat::TimeMs();
  if (warned && now - last < 1000) return;
  warned = true;
  last = now;
  ConsolePrintf("Warning: Net: forget notice %s from player %u dropped", what, unsigned(sender));
}

}  // namespace

void ChatForget(const char* line) {
  ChatNameTables& names = ChatNames();
  const char* rest = AfterFirstWord(line);
  if (std::strchr(rest, '?')) {
    const std::string by = ChatJoinNames(names.forgottenBy);
    if (by.empty())
      ChatPrintf("No players have forgotten you.");
    else
      ChatPrintText(("You are forgotten by: " + by).c_str());
    return;
  }
  for (const std::string& word : AlnumWords(rest)) {
    if (IsAll(word)) {
      for (int i = 0; i < kChatNameSlots; ++i) names.forget[i] = names.participants[i];
      ChatPrintf("All players forgotten");
      SendNotice();
      return;
    }
    const char* found = FindChatName(word.c_str(), false);
    if (!found || InTable(names.forget, found)) continue;
    const int slot = FreeSlot(names.forget);
    if (slot < 0) {
      ChatPrintf("Forget list full");
      return;
    }
    names.forget[slot] = found;
  }
  PrintForgetList();
  SendNotice();
}

void ChatRemember(const char* line) {
  ChatNameTables& names = ChatNames();
  for (const std::string& word : AlnumWords(AfterFirstWord(line))) {
    if (IsAll(word)) {
      for (std::string& n : names.forget) n.clear();
      ChatPrintf("Forget list empty");
      SendNotice();
      return;
    }
    const char* found = FindChatName(word.c_str(), false);
    if (!found) continue;
    for (std::string& n : names.forget)
      if (strcasecmp(n.c_str(), found) == 0) n.clear();
  }
  PrintForgetList();
  SendNotice();
}

void ChatDefineGroup(int kind, const char* text) {
  const int group = kind == 5 ? 1 : 2;
  std::string (&entries)[kChatNameSlots] = ChatNames().groups[group - 1];
  for (std::string& e : entries) e.clear();
  int stored = 0;
  for (const std::string& word : AlnumWords(text)) {
    if (stored == kChatNameSlots) break;
    if (const char* found = FindChatName(word.c_str(), false)) entries[stored++] = std::string(found) + " ";
  }
  ChatPrintText(("Group " + std::to_string(group) + " is " + ChatGroupEntries(group)).c_str());
}

void ChatShowBlocked(const char* addressees) {
  const ChatNameTables& names = ChatNames();
  std::string text = "Message blocked by: ";
  bool any = false;
  if (!addressees || !*addressees) {
    for (const std::string& n : names.forgottenBy)
      if (!n.empty()) {
        text += n + " ";
        any = true;
      }
  } else {
    // Whole names: a line to BOB is not blocked by BO.
    for (const std::string& p : names.participants) {
      if (p.empty() || !ChatListHasName(addressees, p.c_str(), false)) continue;
      for (const std::string& n : names.forgottenBy)
        if (!n.empty() && strcasecmp(n.c_str(), p.c_str()) == 0) {
          text += n + " ";
          any = true;
        }
    }
  }
  if (any) ChatPrintText(text.c_str());
}

void ChatForgetNotice(const char* sender, const char* list) {
  if (!sender || !*sender) return;
  ChatNameTables& names = ChatNames();
  // Whole names, case ignored: forgetting BOB does not forget BO.
  const std::string own = Upper(LocalPlayerName(0));
  const bool named = ChatListHasName(Upper(list ? list : "").c_str(), own.c_str(), false);
  const bool known = InTable(names.forgottenBy, sender);
  if (named && !known) {
    const int slot = FreeSlot(names.forgottenBy);
    if (slot < 0) return;
    names.forgottenBy[slot] = sender;
    ChatPrintf("%s has forgotten you.", sender);
  } else if (!named && known) {
    for (std::string& n : names.forgottenBy)
      if (strcasecmp(n.c_str(), sender) == 0) n.clear();
    ChatPrintf("%s has remembered you.", sender);
  }
}

bool ChatReceiveForgetNotice(NetMessageBuffer* message) {
  message->cursor = message->begin + 1;
  const char* sender = UnpackString(message);
  const char* list = UnpackString(message);
  if (NetBufferFailed(message)) {
    Warn("past its length", message->sender);
    return false;
  }
  int count = 0;
  for (const char* p = list; *p;) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    if (end == p) break;
    if (end - p > 4 || ++count > kChatNameSlots) {
      Warn("with a list of more than 16 names of up to 4 letters", message->sender);
      return false;
    }
    p = end;
  }
  // The sender is the connection: a notice counts only under its machine's name. In a
  // game that is a participant it plays (a machine that plays nobody forgets for
  // nobody); between games, its player in the session.
  if (g_currentGame ? !ChatSenderPlays(sender, message->sender) : !ChatSenderIs(sender, message->sender))
    return false;
  const std::string name = Upper(sender);
  ChatForgetNotice(name.c_str(), list);
  return true;
}
