// What the chat exchanges with the other machines and reads from disk: the chat line
// (message 6), the forget notice (7) and the announcement (10) built in the send
// buffer, the rules by which a received line is shown here, the displayed line with
// its colour marks, and the help file "DATA\CHAT.TXT".
#include "game/net/chat/chat_messages.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/net/chat/chat.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/net/transport/net_transport.h"
#include "game/net/roster/event_text.h"
#include "game/players/players.h"
#include "game/players/session/game_session.h"
#include "interface/player.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"

namespace {

char s_chatFile[kChatFileEntries][kChatFileEntryChars + 1];
int s_chatFileCount = 0;
std::uint32_t s_lastWarning = 0;
bool s_warned = false;

// A participant in play of the current game with a colour, by its name.
const Participant* ParticipantNamed(const char* name) {
  if (!g_currentGame || !name || !*name) return nullptr;
  for (const Participant& p : g_currentGame->participants)
    if (p.bunker && p.colour < 16 && !ParticipantIsFree(p) && std::strlen(name) == strnlen(p.name, 4) &&
        strncasecmp(p.name, name, 4) == 0)
      return &p;
  return nullptr;
}

char MarkLetter(const char* name) {
  const Participant* p = ParticipantNamed(name);
  return p ? char('a' + p->colour) : '!';
}

// At most one warning a second: a machine flooding bad messages fills no console.
void Warn(const char* what, std::uint32_t sender) {
  const std::uint32_t now = plat::TimeMs();
  if (s_warned && now - s_lastWarning < 1000) return;
  s_warned = true;
  s_lastWarning = now;
  ConsolePrintf("Warning: Net: %s from player %u dropped", what, unsigned(sender));
}

// Whether `name` is the whole name (case ignored) of a text of at most `length`.
bool SameName(const char* name, const char* other, std::size_t length) {
  if (!name || !other) return false;
  const std::size_t n = strnlen(other, length);
  return std::strlen(name) == n && strncasecmp(name, other, n) == 0;
}

// Sends the message built in the send buffer to `target`; nothing without a network game.
void SendBuilt(std::uint32_t target) {
  if (!NetBufferReadyToSend(&g_SendBuffer)) return;
  NetSend(&g_SendBuffer, target, 0);
}

// The members of the current game whose participants carry one of the names.
std::vector<std::uint32_t> MembersNamed(const char* names) {
  std::vector<std::uint32_t> members;
  if (!g_currentGame) return members;
  std::string list = names ? names : "";
  std::size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && list[at] == ' ') ++at;
    std::size_t end = list.find(' ', at);
    if (end == std::string::npos) end = list.size();
    const std::string word = list.substr(at, end - at);
    at = end;
    if (word.empty()) continue;
    for (const Participant& p : g_currentGame->participants) {
      if (ParticipantIsFree(p) || p.memberId == 0 || word.size() != strnlen(p.name, 4) ||
          strncasecmp(p.name, word.c_str(), 4) != 0)
        continue;
      bool known = false;
      for (std::uint32_t m : members) known = known || m == p.memberId;
      if (!known) members.push_back(p.memberId);
    }
  }
  return members;
}

// The text as a chat line: cut to 254 characters, ending in a line feed.
std::string AsLine(const char* text) {
  std::string line(text ? text : "");
  if (line.size() > std::size_t(kChatLineMax)) line.resize(kChatLineMax);
  return line + "\n";
}

}  // namespace

const char* FormatChatLine(char* out, const char* sender, const char* addressees, const char* text, int isPrivate) {
  const char c = MarkLetter(sender);
  const bool single = addressees && *addressees && !std::strchr(addressees, ' ');
  const char d = single ? MarkLetter(addressees) : '!';
  int n;
  if (isPrivate)
    n = std::snprintf(out, kChatFormatted, "\x03%c(%s) Whispers to \x03%c%s\x03%c: %s", c, sender, d, addressees, c,
                      text);
  else if (addressees && *addressees)
    n = std::snprintf(out, kChatFormatted, "\x03%c(%s) To \x03%c%s\x03%c: %s", c, sender, d, addressees, c, text);
  else
    n = std::snprintf(out, kChatFormatted, "\x03%c(%s) %s", c, sender, text);
  std::size_t len = n < 0 ? 0 : std::strlen(out);
  // Trailing spaces, the line feed and other invisible characters go.
  while (len > 0 && static_cast<unsigned char>(out[len - 1]) <= ' ') --len;
  out[len] = '\0';
  return out;
}

bool ChatAcceptLine(const char* addressees, const char* sender, int kind, bool* personal) {
  if (personal) *personal = false;
  if (ChatForgetListHas(sender)) return false;
  if (!addressees || !*addressees) return true;
  // Whole names: a line to BOB is not BO's.
  const char* own = LocalPlayerName(0);
  const std::size_t ownLength = std::strlen(own);
  for (const char* p = addressees; *p;) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    if (ownLength && std::size_t(end - p) == ownLength && strncasecmp(p, own, ownLength) == 0) {
      if (personal) *personal = true;
      return true;
    }
    p = end;
  }
  return kind == kChatKindOpen;
}

void ChatShowLine(const char* sender, const char* addressees, const char* text, int kind) {
  bool personal = false;
  if (!ChatAcceptLine(addressees, sender, kind, &personal)) return;
  ChatShowMessages();
  char out[kChatFormatted];
  FormatChatLine(out, sender, addressees, text, kind);
  ChatShowReceived(personal ? 1 : 0, "%s", out);
}

Result ChatSendLineTo(const char* text, const char* addressees, int kind) {
  const std::string line = AsLine(text);
  if (NetSessionConnected()) {
    NetBufferBegin(&g_SendBuffer, kNetMsgChat);
    PackString(&g_SendBuffer, LocalPlayerName(0));
    PackString(&g_SendBuffer, addressees ? addressees : "");
    PackString(&g_SendBuffer, line.c_str());
    NetWriteU8(&g_SendBuffer, std::uint8_t(kind == kChatKindPrivate ? 1 : 0));
    if (kind == kChatKindPrivate) {
      // A private line goes only to its addressees' machines, not to every machine
      // to be filtered there.
      for (std::uint32_t member : MembersNamed(addressees)) SendBuilt(member);
    } else {
      SendBuilt(NetGameGroup());
    }
  }
  ChatNoteActivity();
  return kResultOk;
}

void ChatSendAnnouncement(const char* text) {
  if (!NetSessionConnected()) return;
  std::string line = text ? text : "";
  if (line.empty() || line.back() != '\n') line = AsLine(text);
  NetBufferBegin(&g_SendBuffer, kNetMsgAnnounce);
  PackString(&g_SendBuffer, "");
  PackString(&g_SendBuffer, line.c_str());
  NetWriteU8(&g_SendBuffer, 0);
  SendBuilt(NetGameGroup());
}

void ChatSendForgetNotice(const char* forgetList) {
  if (!NetSessionConnected()) return;
  NetBufferBegin(&g_SendBuffer, kNetMsgForgetNotice);
  PackString(&g_SendBuffer, LocalPlayerName(0));
  PackString(&g_SendBuffer, forgetList ? forgetList : "");
  SendBuilt(NetGameGroup());
}

bool ChatSenderPlays(const char* name, std::uint32_t member) {
  if (!name || !*name || member == 0 || !g_currentGame) return false;
  for (const Participant& p : g_currentGame->participants)
    if (!ParticipantIsFree(p) && p.memberId == member && SameName(name, p.name, 4)) return true;
  return false;
}

bool ChatSenderIs(const char* name, std::uint32_t member) {
  if (!name || !*name || member == 0) return false;
  // In a game: a participant of that member's machine carries the name.
  if (ChatSenderPlays(name, member)) return true;
  // Otherwise the name of the machine's player in the session (its first four
  // letters, as a local player's name).
  return SameName(name, NetGetPlayerName(member), 4);
}

bool ChatReceiveMessage(NetMessageBuffer* message) {
  const std::uint8_t type = NetBufferType(message);
  message->cursor = message->begin + 1;
  const char* sender = type == kNetMsgChat ? UnpackString(message) : "";
  const char* addressees = UnpackString(message);
  const char* text = UnpackString(message);
  const std::uint8_t kind = NetReadU8(message);
  if (NetBufferFailed(message)) {
    Warn(type == kNetMsgChat ? "chat line past its length" : "announcement past its length", message->sender);
    return false;
  }
  if (kind > 1) {
    Warn("chat line of kind not 0 or 1", message->sender);
    return false;
  }
  if (std::strlen(addressees) > 255) {
    Warn("chat line to addressees over 255 characters", message->sender);
    return false;
  }
  // The sender is the machine the line came from, never the name it carries.
  if (type == kNetMsgChat && !ChatSenderIs(sender, message->sender)) {
    Warn("chat line under a name not its machine's", message->sender);
    return false;
  }
  if (type == kNetMsgAnnounce) {
    ChatShowMessages();
    std::string line(text, std::strcspn(text, "\n"));
    ChatShowReceived(0, "%s", line.c_str());
    if (GameTraceActive()) GameTraceText(("announce " + EventLinePlain(line.c_str())).c_str());
    return true;
  }
  ChatShowLine(sender, addressees, text, kind);
  return true;
}

Result LoadChatFile() {
  s_chatFileCount = 0;
  std::memset(s_chatFile, 0, sizeof s_chatFile);
  const char* resolved = ResolveDataPath("DATA\\CHAT.TXT");
  std::vector<std::uint8_t> bytes;
  if (!resolved || !plat::ReadWholeFile(plat::ResolvePath(resolved), bytes)) {
    ConsolePrintf("Error: Can't open chat.txt");
    return kResultFail;
  }
  ChatFileRead(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return kResultOk;
}

int ChatFileRead(const char* data, std::size_t size) {
  s_chatFileCount = 0;
  std::memset(s_chatFile, 0, sizeof s_chatFile);
  int length = 0;
  char entry[kChatFileEntryChars + 1] = {};
  for (std::size_t i = 0; i < size && s_chatFileCount < kChatFileEntries; ++i) {
    const char c = data[i];
    if (c == '\r') continue;  // a text file's line ends are LF alone
    const bool ends = c == '\n' || length == kChatFileEntryChars;
    if (!ends) {
      entry[length++] = c;
      continue;
    }
    entry[length] = '\0';
    std::memcpy(s_chatFile[s_chatFileCount++], entry, std::size_t(length) + 1);
    length = 0;
  }
  return s_chatFileCount;
}

int ChatFileEntryCount() { return s_chatFileCount; }
const char* ChatFileEntry(int index) {
  return index >= 0 && index < s_chatFileCount ? s_chatFile[index] : nullptr;
}
